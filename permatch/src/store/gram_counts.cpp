#include "store/gram_counts.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "permatch_fault.h"

namespace permatch {

namespace {

uint64_t head_of(std::string_view key) {
  uint64_t word = 0;
  if (!key.empty()) std::memcpy(&word, key.data(), std::min<size_t>(key.size(), 8));
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

}  // namespace

int GramCounts::compare(const Gram& a, const Gram& b) {
  if (a.head != b.head) return a.head < b.head ? -1 : 1;
  return a.key().compare(b.key());
}

void GramCounts::append(std::string_view key, uint32_t count) {
  if (key.size() > UINT32_MAX) fault("gram text longer than 4 GiB");
  grams_.push_back({key.data(), static_cast<uint32_t>(key.size()), count, head_of(key)});
}

void GramCounts::finish(Repeats repeats) {
  auto less = [](const Gram& a, const Gram& b) { return compare(a, b) < 0; };
  bool ascending = true;
  for (size_t i = 1; i < grams_.size() && ascending; ++i)
    ascending = compare(grams_[i - 1], grams_[i]) < 0;
  if (ascending) return;

  // Stable, so that among equal keys the later pair stays last.
  std::stable_sort(grams_.begin(), grams_.end(), less);
  size_t out = 0;
  for (size_t i = 0; i < grams_.size(); ++i) {
    if (out > 0 && compare(grams_[out - 1], grams_[i]) == 0) {
      if (repeats == Repeats::Sum)
        grams_[out - 1].count += grams_[i].count;
      else
        grams_[out - 1].count = grams_[i].count;
      continue;
    }
    grams_[out++] = grams_[i];
  }
  grams_.resize(out);
}

uint32_t GramCounts::find(std::string_view key) const {
  const Gram probe{key.data(), static_cast<uint32_t>(key.size()), 0, head_of(key)};
  auto it = std::lower_bound(grams_.begin(), grams_.end(), probe,
                             [](const Gram& g, const Gram& p) { return compare(g, p) < 0; });
  return it != grams_.end() && compare(*it, probe) == 0 ? it->count : 0;
}

uint32_t common_count(const GramCounts& a, const GramCounts& b) {
  const GramCounts& small = a.grams_.size() <= b.grams_.size() ? a : b;
  const GramCounts& large = &small == &a ? b : a;
  uint32_t matches = 0;
  auto j = large.grams_.begin();
  const auto end = large.grams_.end();
  for (const GramCounts::Gram& g : small.grams_) {
    // Gallop: the next match lies at or after j, often close by.
    size_t step = 1;
    auto bound = j;
    while (bound != end && GramCounts::compare(*bound, g) < 0) {
      j = bound + 1;
      bound = static_cast<size_t>(end - j) > step ? j + step : end;
      step *= 2;
    }
    j = std::lower_bound(j, bound, g, [](const GramCounts::Gram& x, const GramCounts::Gram& y) {
      return GramCounts::compare(x, y) < 0;
    });
    if (j == end) break;
    if (GramCounts::compare(*j, g) == 0) {
      matches += std::min(j->count, g.count);
      ++j;
    }
  }
  return matches;
}

}  // namespace permatch
