/*
 * Cuts views out of the caller's string without copying, so a result is usable only while that
 * string lives.
 */
#include "utils/ext.h"

namespace cotal::ext {

std::optional<std::string_view> extension(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return file_name.substr(dot + 1);
}

std::string_view first_line(std::string_view bytes) { return bytes.substr(0, bytes.find('\n')); }

}  // namespace cotal::ext
