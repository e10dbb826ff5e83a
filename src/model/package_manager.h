// The kinds of package manifest the program reads, in their fixed order.
#pragma once

#include <cstdint>
#include <string_view>

namespace rg {

enum class PackageManager : uint8_t { Npm, Cargo, PyProject };

// Every manager, in the order they are listed.
constexpr PackageManager kPackageManagers[] = {PackageManager::Npm, PackageManager::Cargo,
                                               PackageManager::PyProject};

constexpr std::string_view display_text(PackageManager manager) {
  switch (manager) {
    case PackageManager::Npm: return "Npm";
    case PackageManager::Cargo: return "Cargo";
    case PackageManager::PyProject: return "PyProject";
  }
  return "";
}

}  // namespace rg
