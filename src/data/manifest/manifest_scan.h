// The package manifests of the work tree's top directory: the scan and the three readers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/package_manifest.h"
#include "util/directory_listing.h"
#include "util/result.h"

namespace rg {

// The next manifest in listing order, or none when the listing is exhausted. Entries that are
// not regular files named exactly "pyproject.toml", "package.json" or "Cargo.toml", and files
// that fail to read, are passed over silently.
std::optional<PackageManifest> next_manifest(DirectoryListing& listing);

Result<PackageManifest> read_npm_manifest(const std::filesystem::path& path);
Result<PackageManifest> read_pyproject_manifest(const std::filesystem::path& path);
Result<PackageManifest> read_cargo_manifest(const std::filesystem::path& path);

}  // namespace rg
