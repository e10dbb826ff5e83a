// The grams of one set with their counts, in ascending bytewise order, in one of two packed
// forms. A counted set (a query) keeps the gram texts back to back in a block of its own with the
// end of each and the counts, so that any gram can be reached at once. A decoded set (the
// corpus's) is front-coded in the store's arena: each gram is the length of the prefix it shares
// with the one before, its remaining bytes and its count, read in order only. The corpus holds
// about 437,000 grams whose texts share 2 of their 5.2 MB with the gram before; a pointer,
// length and prefix per gram once made them half the memory of a run. Two sets are compared by
// one merge walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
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
  // Orders the pairs, resolves repeated keys and packs them: front-coded into `arena` when one
  // is given (it must outlive the set), else into a block the set owns.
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
    if (coded_ != nullptr) {
      for (Cursor c(*this); c.next();) f(c.key(), c.count());
      return;
    }
    for (size_t i = 0; i < distinct(); ++i) f(key(i), count(i));
  }

  // The sum over the grams both hold of the smaller of their two counts.
  friend uint32_t common_count(const GramCounts& a, const GramCounts& b);

 private:
  struct Pending {
    std::string_view key;
    uint32_t count;
  };

  // Reads a front-coded set's grams in order.
  class Cursor {
   public:
    explicit Cursor(const GramCounts& set) : at_(set.coded_), left_(set.size_) {}
    // Steps to the next gram; false past the last.
    bool next();
    std::string_view key() const { return key_; }
    uint32_t count() const { return count_; }

   private:
    const uint8_t* at_;
    size_t left_;
    std::string key_;
    uint32_t count_ = 0;
  };
  friend uint32_t common_count_coded(const GramCounts& coded, const GramCounts& other);

  // The first position at or after `from` whose key is not below `wanted` (distinct() when
  // none); a counted set only.
  size_t seek(size_t from, std::string_view wanted) const;
  void pack(const Pending* pairs, size_t size, Arena* arena);
  // Plans the front-coded form of `size` keys (key(i), count(i)): each key's prefix shared with
  // the one before and the form's size in bytes; false when the keys do not strictly ascend.
  template <class Key, class Count>
  static bool plan_coded(size_t size, Key&& key, Count&& count, std::vector<uint8_t>& prefixes,
                         size_t& bytes);
  // Writes the planned form into `arena`. The bytes after a key up to `readable_end` (null:
  // none) may be read while it is copied.
  template <class Key, class Count>
  void pack_coded(size_t size, Key&& key, Count&& count, const uint8_t* prefixes, size_t bytes,
                  const char* readable_end, Arena& arena);
  // Places the columns and the texts of `size` keys in one block of the set's own and returns
  // where the texts go.
  char* lay_out(size_t size, size_t text_bytes, bool narrow_ends, bool narrow_counts);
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
  // The columns and the texts share one block, own_block_.
  uint16_t* narrow_ends_ = nullptr;
  uint32_t* wide_ends_ = nullptr;
  uint8_t* narrow_counts_ = nullptr;
  uint32_t* wide_counts_ = nullptr;
  std::unique_ptr<char[]> own_block_;  // a heap block: the pointers stay valid when the set moves
  // A decoded set instead: per gram, in order, the length of the prefix shared with the gram
  // before (one byte, at most 255), the length of the rest (LEB128), the rest's bytes and the
  // count (LEB128). When set, the columns and texts_ above are unused.
  const uint8_t* coded_ = nullptr;
};

}  // namespace permatch
