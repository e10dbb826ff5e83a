#pragma once
// How the detection rules cut a file name.

#include <optional>
#include <string_view>

namespace cotal::ext {

// The part of a file name after its last dot; none for a name without a dot or whose only dot
// is its first character (".bashrc"); empty for a name ending in a dot.
std::optional<std::string_view> extension(std::string_view file_name);

// The first line of a buffer: the bytes before its first line feed, or all of them.
std::string_view first_line(std::string_view bytes);

}  // namespace cotal::ext
