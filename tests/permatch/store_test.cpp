/*
 * Checks how analyze picks one candidate from a store of licence entries. The helpers build
 * entries holding word-pair sets alone, and each test then scores them against the pairs of kText,
 * where a perfect match gives 1.0. The cases cover the winner's identity, header texts, ties and
 * empty input.
 */
#include "permatch/store.h"

#include <gtest/gtest.h>

#include <string>

namespace permatch {
namespace {

// Fills match_data alone, with pairs of words (width 2); the other fields keep their defaults, so
// scoring must not depend on them.
TextData grams(std::string_view processed) {
  TextData data;
  data.match_data = NgramSet::from_text(processed, 2);
  return data;
}

LicenseEntry entry(std::string_view original, std::vector<std::string_view> headers = {}) {
  LicenseEntry e;
  e.original = grams(original);
  for (std::string_view h : headers) e.headers.push_back(grams(h));
  return e;
}

constexpr std::string_view kText = "permission is hereby granted to use this software freely";

TEST(StoreAnalyze, ReportsTheBestScoringEntryByItsKey) {
  Store store;
  store.licenses.emplace_back("Other", entry("completely different words in this text"));
  store.licenses.emplace_back("Match", entry(kText));
  store.licenses.back().second.aliases = {"Match-alias"};
  std::optional<ScoredCandidate> best = analyze(store, grams(kText));
  ASSERT_TRUE(best);
  EXPECT_EQ(best->name, "Match");
  EXPECT_EQ(best->score, 1.0f);
  EXPECT_EQ(best->kind, LicenseKind::Original);
  // The result points into the store rather than at a copy, so the store must outlive it and stay
  // unchanged while it is used.
  EXPECT_EQ(best->data, &store.licenses.back().second.original);
}

TEST(StoreAnalyze, ScoresHeadersToo) {
  Store store;
  store.licenses.emplace_back("Full", entry("a long licence text of many words", {kText}));
  std::optional<ScoredCandidate> best = analyze(store, grams(kText));
  ASSERT_TRUE(best);
  EXPECT_EQ(best->kind, LicenseKind::Header);
  EXPECT_EQ(best->data, &store.licenses.front().second.headers.front());
}

// All three entries score 1.0. Alpha-header sorts first by name but matches through a header, so
// kind rules it out; Beta then beats Zeta by name.
TEST(StoreAnalyze, BreaksTiesByKindThenByName) {
  // Each order of the entries must give the same answer.
  for (int order = 0; order < 2; ++order) {
    Store store;
    auto add = [&](std::string_view name, LicenseEntry e) {
      store.licenses.emplace_back(name, std::move(e));
    };
    if (order == 0) {
      add("Zeta", entry(kText));
      add("Alpha-header", entry("unrelated words only", {kText}));
      add("Beta", entry(kText));
    } else {
      add("Beta", entry(kText));
      add("Alpha-header", entry("unrelated words only", {kText}));
      add("Zeta", entry(kText));
    }
    std::optional<ScoredCandidate> best = analyze(store, grams(kText));
    ASSERT_TRUE(best);
    EXPECT_EQ(best->name, "Beta") << order;
    EXPECT_EQ(best->kind, LicenseKind::Original);
  }
}

TEST(StoreAnalyze, EmptyStoreGivesNoCandidate) {
  Store store;
  EXPECT_FALSE(analyze(store, grams(kText)).has_value());
}

// Unlike an empty store, a store whose entry has no pairs still yields a candidate, with score 0.
TEST(StoreAnalyze, EmptyStoredSetNeverScores) {
  Store store;
  store.licenses.emplace_back("Empty", entry(""));
  std::optional<ScoredCandidate> best = analyze(store, grams(kText));
  ASSERT_TRUE(best);
  EXPECT_EQ(best->score, 0.0f);
}

}  // namespace
}  // namespace permatch
