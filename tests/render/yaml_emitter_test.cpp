#include "render/yaml_emitter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rg {
namespace {

std::string one_entry(std::string_view text) {
  YamlValue root = YamlValue::mapping();
  root.add("k", YamlValue::text(text));
  auto out = emit_yaml(root);
  EXPECT_TRUE(out.ok());
  return out.ok() ? *out : "";
}

TEST(YamlEmitter, TextScalarStyles) {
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
      // ... and these stay plain.
      {"007", "k: 007\n"},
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
      {"\xEF\xBB\xBF" "bom", "k: \"\\uFEFFbom\"\n"},
      {"line\xE2\x80\xA8sep", "k: \"line\\Lsep\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(one_entry(c.text), c.line) << c.text;
}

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

TEST(YamlEmitter, BlockLayoutOfMappingsAndSequences) {
  YamlValue root = YamlValue::mapping();
  root.add("title", YamlValue::null());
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
  share.add("percentage", YamlValue::number(100.0));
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
  text[100] = ' ';
  EXPECT_EQ(one_entry(text), "k: " + text + "\n");
}

TEST(YamlEmitter, InvalidUtf8FailsAndGivesNoText) {
  YamlValue root = YamlValue::mapping();
  root.add("k", YamlValue::text("bad \xff byte"));
  EXPECT_FALSE(emit_yaml(root).ok());
}

}  // namespace
}  // namespace rg
