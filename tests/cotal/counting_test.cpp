/*
 * Pins the blank, code and comment counts that count_text gives for small texts in many languages,
 * and tests several functions around it. Lines are counted for the host language, while blocks of
 * another language go to embedded entries, which are LineCounts again and may nest, so expected
 * values are trees compared through show. Later tests check count_text against a direct scan, the
 * limit on nesting and the time taken by large inputs.
 */
#include "language/counting.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cotal/cotal.h"
#include "counts_text.h"
#include "language/embedding.h"

namespace cotal {
namespace {

using L = SourceLanguage;
using test::counts;
using test::show;

struct TextCase {
  const char* what;
  L language;
  std::string_view text;
  // Built by counts from blank, code and comment lines, in that order, then the embedded entries.
  LineCounts expected;
};

void expect_counts(const TextCase& c, const CountOptions& options = {}) {
  EXPECT_EQ(show(count_text(c.language, c.text, options)), show(c.expected)) << c.what;
}

// A line that starts inside a comment counts as comment even when code follows the closer, while a
// comment opened and closed before code on one line leaves that line code. A blank line takes the
// kind of the comment or string around it.
TEST(CountText, LinesStringsAndComments) {
  // White space after the last line feed is a line of its own, but an empty rest is not, so two
  // line feeds alone give two blank lines, not three. In the escape rows the second line is a
  // probe: after one backslash the quote is escaped, the string stays open and the probe counts as
  // code (0, 2, 0); after two the string has closed and it counts as comment (0, 1, 1).
  const TextCase cases[] = {
      {"empty text", L::C, "", counts(0, 0, 0)},
      {"one line without line feed", L::C, "int x;", counts(0, 1, 0)},
      {"two line feeds", L::C, "\n\n", counts(2, 0, 0)},
      {"trailing white space", L::C, "x\n   \n  ", counts(2, 1, 0)},
      {"line comment", L::C, "// c\nx;\n", counts(0, 1, 1)},
      {"comment opening and closing on its line", L::C, "/* c */\n", counts(0, 0, 1)},
      {"code before a comment", L::C, "x = 1; /* c */\n", counts(0, 1, 0)},
      {"code after a comment", L::C, "/* c */ x = 1;\n", counts(0, 1, 0)},
      {"blank line inside a comment", L::C, "/*\n\n*/\n", counts(0, 0, 3)},
      {"comment that ends mid-line", L::C, "/* a\nb */ x;\n", counts(0, 0, 2)},
      {"C comments do not nest", L::C, "/* a /* b */ c\nx */\ny\n", counts(0, 3, 0)},
      {"Rust comments nest", L::Rust, "/* a /* b */ c\nx */\ny\n", counts(0, 1, 2)},
      {"D nests /+ only", L::D, "/+ a /+ b +/ c\nx +/\ny\n", counts(0, 1, 2)},
      {"D /* does not nest", L::D, "/* a /* b */ c\nx */\n", counts(0, 2, 0)},
      {"string across lines, blank one included", L::C, "\"abc\n\ndef\"\n// x\n", counts(0, 3, 1)},
      {"escaped quote keeps the string open", L::C, "s = \"a\\\";\n// c\n", counts(0, 2, 0)},
      {"two backslashes do not escape", L::C, "s = \"a\\\\\";\n// c\n", counts(0, 1, 1)},
      {"verbatim string ignores backslashes", L::CSharp, "s = @\"a\\\";\n// c\n", counts(0, 1, 1)},
      {"after a verbatim string a backslash escapes nothing", L::CSharp, "s = @\"a\"; \\\"\n// c\n",
       counts(0, 2, 0)},
      {"line comment inside a string", L::C, "\"// not\" + x;\n", counts(0, 1, 0)},
      {"Rust raw string tried before the plain one", L::Rust, "r##\"a\"# \\\"##\n// c\n",
       counts(0, 1, 1)},
      {"Python doc string is code", L::Python, "\"\"\"doc\nmore\n\"\"\"\nx = 1\n", counts(0, 4, 0)},
      {"Smalltalk double quotes are comments", L::Smalltalk, "\"c\"\nx := 'a'.\n", counts(0, 1, 1)},
      {"Org comment needs its space", L::Org, "#+TITLE: x\n# comment\n", counts(0, 1, 1)},
      {"Fortran column one comment", L::FortranLegacy, "C comment\n  C indented\n",
       counts(0, 1, 1)},
      {"Fortran scanned line is trimmed at its end", L::FortranLegacy, "      CALL X('a')\n",
       counts(0, 0, 1)},
      {"Fortran plain CALL line", L::FortranLegacy, "      CALL X\n   \n", counts(1, 1, 0)},
      {"literate Markdown", L::Markdown, "# Title\n\ntext\n", counts(1, 0, 2)},
      {"literate Text", L::Text, "a\n b\n", counts(0, 0, 2)},
      {"empty row language", L::Json, "{\n  \"a\": 1\n}\n", counts(0, 3, 0)},
      {"Jupyter text that is no notebook", L::Jupyter, "not json", counts(0, 0, 0)},
  };
  for (const TextCase& c : cases) expect_counts(c);
}

// Each row's counts (blank, code, comment) are cloc's on the same text.
TEST(CountText, QuotesInCharacterLiterals) {
  // If the double quote in a character literal opened a string, that string would run over the
  // lines below and turn the blank line and the comment into code. The last three rows also hold
  // single quotes that enclose no single character, such as those in 1'000'000 or before a
  // lifetime, which must not be taken for literals.
  const TextCase cases[] = {
      {"a quote literal before a comment", L::C,
       "#include <stdio.h>\nstatic int is_quote(int c) { return c == '\"'; }\n\n/* comment */\n\n"
       "int main(void) {\n  int n = is_quote('x');\n  return n;\n}\n",
       counts(2, 6, 1)},
      {"escapes", L::C,
       "char a = '\\'', b = '\\\\', c = '\"';\nchar d = '\\x22', e = '\\042', f = '\\\"';\n\n"
       "/* c */\nint x;\n",
       counts(1, 3, 1)},
      {"a quote inside a string is no literal", L::C,
       "char *s = \"'\"; char t = '\"';\n\n// c\nint x;\n", counts(1, 2, 1)},
      {"prefixed literal", L::Cpp, "auto q = u8'\"';\n\n// c\nint x;\n", counts(1, 2, 1)},
      {"a UTF-8 sequence is one character", L::Cpp,
       "if (c == '\xE2\x82\xAC' || c == '\"') {\n\n// c\n}\n", counts(1, 2, 1)},
      {"C#", L::CSharp, "char q = '\"';\n\n// c\nint x = 1;\n", counts(1, 2, 1)},
      {"Java", L::Java, "char q = '\"', e = '\\u0022';\n\n// c\nint x = 1;\n", counts(1, 2, 1)},
      {"Go runes", L::Go, "r := '\"'\ne := '\\u00e9'\n\n// c\nx := '\\x41'\n", counts(1, 3, 1)},
      {"Rust", L::Rust, "let q = '\"';\nlet e = '\\u{1F600}';\n\n// c\nlet x = 1;\n",
       counts(1, 3, 1)},
      {"Kotlin", L::Kotlin, "val q = '\"'\n\n// c\nval x = 1\n", counts(1, 2, 1)},
      {"Scala", L::Scala, "val q = '\"'\n\n/* c */\nval x = 1\n", counts(1, 2, 1)},
      {"Objective-C", L::ObjectiveC, "char q = '\"';\n\n// c\nint x;\n", counts(1, 2, 1)},
      {"Zig", L::Zig, "const q = '\"';\n\n// c\nconst x = 1;\n", counts(1, 2, 1)},
      // Quotes that open no literal, counted as before.
      {"multi-character constant", L::C, "int m = 'ab'; char *s = \"x\";\n\n// c\nint x;\n",
       counts(1, 2, 1)},
      {"digit separators", L::Cpp,
       "int n = 1'000'000; const char* s = \"a\";\n\n// c\nint m = 0x1'F;\n", counts(1, 2, 1)},
      {"lifetimes", L::Rust,
       "fn f<'a, 'b>(s: &'a str, t: &'b str) -> &'a str { \"x\" }\n\n// c\nlet y = b'x';\n",
       counts(1, 2, 1)},
  };
  for (const TextCase& c : cases) expect_counts(c);
}

// As above, cloc's counts.
TEST(CountText, VimScriptCommentLinesAndOneLineStrings) {
  // A double quote opens either a comment or a string here, and it must not reach past its own
  // line. Otherwise the quote before "set a" would pair with a later one and swallow the two blank
  // lines.
  const TextCase cases[] = {
      {"comment line", L::VimScript, "\" a comment\nlet x = 1\n", counts(0, 1, 1)},
      {"trailing comment", L::VimScript, "let a = 1 \" set a\n\n\nlet b = 2\nlet c = \"x\"\n",
       counts(2, 3, 0)},
      {"trailing comment before the last line", L::VimScript,
       "let a = 1 \" set a\n\n\nlet c = \"x\"\n", counts(2, 2, 0)},
      {"single-quoted string and comment", L::VimScript,
       "let s = 'it''s' \" c\n\" only a comment\n\nlet t = \"a\"\n", counts(1, 2, 1)},
  };
  for (const TextCase& c : cases) expect_counts(c);
}

TEST(CountText, DocStringsAsComments) {
  CountOptions options;
  options.doc_strings_as_comments = true;
  // The first text gives four code lines with the default options; with this option its three doc
  // string lines move to comment. Text in triple single quotes stays code.
  const TextCase cases[] = {
      {"doc string lines", L::Python, "\"\"\"doc\nmore\n\"\"\"\nx = 1\n", counts(0, 1, 3)},
      {"plain strings stay code", L::Python, "'''a'''\n\"b\n\"\n", counts(0, 3, 0)},
  };
  for (const TextCase& c : cases) expect_counts(c, options);
}

// Start and end tag lines stay with the host, so a script block of three lines gives two host code
// lines and one JavaScript line. A script without its end tag is left to the host, whereas an
// unclosed Markdown fence runs to the end of the text. An empty fence still makes an entry with
// zero counts; a script of only white space makes none.
TEST(CountText, EmbeddedBlocks) {
  // A line can count twice: code right after a start tag is counted for its own language, and the
  // tag for the host. Rust doc lines are counted as Markdown. A blank line between two doc lines
  // of the same kind adds to no count, but one after the block, or before a doc line of the other
  // kind, is a blank line of the host. The Lingua Franca target may stand after the block that
  // needs it.
  const TextCase cases[] = {
      {"script block", L::Html, "<script>\nlet a = 1;\n</script>\n",
       counts(0, 2, 0, {{L::JavaScript, counts(0, 1, 0)}})},
      {"script of a known type", L::Html, "<script type=\"text/x-python\">\nx = 1\n</script>\n",
       counts(0, 2, 0, {{L::Python, counts(0, 1, 0)}})},
      {"script of an unknown type", L::Html, "<script type=\"module\">\nx\n</script>\n",
       counts(0, 2, 0, {{L::JavaScript, counts(0, 1, 0)}})},
      {"script without end tag", L::Html, "<script>\nx\n", counts(0, 2, 0)},
      {"script with only white space", L::Html, "<script>\n \n</script>\n", counts(1, 2, 0)},
      {"style of lang less", L::Vue, "<style lang=\"less\">\na {}\n</style>\n",
       counts(0, 2, 0, {{L::Less, counts(0, 1, 0)}})},
      {"style of lang scss is Css", L::Vue, "<style lang=\"scss\">\na {}\n</style>\n",
       counts(0, 2, 0, {{L::Css, counts(0, 1, 0)}})},
      {"style of lang sass", L::Html, "<style lang=\"sass\">\na\n</style>\n",
       counts(0, 2, 0, {{L::Sass, counts(0, 1, 0)}})},
      {"script tag needs another token in Glimmer", L::GlimmerJs, "<script>\nx\n</script>\n",
       counts(0, 3, 0)},
      {"template in Glimmer", L::GlimmerTs, "<template>\n<p>\n</template>\n",
       counts(0, 2, 0, {{L::Html, counts(0, 1, 0)}})},
      {"template needs another token in Html", L::Html, "<template>\n<p>\n</template>\n",
       counts(0, 3, 0)},
      {"template with an attribute", L::Html, "<template class=\"a\">\n<p>\n</template>\n",
       counts(0, 2, 0, {{L::Html, counts(0, 1, 0)}})},
      {"code right after the start tag keeps its first byte", L::Html, "<script>// c\n</script>\n",
       counts(0, 2, 0, {{L::JavaScript, counts(0, 0, 1)}})},
      {"closed fence", L::Markdown, "```rust\nfn a() {}\nfn b() {}\n```\n",
       counts(0, 0, 2, {{L::Rust, counts(0, 2, 0)}})},
      {"unclosed fence", L::Markdown, "```rust\nfn a() {}\n\nfn b() {}\n",
       counts(0, 0, 1, {{L::Rust, counts(1, 2, 0)}})},
      {"fence of an unknown language", L::Markdown, "```nolang\nx\n```\n", counts(0, 0, 3)},
      {"bare fence", L::Markdown, "```\nx\n```\n", counts(0, 0, 3)},
      {"empty fence", L::Markdown, "```c\n```\n", counts(0, 0, 2, {{L::C, counts(0, 0, 0)}})},
      {"info string pieces", L::Markdown, "```x,python\ny = 1\n```\n",
       counts(0, 0, 2, {{L::Python, counts(0, 1, 0)}})},
      {"Unreal Markdown is not literate", L::UnrealDeveloperMarkdown,
       "```rust\nfn a() {}\n```\ntext\n", counts(0, 1, 2, {{L::Rust, counts(0, 1, 0)}})},
      {"Djot has no fenced blocks", L::Djot, "```rust\nx\n```\n", counts(0, 0, 3)},
      {"Lingua Franca target code", L::LinguaFranca,
       "target Cpp;\nreaction() {=\n  // c\n  x++;\n=}\n",
       counts(0, 2, 0, {{L::Cpp, counts(0, 1, 1)}})},
      {"target code right after the opener keeps its first byte", L::LinguaFranca,
       "target Cpp;\n{=// c\n=}\n", counts(0, 2, 0, {{L::Cpp, counts(0, 0, 1)}})},
      {"target declared after the block", L::LinguaFranca, "{=\nx;\n=}\ntarget C {\n",
       counts(0, 2, 0, {{L::C, counts(0, 1, 0)}})},
      {"no target", L::LinguaFranca, "{=\nx\n=}\n",
       counts(0, 1, 0, {{L::LinguaFranca, counts(0, 1, 0)}})},
      {"Rust doc comments", L::Rust, "/// a\n/// b\nfn f() {}\n",
       counts(0, 1, 0, {{L::Markdown, counts(0, 0, 2)}})},
      {"blank line inside a doc block", L::Rust, "/// a\n\n/// b\nfn f() {}\n",
       counts(0, 1, 0, {{L::Markdown, counts(0, 0, 2)}})},
      {"a //! line ends a /// block", L::Rust, "/// a\n\n//! b\n/// c\nfn f() {}\n",
       counts(1, 1, 0, {{L::Markdown, counts(0, 0, 3)}})},
      {"blank line after a doc block", L::Rust, "/// a\n\nfn f() {}\n",
       counts(1, 1, 0, {{L::Markdown, counts(0, 0, 1)}})},
      {"code line with a string before a doc block", L::Rust, "let s = \"x\";\n/// d\nfn f() {}\n",
       counts(0, 2, 0, {{L::Markdown, counts(0, 0, 1)}})},
      {"doc block after code on its line", L::Rust, "f(\"x\"); /// d\nfn g() {}\n",
       counts(0, 2, 0, {{L::Markdown, counts(0, 0, 1)}})},
      {"line closing a comment before a doc block", L::Rust, "/* a\nb */\n/// d\nfn f() {}\n",
       counts(0, 1, 2, {{L::Markdown, counts(0, 0, 1)}})},
  };
  for (const TextCase& c : cases) expect_counts(c);
}

TEST(CountText, NestedDocBlocksKeepTheirOwnScratch) {
  // The doc block's Markdown holds Rust whose own doc block is collected while the outer
  // block's bytes are still being counted.
  const std::string_view text = "/// ```rust\n/// /// inner\n/// fn f() {}\n/// ```\nfn g() {}\n";
  const LineCounts inner_rust = counts(0, 1, 0, {{L::Markdown, counts(0, 0, 1)}});
  // Of the five lines, fn g is outer code, the two fence lines are outer Markdown, and the two
  // fenced lines belong to inner_rust.
  EXPECT_EQ(show(count_text(L::Rust, text, {})),
            show(counts(0, 1, 0, {{L::Markdown, counts(0, 0, 2, {{L::Rust, inner_rust}})}})));
}

// How deep the chain of single embedded entries goes, and the innermost counts.
std::pair<int, LineCounts> innermost(LineCounts c) {
  // Follows the chain only while there is exactly one entry, so a branch or a leaf ends it; depth
  // counts the steps taken.
  int depth = 0;
  while (c.embedded.size() == 1) {
    // The entry lives inside c, so it is copied out first; assigning it straight to c would
    // overwrite the object being read.
    LineCounts next = c.embedded[0].counts;
    c = std::move(next);
    ++depth;
  }
  return {depth, c};
}

TEST(CountText, EmbeddingDepthIsCapped) {
  std::string openers;
  // All openers stand on one line. Each level takes one of them until the limit, and what is left
  // is counted as a single code line.
  for (int i = 0; i < 1000; ++i) openers += "{=";
  // Target code without a target is Lingua Franca again, and an unclosed block runs to the end.
  const auto [depth, last] = innermost(count_text(L::LinguaFranca, openers, {}));
  EXPECT_EQ(depth, kMaxEmbeddingDepth);
  EXPECT_EQ(show(last), show(counts(0, 1, 0)));

  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "{=\n";
  // With a line feed behind it, each opener leaves its line in the counts of its own level. After
  // kMaxEmbeddingDepth levels that many lines are used up; a limit of 10, for example, would leave
  // 990 for the innermost level.
  const auto [line_depth, line_last] = innermost(count_text(L::LinguaFranca, lines, {}));
  EXPECT_EQ(line_depth, kMaxEmbeddingDepth);
  EXPECT_EQ(show(line_last), show(counts(0, 1000 - kMaxEmbeddingDepth, 0)));
}

TEST(CountText, SplitBeforeTheFirstTokenChangesNoCount) {
  // The fixed seed, and the plain remainder in place of a distribution, give the same texts on
  // each run, so a failure can be repeated.
  std::mt19937 rng(5);
  const char* pieces[] = {"x", " ",  "\n",       "\n",        "//",        "/*",  "*/", "\"", "'",
                          "#", "\\", "<script>", "</script>", "```rust\n", "///", "{=", "=}", "\t"};
  for (L language :
       {L::C, L::Rust, L::Python, L::Html, L::Markdown, L::LinguaFranca, L::FortranLegacy}) {
    for (int round = 0; round < 500; ++round) {
      std::string text;
      const int n = static_cast<int>(rng() % 30);
      for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
      LineScanner scanner(language);
      // A direct call to count_lines relies on the scanner for the target, so it has to be set
      // first. Without it the blocks would count as Lingua Franca and differ from count_text.
      if (language == L::LinguaFranca) scanner.target_language = lingua_franca_target(text);
      std::string scratch;
      LineCounts whole;
      count_lines(scanner, text, {}, 0, scratch, whole);
      ASSERT_EQ(show(count_text(language, text, {})), show(whole)) << text;
    }
  }
  // A head large enough to be classified on another worker.
  std::string large;
  // About 4.1 million bytes come before the first string. One line in three is blank, which gives
  // 100000 blank and 200000 code lines; the string line adds one code line and the last line one
  // comment.
  for (int i = 0; i < 300000; ++i) large += i % 3 == 0 ? "\n" : "int x;  // no token\n";
  large += "\"s\"\n/* c */\n";
  EXPECT_EQ(show(count_text(L::Cpp, large, {})), show(counts(100000, 200001, 1)));
}

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Inputs that make a naive scan look to the end of the text from every line or position; each
// must be counted in one pass (a quadratic scan would not finish within the test's time).
TEST(CountText, CraftedTextsAreCountedInOnePass) {
  // Unlike TextCase it owns its text, since these texts are built at run time and a view of a
  // temporary would dangle.
  struct OwnedCase {
    const char* what;
    L language;
    std::string text;
    LineCounts expected;
  };
  // In the first row alone, a search to the end from each of the 100000 start tags would visit
  // about five billion lines.
  const OwnedCase cases[] = {
      {"start tags without end tags", L::Html, repeat("<script type=\"a\">\n", 100000),
       counts(0, 100000, 0)},
      {"one line of start tags", L::Vue, repeat("<style \"", 100000), counts(0, 1, 0)},
      {"openers without closers", L::LinguaFranca, "target C;\n" + repeat("x\n", 200000),
       counts(0, 200001, 0)},
      {"a string before a long blank run", L::Rust,
       "f(\"x\");" + std::string(500000, ' ') + "\nx\n", counts(0, 2, 0)},
      {"many blank lines before a doc comment", L::Rust,
       "f(\"x\");\n" + repeat("\n", 300000) + "/// d\n",
       counts(0, 1, 0, {{L::Markdown, counts(0, 0, 1)}})},
      {"many target keywords", L::LinguaFranca, repeat("target target ", 100000), counts(0, 1, 0)},
      {"a long run of backticks", L::Markdown, std::string(500000, '`') + "\xFF", counts(0, 0, 1)},
  };
  for (const OwnedCase& c : cases) expect_counts({c.what, c.language, c.text, c.expected});
}

TEST(CountText, LinguaFrancaTarget) {
  // Case matters: Cpp is found, cpp is not. The keyword must be a word of its own, so the search
  // passes over retarget and finds Rust on the next line.
  const std::pair<std::string_view, std::optional<L>> cases[] = {
      {"target Cpp;", L::Cpp},
      {"target C {", L::C},
      {"main reactor {}\ntarget Python\n", L::Python},
      {"target cpp;", std::nullopt},
      {"target CCpp;", L::C},
      {"target TypeScript x", std::nullopt},
      {"retarget Cpp;\ntarget Rust;", L::Rust},
      {"", std::nullopt},
  };
  for (const auto& [text, target] : cases) EXPECT_EQ(lingua_franca_target(text), target) << text;
}

TEST(StripFirstAndLastLine, KeepsTheCodeLines) {
  // The first line goes only when it is blank, and the indentation of the code after it stays.
  // White space behind the last line feed goes and that line feed stays, but a text ending in its
  // line feed loses it, so "\r\ncode\r\n" becomes "code\r". A lone line feed, or a text without
  // one, comes back unchanged.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\n  code\n  more\n  ", "  code\n  more\n"},
      {"\r\ncode\r\n", "code\r"},
      {"x = 1\n  ", "x = 1\n"},
      {"  ", "  "},
      {"", ""},
      {"\n", "\n"},
      {"\r\n\r\n", "\r"},
      {"\r\n ", ""},
  };
  for (const auto& [text, stripped] : cases) {
    EXPECT_EQ(strip_first_and_last_line(text), stripped) << text;
  }
}

TEST(LineCounts, AddMergesEmbeddedEntriesToAnyDepth) {
  LineCounts a = counts(1, 2, 3, {{L::Css, counts(0, 1, 0)}});
  const LineCounts b = counts(
      1, 1, 1, {{L::C, counts(0, 1, 0)}, {L::Css, counts(0, 0, 1, {{L::Html, counts(0, 4, 0)}})}});
  // Merging goes by language at each level: Css is in both, so its counts add up and it takes over
  // the nested Html entry, while C is new and lands before Css.
  a.add(b);
  EXPECT_EQ(show(a), show(counts(2, 3, 4,
                                 {{L::C, counts(0, 1, 0)},
                                  {L::Css, counts(0, 1, 1, {{L::Html, counts(0, 4, 0)}})}})));
  // folded sums the tree into the top counts: code is 3 + 1 + 1 + 4 = 9 and comments are 4 + 1 =
  // 5.
  EXPECT_EQ(show(a.folded()), show(counts(2, 9, 5)));
  // embedded_entry creates a missing entry and puts it in language order, here at the front,
  // whereas find_embedded gives null for a missing one.
  a.embedded_entry(L::Abap).code_lines = 7;
  EXPECT_EQ(a.embedded.front().language, L::Abap);
  EXPECT_EQ(a.find_embedded(L::Zsh), nullptr);
}

}  // namespace
}  // namespace cotal
