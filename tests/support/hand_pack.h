// Packs written by hand, for entries git itself never writes (deltas whose bases lead back to
// them): a pack of REF_DELTA entries beside its version-2 index.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rg::test {

struct RefDeltaEntry {
  std::string id;     // 20 raw bytes
  std::string base;   // 20 raw bytes: the object the delta applies to
  std::string delta;  // the delta data, before compression
};

// Writes `pack-<name>.pack` and `pack-<name>.idx` into `pack_dir`, the entries in the pack in
// the given order. The trailers are not checksums of the data: neither reader checks them.
inline void write_ref_delta_pack(const std::filesystem::path& pack_dir, const std::string& name,
                                 std::vector<RefDeltaEntry> entries) {
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  const std::string trailer(20, '\x5a');
  std::string pack = "PACK" + be32(2) + be32(static_cast<uint32_t>(entries.size()));
  std::vector<uint32_t> offsets;
  for (const RefDeltaEntry& e : entries) {
    offsets.push_back(static_cast<uint32_t>(pack.size()));
    // Type 7 (REF_DELTA) and the inflated size, four bits first, then seven a byte.
    size_t size = e.delta.size();
    unsigned char c = static_cast<unsigned char>(7 << 4 | (size & 15));
    for (size >>= 4; size != 0; size >>= 7) {
      pack += static_cast<char>(c | 0x80);
      c = static_cast<unsigned char>(size & 0x7f);
    }
    pack += static_cast<char>(c);
    std::string packed(compressBound(e.delta.size()), '\0');
    uLongf packed_size = packed.size();
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                       reinterpret_cast<const Bytef*>(e.delta.data()), e.delta.size()),
              Z_OK);
    packed.resize(packed_size);
    pack += e.base + packed;
  }
  pack += trailer;

  // The index lists the ids in order, each with its offset.
  std::vector<size_t> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return entries[a].id < entries[b].id; });
  std::string index = "\xfftOc" + be32(2);
  for (int bucket = 0; bucket < 256; ++bucket)
    index += be32(static_cast<uint32_t>(std::count_if(entries.begin(), entries.end(), [&](auto& e) {
      return static_cast<unsigned char>(e.id[0]) <= bucket;
    })));
  for (size_t i : order) index += entries[i].id;
  for (size_t i = 0; i < order.size(); ++i) index += be32(0);  // the CRCs, unchecked
  for (size_t i : order) index += be32(offsets[i]);
  index += trailer + std::string(20, '\0');

  std::filesystem::create_directories(pack_dir);
  std::ofstream(pack_dir / ("pack-" + name + ".pack"), std::ios::binary) << pack;
  std::ofstream(pack_dir / ("pack-" + name + ".idx"), std::ios::binary) << index;
}

}  // namespace rg::test
