/*
 * Feeds hand-made counts and commit times to the functions that turn history data into info
 * fields, and checks the values and order that come out. Each adder takes an InfoAssembler,
 * appends its field and hands the assembler back, so calls can be chained and the fields appear in
 * call order. No repository is involved.
 */
#include "data/history/history_fields.h"
#include "support/fresh_assembler.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace rg {
namespace {

using test::fresh;

template <class T>
const T& only_field(const InfoAssembler& assembler) {
  // This check does not stop the test. With an empty list the at() below throws, and std::get
  // throws for a field of another type. The returned reference points into the assembler, which
  // must therefore outlive it.
  EXPECT_EQ(assembler.fields().size(), 1u);
  return std::get<T>(assembler.fields().at(0));
}

TEST(AddAuthors, SharesSortOrderAndLimit) {
  // The counts add up to 12, so 3 commits give 25 percent, 2 give 16.7, rounded to 17, and 1 gives
  // 8.3, rounded to 8.
  git::AuthorCounts counts{{{"b", "b@x"}, 3},
                           {{"a", "a@x"}, 3},
                           {{"B", "B@x"}, 3},
                           {{"c", "c@x"}, 2},
                           {{"\xFF", "z@x"}, 1}};
  InfoAssembler assembler = add_authors(fresh(), counts, 5, 10, true);
  const AuthorsInfo& info = only_field<AuthorsInfo>(assembler);
  std::vector<std::string> order;
  for (const Author& a : info.authors)
    order.push_back(a.name + ":" + std::to_string(a.nbr_of_commits) + ":" +
                    std::to_string(a.contribution) + ":" + a.email.value_or("-"));
  // Equal counts are ordered by the bytes of the name, which puts "B" before "a". The byte FF is
  // not valid UTF-8 and comes out as U+FFFD.
  EXPECT_EQ(order, (std::vector<std::string>{"B:3:25:B@x", "a:3:25:a@x", "b:3:25:b@x", "c:2:17:c@x",
                                             "\xEF\xBF\xBD:1:8:z@x"}));
}

TEST(AddAuthors, RoundsInSinglePrecisionHalvesAwayFromZero) {
  struct Case {
    uint64_t first, second;
    uint64_t first_share, second_share;
  };
  // Shares are rounded one by one and need not add up to 100: 7 and 1 of 8 are 87.5 and 12.5,
  // giving 88 and 13. The 12.5 and the 0.5 from 1 of 200 also rule out rounding halves to even,
  // which would give 12 and 0.
  const Case cases[] = {{7, 1, 88, 13}, {1, 1, 50, 50}, {2, 1, 67, 33}, {199, 1, 100, 1}};
  for (const Case& c : cases) {
    git::AuthorCounts counts{{{"p", ""}, c.first}, {{"q", ""}, c.second}};
    InfoAssembler assembler = add_authors(fresh(), counts, 2, 3, false);
    const AuthorsInfo& info = only_field<AuthorsInfo>(assembler);
    ASSERT_EQ(info.authors.size(), 2u);
    EXPECT_EQ(info.authors[0].contribution, c.first_share) << c.first << "/" << c.second;
    EXPECT_EQ(info.authors[1].contribution, c.second_share) << c.first << "/" << c.second;
    EXPECT_FALSE(info.authors[0].email.has_value());
  }
}

// A limit of 0 empties the author list but must not drop the field, or the contributors field
// would not be at index 1. The total still counts the author who is not listed.
TEST(AddAuthors, ZeroAuthorsToShowStillAppendsTheField) {
  git::AuthorCounts counts{{{"p", ""}, 1}};
  InfoAssembler assembler = add_contributors(add_authors(fresh(), counts, 1, 0, false), 1, 0);
  EXPECT_TRUE(std::get<AuthorsInfo>(assembler.fields().at(0)).authors.empty());
  EXPECT_EQ(std::get<ContributorsInfo>(assembler.fields().at(1)).total_number_of_authors, 1u);
}

TEST(CommitsByMonth, BucketsByAgeInTwelfthsOfAYear) {
  const int64_t now = 1'700'000'000;
  struct Case {
    std::vector<int64_t> times;
    uint64_t months;
    std::vector<uint64_t> buckets;
  };
  // A month is 2629746 seconds and the newest bucket comes last. An age of 2629745 falls in the
  // last bucket, and one second more moves it to the one before. With 3 months, age 7889237 is the
  // oldest counted and 7889238 is dropped, as are times after now. The extreme times must not be
  // counted through an overflowing subtraction, and times near 0 are some 646 months old.
  const Case cases[] = {
      {{now, now - 2629745}, 3, {0, 0, 2}},
      {{now - 2629746}, 3, {0, 1, 0}},
      {{now - 7889237, now - 7889238}, 3, {1, 0, 0}},
      {{now + 1}, 3, {0, 0, 0}},
      {{std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()},
       12,
       std::vector<uint64_t>(12, 0)},
      {{0, 1}, 6, std::vector<uint64_t>(6, 0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(commits_by_month(c.times, c.months, now), c.buckets) << c.times.front();
}

TEST(AddChurn, MostChangedFirstAndPoolSizeKept) {
  git::FileChanges changes{{"a", 4}, {"b", 9}, {"c", 4}, {"bad\xC3", 1}};
  InfoAssembler assembler = add_churn(fresh(), changes, 17, 2);
  const ChurnInfo& info = only_field<ChurnInfo>(assembler);
  ASSERT_EQ(info.file_churns.size(), 2u);
  EXPECT_EQ(info.file_churns[0].file_path, "b");
  // "a" and "c" tie at 4 commits, so only the count is checked here, not the path.
  EXPECT_EQ(info.file_churns[1].nbr_of_commits, 4u);
  EXPECT_EQ(info.churn_pool_size, 17u);

  InfoAssembler all = add_churn(fresh(), changes, 0, 10);
  EXPECT_EQ(only_field<ChurnInfo>(all).file_churns.back().file_path, "bad\xEF\xBF\xBD");
  // Without any changes the field is still appended and keeps the pool size it was given.
  InfoAssembler none = add_churn(fresh(), {}, 5, 3);
  EXPECT_EQ(only_field<ChurnInfo>(none).churn_pool_size, 5u);
}

TEST(HistoryFields, EachAdderAppendsItsFieldUnlessDisabled) {
  git::AuthorCounts counts{{{"p", ""}, 1}};
  // The assembler is moved through each adder and assigned back, so the fields pile up in one
  // object. The order of these calls is the order of kinds expected below.
  auto add_all = [&](InfoAssembler a) {
    a = add_created(std::move(a), 10);
    a = add_authors(std::move(a), counts, 1, 3, false);
    a = add_last_change(std::move(a), 20);
    a = add_activity(std::move(a), {20}, 3);
    a = add_contributors(std::move(a), 1, 3);
    a = add_commits(std::move(a), 2, true);
    a = add_churn(std::move(a), {}, 0, 3);
    return a;
  };
  InfoAssembler all = add_all(fresh());
  std::vector<InfoFieldKind> kinds;
  for (const InfoFieldData& f : all.fields()) kinds.push_back(field_kind(f));
  EXPECT_EQ(kinds, (std::vector<InfoFieldKind>{InfoFieldKind::Created, InfoFieldKind::Authors,
                                               InfoFieldKind::LastChange, InfoFieldKind::Activity,
                                               InfoFieldKind::Contributors, InfoFieldKind::Commits,
                                               InfoFieldKind::Churn}));
  EXPECT_EQ(std::get<CreatedInfo>(all.fields()[0]).creation_date, (Time{10, 0}));
  EXPECT_EQ(std::get<LastChangeInfo>(all.fields()[2]).last_change, (Time{20, 0}));
  EXPECT_EQ(std::get<ActivityInfo>(all.fields()[3]).commits_by_month.size(), 3u);
  EXPECT_TRUE(std::get<CommitsInfo>(all.fields()[5]).is_shallow);

  // Created is listed twice, so a repeated kind must be harmless. With all seven kinds disabled,
  // the same calls leave nothing behind.
  InfoAssembler none =
      add_all(fresh({InfoFieldKind::Churn, InfoFieldKind::Created, InfoFieldKind::Authors,
                     InfoFieldKind::LastChange, InfoFieldKind::Activity,
                     InfoFieldKind::Contributors, InfoFieldKind::Commits, InfoFieldKind::Created}));
  EXPECT_TRUE(none.fields().empty());
}

}  // namespace
}  // namespace rg
