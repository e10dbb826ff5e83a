// The licence corpus loader on any bytes. Mutated zstd frames rarely decompress, so the input is
// usually plain MessagePack: the harness compresses it into a frame behind the 11-byte tag, and
// the store decoder reads it through the zstd byte source as in the real load. An input that
// starts with 0xff is instead taken as the tag and frames themselves (the frame seeds).
#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "permatch/load_store.h"

namespace {

constexpr uint8_t kRawFrames = 0xff;
constexpr std::string_view kTag = "permatch-04";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using rg::fuzz::check;
  std::vector<uint8_t> blob;
  if (size > 0 && data[0] == kRawFrames) {
    blob.assign(data + 1, data + size);
  } else {
    blob.assign(kTag.begin(), kTag.end());
    blob.resize(kTag.size() + ZSTD_compressBound(size));
    const size_t written =
        ZSTD_compress(blob.data() + kTag.size(), blob.size() - kTag.size(), data, size, 1);
    check(!ZSTD_isError(written), "the harness compresses");
    blob.resize(kTag.size() + written);
  }
  permatch::Expected<permatch::Store> store = permatch::load_store(blob);
  if (store.ok()) {
    for (const auto& [name, entry] : store.value().licenses) {
      (void)name;
      (void)entry;
    }
  } else {
    check(store.message().rfind("Could not initialize the license detector: ", 0) == 0,
          "failures carry the loader's context");
  }
  return 0;
}
