// Styled lines to terminal text: one SGR sequence per styled segment, then its text and a reset.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/language.h"
#include "render/styled_line.h"

namespace rg {

// The six text colours, in the order of the `text-colors` option.
struct TextColors {
  TermColor title = TermColor::named(named_color::kDefault);
  TermColor tilde = TermColor::named(named_color::kDefault);
  TermColor underline = TermColor::named(named_color::kDefault);
  TermColor key = TermColor::named(named_color::kDefault);
  TermColor separator = TermColor::named(named_color::kDefault);
  TermColor value = TermColor::named(named_color::kDefault);
  friend bool operator==(const TextColors&, const TextColors&) = default;
};

struct ColorScheme {
  std::vector<TermColor> ascii_colors;  // index = the digit of a logo colour marker
  TextColors text_colors;
  bool bold = true;
  bool true_color = false;  // chips in the languages' 24-bit colours
  friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
};

// Appends `text` with every control character (U+0000..001F, U+007F..009F) and every ill-formed
// byte replaced by U+FFFD, so no text can carry an escape sequence to the terminal.
void append_sanitized(std::string& out, std::string_view text);

// The SGR parameters of a colour ("31", "39", "48;2;0;173;216").
std::string sgr_color(TermColor color, bool background);

// All lines, each ended by "\n".
std::string render_lines(const std::vector<StyledLine>& lines, const ColorScheme& colors);

}  // namespace rg
