// The License field: the manifest's licence, else the licences identified in the licence files
// of the work tree's top directory.
#pragma once

#include <filesystem>
#include <optional>

#include "data/info.h"
#include "data/manifest/package_manifest.h"
#include "util/result.h"

namespace rg {

// The License field's value. The corpus is loaded first, also when the manifest names the
// licence. Fails with "Could not initialize the license detector: ..." or with the operating
// system's error when the top directory cannot be listed.
Result<LicenseInfo> identify_license(const std::filesystem::path& work_tree,
                                     const std::optional<PackageManifest>& manifest);

}  // namespace rg
