/*
 * Trims a logo to its drawn area, colours it and joins it with the info lines. layout_logo first
 * picks the kept lines, then measures them together, then cuts and pads each to the shared width.
 * Measuring and drawing both scan with LogoTokens, so they agree on what counts as a column.
 * place_beside then merges the result with the info lines row by row.
 */
#include "render/ascii/logo.h"

#include <algorithm>
#include <string>

#include "util/ascii.h"
#include "util/fault.h"
#include "util/utf8.h"

namespace rg {
namespace {

using Kind = LogoToken::Kind;

struct LineShape {
  size_t lead = 0;         // Space tokens before the first Char; all of them without a Char
  size_t last_column = 0;  // 1-based column of the last Char; 0 without one
  bool has_char = false;
};

// Markers take no column. For "  {1}ab c" the lead is 2 and the last column 6: two blanks, "a",
// "b", a blank and "c".
LineShape shape_of(std::string_view line) {
  LineShape shape;
  size_t column = 0;
  LogoTokens tokens(line);
  while (std::optional<LogoToken> token = tokens.next()) {
    if (token->kind == Kind::Marker) continue;
    ++column;
    if (token->kind == Kind::Space) {
      if (!shape.has_char) ++shape.lead;
    } else {
      shape.has_char = true;
      shape.last_column = column;
    }
  }
  return shape;
}

StyledLine logo_line(std::string_view line, const LogoGeometry& geometry) {
  StyledLine out;
  std::optional<uint32_t> color;  // no colour in force at the start of every line
  std::string run;
  const auto close_run = [&] {
    if (run.empty()) return;
    out.segments.push_back({SegmentStyle::logo(color), std::move(run)});
    run.clear();
  };

  size_t skipped = 0;
  size_t taken = 0;
  LogoTokens tokens(line);
  while (taken < geometry.width) {
    const std::optional<LogoToken> token = tokens.next();
    if (!token) break;
    // Markers are handled before the left cut, so one inside the cut margin still colours what
    // follows. The open run is closed first, since its text belongs to the previous colour.
    if (token->kind == Kind::Marker) {
      close_run();
      color = token->digit;
      continue;
    }
    if (skipped < geometry.left) {
      ++skipped;
      continue;
    }
    if (token->kind == Kind::Space) {
      run.push_back(' ');
    } else {
      run.append(token->text);
    }
    ++taken;
  }
  close_run();
  if (taken < geometry.width)
    out.segments.push_back(plain(std::string(geometry.width - taken, ' ')));
  return out;
}

}  // namespace

std::optional<LogoToken> LogoTokens::next() {
  if (rest_.empty()) return std::nullopt;
  // Exactly one digit makes a marker: "{12}" comes out as the four characters "{", "1", "2" and
  // "}".
  if (rest_[0] == '{' && rest_.size() >= 3 && is_digit(rest_[1]) && rest_[2] == '}') {
    const LogoToken marker{Kind::Marker, static_cast<uint32_t>(rest_[1] - '0'), rest_.substr(0, 3)};
    rest_.remove_prefix(3);
    return marker;
  }
  if (rest_[0] == ' ') {
    rest_.remove_prefix(1);
    return LogoToken{Kind::Space, 0, " "};
  }
  const size_t length = decode_utf8(rest_).length;
  const LogoToken token{Kind::Char, 0, rest_.substr(0, length)};
  rest_.remove_prefix(length);
  return token;
}

// The returned views point into `logo`, so its text must outlive them.
std::vector<std::string_view> kept_logo_lines(std::string_view logo) {
  std::vector<std::string_view> lines;
  while (!logo.empty()) {
    const size_t feed = logo.find('\n');
    std::string_view line = logo.substr(0, feed);
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    // Only lines of zero length are skipped at the top; a line of blanks is part of the logo.
    if (!line.empty() || !lines.empty()) lines.push_back(line);
    if (feed == std::string_view::npos) break;
    logo.remove_prefix(feed + 1);
  }
  while (!lines.empty() && !shape_of(lines.back()).has_char) lines.pop_back();
  return lines;
}

// For "  ab" and " abcd", left is min(2, 1) = 1, right is max(4, 5) = 5 and width is 4; the first
// line is then drawn as " ab ". A blank line between others counts with its own number of spaces,
// so an empty one makes left 0.
LogoGeometry logo_geometry(const std::vector<std::string_view>& kept_lines) {
  if (kept_lines.empty()) return {};
  LogoGeometry geometry{SIZE_MAX, 0, 0};
  for (std::string_view line : kept_lines) {
    const LineShape shape = shape_of(line);
    geometry.left = std::min(geometry.left, shape.lead);
    geometry.right = std::max(geometry.right, shape.last_column);
  }
  // The last kept line has a Char right of its lead, so right > left.
  if (geometry.right < geometry.left) fault("logo geometry with right < left");
  geometry.width = geometry.right - geometry.left;
  return geometry;
}

LogoLines layout_logo(std::string_view logo) {
  const std::vector<std::string_view> kept = kept_logo_lines(logo);
  const LogoGeometry geometry = logo_geometry(kept);
  LogoLines out;
  out.width = geometry.width;
  for (std::string_view line : kept) out.lines.push_back(logo_line(line, geometry));
  return out;
}

// With a logo of two rows and width 4 beside three info lines, the third row starts with 4 + 3 = 7
// blanks. Rows past the last info line end at the logo's width, without the gap.
std::vector<StyledLine> place_beside(LogoLines logo, std::vector<StyledLine> info_lines) {
  std::vector<StyledLine> out;
  const size_t rows = std::max(logo.lines.size(), info_lines.size());
  for (size_t row = 0; row < rows; ++row) {
    StyledLine line;
    if (row < logo.lines.size()) {
      line = std::move(logo.lines[row]);
    } else {
      line.segments.push_back(plain(std::string(logo.width, ' ')));
    }
    if (row < info_lines.size()) {
      line.segments.push_back(plain("   "));
      for (Segment& segment : info_lines[row].segments) line.segments.push_back(std::move(segment));
    }
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace rg
