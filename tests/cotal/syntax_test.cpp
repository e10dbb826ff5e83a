/*
 * Checks the token matcher against a brute-force search, and the syntax rules against values
 * written out by hand. For the random comparison, token_list derives a language's tokens straight
 * from its table row and naive_find looks for them, while rules_for supplies the matcher under
 * test, so both sides start from the same row. The other tests pin the order of the derived
 * tokens, the exact bytes of delimiters, and that threads calling rules_for at the same time get
 * one shared object.
 */
#include "language/syntax.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cotal/cotal.h"

namespace cotal {
namespace {

using L = SourceLanguage;

// The leftmost start of any token that lies fully inside the text, by trying every offset.
std::optional<std::size_t> naive_find(const std::vector<std::string_view>& tokens,
                                      std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (std::string_view t : tokens) {
      if (text.substr(i).starts_with(t)) return i;
    }
  }
  return std::nullopt;
}

// The enum value is the index into kSyntaxRows, so the rows must stand in the order of
// SourceLanguage. Only the first n slots of the fixed array are returned.
std::vector<std::string_view> token_list(L language) {
  std::array<std::string_view, TokenMatcher::kMaxTokens> out;
  const std::size_t n =
      significant_token_list(*tables::kSyntaxRows[static_cast<int>(language)], out);
  return {out.begin(), out.begin() + n};
}

TEST(TokenMatcher, AgreesWithNaiveSearchOnRandomTexts) {
  // A fixed seed and plain remainders give the same texts on each run, so a failure can be
  // repeated. One generator serves all the languages, so changing the list or the round count
  // changes the texts of later ones.
  std::mt19937 rng(20240611);
  for (L language : {L::Raku, L::Rust, L::Cpp, L::Html, L::Emojicode, L::Templ, L::Python,
                     L::Isabelle, L::Pug, L::Markdown, L::Json}) {
    const std::vector<std::string_view> tokens = token_list(language);
    const TokenMatcher& matcher = rules_for(language).significant_tokens;
    // Texts are built from the tokens' own bytes and a little noise, so near-misses and
    // tokens cut by the text's end are common.
    std::string alphabet = "ab \n";
    // Multi-byte tokens go in byte by byte, so texts may hold broken characters. Json has no
    // tokens: its alphabet is the noise alone, and the matcher must find nothing.
    for (std::string_view t : tokens) alphabet += t;
    for (int round = 0; round < 3000; ++round) {
      std::string text;
      const int length = static_cast<int>(rng() % 40);
      for (int i = 0; i < length; ++i) {
        if (rng() % 4 == 0 && !tokens.empty()) {
          const std::string_view t = tokens[rng() % tokens.size()];
          text += t.substr(0, 1 + rng() % t.size());
        } else {
          text += alphabet[rng() % alphabet.size()];
        }
      }
      ASSERT_EQ(matcher.find_first(text), naive_find(tokens, text))
          << value_name(language) << ": " << text;
    }
  }
}

TEST(TokenMatcher, FindsTokensPastTheVectorWidthAndAtTheEnd) {
  const std::string_view tokens[] = {"\"", "/*", "///"};
  const TokenMatcher matcher(tokens);
  const std::pair<std::string, std::optional<std::size_t>> cases[] = {
      {std::string(40, 'x') + "/*", 40},
      {std::string(31, 'x') + "/", std::nullopt},  // a token cut by the end
      {std::string(15, 'x') + "//" + std::string(20, 'x'), std::nullopt},
      {std::string(15, '/'), 0},
      {std::string(17, 'x') + "\"", 17},
      {"", std::nullopt},
  };
  for (const auto& [text, answer] : cases) EXPECT_EQ(matcher.find_first(text), answer) << text;
  EXPECT_TRUE(TokenMatcher().empty());
  EXPECT_FALSE(TokenMatcher().contains("anything"));
}

TEST(SyntaxRules, SignificantTokensAreDerivedInTableOrder) {
  using V = std::vector<std::string_view>;
  // Vectors compare by order and length too, so a moved, repeated or extra token fails. String
  // starts come before comment starts, which is why Smalltalk lists the single quote first.
  const std::pair<L, V> cases[] = {
      {L::Rust, {"#\"", "\"", "/*", "///", "//!"}},
      {L::Python, {"\"", "'", "\"\"\"", "'''"}},
      {L::Cpp, {"\"", "/*"}},  // the verbatim start R"( is not a token
      {L::D, {"\"", "'", "/*", "/+"}},
      {L::Html, {"\"", "'", "<!--", "<script", "<style"}},
      {L::Smalltalk, {"'", "\""}},
      {L::Markdown, {"```"}},
      {L::Forth, {"( "}},
      {L::Ada, {}},
      {L::Text, {}},
      {L::Json, {}},
  };
  for (const auto& [language, tokens] : cases) {
    EXPECT_EQ(token_list(language), tokens) << value_name(language);
  }
}

TEST(SyntaxRules, RowsKeepDelimitersByteForByte) {
  const SyntaxRules& rust = rules_for(L::Rust);
  // Asserted rather than expected, so that a shorter row ends the test before the indexing below.
  ASSERT_EQ(rust.strings.size(), 2u);
  EXPECT_EQ(rust.strings[0], (DelimiterPair{"#\"", "\"#"}));
  EXPECT_EQ(rust.verbatim_strings[0], (DelimiterPair{"r##\"", "\"##"}));
  EXPECT_TRUE(rust.comments_nest);
  EXPECT_EQ(rust.embedding, Embedding::kDocComments);

  // The trailing blank is part of the delimiter. Without it, Org's mark would also fit a line that
  // starts with "#+".
  EXPECT_EQ(rules_for(L::Org).line_comments[0], "# ");
  EXPECT_EQ(rules_for(L::Daml).line_comments[0], "-- ");
  EXPECT_EQ(rules_for(L::Eighth).line_comments[0], "\\ ");
  EXPECT_EQ(rules_for(L::Forth).block_comments[0], (DelimiterPair{"( ", ")"}));
  const SyntaxRules& raku = rules_for(L::Raku);
  EXPECT_EQ(raku.doc_strings.back(), (DelimiterPair{"=begin ", "=end "}));
  EXPECT_EQ(raku.verbatim_strings[0], (DelimiterPair{"\xEF\xBD\xA2", "\xEF\xBD\xA3"}));
  EXPECT_EQ(rules_for(L::Apl).line_comments[0], "\xE2\x8D\x9D");
  EXPECT_EQ(rules_for(L::Emojicode).block_comments[0].start, "\xF0\x9F\x92\xAD\xF0\x9F\x94\x9C");

  const SyntaxRules& d = rules_for(L::D);
  // The "/+" pair is listed after the ordinary block comment while comments_nest stays false, so
  // that flag alone does not tell whether a language has such a pair.
  ASSERT_EQ(d.all_block_comments.size(), 2u);
  EXPECT_EQ(d.all_block_comments[1], (DelimiterPair{"/+", "+/"}));
  EXPECT_FALSE(d.comments_nest);

  const SyntaxRules& fortran = rules_for(L::FortranLegacy);
  // With "c" as a comment mark, leading blanks carry meaning: once trimmed, an indented "call x"
  // would start with the mark as well.
  EXPECT_TRUE(fortran.no_trim);
  ASSERT_EQ(fortran.line_comments.size(), 4u);
  EXPECT_EQ(fortran.line_comments[0], "c");

  EXPECT_TRUE(rules_for(L::Text).literate);
  EXPECT_FALSE(rules_for(L::UnrealDeveloperMarkdown).literate);
  EXPECT_EQ(rules_for(L::UnrealDeveloperMarkdown).embedding, Embedding::kFences);
  EXPECT_EQ(rules_for(L::Smalltalk).block_comments[0], (DelimiterPair{"\"", "\""}));
  EXPECT_EQ(rules_for(L::CSharp).verbatim_strings[0], (DelimiterPair{"@\"", "\""}));
  EXPECT_EQ(rules_for(L::Vue).embedding, Embedding::kTags);
  EXPECT_EQ(rules_for(L::LinguaFranca).embedding, Embedding::kTargetCode);
  EXPECT_EQ(rules_for(L::Json).line_comments.size(), 0u);
  EXPECT_EQ(rules_for(L::Jupyter).strings.size(), 0u);
  // Addresses are compared, not contents: repeated calls must return the same object.
  EXPECT_EQ(&rules_for(L::C), &rules_for(L::C));
}

TEST(SyntaxRules, ThreadsAskingAtOnceShareOneRulesObject) {
  // Sized before the threads start and never grown, so each thread writes its own element without
  // a lock; the joins come before the first read.
  std::vector<const SyntaxRules*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &rules_for(L::Kotlin); });
  }
  for (std::thread& t : threads) t.join();
  for (const SyntaxRules* rules : seen) EXPECT_EQ(rules, seen[0]);
  EXPECT_EQ(seen[0]->language, L::Kotlin);
}

}  // namespace
}  // namespace cotal
