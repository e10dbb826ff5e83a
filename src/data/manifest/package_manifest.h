// One package manifest of the work tree's top directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rg {

enum class PackageManager : uint8_t { Npm, Cargo, PyProject };

constexpr std::string_view display_text(PackageManager manager) {
  switch (manager) {
    case PackageManager::Npm: return "Npm";
    case PackageManager::Cargo: return "Cargo";
    case PackageManager::PyProject: return "PyProject";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast. With no default
  // case, a compiler can warn when a new enumerator is not handled.
  return "";
}

struct PackageManifest {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> version;
  // An empty text counts as absent for license_with, which then turns to the licence files.
  std::optional<std::string> license;
  uint64_t number_of_dependencies = 0;
  PackageManager manifest_type = PackageManager::Npm;
};

}  // namespace rg
