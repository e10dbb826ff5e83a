/*
 * Loads the built-in licence store and checks rules that hold across the whole of it, then runs
 * one real licence text through matching. The first test walks each entry with its aliases,
 * headers and alternates, passes each match set to one shared consistency check, and gathers the
 * identifiers it meets so that the lists of absent and present names can be looked up afterwards.
 * The second test goes from text to TextData to analyze and looks at the best candidate. Both stop
 * at once if the store fails to load.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "permatch/load_store.h"

namespace permatch {
namespace {

// Accepts 1 to 36 letters, digits, dots and hyphens. A plus sign is refused, so "GPL-2.0+" would
// fail here. The cast to unsigned char is needed because std::isalnum is undefined for negative
// char values.
bool is_identifier(std::string_view id) {
  if (id.empty() || id.size() > 36) return false;
  for (char c : id)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
  return true;
}

// Adds up the counts in 64 bits, so that many 32-bit counts cannot wrap, and compares the sum with
// the stored size. The digit test is gathered in one flag, which gives one failure per set instead
// of one per gram.
void expect_consistent(const NgramSet& set, const std::string& where) {
  EXPECT_EQ(set.n, 2) << where;
  uint64_t sum = 0;
  bool has_four = false;
  set.map.for_each([&](std::string_view gram, uint32_t count) {
    sum += count;
    has_four |= gram.find('4') != std::string_view::npos;
  });
  EXPECT_EQ(set.size, sum) << where;
  EXPECT_FALSE(has_four) << where;
}

TEST(EmbeddedCorpus, LoadsAndKeepsItsInvariants) {
  Expected<Store> loaded = load_license_store();
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  const Store& store = loaded.value();
  ASSERT_GT(store.licenses.size(), 600u);

  // Names and aliases go into the same set, so an alias that equals another entry's name fails
  // just like a repeated name.
  std::set<std::string> seen;
  std::set<std::string> with_alternates;
  for (const auto& [key, entry] : store.licenses) {
    const std::string name(key);
    EXPECT_TRUE(is_identifier(key)) << name;
    EXPECT_TRUE(seen.insert(name).second) << name;
    EXPECT_EQ(entry.original.lines_view, (std::pair<uint64_t, uint64_t>{0, 0})) << name;
    EXPECT_FALSE(entry.original.lines_normalized.has_value()) << name;
    EXPECT_FALSE(entry.original.text_processed.has_value()) << name;
    expect_consistent(entry.original.match_data, name);
    for (const TextData& alternate : entry.alternates) {
      EXPECT_EQ(alternate.lines_view, (std::pair<uint64_t, uint64_t>{0, 0})) << name;
      EXPECT_FALSE(alternate.lines_normalized.has_value()) << name;
      EXPECT_FALSE(alternate.text_processed.has_value()) << name;
      EXPECT_GT(alternate.match_data.size, 0u) << name;
      expect_consistent(alternate.match_data, name + " alternate");
    }
    if (!entry.alternates.empty()) with_alternates.insert(name);
    for (size_t i = 0; i < entry.aliases.size(); ++i) {
      const std::string& alias = entry.aliases[i];
      EXPECT_TRUE(is_identifier(alias)) << alias;
      // The name sorts before its aliases, and the aliases ascend strictly among themselves: name
      // "A" with aliases "B", "C" passes, while "C", "B" or "B", "B" fails.
      EXPECT_LT(name, alias);
      if (i > 0) {
        EXPECT_LT(entry.aliases[i - 1], alias);
      }
      EXPECT_TRUE(seen.insert(alias).second) << alias;
    }
    for (const TextData& header : entry.headers) {
      // Headers keep their lines and processed text, unlike originals and alternates. These are
      // ASSERTs because the line count is read from the optional just below.
      ASSERT_TRUE(header.lines_normalized.has_value()) << name;
      ASSERT_TRUE(header.text_processed.has_value()) << name;
      EXPECT_EQ(header.lines_view,
                (std::pair<uint64_t, uint64_t>{0, header.lines_normalized->size()}))
          << name;
      expect_consistent(header.match_data, name + " header");
    }
  }
  // Deprecated identifiers and exceptions are left out; their current forms are there.
  for (const char* absent :
       {"GPL-2.0", "GPL-2.0+", "LGPL-2.1", "eCos-2.0", "Classpath-exception-2.0"})
    EXPECT_EQ(seen.count(absent), 0u) << absent;
  for (const char* present : {"MIT", "Apache-2.0", "GPL-3.0-only", "BSD-3-Clause", "0BSD"})
    EXPECT_EQ(seen.count(present), 1u) << present;
  // Licences whose files commonly leave out their optional closing parts.
  for (const char* name : {"Apache-2.0", "GPL-2.0-only", "LGPL-3.0-only"})
    EXPECT_EQ(with_alternates.count(name), 1u) << name;
}

TEST(EmbeddedCorpus, IdentifiesCanonicalTextsOfCommonLicences) {
  Expected<Store> loaded = load_license_store();
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  std::optional<TextData> isc = TextData::from_text(
      "ISC License\n\nCopyright (c) 2021, Jo Smith\n\n"
      "Permission to use, copy, modify, and/or distribute this software for any\n"
      "purpose with or without fee is hereby granted, provided that the above\n"
      "copyright notice and this permission notice appear in all copies.\n\n"
      "THE SOFTWARE IS PROVIDED \"AS IS\" AND THE AUTHOR DISCLAIMS ALL WARRANTIES\n"
      "WITH REGARD TO THIS SOFTWARE INCLUDING ALL IMPLIED WARRANTIES OF\n"
      "MERCHANTABILITY AND FITNESS. IN NO EVENT SHALL THE AUTHOR BE LIABLE FOR\n"
      "ANY SPECIAL, DIRECT, INDIRECT, OR CONSEQUENTIAL DAMAGES OR ANY DAMAGES\n"
      "WHATSOEVER RESULTING FROM LOSS OF USE, DATA OR PROFITS, WHETHER IN AN\n"
      "ACTION OF CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION, ARISING OUT OF\n"
      "OR IN CONNECTION WITH THE USE OR PERFORMANCE OF THIS SOFTWARE.\n");
  ASSERT_TRUE(isc);
  std::optional<ScoredCandidate> best = analyze(loaded.value(), *isc);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->name, "ISC");
  EXPECT_TRUE(is_accepted(*best)) << best->score;
}

}  // namespace
}  // namespace permatch
