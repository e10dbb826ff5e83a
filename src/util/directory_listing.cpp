/*
 * Reads a directory's names in one pass and sorts them, so that the result does not depend on the
 * order readdir gives.
 */
#include "util/directory_listing.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "util/ascii.h"
#include "util/file_read.h"

namespace rg {
namespace {

bool less_ignoring_case(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char x = ascii_lower(a[i]), y = ascii_lower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Names equal but for case still need a fixed order, as std::sort is not stable: "README" comes
  // before "readme".
  return a < b;
}

}  // namespace

Result<DirectoryListing> list_directory_sorted(const std::filesystem::path& directory) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
  if (!dir) return os_error(errno);
  DirectoryListing listing;
  listing.directory = directory;
  while (true) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return os_error(errno);
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing.names.push_back(std::move(name));
  }
  std::sort(listing.names.begin(), listing.names.end(), less_ignoring_case);
  return listing;
}

}  // namespace rg
