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
  // On a little-endian machine the first byte loads as the lowest. The swap makes it the highest,
  // so "ab" gives 0x6162000000000000 and integer order equals byte order.
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

[[gnu::always_inline]] inline int compare(std::string_view a, std::string_view b) {
  const uint64_t ha = head_of(a), hb = head_of(b);
  if (ha != hb) return ha < hb ? -1 : 1;
  // Equal heads do not mean equal keys: they may differ after byte 8, or only in trailing zero
  // bytes that look like padding.
  return a.compare(b);
}

// LEB128: seven bits a byte, low bits first, the high bit set on every byte but the last.
size_t leb128_size(uint64_t value) {
  size_t n = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++n;
  }
  return n;
}

uint8_t* put_leb128(uint8_t* at, uint64_t value) {
  while (value >= 0x80) {
    *at++ = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  *at++ = static_cast<uint8_t>(value);
  return at;
}

[[gnu::always_inline]] inline uint64_t get_leb128(const uint8_t*& at) {
  uint64_t value = *at & 0x7f;
  for (int shift = 7; *at++ & 0x80; shift += 7) value |= uint64_t{*at & 0x7fu} << shift;
  return value;
}

// The length of the common prefix of `a` and `b`, at most 255. Most grams differ within their
// first eight bytes, found from their head words without a loop: a byte loop's unpredictable
// exit made this the longest step of the corpus load.
[[gnu::always_inline]] inline size_t shared_prefix(std::string_view a, std::string_view b) {
  const size_t most = std::min(std::min(a.size(), b.size()), size_t{255});
  const uint64_t diff = head_of(a) ^ head_of(b);
  if (diff != 0) return std::min(static_cast<size_t>(std::countl_zero(diff)) / 8, most);
  size_t n = std::min(most, size_t{8});
  while (n < most && a[n] == b[n]) ++n;
  return n;
}

// Whether `b` sorts strictly after `a`, given `shared`, the length of their common prefix.
bool ascends(std::string_view a, std::string_view b, size_t shared) {
  if (shared == 255) return a.substr(255) < b.substr(255);
  if (shared == a.size() || shared == b.size()) return a.size() < b.size();
  return static_cast<uint8_t>(a[shared]) < static_cast<uint8_t>(b[shared]);
}

// A block written by copy_rest has this many bytes of room after its last byte.
constexpr size_t kCopySlack = 16;

// Copies `size` bytes from `from` to `to`, writing up to kCopySlack - 1 bytes past them and
// reading past them only below `readable_end`. A gram's rest is a few bytes: one library call
// each (437,000 of them) was as long as the rest of the load's decoding.
[[gnu::always_inline]] inline void copy_rest(uint8_t* to, const char* from, size_t size,
                                             const char* readable_end) {
  if (size <= kCopySlack && readable_end != nullptr &&
      readable_end - from >= static_cast<ptrdiff_t>(kCopySlack)) {
    std::memcpy(to, from, kCopySlack);
    return;
  }
  if (size > 0) std::memcpy(to, from, size);
}

}  // namespace

bool GramCounts::Cursor::next() {
  if (left_ == 0) return false;
  --left_;
  const size_t prefix = *at_++;
  const size_t rest = static_cast<size_t>(get_leb128(at_));
  key_.resize(prefix);
  key_.append(reinterpret_cast<const char*>(at_), rest);
  at_ += rest;
  count_ = static_cast<uint32_t>(get_leb128(at_));
  return true;
}

template <class Key, class Count>
void GramCounts::pack_coded(size_t size, Key&& key, Count&& count, const uint8_t* prefixes,
                            size_t bytes, const char* readable_end, Arena& arena) {
  size_ = size;
  if (size == 0) return;
  auto* at = reinterpret_cast<uint8_t*>(arena.allocate(bytes + kCopySlack));
  coded_ = at;
  for (size_t i = 0; i < size; ++i) {
    const std::string_view k = key(i);
    const size_t prefix = prefixes[i];
    *at++ = static_cast<uint8_t>(prefix);
    at = put_leb128(at, k.size() - prefix);
    copy_rest(at, k.data() + prefix, k.size() - prefix, readable_end);
    at += k.size() - prefix;
    at = put_leb128(at, count(i));
  }
}

// The shared prefix of each key with the one before, and the size of their front-coded form;
// false (and nothing more) when the keys do not strictly ascend.
template <class Key, class Count>
bool GramCounts::plan_coded(size_t size, Key&& key, Count&& count, std::vector<uint8_t>& prefixes,
                            size_t& bytes) {
  prefixes.resize(size);
  bytes = 0;
  std::string_view previous;
  for (size_t i = 0; i < size; ++i) {
    const std::string_view k = key(i);
    const size_t prefix = i == 0 ? 0 : shared_prefix(previous, k);
    if (i > 0 && !ascends(previous, k, prefix)) return false;
    prefixes[i] = static_cast<uint8_t>(prefix);
    bytes += 1 + leb128_size(k.size() - prefix) + k.size() - prefix + leb128_size(count(i));
    previous = k;
  }
  return true;
}

void GramCounts::finish(Repeats repeats, Arena* arena) {
  bool ascending = true;
  // The test is strict, so a repeated key also counts as out of order and reaches the merge below.
  for (size_t i = 1; i < pending_.size() && ascending; ++i)
    ascending = compare(pending_[i - 1].key, pending_[i].key) < 0;
  if (!ascending) {
    // Stable, so that among equal keys the later pair stays last.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Pending& a, const Pending& b) { return compare(a.key, b.key) < 0; });
    size_t out = 0;
    for (size_t i = 0; i < pending_.size(); ++i) {
      // Sorting has made equal keys neighbours, so checking the last kept one is enough. Counts 2
      // and then 5 for one key become 7 under Sum and 5 under KeepLast.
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
  // The texts have been copied by now, so no view into the caller's memory is kept.
  pending_ = {};
}

char* GramCounts::lay_out(size_t size, size_t text_bytes, bool narrow_ends, bool narrow_counts) {
  size_ = size;
  const size_t ends_bytes = size * (narrow_ends ? sizeof(uint16_t) : sizeof(uint32_t));
  // Wide counts start on a 4-byte boundary.
  const size_t counts_at = narrow_counts ? ends_bytes : (ends_bytes + 3) & ~size_t{3};
  const size_t texts_at = counts_at + size * (narrow_counts ? sizeof(uint8_t) : sizeof(uint32_t));
  own_block_ = std::make_unique<char[]>(texts_at + text_bytes + 1);
  char* block = own_block_.get();
  narrow_ends_ = narrow_ends ? reinterpret_cast<uint16_t*>(block) : nullptr;
  wide_ends_ = narrow_ends ? nullptr : reinterpret_cast<uint32_t*>(block);
  narrow_counts_ = narrow_counts ? reinterpret_cast<uint8_t*>(block + counts_at) : nullptr;
  wide_counts_ = narrow_counts ? nullptr : reinterpret_cast<uint32_t*>(block + counts_at);
  texts_ = block + texts_at;
  return block + texts_at;
}

void GramCounts::pack(const Pending* pairs, size_t size, Arena* arena) {
  if (arena != nullptr) {
    auto key = [&](size_t i) { return pairs[i].key; };
    auto count = [&](size_t i) { return pairs[i].count; };
    std::vector<uint8_t> prefixes;
    size_t bytes = 0;
    // The pairs are ordered and without repeats here: the plan cannot fail.
    if (!plan_coded(size, key, count, prefixes, bytes)) fault("gram keys out of order");
    pack_coded(size, key, count, prefixes.data(), bytes, nullptr, *arena);
    return;
  }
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
  char* texts = lay_out(size, total, narrow_ends, narrow_counts);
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
  auto key = [&](size_t i) {
    const size_t start = i == 0 ? 0 : ends[i - 1];
    return texts.substr(start, ends[i] - start);
  };
  auto count = [&](size_t i) { return counts[i]; };
  thread_local std::vector<uint8_t> prefixes;  // reused from set to set
  size_t bytes = 0;
  if (plan_coded(ends.size(), key, count, prefixes, bytes)) {
    pack_coded(ends.size(), key, count, prefixes.data(), bytes, texts.data() + texts.size(), arena);
    return;
  }
  pending_.reserve(ends.size());
  for (size_t i = 0; i < ends.size(); ++i) pending_.push_back({key(i), counts[i]});
  finish(Repeats::KeepLast, &arena);
}

uint32_t GramCounts::find(std::string_view wanted) const {
  if (coded_ != nullptr) {
    for (Cursor c(*this); c.next();) {
      const int order = compare(c.key(), wanted);
      if (order == 0) return c.count();
      if (order > 0) break;
    }
    return 0;
  }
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

// A front-coded set against another set: the coded set is read in order, and the next match is
// galloped to in the other when it can be reached at once, else stepped to.
uint32_t common_count_coded(const GramCounts& coded, const GramCounts& other) {
  uint32_t matches = 0;
  GramCounts::Cursor c(coded);
  if (other.coded_ != nullptr) {
    GramCounts::Cursor o(other);
    bool more = c.next() && o.next();
    while (more) {
      const int order = compare(c.key(), o.key());
      if (order == 0) matches += std::min(c.count(), o.count());
      more = (order > 0 || c.next()) && (order < 0 || o.next());
    }
    return matches;
  }
  size_t j = 0;
  const size_t end = other.distinct();
  while (j != end && c.next()) {
    j = other.seek(j, c.key());
    if (j != end && compare(other.key(j), c.key()) == 0) {
      matches += std::min(other.count(j), c.count());
      ++j;
    }
  }
  return matches;
}

size_t GramCounts::seek(size_t from, std::string_view wanted) const {
  // Gallop: the next match lies at or after `from`, often close by.
  const size_t end = distinct();
  size_t step = 1;
  size_t bound = from;
  while (bound != end && compare(key(bound), wanted) < 0) {
    from = bound + 1;
    bound = end - from > step ? from + step : end;
    step *= 2;
  }
  // Binary search in [from, bound).
  size_t low = from, high = bound;
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if (compare(key(mid), wanted) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

uint32_t common_count(const GramCounts& a, const GramCounts& b) {
  if (a.coded_ != nullptr) return common_count_coded(a, b);
  if (b.coded_ != nullptr) return common_count_coded(b, a);
  const GramCounts& small = a.distinct() <= b.distinct() ? a : b;
  const GramCounts& large = &small == &a ? b : a;
  uint32_t matches = 0;
  size_t j = 0;
  const size_t end = large.distinct();
  for (size_t i = 0; i < small.distinct(); ++i) {
    const std::string_view g = small.key(i);
    j = large.seek(j, g);
    if (j == end) break;
    if (compare(large.key(j), g) == 0) {
      matches += std::min(large.count(j), small.count(i));
      ++j;
    }
  }
  return matches;
}

}  // namespace permatch
