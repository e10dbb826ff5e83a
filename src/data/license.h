// The License field: the manifest's licence, else the licences identified in the licence files
// of the work tree's top directory.
#pragma once

#include <filesystem>
#include <optional>

#include "data/info.h"
#include "data/manifest/package_manifest.h"
#include "util/result.h"

namespace rg {

// Appends the License field (unless disabled: then nothing at all is done). The corpus is
// loaded whenever the field is enabled. Fails with "Could not initialize the license detector:
// ..." or with the operating system's error when the top directory cannot be listed.
Result<InfoAssembler> add_license(InfoAssembler assembler, const std::filesystem::path& work_tree,
                                  const std::optional<PackageManifest>& manifest);

// The field's value, as add_license computes it (the assembly may compute it ahead of time).
Result<LicenseInfo> identify_license(const std::filesystem::path& work_tree,
                                     const std::optional<PackageManifest>& manifest);

}  // namespace rg
