// The package.json reader on any bytes, through the file it reads in the real run.
#include <cstddef>
#include <cstdint>

#include "data/manifest/manifest_scan.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rg;
  const auto path =
      fuzz::write_file(fuzz::scratch_folder() / "package.json", fuzz::as_text(data, size));
  Result<PackageManifest> manifest = read_npm_manifest(path);
  if (manifest.ok()) {
    fuzz::check(manifest->manifest_type == PackageManager::Npm, "npm manifest type");
  } else {
    fuzz::check(!manifest.error().message().empty(), "error has a message");
  }
  return 0;
}
