// The kinds of entry git's trees and index record, in the type bits of a mode.
#pragma once

#include <cstdint>

namespace rg::git {

inline constexpr uint32_t kModeTypeMask = 0170000;
inline constexpr uint32_t kModeRegular = 0100000;
inline constexpr uint32_t kModeLink = 0120000;
inline constexpr uint32_t kModeGitlink = 0160000;
inline constexpr uint32_t kModeTree = 0040000;
// The two modes git writes for a regular file (the link, gitlink and tree modes are their type
// bits alone).
inline constexpr uint32_t kModeFile = kModeRegular | 0644;
inline constexpr uint32_t kModeExecutable = kModeRegular | 0755;

// The kind of `mode`: one of the kMode values above for what git writes.
constexpr uint32_t mode_type(uint32_t mode) { return mode & kModeTypeMask; }

}  // namespace rg::git
