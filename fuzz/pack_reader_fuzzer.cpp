// The churn's own pack reader on any pack and index: the input is a 4-byte little-endian index
// length, the index, then the pack. Every id the index lists (up to a few dozen) and a few
// made-up ones are read from the mapped pack; delta chains, zlib streams, offsets and the index
// tables all come from the input.
#include <git2.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "data/objects/object_reader.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kMaxIds = 48;

// A repository with an empty object store, made once; each input replaces its one pack.
const std::filesystem::path& repository() {
  static const std::filesystem::path path = [] {
    git_libgit2_init();
    const std::filesystem::path p = rg::fuzz::scratch_folder() / "repo";
    git_repository* repo = nullptr;
    if (git_repository_init(&repo, p.c_str(), 0) != 0) std::abort();
    git_repository_free(repo);
    return p;
  }();
  return path;
}

uint32_t be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t idx_size = 0;
  std::memcpy(&idx_size, data, 4);
  if (idx_size > size - 4) return 0;
  const std::string_view idx = rg::fuzz::as_text(data + 4, idx_size);
  const std::string_view pack = rg::fuzz::as_text(data + 4 + idx_size, size - 4 - idx_size);
  const std::filesystem::path dir = repository() / ".git/objects/pack";
  rg::fuzz::write_file(dir / "pack-fuzz.idx", idx);
  rg::fuzz::write_file(dir / "pack-fuzz.pack", pack);

  // The ids the index lists, read without trusting its count beyond the bytes present.
  std::vector<rg::git::ObjectId> ids;
  const auto* d = reinterpret_cast<const unsigned char*>(idx.data());
  if (idx.size() >= 8 + 1024) {
    const size_t count = be32(d + 8 + 255 * 4);
    for (size_t i = 0; i < count && ids.size() < kMaxIds; ++i) {
      const size_t at = 8 + 1024 + i * 20;
      if (at + 20 > idx.size()) break;
      rg::git::ObjectId id;
      std::memcpy(id.bytes.data(), d + at, 20);
      ids.push_back(id);
    }
  }
  for (uint8_t first : {0x00, 0x7f, 0xff}) {
    rg::git::ObjectId id;
    id.bytes.fill(first);
    ids.push_back(id);
  }

  git_repository* raw = nullptr;
  if (git_repository_open(&raw, repository().c_str()) != 0) std::abort();
  {
    rg::git::ObjectReader reader(raw, (size & 1) != 0);
    for (int round = 0; round < 2; ++round)  // the second round meets the cache
      for (const rg::git::ObjectId& id : ids) {
        auto object = reader.read_packed(id);
        if (object) (void)object->data.size();
      }
  }
  git_repository_free(raw);
  return 0;
}
