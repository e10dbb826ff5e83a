#include "data/license.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/license_files.h"
#include "store/load_store.h"

namespace rg {

Result<LicenseInfo> identify_license(const std::filesystem::path& work_tree,
                                     const std::optional<PackageManifest>& manifest) {
  // Loaded before anything else, also when the manifest names the licence: a damaged corpus
  // shows on every run with the field enabled.
  permatch::Expected<permatch::Store> store = permatch::load_license_store();
  if (!store.ok()) return Error(store.message());

  if (manifest && manifest->license && !manifest->license->empty())
    return LicenseInfo{*manifest->license};

  RG_TRY(DirectoryListing listing, list_directory_sorted(work_tree));
  std::vector<std::string> names;
  while (std::optional<std::string> name = next_license_file_match(listing, store.value()))
    names.push_back(std::move(*name));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());

  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  return LicenseInfo{std::move(text)};
}

}  // namespace rg
