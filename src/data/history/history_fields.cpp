/*
 * Turns the walk's counts and times into display fields, each adder taking the assembler by value
 * and handing it back so that calls can be chained. An adder whose field is disabled returns
 * before doing any work. The author and churn adders rank pointers into the caller's map, cut the
 * list, and only then copy the text as UTF-8. Activity passes the clock's time to a bucket
 * function whose result depends on its arguments alone.
 */
#include "data/history/history_fields.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string_view>

#include "util/utf8.h"

namespace rg {
namespace {

constexpr int64_t kSecondsPerMonth = 2629746;  // a twelfth of 365.2425 days

uint64_t contribution(uint64_t count, uint64_t total) {
  // Single precision on purpose: the shares shown must match the established figures, which
  // were computed this way (7 and 1 commits give 88 and 13).
  float share = static_cast<float>(count) * 100.0f / static_cast<float>(total);
  float rounded = std::round(share);
  // 0 of 0 gives NaN, and casting NaN to an integer is undefined, so it becomes 0 here. Small
  // shares also end as 0: 1 of 300 is 0.33, which rounds down.
  if (std::isnan(rounded) || rounded <= 0.0f) return 0;
  // The bound is 2^64, the first float past the uint64_t range; casting it would be undefined.
  if (rounded >= 18446744073709551616.0f) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(rounded);
}

int64_t unix_now() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  // A clock set before 1970 counts as 0.
  return seconds < 0 ? 0 : seconds;
}

}  // namespace

InfoAssembler add_created(InfoAssembler assembler, int64_t first_commit_time) {
  if (assembler.is_disabled(InfoFieldKind::Created)) return assembler;
  assembler.append(CreatedInfo{Time{first_commit_time, 0}});
  return assembler;
}

InfoAssembler add_authors(InfoAssembler assembler, const git::AuthorCounts& author_counts,
                          uint64_t total_number_of_authors, uint64_t number_of_authors,
                          bool email) {
  (void)total_number_of_authors;
  if (assembler.is_disabled(InfoFieldKind::Authors)) return assembler;
  // Summed over every author before the list is cut, so shares are of all counted commits and
  // those shown may add up to less than 100.
  uint64_t total = 0;
  std::vector<const git::AuthorCounts::value_type*> entries;
  entries.reserve(author_counts.size());
  for (const auto& entry : author_counts) {
    total += entry.second;
    entries.push_back(&entry);
  }
  // Highest count first, equal counts by the bytes of the name; only entries equal in both keep
  // the map's order.
  std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
    if (a->second != b->second) return a->second > b->second;
    return std::string_view(a->first.name) < std::string_view(b->first.name);
  });
  if (entries.size() > number_of_authors) entries.resize(number_of_authors);

  AuthorsInfo info;
  for (const auto* entry : entries) {
    Author author;
    author.name = utf8_lossy(entry->first.name);
    if (email) author.email = utf8_lossy(entry->first.email);
    author.nbr_of_commits = entry->second;
    author.contribution = contribution(entry->second, total);
    info.authors.push_back(std::move(author));
  }
  assembler.append(std::move(info));
  return assembler;
}

InfoAssembler add_last_change(InfoAssembler assembler, int64_t last_change_time) {
  if (assembler.is_disabled(InfoFieldKind::LastChange)) return assembler;
  assembler.append(LastChangeInfo{Time{last_change_time, 0}});
  return assembler;
}

std::vector<uint64_t> commits_by_month(const std::vector<int64_t>& commit_times, uint64_t months,
                                       int64_t now) {
  std::vector<uint64_t> buckets(months, 0);
  for (int64_t t : commit_times) {
    int64_t age;
    // Commit times are whatever the committer wrote: the difference can overflow.
    if (__builtin_sub_overflow(now, t, &age) || age < 0) continue;
    // Ages under one month give 0. The negative check above has to come first because division
    // truncates toward zero: an age of -5 would land in month 0 too.
    uint64_t month = static_cast<uint64_t>(age / kSecondsPerMonth);
    // Also keeps the unsigned index below from wrapping. With 12 months and an age of 3000000 s,
    // month is 1 and bucket 10 is raised; bucket 11 is the newest.
    if (month >= months) continue;
    ++buckets[months - 1 - month];
  }
  return buckets;
}

InfoAssembler add_activity(InfoAssembler assembler, const std::vector<int64_t>& commit_times,
                           uint64_t activity_months) {
  if (assembler.is_disabled(InfoFieldKind::Activity)) return assembler;
  assembler.append(ActivityInfo{commits_by_month(commit_times, activity_months, unix_now())});
  return assembler;
}

InfoAssembler add_contributors(InfoAssembler assembler, uint64_t total_number_of_authors,
                               uint64_t number_of_authors) {
  if (assembler.is_disabled(InfoFieldKind::Contributors)) return assembler;
  assembler.append(ContributorsInfo{total_number_of_authors, number_of_authors});
  return assembler;
}

InfoAssembler add_commits(InfoAssembler assembler, uint64_t total_number_of_commits,
                          bool is_shallow) {
  if (assembler.is_disabled(InfoFieldKind::Commits)) return assembler;
  assembler.append(CommitsInfo{total_number_of_commits, is_shallow});
  return assembler;
}

InfoAssembler add_churn(InfoAssembler assembler, const git::FileChanges& file_changes,
                        uint64_t churn_pool_size, uint64_t number_of_file_churns) {
  if (assembler.is_disabled(InfoFieldKind::Churn)) return assembler;
  std::vector<const git::FileChanges::value_type*> entries;
  entries.reserve(file_changes.size());
  for (const auto& entry : file_changes) entries.push_back(&entry);
  // Files with equal counts keep the map's iteration order, which also settles which of them
  // survive the cut.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto* a, const auto* b) { return a->second > b->second; });
  if (entries.size() > number_of_file_churns) entries.resize(number_of_file_churns);

  ChurnInfo info;
  info.churn_pool_size = churn_pool_size;
  for (const auto* entry : entries)
    info.file_churns.push_back(FileChurn{utf8_lossy(entry->first), entry->second});
  assembler.append(std::move(info));
  return assembler;
}

}  // namespace rg
