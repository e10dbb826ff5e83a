#include "store/gram_counts.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "permatch_fault.h"
#include "store/arena.h"

namespace permatch {

namespace {

// The first 8 bytes, big-endian, zero-padded: comparing these orders most pairs of grams
// without a call to memcmp, where scoring once spent two thirds of its time.
[[gnu::always_inline]] inline uint64_t head_of(std::string_view key) {
  uint64_t word = 0;
  if (key.size() >= 8)
    std::memcpy(&word, key.data(), 8);  // one load, where a variable length made a call
  else if (!key.empty())
    std::memcpy(&word, key.data(), key.size());
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

[[gnu::always_inline]] inline int compare(std::string_view a, std::string_view b) {
  const uint64_t ha = head_of(a), hb = head_of(b);
  if (ha != hb) return ha < hb ? -1 : 1;
  return a.compare(b);
}

}  // namespace

void GramCounts::finish(Repeats repeats, Arena* arena) {
  bool ascending = true;
  for (size_t i = 1; i < pending_.size() && ascending; ++i)
    ascending = compare(pending_[i - 1].key, pending_[i].key) < 0;
  if (!ascending) {
    // Stable, so that among equal keys the later pair stays last.
    std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
      return compare(a.key, b.key) < 0;
    });
    size_t out = 0;
    for (size_t i = 0; i < pending_.size(); ++i) {
      if (out > 0 && pending_[out - 1].key == pending_[i].key) {
        pending_[out - 1].count = repeats == Repeats::Sum
                                      ? pending_[out - 1].count + pending_[i].count
                                      : pending_[i].count;
        continue;
      }
      pending_[out++] = pending_[i];
    }
    pending_.resize(out);
  }

  pack(pending_.data(), pending_.size(), arena);
  pending_ = {};
}

void GramCounts::pack(const Pending* pairs, size_t size, Arena* arena) {
  size_t total = 0;
  uint32_t largest = 0;
  for (size_t i = 0; i < size; ++i) {
    const Pending& p = pairs[i];
    total += p.key.size();
    largest = std::max(largest, p.count);
  }
  if (total > UINT32_MAX) fault("gram texts of one set longer than 4 GiB");
  char* block = nullptr;
  if (arena != nullptr) {
    block = arena->allocate(total);
  } else {
    own_texts_ = std::make_unique<char[]>(total + 1);
    block = own_texts_.get();
  }
  texts_ = block;
  const bool narrow_ends = total <= UINT16_MAX;
  if (narrow_ends)
    narrow_ends_.resize(size);
  else
    wide_ends_.resize(size);
  if (largest < 256)
    narrow_counts_.resize(size);
  else
    wide_counts_.resize(size);
  uint32_t end = 0;
  for (size_t i = 0; i < size; ++i) {
    const Pending& p = pairs[i];
    if (!p.key.empty()) std::memcpy(block + end, p.key.data(), p.key.size());
    end += static_cast<uint32_t>(p.key.size());
    if (narrow_ends)
      narrow_ends_[i] = static_cast<uint16_t>(end);
    else
      wide_ends_[i] = end;
    if (largest < 256)
      narrow_counts_[i] = static_cast<uint8_t>(p.count);
    else
      wide_counts_[i] = p.count;
  }
}

void GramCounts::assign(std::string_view texts, const std::vector<size_t>& ends,
                        const std::vector<uint32_t>& counts, Arena& arena) {
  bool ascending = texts.size() <= UINT32_MAX;
  uint32_t largest = 0;
  for (size_t i = 0; i < ends.size() && ascending; ++i) {
    largest = std::max(largest, counts[i]);
    if (i > 0) {
      const size_t start = i == 1 ? 0 : ends[i - 2];
      ascending = compare(texts.substr(start, ends[i - 1] - start),
                          texts.substr(ends[i - 1], ends[i] - ends[i - 1])) < 0;
    }
  }
  if (!ascending) {
    pending_.reserve(ends.size());
    for (size_t i = 0, start = 0; i < ends.size(); start = ends[i++])
      pending_.push_back({texts.substr(start, ends[i] - start), counts[i]});
    finish(Repeats::KeepLast, &arena);
    return;
  }
  char* block = arena.allocate(texts.size());
  if (!texts.empty()) std::memcpy(block, texts.data(), texts.size());
  texts_ = block;
  if (texts.size() <= UINT16_MAX)
    narrow_ends_.assign(ends.begin(), ends.end());
  else
    wide_ends_.assign(ends.begin(), ends.end());
  if (largest < 256)
    narrow_counts_.assign(counts.begin(), counts.end());
  else
    wide_counts_.assign(counts.begin(), counts.end());
}

uint32_t GramCounts::find(std::string_view wanted) const {
  size_t low = 0, high = distinct();
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    const int c = compare(key(mid), wanted);
    if (c == 0) return count(mid);
    if (c < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return 0;
}

uint32_t common_count(const GramCounts& a, const GramCounts& b) {
  const GramCounts& small = a.distinct() <= b.distinct() ? a : b;
  const GramCounts& large = &small == &a ? b : a;
  uint32_t matches = 0;
  size_t j = 0;
  const size_t end = large.distinct();
  for (size_t i = 0; i < small.distinct(); ++i) {
    const std::string_view g = small.key(i);
    // Gallop: the next match lies at or after j, often close by.
    size_t step = 1;
    size_t bound = j;
    while (bound != end && compare(large.key(bound), g) < 0) {
      j = bound + 1;
      bound = end - j > step ? j + step : end;
      step *= 2;
    }
    // Binary search in [j, bound).
    size_t low = j, high = bound;
    while (low < high) {
      const size_t mid = low + (high - low) / 2;
      if (compare(large.key(mid), g) < 0)
        low = mid + 1;
      else
        high = mid;
    }
    j = low;
    if (j == end) break;
    if (compare(large.key(j), g) == 0) {
      matches += std::min(large.count(j), small.count(i));
      ++j;
    }
  }
  return matches;
}

}  // namespace permatch
