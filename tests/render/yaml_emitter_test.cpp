/*
 * Checks the YAML text that emit_yaml builds from a tree of YamlValue nodes. Scalars and literal
 * blocks go through one_entry, which wraps a single text in a mapping; the layout test builds a
 * nested tree. One test feeds a large set of number-like texts to a real YAML reader, to show that
 * they come back as texts. Bytes that are not UTF-8 must make the whole call fail.
 */
#include "render/yaml_emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/process.h"

namespace rg {
namespace {

// The text is stored under the key "k", so the expected results start with "k: " and end with a
// line break. A failed call is recorded and gives an empty text.
std::string one_entry(std::string_view text) {
  YamlValue root = YamlValue::mapping();
  root.add("k", YamlValue::text(text));
  auto out = emit_yaml(root);
  EXPECT_TRUE(out.ok());
  return out.ok() ? *out : "";
}

// The emitter takes the lightest style that still reads back as the same text: plain, then single
// quotes, then double quotes for characters that need an escape. Position matters: "a:b" and "a#b"
// stay plain, while "a: b" and "a #b" would start a value or a comment. A quote inside a word is
// harmless, but a leading one forces quoting and is doubled.
TEST(YamlEmitter, TextScalarStyles) {
  // The text with the byte order mark is written as two literals because the "b" of "bom" is a hex
  // digit and would otherwise be read as part of the escape. In the number rows, "1:30" is a
  // base-60 number in YAML 1.1 and gets quotes, while "1:60" is none, since 60 is out of range for
  // the second part.
  struct Case {
    std::string text, line;
  } cases[] = {
      // Texts that would read back as another type are single-quoted.
      {"", "k: ''\n"},
      {"~", "k: '~'\n"},
      {"null", "k: 'null'\n"},
      {"True", "k: 'True'\n"},
      {"FALSE", "k: 'FALSE'\n"},
      {"123", "k: '123'\n"},
      {"-12", "k: '-12'\n"},
      {"+7", "k: '+7'\n"},
      {"0x1F", "k: '0x1F'\n"},
      {"0o17", "k: '0o17'\n"},
      {"0b101", "k: '0b101'\n"},
      {"1.0", "k: '1.0'\n"},
      {"1e5", "k: '1e5'\n"},
      {".5", "k: '.5'\n"},
      {"+1.5", "k: '+1.5'\n"},
      {".inf", "k: '.inf'\n"},
      {"-.Inf", "k: '-.Inf'\n"},
      {".NaN", "k: '.NaN'\n"},
      // Numbers of the YAML 1.2 core schema whatever their value, and of YAML 1.1.
      {"007", "k: '007'\n"},
      {"0234635", "k: '0234635'\n"},
      {"089", "k: '089'\n"},
      {"1e999", "k: '1e999'\n"},
      {"-1.", "k: '-1.'\n"},
      {"1_000", "k: '1_000'\n"},
      {"+0b1_0", "k: '+0b1_0'\n"},
      {"-0x_f", "k: '-0x_f'\n"},
      {"0_7", "k: '0_7'\n"},
      {"1:30", "k: '1:30'\n"},
      {"-190:20:30", "k: '-190:20:30'\n"},
      {"1:30.5", "k: '1:30.5'\n"},
      {"1.2.3", "k: '1.2.3'\n"},
      {"1_0.5_0", "k: '1_0.5_0'\n"},
      {"6.8523015e+5", "k: '6.8523015e+5'\n"},
      // ... and these stay plain.
      {"1:60", "k: 1:60\n"},
      {"0:30", "k: 0:30\n"},
      {"1e5_0", "k: 1e5_0\n"},
      {"1.0e5x", "k: 1.0e5x\n"},
      {"0o", "k: 0o\n"},
      {"v1.2", "k: v1.2\n"},
      {"on", "k: on\n"},
      {"2024-03-05", "k: 2024-03-05\n"},
      {"1.0-beta", "k: 1.0-beta\n"},
      {"inf", "k: inf\n"},
      {"nan", "k: nan\n"},
      {"yes", "k: yes\n"},
      {"0x", "k: 0x\n"},
      {"2024-03-05T14:07:09Z", "k: 2024-03-05T14:07:09Z\n"},
      {"https://host/o/repo@v1", "k: https://host/o/repo@v1\n"},
      {"Zoë 🍇", "k: Zoë 🍇\n"},
      {"a:b", "k: a:b\n"},
      {"a#b", "k: a#b\n"},
      {"-x", "k: -x\n"},
      // Syntax where a plain scalar cannot stand: single quotes.
      {" lead", "k: ' lead'\n"},
      {"trail ", "k: 'trail '\n"},
      {"a: b", "k: 'a: b'\n"},
      {"a #b", "k: 'a #b'\n"},
      {"end:", "k: 'end:'\n"},
      {"- item", "k: '- item'\n"},
      {"[x]", "k: '[x]'\n"},
      {"*alias", "k: '*alias'\n"},
      {"it's", "k: it's\n"},
      {"'q'", "k: '''q'''\n"},
      {"---", "k: '---'\n"},
      {"a\tb", "k: 'a\tb'\n"},
      // Characters single quotes cannot hold: double quotes with escapes.
      {"a\rb", "k: \"a\\rb\"\n"},
      {"bell\x07", "k: \"bell\\a\"\n"},
      {"\x1b[1m", "k: \"\\e[1m\"\n"},
      {"del\x7f", "k: \"del\\x7F\"\n"},
      {"\xEF\xBB\xBF"
       "bom",
       "k: \"\\uFEFFbom\"\n"},
      {"line\xE2\x80\xA8sep", "k: \"line\\Lsep\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(one_entry(c.text), c.line) << c.text;
}

// Every short text over the characters of numbers, read back by a YAML 1.1 reader with its
// number resolvers, must come back as the same text.
TEST(YamlEmitter, NumberLikeTextsReadBackAsTextsInYaml11) {
  // Eleven characters give 11 + 121 + 1331 + 14641 = 16104 texts of one to four characters. A
  // longer limit would multiply that by about eleven for each step.
  constexpr std::string_view kAlphabet = "016._:e+-xb";
  // These six are longer than four characters or use digits outside the alphabet, so the loop
  // below would not produce them.
  std::vector<std::string> texts = {"007", "0234635", "1_000", "1:30", "190:20:30.15", "0b1_1"};
  // Starts with the empty text so that the first round yields the single characters. The empty
  // text itself is not added to the list.
  std::vector<std::string> shorter = {""};
  for (int length = 1; length <= 4; ++length) {
    std::vector<std::string> longer;
    for (const std::string& t : shorter)
      for (char c : kAlphabet) longer.push_back(t + c);
    texts.insert(texts.end(), longer.begin(), longer.end());
    // The move comes after the copy into texts, because it leaves longer without its items.
    shorter = std::move(longer);
  }
  YamlValue root = YamlValue::sequence();
  for (const std::string& t : texts) root.push(YamlValue::text(t));
  auto doc = emit_yaml(root);
  ASSERT_TRUE(doc.ok());

  // One line per item: its type and its text.
  test::RunSpec reader;
  // Needs Python 3 at this path with its yaml module. For each item the script prints the type
  // name, a blank and the value, so an item read as a number shows as "int" or "float" instead of
  // "str".
  reader.argv = {"/usr/bin/python3", "-c",
                 "import sys, yaml\n"
                 "for v in yaml.safe_load(sys.stdin): print(type(v).__name__, v)\n"};
  reader.stdin_text = *doc;
  auto run = test::run(reader);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string expected;
  for (const std::string& t : texts) expected += "str " + t + "\n";
  // The first line that differs, so a failure names the text.
  size_t at = 0;
  // Compares line by line at the same offset in both texts. That works because the loop stops at
  // the first difference, and up to there the texts are equal.
  for (size_t end; (end = expected.find('\n', at)) != std::string::npos; at = end + 1)
    if (expected.compare(at, end + 1 - at, run.out, at, end + 1 - at) != 0) break;
  EXPECT_EQ(run.out.substr(at, run.out.find('\n', at) - at),
            expected.substr(at, expected.find('\n', at) - at));
  // Catches extra output after the last expected line, which the loop above does not look at.
  EXPECT_EQ(run.out.size(), expected.size());
}

// The sign after "|" keeps the line breaks at the end exact: "-" for none, no sign for one, "+"
// for more. A first line that starts with a blank needs the explicit indentation 2, or the blank
// would count as indentation. A carriage return, or a text that is just a line break, falls back
// to double quotes.
TEST(YamlEmitter, LiteralBlocksWithChompingAndIndentation) {
  struct Case {
    std::string text, out;
  } cases[] = {
      {"two\nlines", "k: |-\n  two\n  lines\n"},
      {"one\n", "k: |\n  one\n"},
      {"more\n\n", "k: |+\n  more\n\n"},
      {"a\n\nb", "k: |-\n  a\n\n  b\n"},
      {" indented\nnext", "k: |2-\n   indented\n  next\n"},
      {"cr\r\nline", "k: \"cr\\r\\nline\"\n"},
      {"\n", "k: \"\\n\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(one_entry(c.text), c.out) << c.text;
}

// A sequence under a key starts in the column of that key. A mapping inside a sequence starts on
// the line of the dash, and its further keys line up two columns to the right.
TEST(YamlEmitter, BlockLayoutOfMappingsAndSequences) {
  YamlValue root = YamlValue::mapping();
  root.add("title", YamlValue::null());
  // The calls to add and push return a reference to the new child. Each reference is used up
  // before its parent gets another child, so the test does not depend on references staying valid
  // while a container grows; keep that order when adding nodes.
  YamlValue& fields = root.add("infoFields", YamlValue::sequence());
  YamlValue& head = fields.push(YamlValue::mapping()).add("HeadInfo", YamlValue::mapping());
  YamlValue& refs = head.add("headRefs", YamlValue::mapping());
  refs.add("shortCommitId", YamlValue::text("abc1234"));
  YamlValue& list = refs.add("refs", YamlValue::sequence());
  list.push(YamlValue::text("main"));
  list.push(YamlValue::text("origin/main"));
  YamlValue& langs = fields.push(YamlValue::mapping()).add("LanguagesInfo", YamlValue::mapping());
  YamlValue& shares = langs.add("languagesWithPercentage", YamlValue::sequence());
  YamlValue& share = shares.push(YamlValue::mapping());
  share.add("language", YamlValue::text("Rust"));
  // A whole number keeps its ".0", so a reader still takes it as a floating-point value.
  share.add("percentage", YamlValue::number(100.0));
  // An empty sequence has no item lines, so it is written as "[]" beside its key.
  langs.add("empty", YamlValue::sequence());
  langs.add("inf", YamlValue::number(-INFINITY));
  langs.add("nan", YamlValue::number(NAN));

  auto out = emit_yaml(root);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out,
            "title: null\n"
            "infoFields:\n"
            "- HeadInfo:\n"
            "    headRefs:\n"
            "      shortCommitId: abc1234\n"
            "      refs:\n"
            "      - main\n"
            "      - origin/main\n"
            "- LanguagesInfo:\n"
            "    languagesWithPercentage:\n"
            "    - language: Rust\n"
            "      percentage: 100.0\n"
            "    empty: []\n"
            "    inf: -.inf\n"
            "    nan: .nan\n");
}

TEST(YamlEmitter, LongTextStaysOnOneLine) {
  std::string text(200, 'x');
  // The blank in the middle is a place where a long plain text could be folded. The expected line
  // shows that it is not.
  text[100] = ' ';
  EXPECT_EQ(one_entry(text), "k: " + text + "\n");
}

TEST(YamlEmitter, InvalidUtf8FailsAndGivesNoText) {
  YamlValue root = YamlValue::mapping();
  // The byte 0xFF does not occur in UTF-8. The call reports an error for the whole document and
  // does not replace the byte.
  root.add("k", YamlValue::text("bad \xff byte"));
  EXPECT_FALSE(emit_yaml(root).ok());
}

}  // namespace
}  // namespace rg
