/*
 * Checks how a language is found from a name, a file extension, a MIME type, an interpreter line
 * or a path, with an empty optional meaning no match. The first tests walk the whole enumeration
 * to check that the tables agree with each other. The lookups on plain strings follow, and the
 * path tests come last, using real files in a temporary directory because for_path may have to
 * read the start of a file.
 */
#include "language/language_type.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "cotal/cotal.h"
#include "language/syntax.h"
#include "language/tables.h"
#include "support/temp_dir.h"

namespace cotal {
namespace {

using L = SourceLanguage;
using Answer = std::optional<SourceLanguage>;

// The fixed totals make an accidentally lost or added table row fail. Whoever changes the tables
// on purpose has to update these numbers too.
TEST(LanguageTables, CountsAreThoseOfTheTables) {
  EXPECT_EQ(kLanguageCount, 333u);
  // The last value is one less than the count, since values start at 0. The loops below rely on
  // the values having no gaps.
  EXPECT_EQ(value_name(static_cast<L>(332)), "GodotTextScene");
  std::size_t equal = 0, without_tokens = 0, nesting = 0;
  for (std::size_t i = 0; i < kLanguageCount; ++i) {
    const auto language = static_cast<L>(i);
    if (value_name(language) == display_name(language)) ++equal;
    const SyntaxRules& rules = rules_for(language);
    if (rules.significant_tokens.empty()) ++without_tokens;
    if (rules.comments_nest) ++nesting;
    // D is the one language with a separate list of nesting comments; the others that nest use the
    // comments_nest flag.
    EXPECT_EQ(rules.nested_comments.empty(), language != L::D) << value_name(language);
    EXPECT_EQ(rules.no_trim, language == L::FortranLegacy || language == L::FortranModern);
  }
  EXPECT_EQ(equal, 195u);
  EXPECT_EQ(without_tokens, 58u);
  EXPECT_EQ(nesting, 34u);
  EXPECT_EQ(tables::kExtensions.size(), 525u);
  EXPECT_EQ(tables::kFileNames.size(), 18u);
  EXPECT_EQ(tables::kMimeTypes.size(), 24u);
}

// Two languages sharing a name would fail here, because the lookup can give back just one of them.
TEST(LanguageTables, EveryNameLooksUpItsOwnLanguage) {
  for (std::size_t i = 0; i < kLanguageCount; ++i) {
    const auto language = static_cast<L>(i);
    EXPECT_EQ(parse_name(value_name(language)), language);
    EXPECT_EQ(parse_name(display_name(language)), language);
    EXPECT_EQ(parse_lower_name(display_name(language)), language);
  }
}

struct NameCase {
  std::string_view text;
  Answer parse, parse_lower;
};

// parse_name takes the value name or the display name with exact case. parse_lower_name
// lower-cases its input and compares it with lower-cased display names alone, so "c++" is found
// there but "cpp" is not.
TEST(LanguageNames, ExactAndLowerCasedLookups) {
  const NameCase cases[] = {
      {"C++", L::Cpp, L::Cpp},
      {"Cpp", L::Cpp, std::nullopt},
      {"cpp", std::nullopt, std::nullopt},
      {"c++", std::nullopt, L::Cpp},
      {"PYTHON", std::nullopt, L::Python},
      {"Jupyter Notebooks", L::Jupyter, L::Jupyter},
      {"jupyter notebooks", std::nullopt, L::Jupyter},
      {"Jupyter", L::Jupyter, std::nullopt},
      {"C#", L::CSharp, L::CSharp},
      {"Ren'Py", L::Renpy, L::Renpy},
      {" Python", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      // U+212A KELVIN SIGN lower-cases to "k".
      {"\xE2\x84\xAA", std::nullopt, L::K},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(parse_name(c.text), c.parse) << c.text;
    EXPECT_EQ(parse_lower_name(c.text), c.parse_lower) << c.text;
  }
  EXPECT_EQ(display_name(L::WenYan), "The WenYan Programming Language");
  EXPECT_EQ(value_name(L::CSharp), "CSharp");
}

TEST(LanguageExtensions, ComparedExactlyCaseIncluded) {
  // Extensions come without their dot, and a spelling matches only if the table lists it: "MAC"
  // and "mac" are listed, "Mac" is not.
  const std::pair<std::string_view, Answer> cases[] = {
      {"MAC", L::HiCad},
      {"mac", L::HiCad},
      {"Mac", std::nullopt},
      {"ipynb", L::Jupyter},
      {".py", std::nullopt},
      {"py", L::Python},
      {"PY", std::nullopt},
      {"HC", L::HolyC},
      {"ZC", L::HolyC},
      {"cs.st", L::Smalltalk},
      {"pck.st", L::Smalltalk},
      {"", std::nullopt},
      {" py", std::nullopt},
      {"c++", L::Cpp},
      {"8th", L::Eighth},
      {"\xF0\x9F\x8D\x87", L::Emojicode},  // U+1F347
      {"\xF0\x9F\x94\xA5", L::Mojo},       // U+1F525
      {"bicepparam", L::Bicep},
      {"xxxxxxxxxxxxx", std::nullopt},  // 13 bytes
  };
  for (const auto& [text, answer] : cases) EXPECT_EQ(for_extension(text), answer) << text;
}

TEST(LanguageMimeTypes, TrimmedThenComparedExactly) {
  // Only the white space around the type is removed; a difference in case, as in
  // "text/JavaScript", is enough to miss.
  const std::pair<std::string_view, Answer> cases[] = {
      {"text/javascript", L::JavaScript},
      {" \ttext/javascript\r\n", L::JavaScript},
      {"text/JavaScript", std::nullopt},
      {"module", std::nullopt},
      {"text/x-python", L::Python},
      {"application/manifest+json", L::Json},
      {"image/svg+xml", L::Svg},
      {"text/plain", L::Text},
      {"application/prql", L::PRQL},
      {"text/javascript1.5", L::JavaScript},
      {"text/javascript\xC2\xA0", std::nullopt},  // U+00A0 is not ASCII white space
      {"", std::nullopt},
  };
  for (const auto& [text, answer] : cases) EXPECT_EQ(for_mime_type(text), answer) << text;
}

// The first word is looked up whole, so the space in "#! /bin/sh" leaves just "#!" and finds
// nothing. After env, the next word needs only to begin with a known name: "python3.12" gives
// Python and "shellcheck" gives Sh. "perl" is shorter than "perl6" and finds nothing, and an
// option such as "-S" is not skipped.
TEST(LanguageInterpreterLine, FirstWordThenEnvPrefix) {
  const std::pair<std::string_view, Answer> cases[] = {
      {"#!/usr/bin/env python3\nprint(1)\n", L::Python},
      {"#!/usr/bin/env python3.12", L::Python},
      {"#!/bin/bash -e\n", L::Bash},
      {"#!/usr/bin/env -S python3\n", std::nullopt},
      {"#! /bin/sh\n", std::nullopt},
      {"#!/bin/sh\r\n", L::Sh},
      {"#!/usr/bin/env shellcheck", L::Sh},
      {"#!/usr/bin/env perl", std::nullopt},
      {"#!/usr/bin/env perl6", L::Raku},
      {"#!/usr/bin/env just --justfile\n", L::Just},
      {"#!/usr/bin/env\n", std::nullopt},
      {"  \t#!/usr/bin/perl6 -w", L::Raku},
      {"#!/usr/bin/env\xE2\x80\x83ruby", L::Ruby},  // split at U+2003 EM SPACE
      {"#!/bin/zsh\xE2", std::nullopt},             // ends inside a character
      {"#!/bin/zsh\n\xFF", L::Zsh},                 // only the first line must be UTF-8
      {"", std::nullopt},
      {"\n#!/bin/sh", std::nullopt},
      {"#!/usr/bin/crystal", L::Crystal},
  };
  for (const auto& [text, answer] : cases) {
    EXPECT_EQ(for_interpreter_line(text), answer) << text;
  }
}

struct PathCase {
  std::string_view name;
  std::string_view content;
  Answer answer;
};

// The whole file name is tried first, so "build" is Bazel despite its bash line. Next comes the
// extension, lower-cased, and the content counts only for a name without one: "Dockerfile.dev" and
// even "notes." are never settled by their first line, while ".bashrc" is. Only the part after the
// last dot is used, so "lib.cs.st" finds nothing although "cs.st" is a known extension.
TEST(LanguageForPath, RulesInOrder) {
  rg::test::TempDir dir;
  // The Makefile name with the Kelvin sign is written as two literals because a hex escape takes
  // in every hex digit after it, and the E that follows would become part of it.
  const PathCase cases[] = {
      {"build", "#!/bin/bash\n", L::Bazel},
      {"Makefile", "", L::Makefile},
      {"GNUmakefile", "", L::Makefile},
      {"MAKEFILE", "", L::Makefile},
      {"MA\xE2\x84\xAA"
       "EFILE",
       "", L::Makefile},  // KELVIN SIGN
      {"CMakeLists.txt", "", L::CMake},
      {"Dockerfile.dev", "#!/bin/sh\n", std::nullopt},
      {"View.Blade.PHP", "", L::Blade},
      {".blade.php", "", L::Blade},
      {"blade.php", "", L::Php},
      {"main.PY", "", L::Python},
      {"notes.", "#!/bin/sh\n", std::nullopt},
      {"archive.xyz", "#!/bin/sh\n", std::nullopt},
      {".bashrc", "#!/bin/bash\n", L::Bash},
      {".profile", "echo\n", std::nullopt},
      {"deploy", "#!/usr/bin/env python3\n", L::Python},
      {"empty", "", std::nullopt},
      {"tool.MAC", "", L::HiCad},
      {"lib.cs.st", "", std::nullopt},
      {"setup.rs", "", L::Rust},
      {"main.\xF0\x9F\x94\xA5", "", L::Mojo},  // U+1F525
      {"x.\xE2\x84\xAA", "", L::K},            // the extension lower-cases to "k"
      {"x.\xFFpy", "", std::nullopt},
  };
  for (const PathCase& c : cases) {
    const auto path = dir.write(std::string(c.name), c.content);
    EXPECT_EQ(for_path(path), c.answer) << c.name;
  }
  // A file that cannot be opened gives no language rather than an error.
  EXPECT_EQ(for_path(dir.path() / "missing"), std::nullopt);
  EXPECT_EQ(for_path(dir.path() / "missing.rs"), L::Rust);  // decided without opening
}

TEST(LanguageForPath, ReadsOnlyTheFirst128Bytes) {
  rg::test::TempDir dir;
  // The 128 spaces fill the whole read, so the interpreter line, which would otherwise be found
  // after white space, is not seen.
  const std::string late = std::string(128, ' ') + "#!/bin/sh\n";
  EXPECT_EQ(for_path(dir.write("tool", late)), std::nullopt);
  // The command takes 19 bytes, so the read ends among the trailing spaces and the words before
  // them are complete.
  const std::string fits = "#!/usr/bin/env ruby" + std::string(200, ' ');
  EXPECT_EQ(for_path(dir.write("tool2", fits)), L::Ruby);
  // A multi-byte character cut by the 128-byte read leaves an ill-formed first line.
  const std::string cut = "#!/bin/sh " + std::string(117, 'a') + "\xC3\xA9";
  // The text before the last character is 10 + 117 = 127 bytes, so byte 128 is the first half of
  // that two-byte character.
  EXPECT_EQ(for_path(dir.write("tool3", cut)), std::nullopt);
}

TEST(LanguageForPath, NeverOpensWhatIsNotARegularFile) {
  rg::test::TempDir dir;
  // Opening a FIFO for reading would block until a writer comes; reading it would wait for data.
  const auto fifo = dir.path() / "pipe";
  // Without a real FIFO the next check would pass for the wrong reason, as a missing path also
  // gives no language.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(for_path(fifo), std::nullopt);
  const auto named_fifo = dir.path() / "pipe.py";
  ASSERT_EQ(::mkfifo(named_fifo.c_str(), 0600), 0);
  EXPECT_EQ(for_path(named_fifo), L::Python);  // the name decides; nothing is opened
  // A device without an end and a directory are turned away in the same manner as the FIFO.
  EXPECT_EQ(for_path("/dev/zero"), std::nullopt);
  EXPECT_EQ(for_path(dir.path()), std::nullopt);
}

}  // namespace
}  // namespace cotal
