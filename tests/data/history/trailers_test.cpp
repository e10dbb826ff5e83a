/*
 * Checks how co-authors are taken from a commit message, stage by stage and then as a whole. The
 * trailer block is located at the end of the body, its lines are folded into key and value pairs,
 * a value is split into name and email, and CoAuthors joins these steps with a mailmap lookup. The
 * expected results are written out by hand.
 */
#include "data/history/trailers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/history/mailmap.h"

namespace rg::git {
namespace {

// "name|email" per co-author, in order.
std::vector<std::string> co_authors(const std::string& message, const Mailmap& mailmap = {}) {
  std::vector<std::string> out;
  CoAuthors it(message, mailmap);
  while (std::optional<AuthorIdentity> id = it.next()) out.push_back(id->name + "|" + id->email);
  // One more call after the end must again give nothing, so callers need not remember that they
  // reached it.
  EXPECT_FALSE(it.next().has_value()) << "the end repeats";
  return out;
}

struct BlockCase {
  const char* what;
  std::string message;
  // The exact text expected, line endings and trailing blank lines included; empty when the
  // message has no trailer block.
  std::string block;
};

TEST(TrailerBlock, FoundFromTheEndOfTheBody) {
  // Without a recognised line such as Signed-off-by, one prose line spoils the paragraph, even at
  // one trailer in two lines. With one, a quarter suffices: 1 of 4 lines passes, 1 of 5 does not.
  const BlockCase cases[] = {
      {"title only", "Title\n", ""},
      {"blank line but nothing after", "Title\n\n", ""},
      {"all trailers", "T\n\nBody text.\n\nA-b: c\nKey : v\n", "A-b: c\nKey : v\n"},
      {"trailing blank lines passed over", "T\n\nBody.\n\nKey: v\n\n  \n", "Key: v\n\n  \n"},
      {"continuation belongs to the trailer", "T\n\nKey: v\n  more\n", "Key: v\n  more\n"},
      {"prose without a recognised line", "T\n\nsome prose\nKey: v\n", ""},
      {"a quarter is enough with Signed-off-by",
       "T\n\nprose one\nprose two\nSigned-off-by: A <a@x>\n",
       "prose one\nprose two\nSigned-off-by: A <a@x>\n"},
      {"under a quarter is not", "T\n\np1\np2\np3\np4\n(cherry picked from commit abc)\n", ""},
      {"exactly a quarter is", "T\n\np1\np2\np3\n(cherry picked from commit abc)\n",
       "p1\np2\np3\n(cherry picked from commit abc)\n"},
      {"indented line alone is not a trailer", "T\n\n  Key: v\n", ""},
      {"pending continuation above a trailer counts as prose",
       "T\n\n  stray\nSigned-off-by: A <a@x>\nKey: v\n",
       "  stray\nSigned-off-by: A <a@x>\nKey: v\n"},
      {"colon first is no key", "T\n\n: v\n", ""},
      {"CR LF lines", "T\r\n\r\nBody\r\n\r\nKey: v\r\n", "Key: v\r\n"},
      {"only the last paragraph", "T\n\nKey: v\n\nprose\n", ""},
  };
  for (const BlockCase& c : cases) EXPECT_EQ(find_trailer_block(c.message), c.block) << c.what;
}

TEST(TrailerReader, FoldsContinuationsAndSkipsOtherLines) {
  // The spaces around "second" shrink to a single joining space. After "B: " the line of blanks
  // ends the value, so "late" is not joined to it, and the lines without a colon yield nothing.
  TrailerReader reader(
      "Key : first\n   second  \n\tthird\n(cherry picked from commit x)\nx\nB: \n  \n  late\n");
  std::vector<std::string> got;
  while (std::optional<Trailer> t = reader.next()) got.push_back(t->key + "=" + t->value);
  EXPECT_EQ(got, (std::vector<std::string>{"Key=first second third", "B="}));
}

TEST(DecodeIdentity, SplitsNameAndEmail) {
  struct Case {
    const char* value;
    std::optional<std::string> expected;  // "name|email"
  };
  // The email runs from the first opening bracket to the last closing one, hence "a> <b", and
  // doubled brackets are stripped. Only one space before the bracket goes: "Bo  <b>" keeps the
  // other in the name. An empty email is still an identity, but a lacking bracket on either side
  // is not.
  const Case cases[] = {
      {"Bo Li <bo@x.org>", "Bo Li|bo@x.org"},
      {"Bo<bo@x.org>", "Bo|bo@x.org"},
      {"<bo@x.org>", "|bo@x.org"},
      {"Bo <<bo@x.org>>", "Bo|bo@x.org"},
      {"Bo <>", "Bo|"},
      {"Bo  <b>", "Bo |b"},
      {"Bo <a> <b>", "Bo|a> <b"},
      {"Bo bo@x.org", std::nullopt},
      {"Bo <bo@x.org", std::nullopt},
      {"Bo bo@x.org>", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<AuthorIdentity> id = decode_identity(c.value);
    std::optional<std::string> got;
    // Joining only when there is a value keeps "no identity" distinct from an identity with empty
    // parts.
    if (id) got = id->name + "|" + id->email;
    EXPECT_EQ(got, c.expected) << c.value;
  }
}

TEST(CoAuthors, MatchesTheKeyInAnyCaseAndKeepsTrailerOrder) {
  // The longer key ending in "byx" must not match as a prefix, and the value without an email is
  // passed over without ending the walk. A appears twice because repeats are left in at this
  // level.
  EXPECT_EQ(co_authors("T\n\nco-authored-by: A <a@x>\nCO-AUTHORED-BY: B <b@x>\n"
                       "Co-Authored-By : C <c@x>\nCo-authored-byx: D <d@x>\n"
                       "Co-authored-by: broken\nCo-authored-by: A <a@x>\n"),
            (std::vector<std::string>{"A|a@x", "B|b@x", "C|c@x", "A|a@x"}));
}

TEST(CoAuthors, FoldedValueDecodesAsOneLine) {
  EXPECT_EQ(co_authors("T\n\nCo-authored-by: Grace\n  Hopper <gh@x>\n"),
            (std::vector<std::string>{"Grace Hopper|gh@x"}));
}

TEST(CoAuthors, NoneOutsideTheTrailerBlock) {
  // In turn: a first line is the title even if it looks like a trailer, a later paragraph ends the
  // block's claim, and one prose line next to a co-author line rules the block out because that
  // key is not a recognised one.
  EXPECT_TRUE(co_authors("Co-authored-by: A <a@x>\n").empty());
  EXPECT_TRUE(co_authors("T\n\nCo-authored-by: A <a@x>\n\nThanks!\n").empty());
  EXPECT_TRUE(co_authors("T\n\nHelped by prose.\nCo-authored-by: A <a@x>\n").empty());
  EXPECT_EQ(co_authors("T\r\n\r\nCo-authored-by: A <a@x>\r\n"),
            (std::vector<std::string>{"A|a@x"}));
}

TEST(CoAuthors, GoThroughTheMailmap) {
  Mailmap mailmap;
  // The entry gives only an address to look for, so it applies whatever name the trailer carries,
  // and "A@X" has to match "a@x" despite the case.
  mailmap.add_text("Alice Real <alice@real> <A@X>\n");
  EXPECT_EQ(co_authors("T\n\nCo-authored-by:  al\xC2\xA0 <a@x>\n", mailmap),
            (std::vector<std::string>{"Alice Real|alice@real"}));
}

}  // namespace
}  // namespace rg::git
