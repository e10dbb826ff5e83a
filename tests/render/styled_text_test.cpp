/*
 * Checks the last step to the terminal: a ColorScheme turns the style of each segment into SGR
 * codes, the text follows with control characters replaced, and every line ends in a line feed.
 * Most tests send one segment through render_lines by way of render_one. The final tests look at
 * the colours and icons that belong to each language.
 */
#include "render/styled_text.h"

#include <gtest/gtest.h>

#include "render/language_chips.h"

namespace rg {
namespace {

using Kind = SegmentStyle::Kind;

// Turns each written \e into the ESC byte, so the tables stay readable. Searching again from the
// same place can't loop forever, because the byte put there is not a backslash.
std::string esc(std::string text) {
  for (size_t at = text.find("\\e"); at != std::string::npos; at = text.find("\\e", at)) {
    text.replace(at, 2, "\x1b");
  }
  return text;
}

std::string render_one(Segment segment, const ColorScheme& colors) {
  return render_lines({StyledLine{{std::move(segment)}}}, colors);
}

// Holds just three logo colours, so index 5 in the tests lies beyond the list. Text colours other
// than key keep their defaults, which render as 39.
ColorScheme red_scheme() {
  ColorScheme colors;
  colors.ascii_colors = {TermColor::named(1), TermColor::named(2), TermColor::named(3)};
  colors.text_colors.key = TermColor::named(1);
  return colors;
}

TEST(StyledText, SgrParametersOfEveryColourKind) {
  struct Row {
    TermColor color;
    std::string foreground, background;
  };
  // Named colours 0 to 7 map to 30 + n, 8 is the terminal's default at 39, and 9 to 16 are the
  // bright ones at 90 + (n - 9). A background code is the foreground code plus 10, also for the 38
  // that opens the longer forms.
  const Row rows[] = {
      {TermColor::named(0), "30", "40"},
      {TermColor::named(7), "37", "47"},
      {TermColor::named(8), "39", "49"},
      {TermColor::named(9), "90", "100"},
      {TermColor::named(16), "97", "107"},
      {TermColor::palette(208), "38;5;208", "48;5;208"},
      {TermColor::rgb(0, 173, 216), "38;2;0;173;216", "48;2;0;173;216"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(sgr_color(row.color, false), row.foreground);
    EXPECT_EQ(sgr_color(row.color, true), row.background);
  }
}

TEST(StyledText, SegmentsByStyle) {
  ColorScheme colors = red_scheme();
  ColorScheme no_bold = colors;
  no_bold.bold = false;
  ColorScheme true_color = colors;
  true_color.true_color = true;
  struct Row {
    Segment segment;
    const ColorScheme* colors;
    std::string expected;
  };
  // Plain text gets no codes, while other styles get them even around an empty text. A logo index
  // past the list falls back to the default colour. Without true colour the chip colours repeat
  // after six: index 0 is red, 5 cyan and 6 red again. A chip with no language is white, whatever
  // its index and even with true colour.
  const Row rows[] = {
      {{SegmentStyle::of(Kind::Value), "v"}, &colors, "\\e[39mv\\e[0m\n"},
      {{SegmentStyle::of(Kind::Key), "Key"}, &colors, "\\e[31;1mKey\\e[0m\n"},
      {{SegmentStyle::of(Kind::Key), "Key"}, &no_bold, "\\e[31mKey\\e[0m\n"},
      {{SegmentStyle::of(Kind::Title), "t"}, &colors, "\\e[39;1mt\\e[0m\n"},
      {{SegmentStyle::of(Kind::Underline), "--"}, &colors, "\\e[39m--\\e[0m\n"},
      {{SegmentStyle::of(Kind::Separator), ""}, &colors, "\\e[39;1m\\e[0m\n"},
      {{SegmentStyle::of(Kind::Plain), " x "}, &colors, " x \n"},
      {{SegmentStyle::of(Kind::Plain), ""}, &colors, "\n"},
      {{SegmentStyle::of(Kind::Sparkline), "s"}, &colors, "\\e[32ms\\e[0m\n"},
      {{SegmentStyle::logo(1), "L"}, &colors, "\\e[32;1mL\\e[0m\n"},
      {{SegmentStyle::logo(5), "L"}, &colors, "\\e[39;1mL\\e[0m\n"},
      {{SegmentStyle::logo(std::nullopt), "L"}, &colors, "\\e[39;1mL\\e[0m\n"},
      {{SegmentStyle::logo(0), "L"}, &no_bold, "\\e[31mL\\e[0m\n"},
      {{SegmentStyle::chip_background(0, Language::Go), "  "},
       &true_color,
       "\\e[48;2;0;173;216m  \\e[0m\n"},
      {{SegmentStyle::chip_background(0, Language::Go), "  "}, &colors, "\\e[41m  \\e[0m\n"},
      {{SegmentStyle::chip_foreground(6, Language::Go), "o"}, &colors, "\\e[31mo\\e[0m\n"},
      {{SegmentStyle::chip_foreground(5, Language::Go), "o"}, &colors, "\\e[36mo\\e[0m\n"},
      {{SegmentStyle::chip_foreground(2, std::nullopt), "o"}, &colors, "\\e[37mo\\e[0m\n"},
      {{SegmentStyle::chip_background(2, std::nullopt), " "}, &true_color, "\\e[47m \\e[0m\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(render_one(row.segment, *row.colors), esc(row.expected)) << row.segment.text;
  }
}

TEST(StyledText, PaletteBlocksAreBackgrounds) {
  // A default scheme is enough, since palette block n is expected to use the fixed background code
  // 40 + n.
  const ColorScheme colors;
  for (uint32_t n = 0; n < 8; ++n) {
    EXPECT_EQ(render_one({SegmentStyle::palette(n), "   "}, colors),
              "\x1b[" + std::to_string(40 + n) + "m   \x1b[0m\n");
  }
}

TEST(StyledText, ControlCharactersAndBrokenBytesBecomeReplacementCharacters) {
  // The UTF-8 bytes of U+FFFD, the replacement character.
  const std::string fffd = "\xEF\xBF\xBD";
  struct Row {
    std::string text, expected;
  };
  // A well-formed control character gives one replacement even when it takes two bytes, but
  // malformed input gives one per byte, so the three surrogate bytes give three. The literal
  // before "2J" is split because a hex escape takes in all hex digits that follow, and the 2 would
  // become part of \x9B.
  const Row rows[] = {
      {"a\tb", "a" + fffd + "b"},
      {"\x1b[31m", fffd + "[31m"},
      {std::string("\0", 1), fffd},
      {"\r\n", fffd + fffd},
      {"\x7f", fffd},
      {"\xC2\x85", fffd},  // U+0085, a C1 control
      {"\xC2\x9B"
       "2J",
       fffd + "2J"},                         // U+009B, the one-character CSI
      {"\xC2\xA0", "\xC2\xA0"},              // U+00A0 is printable
      {"\x9B", fffd},                        // a lone continuation byte
      {"\xC0\xAF", fffd + fffd},             // overlong
      {"\xED\xA0\x80", fffd + fffd + fffd},  // surrogate
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
  };
  ColorScheme colors;
  for (const Row& row : rows) {
    EXPECT_EQ(render_one(plain(row.text), colors), row.expected + "\n");
    // Going through a coloured segment as well shows that only the text is cleaned: the ESC bytes
    // of the codes around it must survive.
    EXPECT_EQ(render_one(value_segment(row.text), colors), "\x1b[39m" + row.expected + "\x1b[0m\n");
  }
}

TEST(StyledText, EmptyLinesAndSegmentOrder) {
  const ColorScheme colors = red_scheme();
  const std::vector<StyledLine> lines = {
      StyledLine{},
      StyledLine{{plain("a"), {SegmentStyle::of(Kind::Key), "K"}, plain("b")}},
  };
  // An empty line still gives its line feed, whereas an empty list of lines gives no output at
  // all.
  EXPECT_EQ(render_lines(lines, colors), "\na\x1b[31;1mK\x1b[0mb\n");
  EXPECT_EQ(render_lines({}, colors), "");
}

TEST(LanguageChips, EveryLanguageHasAColourAndAnIcon) {
  // Looping over the values, not a fixed list, makes a language added there without an RGB colour
  // or an icon fail here.
  for (Language language : values<Language>()) {
    EXPECT_EQ(legend_color(language).kind, TermColor::Kind::Rgb) << value_name(language);
    EXPECT_NE(nerd_font_icon(language), 0u) << value_name(language);
  }
}

TEST(LanguageChips, RowsFollowTheValueNames) {
  struct Row {
    std::string_view value_name;
    TermColor color;
    char32_t icon;
  };
  // Rows whose places differ between value-name and output-name order.
  const Row rows[] = {
      {"abap", TermColor::rgb(0xE8, 0x27, 0x4B), 0x25CF},
      {"c++", TermColor::rgb(0xF3, 0x4B, 0x7D), 0xE61D},
      {"c#", TermColor::rgb(0x17, 0x86, 0x00), 0xE648},
      {"emacs-lisp", TermColor::rgb(0xC0, 0x65, 0xDB), 0xE632},
      {"emojicode", TermColor::rgb(0x60, 0xB5, 0xCC), 0xF1044},
      {"fortran", TermColor::rgb(0x4D, 0x41, 0xB1), 0xF121A},
      {"go", TermColor::rgb(0x00, 0xAD, 0xD8), 0xE627},
      {"jupyter-notebooks", TermColor::rgb(0xDA, 0x5B, 0x0B), 0xE80F},
      {"protocol-buffers", TermColor::rgb(0x74, 0x28, 0x3C), 0x25CF},
      {"zsh", TermColor::rgb(0x89, 0xE0, 0x51), 0xF1183},
  };
  for (const Row& row : rows) {
    // Looking the language up by name catches a table in the wrong order, which would return the
    // colour or icon of a neighbour.
    const std::optional<Language> language = from_value_name<Language>(row.value_name);
    // Must stop the test, since the optional is dereferenced next.
    ASSERT_TRUE(language) << row.value_name;
    EXPECT_EQ(legend_color(*language), row.color) << row.value_name;
    EXPECT_EQ(nerd_font_icon(*language), row.icon) << row.value_name;
  }
}

}  // namespace
}  // namespace rg
