/*
 * Checks the path from raw text to a licence decision: text is normalised, cut into counted word
 * pairs, compared by the Dice formula, and the score held against a threshold. Most sets are built
 * directly with from_text at width 2, so expected counts and scores can be worked out by hand.
 */
#include "permatch/text_data.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <string>

#include "permatch/store.h"

namespace permatch {
namespace {

// Copies the grams into an ordered map so that comparisons don't depend on the order in which
// for_each visits them.
std::map<std::string, uint32_t> grams_of(const NgramSet& set) {
  std::map<std::string, uint32_t> out;
  set.map.for_each([&](std::string_view gram, uint32_t count) { out[std::string(gram)] = count; });
  return out;
}

TEST(NgramSet, CountsWordPairsSplitAtSpaces) {
  struct Case {
    const char* text;
    std::map<std::string, uint32_t> grams;
    // Total with repeats, not the number of distinct grams: six words give 3 + 2 = 5.
    uint64_t size;
  };
  const Case cases[] = {
      {"a b a b a b", {{"a b", 3}, {"b a", 2}}, 5},
      {"", {}, 0},
      {"one", {}, 0},
      {"x y", {{"x y", 1}}, 1},
      // Only U+0020 separates; empty words count.
      {"a  b", {{"a ", 1}, {" b", 1}}, 2},
      {"a\tb c", {{"a\tb c", 1}}, 1},
  };
  for (const Case& c : cases) {
    const NgramSet set = NgramSet::from_text(c.text, 2);
    EXPECT_EQ(grams_of(set), c.grams) << c.text;
    EXPECT_EQ(set.size, c.size) << c.text;
    EXPECT_EQ(set.n, 2);
  }
}

TEST(NgramSet, DiceFollowsTheFormula) {
  struct Case {
    const char* a;
    const char* b;
    float score;
  };
  // The score is twice the shared count over the sum of both sizes, a shared gram counting as
  // often as in the set that has fewer. First row: min(3, 2) + min(2, 1) = 3, so 6 / (5 + 3) =
  // 0.75. With one word on each side both sizes are 0, and the result must be 0 rather than NaN.
  const Case cases[] = {
      {"a b a b a b", "a b a b", 0.75f},
      {"a b a b", "a b a b a b", 0.75f},
      {"the same words here", "the same words here", 1.0f},
      {"", "a b", 0.0f},
      {"one", "one", 0.0f},
      {"a b c", "x y z", 0.0f},
      {"a b c d", "a b x y", 2.0f / 6.0f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dice(NgramSet::from_text(c.a, 2), NgramSet::from_text(c.b, 2)), c.score)
        << c.a << " / " << c.b;
}

TEST(NgramSet, DiceFindsCommonGramsBetweenSetsOfVeryDifferentSizes) {
  std::string large;
  for (int i = 0; i < 200; ++i) {
    // No space before the first word: it would add an empty word and so a 200th gram.
    large += i ? " w" : "w";
    large += std::to_string(i);
  }
  // Three of its five grams are among the 199 of the large text: w50 w51, w51 w52, w150 w151.
  const std::string small = "w50 w51 w52 x w150 w151";
  // Twice the 3 shared grams over 5 + 199; the order of the arguments must not matter.
  const float expected = 6.0f / 204.0f;
  EXPECT_EQ(dice(NgramSet::from_text(small, 2), NgramSet::from_text(large, 2)), expected);
  EXPECT_EQ(dice(NgramSet::from_text(large, 2), NgramSet::from_text(small, 2)), expected);
  EXPECT_EQ(NgramSet::from_text(large, 2).map.find("w150 w151"), 1u);
  // A mere prefix of a stored gram is not a match, and an absent gram counts 0.
  EXPECT_EQ(NgramSet::from_text(large, 2).map.find("w150 w15"), 0u);
}

TEST(NgramSet, DiceOfDifferentWidthsIsZero) {
  EXPECT_EQ(dice(NgramSet::from_text("a b c", 2), NgramSet::from_text("a b c", 3)), 0.0f);
}

TEST(TextData, FromTextFillsEveryField) {
  std::optional<TextData> data = TextData::from_text("MIT License\n\nPermission is granted\n");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->lines_view, (std::pair<uint64_t, uint64_t>{0, 4}));
  ASSERT_TRUE(data->lines_normalized);
  // The title, the empty line, the sentence and the empty piece after the last line break; the
  // title is dropped only from text_processed.
  EXPECT_EQ(data->lines_normalized->size(), 4u);
  EXPECT_EQ(data->text_processed, "permission is granted");
  EXPECT_EQ(grams_of(data->match_data),
            (std::map<std::string, uint32_t>{{"is granted", 1}, {"permission is", 1}}));
}

TEST(Acceptance, ThresholdIsTheFloatNearestToEightTenths) {
  const float at = std::bit_cast<float>(0x3F4CCCCDu);
  // The next float towards zero, so this pair pins the threshold as inclusive and exact to one
  // step.
  const float below = std::nextafter(at, 0.0f);
  EXPECT_TRUE(is_accepted(ScoredCandidate{"x", nullptr, at, LicenseKind::Original}));
  EXPECT_FALSE(is_accepted(ScoredCandidate{"x", nullptr, below, LicenseKind::Original}));
  EXPECT_FALSE(is_accepted(ScoredCandidate{"x", nullptr, 0.79999995f, LicenseKind::Original}));
}

}  // namespace
}  // namespace permatch
