// A directory's entry names, read once: the top directory of the work tree is listed this way for
// the manifests and for the licence files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "util/result.h"

namespace rg {

// Sorted by name ignoring ASCII case (bytewise among equals), so what is chosen from a listing
// does not depend on the file system's order.
struct DirectoryListing {
  std::filesystem::path directory;
  std::vector<std::string> names;  // without "." and ".."
  size_t position = 0;             // the next entry a scan looks at
};

// Lists `directory`; the operating system's error when it cannot be listed.
Result<DirectoryListing> list_directory_sorted(const std::filesystem::path& directory);

}  // namespace rg
