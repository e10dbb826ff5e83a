// The Description and Dependencies fields, read from the work tree's package manifest.
#pragma once

#include <optional>

#include "data/info_assembler.h"
#include "model/info.h"
#include "model/package_manifest.h"

namespace rg {

// The manifest's description; absent without a manifest or description.
InfoAssembler add_description(InfoAssembler assembler,
                              const std::optional<PackageManifest>& manifest);

// The manifest's dependency count and kind ("Npm", "Cargo", "PyProject"); 0 and no kind
// without a manifest.
InfoAssembler add_dependencies(InfoAssembler assembler,
                               const std::optional<PackageManifest>& manifest);

}  // namespace rg
