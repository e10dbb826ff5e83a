#include "permatch/gram_counts.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "permatch/arena.h"
#include "permatch/fault.h"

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
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Pending& a, const Pending& b) { return compare(a.key, b.key) < 0; });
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

char* GramCounts::lay_out(size_t size, size_t text_bytes, bool narrow_ends, bool narrow_counts,
                          Arena* arena) {
  size_ = size;
  const size_t ends_bytes = size * (narrow_ends ? sizeof(uint16_t) : sizeof(uint32_t));
  // Wide counts start on a 4-byte boundary.
  const size_t counts_at = narrow_counts ? ends_bytes : (ends_bytes + 3) & ~size_t{3};
  const size_t texts_at = counts_at + size * (narrow_counts ? sizeof(uint8_t) : sizeof(uint32_t));
  char* block = nullptr;
  if (arena != nullptr) {
    char* at = arena->allocate(texts_at + text_bytes + 3);
    block = at + ((4 - reinterpret_cast<uintptr_t>(at) % 4) % 4);
  } else {
    own_block_ = std::make_unique<char[]>(texts_at + text_bytes + 1);
    block = own_block_.get();
  }
  narrow_ends_ = narrow_ends ? reinterpret_cast<uint16_t*>(block) : nullptr;
  wide_ends_ = narrow_ends ? nullptr : reinterpret_cast<uint32_t*>(block);
  narrow_counts_ = narrow_counts ? reinterpret_cast<uint8_t*>(block + counts_at) : nullptr;
  wide_counts_ = narrow_counts ? nullptr : reinterpret_cast<uint32_t*>(block + counts_at);
  texts_ = block + texts_at;
  return block + texts_at;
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
  if (size == 0) return;
  const bool narrow_ends = total <= UINT16_MAX;
  const bool narrow_counts = largest < 256;
  char* texts = lay_out(size, total, narrow_ends, narrow_counts, arena);
  uint32_t end = 0;
  for (size_t i = 0; i < size; ++i) {
    const Pending& p = pairs[i];
    if (!p.key.empty()) std::memcpy(texts + end, p.key.data(), p.key.size());
    end += static_cast<uint32_t>(p.key.size());
    if (narrow_ends)
      narrow_ends_[i] = static_cast<uint16_t>(end);
    else
      wide_ends_[i] = end;
    if (narrow_counts)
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
  if (ends.empty()) return;
  const bool narrow_ends = texts.size() <= UINT16_MAX;
  const bool narrow_counts = largest < 256;
  char* block = lay_out(ends.size(), texts.size(), narrow_ends, narrow_counts, &arena);
  if (!texts.empty()) std::memcpy(block, texts.data(), texts.size());
  if (narrow_ends)
    std::copy(ends.begin(), ends.end(), narrow_ends_);
  else
    std::copy(ends.begin(), ends.end(), wide_ends_);
  if (narrow_counts)
    std::copy(counts.begin(), counts.end(), narrow_counts_);
  else
    std::copy(counts.begin(), counts.end(), wide_counts_);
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
