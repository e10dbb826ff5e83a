// The grams of one set with their counts, packed: the gram texts back to back in ascending
// bytewise order, the end of each, and the counts. A decoded set's texts lie in the store's
// arena, a counted set's in a block of its own; two sets are compared by one merge walk. The
// corpus holds about 430,000 grams, and a pointer, length and prefix per gram made them half the
// memory of a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace permatch {

class Arena;

class GramCounts {
 public:
  enum class Repeats {
    KeepLast,  // a decoded map: a key that comes again replaces the earlier count
    Sum,       // counting: the counts of a repeated key add up
  };

  void reserve(size_t keys) { pending_.reserve(keys); }
  // Adds one pair; `key` must stay valid until `finish`, which must run before any lookup.
  void append(std::string_view key, uint32_t count) { pending_.push_back({key, count}); }
  // Orders the pairs, resolves repeated keys and packs them. The texts are copied into `arena`
  // when one is given (it must outlive the set), else into a block the set owns.
  void finish(Repeats repeats, Arena* arena = nullptr);

  // finish(KeepLast, &arena) of the pairs (key i: `texts` from ends[i - 1], or 0, to ends[i];
  // counts[i]), read straight from their packed form when the keys ascend, as the built-in
  // corpus's do.
  void assign(std::string_view texts, const std::vector<size_t>& ends,
              const std::vector<uint32_t>& counts, Arena& arena);

  // The count of `key`, 0 when absent.
  uint32_t find(std::string_view key) const;
  size_t distinct() const { return size_; }

  // Every gram with its count, in ascending bytewise order.
  template <class F>
  void for_each(F&& f) const {
    for (size_t i = 0; i < distinct(); ++i) f(key(i), count(i));
  }

  // The sum over the grams both hold of the smaller of their two counts.
  friend uint32_t common_count(const GramCounts& a, const GramCounts& b);

 private:
  struct Pending {
    std::string_view key;
    uint32_t count;
  };

  void pack(const Pending* pairs, size_t size, Arena* arena);
  // Places the columns and the texts of `size` keys in one block (of `arena`, else the set's
  // own) and returns where the texts go.
  char* lay_out(size_t size, size_t text_bytes, bool narrow_ends, bool narrow_counts, Arena* arena);
  uint32_t end(size_t i) const { return wide_ends_ == nullptr ? narrow_ends_[i] : wide_ends_[i]; }
  std::string_view key(size_t i) const {
    const uint32_t start = i == 0 ? 0 : end(i - 1);
    return {texts_ + start, end(i) - start};
  }
  uint32_t count(size_t i) const {
    return wide_counts_ == nullptr ? narrow_counts_[i] : wide_counts_[i];
  }

  std::vector<Pending> pending_;  // until finish
  size_t size_ = 0;               // distinct keys
  const char* texts_ = nullptr;   // the keys back to back
  // The end of key i in texts_ (keys strictly ascending), two bytes each when the texts are
  // shorter than 64 KiB, and the counts, one byte each when all are below 256; every set of the
  // built-in corpus fits both. Exactly one pointer of each pair is set, unless the set is empty.
  // The columns and the texts share one block: in the arena for a decoded set, where the
  // columns once took a heap allocation each and grew a loading thread's heap page by page
  // (343 calls to the kernel on one run), else in own_block_.
  uint16_t* narrow_ends_ = nullptr;
  uint32_t* wide_ends_ = nullptr;
  uint8_t* narrow_counts_ = nullptr;
  uint32_t* wide_counts_ = nullptr;
  std::unique_ptr<char[]> own_block_;  // a heap block: the pointers stay valid when the set moves
};

}  // namespace permatch
