// The licence-file scan of the work tree's top directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/directory_listing.h"
#include "util/result.h"

namespace permatch {
struct Store;
}

namespace rg {

// Whether a file name marks a licence file: its first 7 bytes are exactly "LICENSE",
// "LICENCE" or "COPYING".
bool is_license_file_name(std::string_view name);

// The whole content of a licence file, as raw bytes. None unless it is a regular file that
// could be read; opened non-blocking, so a FIFO in its place cannot stall the run.
std::optional<std::string> read_license_file(const std::filesystem::path& path);

// The licence name of the next file of `listing` that the store identifies; none when the
// listing is exhausted. Directories, links that lead nowhere and other non-regular entries are
// skipped; unreadable or non-UTF-8 files identify nothing.
std::optional<std::string> next_license_file_match(DirectoryListing& listing,
                                                   const permatch::Store& store);

}  // namespace rg
