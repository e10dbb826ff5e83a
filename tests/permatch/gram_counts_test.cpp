#include "permatch/gram_counts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "permatch/arena.h"

namespace permatch {
namespace {

using Pairs = std::map<std::string, uint32_t>;  // ascending, as every set holds its grams

// Keys that strain the decoded sets' front coding: prefixes shared past 8 and past 255 bytes, a
// key that is a prefix of the next, NUL bytes, rests and counts of several LEB128 bytes.
std::vector<Pairs> sets() {
  const std::string long_head(300, 'h');
  return {
      {},
      {{"", 7}},
      {{"a b", 1}},
      {{"the license", 3}, {"the licensee", 200}, {"the licensor", 1}, {"the software", 128}},
      {{long_head, 1}, {long_head + "a", 2}, {long_head + "b", 70000}, {"i", 127}},
      {{std::string("a\0b", 3), 5}, {std::string("a\0c", 3), 6}, {"a", 4}, {"ab", 9}},
      {{std::string(200, 'r'), 2}, {std::string(200, 'r') + std::string(150, 's'), 3}},
      {{"copyright holders", 2}, {"copyright notice", 4}, {"the license", 9}, {"zz top", 1}},
  };
}

// The set in the form that `form` names: 0 counted (its own block), 1 decoded from ascending
// pairs, 2 decoded from pairs given out of order.
GramCounts make(const Pairs& pairs, int form, Arena& arena) {
  GramCounts set;
  if (form == 1) {
    std::string texts;
    std::vector<size_t> ends;
    std::vector<uint32_t> counts;
    for (const auto& [key, count] : pairs) {
      texts += key;
      ends.push_back(texts.size());
      counts.push_back(count);
    }
    set.assign(texts, ends, counts, arena);
    return set;
  }
  std::vector<std::pair<std::string, uint32_t>> order(pairs.begin(), pairs.end());
  if (form == 2) std::reverse(order.begin(), order.end());
  static std::deque<std::string> keep;  // the keys must outlive finish(): never relocated
  for (const auto& [key, count] : order) set.append(keep.emplace_back(key), count);
  set.finish(GramCounts::Repeats::KeepLast, form == 0 ? nullptr : &arena);
  return set;
}

Pairs contents(const GramCounts& set) {
  Pairs out;
  std::string previous;
  bool first = true;
  set.for_each([&](std::string_view key, uint32_t count) {
    if (!first) {
      EXPECT_LT(previous, std::string(key)) << "out of order";
    }
    previous = std::string(key);
    first = false;
    out[std::string(key)] = count;
  });
  return out;
}

uint32_t reference_common(const Pairs& a, const Pairs& b) {
  uint32_t total = 0;
  for (const auto& [key, count] : a)
    if (auto found = b.find(key); found != b.end()) total += std::min(count, found->second);
  return total;
}

TEST(GramCounts, EveryFormHoldsTheSameGramsInOrder) {
  Arena arena;
  for (const Pairs& pairs : sets()) {
    for (int form = 0; form < 3; ++form) {
      SCOPED_TRACE(testing::Message() << "form " << form << ", " << pairs.size() << " grams");
      const GramCounts set = make(pairs, form, arena);
      EXPECT_EQ(set.distinct(), pairs.size());
      EXPECT_EQ(contents(set), pairs);
      for (const auto& [key, count] : pairs) EXPECT_EQ(set.find(key), count) << key.size();
      EXPECT_EQ(set.find("not a gram"), 0u);
      EXPECT_EQ(set.find(std::string(300, 'h') + "c"), 0u);
    }
  }
}

TEST(GramCounts, CommonCountAgreesAcrossForms) {
  Arena arena;
  const std::vector<Pairs> all = sets();
  for (const Pairs& a : all) {
    for (const Pairs& b : all) {
      for (int form_a = 0; form_a < 3; ++form_a) {
        for (int form_b = 0; form_b < 3; ++form_b) {
          const GramCounts x = make(a, form_a, arena);
          const GramCounts y = make(b, form_b, arena);
          EXPECT_EQ(common_count(x, y), reference_common(a, b))
              << a.size() << " and " << b.size() << " grams, forms " << form_a << form_b;
        }
      }
    }
  }
}

}  // namespace
}  // namespace permatch
