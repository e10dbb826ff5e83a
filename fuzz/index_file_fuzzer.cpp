// The index reader on any index file, split or not: the input is a 4-byte little-endian length,
// the index, then the shared index its `link` names. Both checksums are made right (and the link
// made to name the shared part), so mutations reach the entries, the extensions and the bitmaps
// instead of stopping at the checksum.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "data/state/index_file.h"
#include "fuzz_support.h"
#include "util/sha1.h"

namespace {

void reseal(std::string& bytes) {
  if (bytes.size() < 20) return;
  const rg::Sha1Digest digest = rg::sha1(std::string_view(bytes).substr(0, bytes.size() - 20));
  std::memcpy(bytes.data() + bytes.size() - 20, digest.data(), digest.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t main_size = 0;
  std::memcpy(&main_size, data, 4);
  if (main_size > size - 4) return 0;
  std::string index(rg::fuzz::as_text(data + 4, main_size));
  std::string shared(rg::fuzz::as_text(data + 4 + main_size, size - 4 - main_size));
  reseal(shared);
  const size_t link = index.find("link");
  if (link != std::string::npos && shared.size() >= 20 && link + 28 <= index.size())
    std::memcpy(index.data() + link + 8, shared.data() + shared.size() - 20, 20);
  reseal(index);

  auto parsed = rg::git::parse_index(
      index, [&](const std::string&) -> rg::Result<std::string> { return shared; });
  if (parsed.ok()) {
    for (size_t i = 0; i < parsed->entries.size(); ++i) {
      rg::fuzz::check(!parsed->entries[i].path.empty(), "an entry without a path");
      if (i > 0)
        rg::fuzz::check(parsed->entries[i - 1].path <= parsed->entries[i].path,
                        "entries out of order");
    }
  }
  return 0;
}
