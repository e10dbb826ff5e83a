#pragma once
// The line counter's file access, through the one file-access library: only regular files are
// opened, never blocking, so that a FIFO, socket or device met by a walk can neither block a
// reader nor stream without end.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace cotal::fs {

// At most `limit` bytes from the start of the file; none when the path is not a regular file or
// cannot be opened or read.
std::optional<std::string> read_prefix(const std::filesystem::path& path, std::size_t limit);

// The whole file, to its end whatever size it reports; none when the path is not a regular file
// or cannot be opened or read.
std::optional<std::string> read_all(const std::filesystem::path& path);

}  // namespace cotal::fs

namespace cotal::fs {

// The text of a file's bytes: without a UTF-8 byte-order mark, or transcoded from UTF-16 to
// UTF-8 after a UTF-16 mark (either byte order; ill-formed units become U+FFFD); other bytes
// are returned unchanged.
std::string decode_text(std::string bytes);

}  // namespace cotal::fs
