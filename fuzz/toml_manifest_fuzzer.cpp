// The pyproject.toml and Cargo.toml readers on any bytes. For Cargo.toml the input may hold a
// second document after a line "%%%%": the workspace root one folder up, so inheritance from a
// workspace is fuzzed too.
#include <cstddef>
#include <cstdint>

#include "data/manifest/manifest_scan.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rg;
  if (size == 0) return 0;
  const bool cargo = data[0] & 1;
  const std::string_view text = fuzz::as_text(data + 1, size - 1);
  const auto& folder = fuzz::scratch_folder();
  Result<PackageManifest> manifest = Error("unset");
  if (cargo) {
    auto [member, root] = fuzz::split_once(text, "\n%%%%\n");
    fuzz::write_file(folder / "Cargo.toml", root);
    manifest = read_cargo_manifest(fuzz::write_file(folder / "member" / "Cargo.toml", member));
  } else {
    manifest = read_pyproject_manifest(fuzz::write_file(folder / "pyproject.toml", text));
  }
  if (manifest.ok()) {
    fuzz::check(
        manifest->manifest_type == (cargo ? PackageManager::Cargo : PackageManager::PyProject),
        "manifest type");
  } else {
    fuzz::check(!manifest.error().message().empty(), "error has a message");
  }
  return 0;
}
