/*
 * Opens a mapping only for a file with content, so callers of open need not handle size zero.
 */
#include "data/objects/file_mapping.h"

#include <utility>

namespace rg::git {

std::optional<FileMapping> FileMapping::open(const std::string& path) {
  fileio::Outcome<fileio::Mapping> mapping = fileio::map_regular(path.c_str());
  if (!mapping.ok() || mapping->size() == 0) return std::nullopt;
  return FileMapping(std::move(*mapping));
}

}  // namespace rg::git
