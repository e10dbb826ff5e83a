// The grams of one set with their counts, kept as an array sorted bytewise by gram: the stored
// corpus arrives sorted, so loading is a plain append, and two sets are compared by one merge
// walk. Keys are borrowed from storage that outlives the map (the store's arena, or the copy of
// a query's text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace permatch {

class GramCounts {
 public:
  enum class Repeats {
    KeepLast,  // a decoded map: a key that comes again replaces the earlier count
    Sum,       // counting: the counts of a repeated key add up
  };

  void reserve(size_t keys) { grams_.reserve(keys); }
  // Adds one pair; `finish` must run before any lookup.
  void append(std::string_view key, uint32_t count);
  // Orders the pairs and resolves repeated keys.
  void finish(Repeats repeats);

  // The count of `key`, 0 when absent.
  uint32_t find(std::string_view key) const;
  size_t distinct() const { return grams_.size(); }

  // Every gram with its count, in ascending bytewise order.
  template <class F>
  void for_each(F&& f) const {
    for (const Gram& g : grams_) f(std::string_view(g.data, g.length), g.count);
  }

  // The sum over the grams both hold of the smaller of their two counts.
  friend uint32_t common_count(const GramCounts& a, const GramCounts& b);

 private:
  struct Gram {
    const char* data;
    uint32_t length;
    uint32_t count;
    // The first 8 bytes, big-endian, zero-padded: comparing these orders most pairs of grams
    // without touching their texts. Scoring spent two thirds of its time in memcmp without it.
    uint64_t head;
    std::string_view key() const { return {data, length}; }
  };

  static int compare(const Gram& a, const Gram& b);

  std::vector<Gram> grams_;  // after finish: strictly ascending keys
};

}  // namespace permatch
