#include "preproc/preprocess.h"
#include "preproc/unicode_text.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <string>

namespace permatch {
namespace {

std::string processed(std::string_view text) {
  std::optional<Preprocessed> result = preprocess(text);
  EXPECT_TRUE(result.has_value()) << text;
  return result ? result->text_processed : "<failed>";
}

struct Case {
  const char* input;
  const char* expected;
};

TEST(Preprocess, NormalisesTextsAsTheCorpusWasNormalised) {
  const Case cases[] = {
      // Every digit 4 is horizontal space.
      {"licensed under version 4", "licensed under version"},
      {"first published 1994", "first published 199"},
      // The copyright sign is a symbol and goes; the circled letters are letters.
      {"made \u00A9 here", "made here"},
      {"made \u24B8 here", "made c here"},
      // Vertical bar and fraction slash are symbols; slashes and backslashes separate words.
      {"and|or a\u2044b", "andor ab"},
      {"and/or a\\b", "and or a b"},
      // A byte-order mark is junk; a no-break space is a space.
      {"\xEF\xBB\xBFhello\u00A0world", "hello world"},
      // Quotes, dashes and brackets are punctuation and vanish with the rest.
      {"the \u201CSoftware\u201D \u2014 (as is)", "the software as is"},
      // URLs become the placeholder's words.
      {"see https://example.org/x?y=1 now", "see http urlplaceholder link now"},
      // Lower-casing is full, with the final sigma.
      {"STRASSE \u039F\u0394\u039F\u03A3", "strasse \u03BF\u03B4\u03BF\u03C2"},
      // A carriage return inside a line becomes a line break, then a space.
      {"one\rtwo", "one two"},
      // Composed and decomposed forms compare equal.
      {"cafe\u0301", "caf\u00E9"},
  };
  for (const Case& c : cases) EXPECT_EQ(processed(c.input), c.expected) << c.input;
}

TEST(Preprocess, RemovesTitleLinesOnlyBeforeAnEmptyLine) {
  const Case cases[] = {
      {"The MIT License\n\nPermission is granted.", "permission is granted"},
      {"The MIT License (MIT)\n\nPermission is granted.",
       "the mit license mit permission is granted"},
      {"Apache License Version 2.0\n\nTerms follow.", "terms follow"},
      {"The MIT License\nPermission is granted.", "the mit license permission is granted"},
  };
  for (const Case& c : cases) EXPECT_EQ(processed(c.input), c.expected) << c.input;
}

TEST(Preprocess, RemovesCopyrightStatements) {
  const Case cases[] = {
      {"Copyright (c) 2020 Jane Doe\n\nPermission is granted.", "permission is granted"},
      {"Intro text.\n\nCopyright 2020 Jane Doe\n\nPermission is granted.",
       "intro text permission is granted"},
      {"Intro text.\nCopyright 2019, 2020 Jane Doe\nMore text.", "intro text more text"},
      {"Intro text.\ncopyright claims are void\nMore text.", "intro text more text"},
      {"Intro text.\nNo copyright here\nMore text.", "intro text no copyright here more text"},
  };
  for (const Case& c : cases) EXPECT_EQ(processed(c.input), c.expected) << c.input;
}

TEST(Preprocess, CopesWithAVeryLongCopyrightLine) {
  std::string text = "Permission is granted.\ncopyright";
  while (text.size() < 1600) text += " 2020 c";
  text += " Jane Doe\nMore text.";
  EXPECT_EQ(processed(text), "permission is granted more text");
}

TEST(Preprocess, CarriageReturnLineEndsGiveTheSameResult) {
  const std::string lf = "MIT License\n\nCopyright 2020 X\n\nPermission is granted\nto all.\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(processed(crlf), processed(lf));
  EXPECT_EQ(processed(lf), "permission is granted to all");
}

TEST(Preprocess, KeepsOneNormalisedLinePerLine) {
  std::optional<Preprocessed> empty = preprocess("");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->lines_normalized, std::vector<std::string>{""});
  EXPECT_EQ(empty->text_processed, "");

  std::optional<Preprocessed> two = preprocess("  a \u201Cb\u201D  \nc\n");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->lines_normalized, (std::vector<std::string>{"a 'b'", "c", ""}));
}

TEST(Preprocess, RejectsInvalidUtf8) { EXPECT_FALSE(preprocess("caf\xE9").has_value()); }

TEST(Preprocess, LowerCasesInTheRootLocaleWhateverTheDefault) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale saved = icu::Locale::getDefault();
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  const std::string result = processed("LICENSE IS GRANTED");
  icu::Locale::setDefault(saved, status);
  EXPECT_EQ(result, "license is granted");
}

TEST(RemoveCommonTokens, StripsThePrefixMostLinesShare) {
  const Case cases[] = {
      // Two lines: count 2 reaches the threshold 1.
      {"#### hello\n#### world", "hello\nworld"},
      // The prefix must be longer than 3 bytes once trimmed.
      {"// hello\n// world", "// hello\n// world"},
      // Five lines sharing "####": 5 against a threshold of 4.
      {"#### a\n#### b\n#### c\n#### d\n#### e", "a\nb\nc\nd\ne"},
      // A longer prefix shared by one pair adds to the total of the shorter one it begins with.
      {"#### x a\n#### x b\n#### c\n#### d\n#### e", "x a\nx b\nc\nd\ne"},
      // Too few lines share it.
      {"#### a\n#### b\nc\nd\ne\nf", "#### a\n#### b\nc\nd\ne\nf"},
      // Three bytes are not enough.
      {"### a\n### b", "### a\n### b"},
      // A prefix never ends inside a character: "ab\u00E9" and "ab\u00E8" share "ab" only.
      {"abc\u00E9x\nabc\u00E8y", "abc\u00E9x\nabc\u00E8y"},
      {"abcd\u00E9x\nabcd\u00E8y", "\u00E9x\n\u00E8y"},
  };
  for (const Case& c : cases) EXPECT_EQ(remove_common_tokens(c.input), c.expected) << c.input;
}

TEST(RemoveCommonTokens, BreaksTiesTowardTheBytewiseSmallestPrefix) {
  // "abcd" and "abcd e" are both counted 2. Taking "abcd" totals 4 (the longer prefix begins
  // with it) and reaches the threshold of 4; taking "abcd e" would total 2 and change nothing.
  EXPECT_EQ(remove_common_tokens("abcd e 3\nabcd e 4\n\nabcd 1\nabcd 2"), "e 3\ne 4\n\n1\n2");
  EXPECT_EQ(remove_common_tokens("abcd 1\nabcd 2\n\nabcd e 3\nabcd e 4"), "1\n2\n\ne 3\ne 4");
}

// The quick test of the stored grams reads up to eight bytes at a time: a byte that is not
// ASCII must be seen at every position of every length.
TEST(Utf8Short, AgreesWithTheFullTestAtEveryPosition) {
  for (size_t length = 0; length <= 20; ++length) {
    const std::string ascii(length, 'a');
    EXPECT_TRUE(is_valid_utf8_short(ascii)) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string bad = ascii;
      bad[at] = '\xff';
      EXPECT_FALSE(is_valid_utf8_short(bad)) << length << " " << at;
      if (at + 1 < length) {
        std::string good = ascii;
        // Two bytes written in place: g++ 12's -Wstringop-overflow misreads the inlined
        // replace() of an equal-length span here as a huge memmove.
        good[at] = '\xc3';  // é
        good[at + 1] = '\xa9';
        EXPECT_TRUE(is_valid_utf8_short(good)) << length << " " << at;
      }
    }
  }
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_white_space("\u3000\t a b \u00A0\r"), "a b");
  EXPECT_EQ(trim_white_space("\u00A0"), "");
  EXPECT_EQ(trim_white_space("\u00E9"), "\u00E9");
}

}  // namespace
}  // namespace permatch
