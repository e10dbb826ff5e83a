/*
 * Scores a query text against every text of the store and picks the best match. analyze() splits
 * the licenses among TBB tasks, each range collects its candidates through score_entry(), and the
 * joined list is sorted with ranks_before(). The result points into the store, so the store must
 * outlive it.
 */
#include "permatch/store.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_sort.h>

namespace permatch {
namespace {

struct Ranked {
  ScoredCandidate candidate;
  uint32_t position = 0;  // index within the entry's header or alternate list
};

// Higher score first, then the lower kind, the smaller name and the lower position. Ties have to
// be settled this far: parallel_sort is not stable, so equal candidates could otherwise come out
// in a different order from run to run.
bool ranks_before(const Ranked& a, const Ranked& b) {
  if (a.candidate.score != b.candidate.score) return a.candidate.score > b.candidate.score;
  if (a.candidate.kind != b.candidate.kind) return a.candidate.kind < b.candidate.kind;
  if (a.candidate.name != b.candidate.name) return a.candidate.name < b.candidate.name;
  return a.position < b.position;
}

void score_entry(const std::pair<std::string_view, LicenseEntry>& pair, const TextData& query,
                 std::vector<Ranked>& out) {
  const std::string_view name = pair.first;
  const LicenseEntry& entry = pair.second;
  auto add = [&](const TextData& data, LicenseKind kind, uint32_t position) {
    out.push_back({{name, &data, dice(query.match_data, data.match_data), kind}, position});
  };
  add(entry.original, LicenseKind::Original, 0);
  for (uint32_t i = 0; i < entry.alternates.size(); ++i)
    add(entry.alternates[i], LicenseKind::Alternate, i);
  for (uint32_t i = 0; i < entry.headers.size(); ++i) add(entry.headers[i], LicenseKind::Header, i);
}

}  // namespace

std::optional<ScoredCandidate> analyze(const Store& store, const TextData& query) {
  using Range = tbb::blocked_range<size_t>;
  std::vector<Ranked> candidates = tbb::parallel_reduce(
      Range(0, store.licenses.size()), std::vector<Ranked>{},
      [&](const Range& range, std::vector<Ranked> partial) {
        for (size_t i = range.begin(); i != range.end(); ++i)
          score_entry(store.licenses[i], query, partial);
        return partial;
      },
      [](std::vector<Ranked> left, std::vector<Ranked> right) {
        left.insert(left.end(), right.begin(), right.end());
        return left;
      });
  // An empty store yields no candidates, and front() below needs at least one.
  if (candidates.empty()) return std::nullopt;
  tbb::parallel_sort(candidates.begin(), candidates.end(), ranks_before);
  return candidates.front().candidate;
}

}  // namespace permatch
