/*
 * Holds the language table to fixed expectations: names in both directions, order, kind, the link
 * to the line counter's language numbers, logo colours and logo texts. Some tests compare
 * hand-picked rows, found by value name through lang(); others walk values<Language>() and hold
 * each entry to one rule, so an added language is checked there without a new row. Adding one
 * changes the total of 125, and also the total of 64 if its two colour lists differ.
 */
#include "model/language.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "cotal/cotal.h"

namespace rg {
namespace {

constexpr uint8_t kCyan = named_color::kCyan, kBlue = named_color::kBlue, kRed = named_color::kRed,
                  kGreen = named_color::kGreen, kDefault = named_color::kDefault;

// Keeps order and repeats, since the colour lists are compared element by element: C's basic list
// holds blue twice.
std::vector<TermColor> named(std::initializer_list<uint8_t> codes) {
  std::vector<TermColor> colors;
  for (uint8_t code : codes) colors.push_back(TermColor::named(code));
  return colors;
}

// An unknown name records a failure and then yields Abap, so the remaining rows still run.
// ASSERT_TRUE cannot be used here, because it needs a function that returns void.
Language lang(std::string_view value_name) {
  auto language = from_value_name<Language>(value_name);
  if (!language) ADD_FAILURE() << "no language " << value_name;
  return language.value_or(Language::Abap);
}

TEST(Language, ValueNamesFollowTableOrder) {
  const auto& all = values<Language>();
  ASSERT_EQ(all.size(), 125u);
  EXPECT_EQ(value_name(all.front()), "abap");
  EXPECT_EQ(value_name(all.back()), "zsh");
  EXPECT_EQ(from_value_name<Language>("c++"), Language::Cpp);
  EXPECT_EQ(from_value_name<Language>("c#"), Language::CSharp);
  EXPECT_EQ(from_value_name<Language>("f#"), Language::FSharp);
  EXPECT_EQ(from_value_name<Language>("emacs-lisp"), Language::Elisp);
  // Lookup takes the value name byte for byte: no change of case, no trimming, and no enumerator
  // names, so "c++" is found while "cpp" is not.
  EXPECT_EQ(from_value_name<Language>("C"), std::nullopt);
  EXPECT_EQ(from_value_name<Language>("cpp"), std::nullopt);
  EXPECT_EQ(from_value_name<Language>("rust "), std::nullopt);
  // The round trip also proves the value names distinct: if two languages shared one, the lookup
  // could return only one of them and the other would fail here.
  for (Language language : all) {
    EXPECT_EQ(from_value_name<Language>(value_name(language)), language);
  }
}

TEST(Language, OrdersByOutputNameIgnoringCase) {
  auto lower = [](std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // negative, hence the cast to unsigned char first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  const auto& all = values<Language>();
  // Comparing neighbours is enough to prove the whole order. The comparison is strict, so two
  // output names that differ only in case fail as well.
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_LT(lower(output_name(all[i - 1])), lower(output_name(all[i])))
        << output_name(all[i - 1]) << " before " << output_name(all[i]);
  }
}

TEST(Language, Names) {
  struct Row {
    std::string_view value_name, display_name, output_name;
  };
  // The three names are separate data and cannot be derived from one another: "shell" is shown as
  // "Shell" but written to output as "Sh".
  const Row rows[] = {
      {"text", "Plain Text", "Text"},
      {"lisp", "Common Lisp", "Lisp"},
      {"c#", "C#", "CSharp"},
      {"bash", "BASH", "Bash"},
      {"renpy", "Ren'Py", "Renpy"},
      {"shell", "Shell", "Sh"},
      {"jupyter-notebooks", "Jupyter Notebooks", "Jupyter"},
      {"protocol-buffers", "Protocol Buffers", "Protobuf"},
      {"emacs-lisp", "Emacs Lisp", "Elisp"},
      {"fortran", "FORTRAN Legacy", "FortranLegacy"},
      {"c++", "C++", "Cpp"},
      {"xsl", "XSL", "XSL"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(display_name(lang(r.value_name)), r.display_name) << r.value_name;
    EXPECT_EQ(output_name(lang(r.value_name)), r.output_name) << r.value_name;
  }
}

TEST(Language, KindsThatDoNotFollowTheNames) {
  const std::pair<std::string_view, LanguageKind> rows[] = {
      {"xsl", LanguageKind::Programming}, {"slint", LanguageKind::Markup},
      {"svg", LanguageKind::Data},        {"graphql", LanguageKind::Data},
      {"abnf", LanguageKind::Data},       {"text", LanguageKind::Prose},
      {"razor", LanguageKind::Markup},    {"rust", LanguageKind::Programming},
  };
  for (const auto& [name, expected] : rows) EXPECT_EQ(kind(lang(name)), expected) << name;
}

TEST(Language, EngineLanguagesAreDistinctAndJoinedByName) {
  std::set<uint16_t> seen;
  for (Language language : values<Language>()) {
    // The bound keeps the cast to cotal::SourceLanguage further down within the engine's
    // languages.
    EXPECT_LT(engine_language(language), cotal::kLanguageCount);
    // insert().second is false when the number was already seen, which means two languages would
    // be counted as the same one.
    EXPECT_TRUE(seen.insert(engine_language(language)).second) << output_name(language);
  }
  // The tables are joined by the line counter's name of the language, not by its number.
  const std::pair<Language, std::string_view> joined[] = {
      {Language::Abap, "Abap"},
      {Language::Cpp, "Cpp"},
      {Language::Slint, "Slint"},
      {Language::Zsh, "Zsh"},
  };
  for (const auto& [language, engine_name] : joined) {
    const auto engine = static_cast<cotal::SourceLanguage>(engine_language(language));
    EXPECT_EQ(cotal::value_name(engine), engine_name) << output_name(language);
  }
}

TEST(Language, LogoColorsOfC) {
  // Blue stands twice in the basic list so that it keeps four entries, one for each of the four
  // true colours below.
  EXPECT_EQ(logo_colors(Language::C, false), named({kCyan, kBlue, kBlue, kDefault}));
  EXPECT_EQ(
      logo_colors(Language::C, true),
      (std::vector<TermColor>{TermColor::rgb(0x64, 0x9A, 0xD2), TermColor::rgb(0x00, 0x42, 0x83),
                              TermColor::rgb(0x00, 0x59, 0x9D), TermColor::rgb(0xFF, 0xFF, 0xFF)}));
}

TEST(Language, LogoColorsWithoutTrueColorsAreTheBasicOnesInBothModes) {
  EXPECT_EQ(logo_colors(Language::Bash, false), named({kDefault, kGreen}));
  EXPECT_EQ(logo_colors(Language::Bash, true), named({kDefault, kGreen}));
}

TEST(Language, LogoColorsOfSwiftAreAGradientOfTen) {
  // Without true colours the gradient falls back to ten times the same red, not to a single entry,
  // so both modes have lists of equal length.
  EXPECT_EQ(logo_colors(Language::Swift, false),
            std::vector<TermColor>(10, TermColor::named(kRed)));
  auto gradient = logo_colors(Language::Swift, true);
  ASSERT_EQ(gradient.size(), 10u);
  EXPECT_EQ(gradient.front(), TermColor::rgb(0xF8, 0x81, 0x34));
  EXPECT_EQ(gradient[4], TermColor::rgb(0xFA, 0x59, 0x2C));
  EXPECT_EQ(gradient.back(), TermColor::rgb(0xFD, 0x28, 0x22));
}

TEST(Language, LogoColorListsHaveOneLengthAndOnlyTableKinds) {
  size_t with_true_colors = 0;
  for (Language language : values<Language>()) {
    auto basic = logo_colors(language, false);
    auto rich = logo_colors(language, true);
    EXPECT_EQ(basic.size(), rich.size()) << output_name(language);
    EXPECT_GE(basic.size(), 1u);
    // A marker in a logo text has room for a single digit, so ten colours are the most that
    // markers can tell apart.
    EXPECT_LE(basic.size(), 10u);
    for (const TermColor& c : basic) {
      EXPECT_EQ(c.kind, TermColor::Kind::Named);
      EXPECT_LE(c.a, kDefault);
    }
    // A list that differs from the basic one must be RGB throughout; a mix of named and RGB
    // colours fails.
    if (rich != basic) {
      ++with_true_colors;
      for (const TermColor& c : rich) EXPECT_EQ(c.kind, TermColor::Kind::Rgb);
    }
  }
  EXPECT_EQ(with_true_colors, 64u);
}

TEST(ColorsFromNumbers, MapsTheUserNumbersOntoNamedColours) {
  // Of the numbers tried here, 0, 1, 3 and 7 stay as they are, while 8, 9 and 15 move up by one to
  // 9, 10 and 16. Code 8 is left for 16 and 255, which both turn into it.
  EXPECT_EQ(colors_from_numbers({0, 7, 8, 15, 16, 255}), named({0, 7, 9, 16, 8, 8}));
  EXPECT_EQ(colors_from_numbers({1, 9, 3}), named({1, 10, 3}));
  EXPECT_EQ(colors_from_numbers({}), std::vector<TermColor>{});
}

TEST(Language, LogosAreViewsIntoOneBlockInTableOrder) {
  const auto& all = values<Language>();
  for (size_t i = 0; i < all.size(); ++i) {
    std::string_view logo = logo_text(all[i]);
    // This has to stop the test on failure, because back() on an empty view is undefined.
    ASSERT_GE(logo.size(), 150u) << output_name(all[i]);
    EXPECT_EQ(logo.substr(0, 1), "{");
    EXPECT_EQ(logo.back(), '\n');
    EXPECT_EQ(logo.data(), logo_text(all[i]).data()) << "copied instead of viewed";
    if (i + 1 < all.size()) {
      // Each logo ends exactly where the next begins, with no terminator or padding between them.
      // A logo's data() must therefore be used together with its size, never as a C string.
      EXPECT_EQ(logo.data() + logo.size(), logo_text(all[i + 1]).data()) << output_name(all[i]);
    }
  }
}

// A colour marker switches colour for a whole word: one between two letters or digits draws a
// word in two colours ("ra" and "x" of a register name).
TEST(Language, LogoColourMarkersNeverSplitAWord) {
  auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  auto is_marker = [](std::string_view text, size_t at) {
    if (at + 3 > text.size()) return false;
    return text[at] == '{' && std::isdigit(static_cast<unsigned char>(text[at + 1])) &&
           text[at + 2] == '}';
  };
  for (Language language : values<Language>()) {
    std::string_view logo = logo_text(language);
    for (size_t at = 0; at < logo.size(); ++at) {
      if (!is_marker(logo, at)) continue;
      size_t end = at;
      while (is_marker(logo, end)) end += 3;
      if (at > 0 && end < logo.size() && is_word(logo[at - 1]) && is_word(logo[end])) {
        size_t line_start = logo.rfind('\n', at) + 1;  // npos + 1 is 0
        ADD_FAILURE() << output_name(language) << ": "
                      << logo.substr(line_start, logo.find('\n', at) - line_start);
      }
      // The loop's ++at then lands on the first character after the run.
      at = end - 1;
    }
  }
}

}  // namespace
}  // namespace rg
