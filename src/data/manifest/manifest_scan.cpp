/*
 * Resumes a directory scan where the listing's position stands and returns the first entry that
 * its reader accepts, the reader being chosen by exact file name. The position moves on before an
 * entry is tried, so repeated calls yield successive manifests and never retry a broken one.
 */
#include "data/manifest/manifest_scan.h"

#include "util/file_read.h"
#include "util/utf8.h"

namespace rg {

std::optional<PackageManifest> next_manifest(DirectoryListing& listing) {
  while (listing.position < listing.names.size()) {
    const std::string& name = listing.names[listing.position++];
    std::filesystem::path path = listing.directory / name;
    if (!names_regular_file(path) || !is_valid_utf8(name)) continue;
    Result<PackageManifest> manifest = Error("not a manifest");
    if (name == "pyproject.toml") {
      manifest = read_pyproject_manifest(path);
    } else if (name == "package.json") {
      manifest = read_npm_manifest(path);
    } else if (name == "Cargo.toml") {
      manifest = read_cargo_manifest(path);
    } else {
      continue;
    }
    // A broken manifest is passed over without a word; the next one may serve.
    if (manifest.ok()) return std::move(manifest).value();
  }
  return std::nullopt;
}

}  // namespace rg
