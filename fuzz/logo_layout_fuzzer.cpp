// The logo layout on any text, as a user's `ascii-input` gives it: marker scanning, trimming to
// the drawn area and placing beside info lines. Every laid-out line is exactly the logo's width
// in columns (one column per character, markers taking none).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "render/ascii/logo.h"
#include "util/utf8.h"

namespace {

size_t columns(const rg::StyledLine& line) {
  size_t n = 0;
  for (const rg::Segment& segment : line.segments) n += rg::count_chars(segment.text);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using rg::fuzz::check;
  const std::string_view logo = rg::fuzz::as_text(data, size);
  for (std::string_view line : rg::kept_logo_lines(logo)) {
    rg::LogoTokens tokens(line);
    size_t count = 0;
    while (tokens.next()) check(++count <= line.size(), "at most one token per byte");
  }
  rg::LogoLines laid_out = rg::layout_logo(logo);
  const size_t width = laid_out.width;
  for (const rg::StyledLine& line : laid_out.lines)
    check(columns(line) == width, "every logo line is the logo's width");
  std::vector<rg::StyledLine> info = {rg::value_line("first"), rg::value_line("second")};
  const size_t logo_lines = laid_out.lines.size();
  const auto placed = rg::place_beside(std::move(laid_out), std::move(info));
  check(placed.size() == std::max<size_t>(logo_lines, 2), "one line per logo or info line");
  return 0;
}
