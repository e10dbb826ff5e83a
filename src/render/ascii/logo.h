// The logo beside the info lines: the logo text trimmed to its drawn area, coloured by its
// "{d}" markers, every line padded to one width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "render/styled_line.h"

namespace rg {

struct LogoToken {
  enum class Kind : uint8_t { Marker, Space, Char };
  Kind kind = Kind::Char;
  uint32_t digit = 0;     // Marker: the logo colour number 0..9
  std::string_view text;  // Char: the character's bytes, a multi-byte character whole
  friend bool operator==(const LogoToken&, const LogoToken&) = default;
};

// Scans one logo line left to right. "{" + digit + "}" is a Marker; any other "{" is a Char of
// its own and scanning goes on after it.
class LogoTokens {
 public:
  explicit LogoTokens(std::string_view line) : rest_(line) {}
  std::optional<LogoToken> next();

 private:
  std::string_view rest_;
};

struct LogoGeometry {
  size_t left = 0;   // columns cut from the left of every kept line
  size_t right = 0;  // one past the rightmost drawn column
  size_t width = 0;  // right - left
  friend bool operator==(const LogoGeometry&, const LogoGeometry&) = default;
};

// The lines that are drawn: split at line feeds (a CR before one goes with it), leading empty
// lines skipped, trailing lines without a drawn character dropped.
std::vector<std::string_view> kept_logo_lines(std::string_view logo);

// Columns are counted in Space and Char tokens, whatever a character's display width.
LogoGeometry logo_geometry(const std::vector<std::string_view>& kept_lines);

struct LogoLines {
  std::vector<StyledLine> lines;  // each exactly `width` columns
  size_t width = 0;
};

LogoLines layout_logo(std::string_view logo);

// The logo lines and the info lines side by side, three blanks apart; a line without a logo
// line beside it is indented by the logo's width.
std::vector<StyledLine> place_beside(LogoLines logo, std::vector<StyledLine> info_lines);

}  // namespace rg
