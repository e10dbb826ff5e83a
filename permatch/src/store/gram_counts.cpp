#include "store/gram_counts.h"

#include <algorithm>
#include <cstring>

#include "permatch_fault.h"

namespace permatch {

void GramCounts::append(std::string_view key, uint32_t count) {
  if (key.size() > UINT32_MAX) fault("gram text longer than 4 GiB");
  grams_.push_back({key.data(), static_cast<uint32_t>(key.size()), count});
}

void GramCounts::finish(Repeats repeats) {
  auto less = [](const Gram& a, const Gram& b) { return a.key() < b.key(); };
  bool ascending = true;
  for (size_t i = 1; i < grams_.size() && ascending; ++i)
    ascending = grams_[i - 1].key() < grams_[i].key();
  if (ascending) return;

  // Stable, so that among equal keys the later pair stays last.
  std::stable_sort(grams_.begin(), grams_.end(), less);
  size_t out = 0;
  for (size_t i = 0; i < grams_.size(); ++i) {
    if (out > 0 && grams_[out - 1].key() == grams_[i].key()) {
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
  auto it = std::lower_bound(grams_.begin(), grams_.end(), key,
                             [](const Gram& g, std::string_view k) { return g.key() < k; });
  return it != grams_.end() && it->key() == key ? it->count : 0;
}

uint32_t common_count(const GramCounts& a, const GramCounts& b) {
  uint32_t matches = 0;
  auto i = a.grams_.begin(), j = b.grams_.begin();
  while (i != a.grams_.end() && j != b.grams_.end()) {
    const int order = i->key().compare(j->key());
    if (order < 0) {
      ++i;
    } else if (order > 0) {
      ++j;
    } else {
      matches += std::min(i->count, j->count);
      ++i;
      ++j;
    }
  }
  return matches;
}

}  // namespace permatch
