#include <fmt/format.h>

#include "data/manifest/manifest_scan.h"
#include "util/file_read.h"

namespace rg {

Result<PackageManifest> read_npm_manifest(const std::filesystem::path& path) {
  std::string read_context = fmt::format("Failed to read package.json at '{}'", path.string());
  RG_TRY(std::string text, read_regular_file(path).context(read_context));
  if (!is_valid_utf8(text))
    return Error("stream did not contain valid UTF-8").context(std::move(read_context));
  return Error("the strict JSON reader is not built yet")
      .context(fmt::format("Failed to parse package.json at '{}'", path.string()));
}

}  // namespace rg
