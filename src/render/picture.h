// Decoding the picture file of the `image` option (PNG, JPEG, WebP and the other formats the
// decoders know). The pixels are only checked, never drawn: no terminal picture output exists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "util/result.h"

namespace rg {

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// Reads and decodes the file; fails with "Could not load the image file at '{path}'" over the
// reading or decoding error.
Result<Picture> load_picture(const std::filesystem::path& path);

}  // namespace rg
