// One package manifest of the work tree's top directory: what the manifest scan finds and the
// fields that read it (Description, Dependencies, Version, the project name, the licence) share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/package_manager.h"

namespace rg {

struct PackageManifest {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> version;
  std::optional<std::string> license;
  uint64_t number_of_dependencies = 0;
  PackageManager manifest_type = PackageManager::Npm;
};

}  // namespace rg
