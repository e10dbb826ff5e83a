/*
 * Pins down the strict JSON reader's behaviour: what it accepts, the exact text and position of
 * its errors, and the values it hands back. Whole-document tests go through check(), which skips
 * one value and then requires the end of the text. Others drive a Reader by hand, entering a
 * container with begin_object() or begin_array() and calling next_member() or next_element()
 * before reading a value. A Reader keeps its place in the text and its first error, so cases do
 * not share one. Lines and columns start at 1 and columns count bytes, so a changed message or
 * position breaks these tests.
 */
#include "strictjson/reader.h"

#include <gtest/gtest.h>

#include <string>

namespace strictjson {
namespace {

// Reads one whole document (any value, then only white space): "ok" or the error as shown.
std::string check(std::string_view text, size_t depth = 128) {
  Reader reader(text, depth);
  // finish() runs only once a value has been skipped, so the error returned belongs to whichever
  // step failed first.
  if (reader.skip_value() && reader.finish()) return "ok";
  return reader.error().to_string();
}

TEST(Reader, AcceptsWellFormedDocuments) {
  // The edges of the grammar: all four JSON white-space characters before a value, a surrogate
  // pair, raw UTF-8, and 1e-400, which is too small for a double yet still well formed.
  for (const char* text :
       {"{}", "[]", " \t\r\n{} \n", "null", "true", "false", "0", "-0", "1.5e-3", "-12E+2", "\"\"",
        "\"a\\\"b\\\\c\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\"", "\"\xc3\xa9\"",
        "[1, [2, {\"a\": [null, {}]}], \"x\"]", "{\"a\": {\"b\": {\"c\": [true]}}}",
        "18446744073709551615", "-9223372036854775808", "1e-400"}) {
    EXPECT_EQ(check(text), "ok") << text;
  }
}

TEST(Reader, ReportsSyntaxErrorsWithTheirPosition) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "unexpected end of text while reading a value at line 1 column 1"},
      {"  \n", "unexpected end of text while reading a value at line 1 column 3"},
      {"{", "unexpected end of text while reading an object at line 1 column 1"},
      {"{\"a\"", "unexpected end of text while reading an object at line 1 column 4"},
      {"{\"a\":", "unexpected end of text while reading a value at line 1 column 5"},
      {"[1,\n 2", "unexpected end of text while reading an array at line 2 column 2"},
      {"\"abc", "unexpected end of text while reading a string at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` after an object key at line 1 column 6"},
      {"{\"a\": 1 \"b\": 2}", "expected `,` or `}` at line 1 column 9"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{1: 2}", "expected a string key at line 1 column 2"},
      {"{\"a\": 1,}", "expected a string key at line 1 column 9"},
      {"[1,]", "expected a value at line 1 column 4"},
      {"\f{}", "expected a value at line 1 column 1"},
      {"\xef\xbb\xbf{}", "expected a value at line 1 column 1"},
      {"[tru]", "invalid literal, expected `true` at line 1 column 5"},
      {"nul", "unexpected end of text while reading a value at line 1 column 3"},
      {"[Null]", "expected a value at line 1 column 2"},
      {"fals e", "invalid literal, expected `false` at line 1 column 5"},
      {"012", "invalid number at line 1 column 2"},
      {"-", "unexpected end of text while reading a number at line 1 column 1"},
      {"[-]", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[1e]", "invalid number at line 1 column 4"},
      {"[.5]", "expected a value at line 1 column 2"},
      {"[+1]", "expected a value at line 1 column 2"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
      {"\"\\udc00\"", "lone surrogate in a \\u escape at line 1 column 7"},
      {"\"\\ud800x\"", "lone surrogate in a \\u escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone surrogate in a \\u escape at line 1 column 13"},
      {"\"a\tb\"", "control character in a string at line 1 column 3"},
      {"\"a\nb\"", "control character in a string at line 1 column 3"},
      {"\"\xff\"", "invalid UTF-8 in a string at line 1 column 2"},
      {"\"\xc3(\"", "invalid UTF-8 in a string at line 1 column 2"},
      {"\"\xed\xa0\x80\"", "invalid UTF-8 in a string at line 1 column 2"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n\n  }", "trailing characters at line 3 column 3"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{\"a\": 1, \"a\": 2}", "duplicate field `a` at line 1 column 12"},
      {"[{\"k\\u0041\": 1, \"kA\": 2}]", "duplicate field `kA` at line 1 column 20"},
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.text), c.error) << "text: " << c.text;
}

// Keys are compared within one object only: `a` stands in the outer object, in its own value and
// in a sibling's value without a clash.
TEST(Reader, KeysOfDifferentObjectsNeverClash) {
  EXPECT_EQ(check("{\"a\": {\"a\": 1}, \"b\": {\"a\": 2}}"), "ok");
}

TEST(Reader, LeavesRepeatedKeysToACallerThatAllowsThem) {
  // Allow has to reach nested objects too, so `a` repeats outside and `b` repeats inside.
  Reader reader("{\"a\": 1, \"a\": {\"b\": 2, \"b\": 3}}", 8, Reader::Duplicates::Allow);
  EXPECT_TRUE(reader.skip_value() && reader.finish());
}

// A depth equal to the limit passes. The error falls on the bracket that opens one level too many,
// so five `[` under a limit of 4 fail at column 5; objects count the same way.
TEST(Reader, EnforcesTheNestingLimit) {
  auto nested = [](size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  EXPECT_EQ(check(nested(4, '[', ']'), 4), "ok");
  EXPECT_EQ(check(nested(5, '[', ']'), 4), "nesting deeper than 4 levels at line 1 column 5");
  EXPECT_EQ(check("{\"a\":{\"b\":{}}}", 2), "nesting deeper than 2 levels at line 1 column 11");
}

TEST(Reader, SkipsDeeplyNestedValuesWithoutRecursion) {
  // Far deeper than a recursive reader's stack could go.
  const size_t depth = 2'000'000;
  std::string text = "{\"skipped\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
  // The outer object uses up one level itself, hence depth + 1.
  Reader reader(text, depth + 1);
  std::string key;
  ASSERT_TRUE(reader.begin_object());
  ASSERT_TRUE(reader.next_member(key));
  EXPECT_TRUE(reader.skip_value());
  EXPECT_FALSE(reader.next_member(key));
  // Confirms that skip_value() stopped right after the last `]`, leaving just the closing brace
  // for next_member().
  EXPECT_TRUE(reader.finish());
}

TEST(Reader, ClassifiesNumbers) {
  struct Case {
    const char* text;
    Number::Kind kind;
    const char* description;
  };
  // An integer that fits 64 bits keeps an integer kind: up to 2^64 - 1 as Unsigned, down to -2^63
  // as Signed. One step beyond either end it becomes a Float and loses digits. `-0` is a Float
  // because no integer can keep its sign, and a fraction or exponent makes a Float even of a whole
  // value such as `1e2`. Exponents out of range give 0.0 or inf, not an error.
  const Case cases[] = {
      {"0", Number::Kind::Unsigned, "integer `0`"},
      {"18446744073709551615", Number::Kind::Unsigned, "integer `18446744073709551615`"},
      {"18446744073709551616", Number::Kind::Float, "floating point `1.8446744073709552e+19`"},
      {"-1", Number::Kind::Signed, "integer `-1`"},
      {"-9223372036854775808", Number::Kind::Signed, "integer `-9223372036854775808`"},
      {"-9223372036854775809", Number::Kind::Float, "floating point `-9.223372036854776e+18`"},
      {"-0", Number::Kind::Float, "floating point `-0.0`"},
      {"3.0", Number::Kind::Float, "floating point `3.0`"},
      {"1e2", Number::Kind::Float, "floating point `100.0`"},
      {"2.5", Number::Kind::Float, "floating point `2.5`"},
      {"0.1", Number::Kind::Float, "floating point `0.1`"},
      {"1e-400", Number::Kind::Float, "floating point `0.0`"},
      {"1e400", Number::Kind::Float, "floating point `inf`"},
  };
  for (const Case& c : cases) {
    Reader reader(c.text, 128);
    auto number = reader.read_number();
    ASSERT_TRUE(number) << c.text << ": " << reader.error().to_string();
    EXPECT_EQ(number->kind, c.kind) << c.text;
    EXPECT_EQ(describe(*number), c.description) << c.text;
  }
}

TEST(Reader, ResolvesStringEscapes) {
  Reader reader(R"("q\"b\\s\/\b\f\n\r\t\u00e9\ud83d\ude00")", 128);
  auto text = reader.read_string();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "q\"b\\s/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(Reader, DescribesValuesForTypedErrors) {
  struct Case {
    const char* text;
    const char* description;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"-1", "integer `-1`"},
      {"1e2", "floating point `100.0`"},
      {R"("a\"b\\c\n\u0001")", R"(string "a\"b\\c\n\u0001")"},
      {"[1, 2]", "sequence"},
      {"{\"a\": 1}", "map"},
  };
  for (const Case& c : cases) {
    Reader reader(c.text, 128);
    auto description = reader.describe_value();
    ASSERT_TRUE(description) << c.text;
    EXPECT_EQ(*description, c.description);
  }
}

TEST(Reader, CallerErrorsPointAtTheLastByteRead) {
  Reader reader("{\"Output\": \"json\"}", 128);
  std::string key;
  ASSERT_TRUE(reader.begin_object());
  ASSERT_TRUE(reader.next_member(key));
  EXPECT_EQ(key, "Output");
  // Column 9 is the closing quote of the key: after next_member() a caller's error still points at
  // the key, not at the colon or the value.
  reader.fail_at_last("unknown field `Output`");
  EXPECT_EQ(reader.error().to_string(), "unknown field `Output` at line 1 column 9");

  Reader value_reader("[\n  \"json\" ]", 128);
  ASSERT_TRUE(value_reader.begin_array());
  ASSERT_TRUE(value_reader.next_element());
  ASSERT_TRUE(value_reader.read_string());
  value_reader.fail_at_last("bad");
  EXPECT_EQ(value_reader.error().to_string(), "bad at line 2 column 8");
}

// Once an error is set, neither a caller's fail_at_last() nor a further read replaces it, so
// callers may report late without hiding the cause.
TEST(Reader, KeepsTheFirstError) {
  Reader reader("[x]", 128);  // "x" cannot begin a value
  ASSERT_TRUE(reader.begin_array());
  ASSERT_TRUE(reader.next_element());
  EXPECT_FALSE(reader.read_number());
  reader.fail_at_last("later");
  EXPECT_FALSE(reader.skip_value());
  EXPECT_EQ(reader.error().to_string(), "expected a value at line 1 column 2");
}

TEST(Reader, EndObjectRefusesASecondMember) {
  Reader reader("{\"a\": null, \"b\": null}", 128);
  std::string key;
  ASSERT_TRUE(reader.begin_object());
  ASSERT_TRUE(reader.next_member(key));
  ASSERT_TRUE(reader.read_null());
  EXPECT_FALSE(reader.end_object());
  // Column 11 is the comma, the byte found where the brace had to be.
  EXPECT_EQ(reader.error().to_string(), "expected `}` at line 1 column 11");
}

TEST(Position, CountsLineFeedsAndBytes) {
  struct Case {
    std::string_view text;
    size_t offset, line, column;
  };
  const Case cases[] = {
      {"abc", 0, 1, 1},   {"abc", 2, 1, 3},        {"a\nbc", 1, 1, 2},
      {"a\nbc", 2, 2, 1}, {"a\r\n\r\nb", 5, 3, 1}, {"\xc3\xa9x", 2, 1, 3},
  };
  for (const Case& c : cases) {
    Position p = position_of(c.text, c.offset);
    EXPECT_EQ(p.line, c.line) << c.offset;
    EXPECT_EQ(p.column, c.column) << c.offset;
  }
}

}  // namespace
}  // namespace strictjson
