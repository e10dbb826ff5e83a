/*
 * Checks the JSON writer by making calls in document order and comparing the text collected. The
 * caller pairs each begin with its end and gives a key before each object member; commas, line
 * breaks and indentation come from the writer.
 */
#include "render/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rg {
namespace {

TEST(JsonWriter, PrettyLayoutWithEmptyContainersOnTheirKeyLine) {
  JsonWriter w;
  w.begin_object();
  w.key("a");
  w.count(1);
  w.key("empty");
  w.begin_array();
  w.end_array();
  w.key("list");
  w.begin_array();
  w.boolean(true);
  w.null();
  w.begin_object();
  w.end_object();
  w.end_array();
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\n"
            "  \"a\": 1,\n"
            "  \"empty\": [],\n"
            "  \"list\": [\n"
            "    true,\n"
            "    null,\n"
            "    {}\n"
            "  ]\n"
            "}");
}

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControls) {
  // The NUL row gives its length explicitly, since a plain literal would end at that byte. 0x7f is
  // expected unescaped because JSON only requires escapes below 0x20.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a\\b", R"("a\\b")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"\x1b[0m", R"("\u001b[0m")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x1f", R"("\u001f")"},
      {"\x7f/é🍇", "\"\x7f/é🍇\""},
  };
  for (const Case& c : cases) {
    std::string out;
    append_json_string(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

TEST(JsonWriter, NumbersAndExtremes) {
  JsonWriter w;
  // JSON has no NaN or infinity, so both become null, while the 64-bit extremes keep every digit.
  w.begin_array();
  w.number(std::nan(""));
  w.number(std::numeric_limits<double>::infinity());
  w.number(1e-6);
  w.integer(std::numeric_limits<int64_t>::min());
  w.count(std::numeric_limits<uint64_t>::max());
  w.end_array();
  EXPECT_EQ(w.text(),
            "[\n  null,\n  null,\n  1e-6,\n  -9223372036854775808,\n  18446744073709551615\n]");
}

}  // namespace
}  // namespace rg
