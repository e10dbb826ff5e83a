// The one place that speaks to the picture decoders.
#include "render/picture.h"

#include <fmt/format.h>
#include <stb_image.h>
#include <webp/decode.h>

#include <climits>
#include <string>
#include <string_view>

#include "util/file_read.h"
#include "util/utf8.h"

namespace rg {
namespace {

bool is_webp(const std::string& bytes) {
  return bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0;
}

Result<Picture> decode_webp(const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  int width = 0;
  int height = 0;
  uint8_t* pixels = WebPDecodeRGBA(data, bytes.size(), &width, &height);
  if (pixels == nullptr) return Error("invalid or unsupported WebP data");
  Picture picture{static_cast<uint32_t>(width), static_cast<uint32_t>(height), {}};
  picture.rgba.assign(pixels,
                      pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  WebPFree(pixels);
  return picture;
}

Result<Picture> decode_other(const std::string& bytes) {
  // The decoder takes an int length; it refuses images whose pixels exceed 2^31 bytes itself.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return Error("file too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(bytes.size()), &width, &height,
                                          &channels, STBI_rgb_alpha);
  if (pixels == nullptr) {
    // On data cut short the decoder's reason is the name of the chunk it was reading, which may
    // be empty or a letter or two: no message to show.
    std::string_view reason = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "";
    if (reason.size() < 4) return Error("truncated or corrupt image data");
    return Error(std::string(reason));
  }
  Picture picture{static_cast<uint32_t>(width), static_cast<uint32_t>(height), {}};
  picture.rgba.assign(pixels,
                      pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  stbi_image_free(pixels);
  return picture;
}

Result<Picture> read_and_decode(const std::filesystem::path& path) {
  RG_TRY(std::string bytes, read_regular_file(path));
  if (is_webp(bytes)) return decode_webp(bytes);
  return decode_other(bytes);
}

}  // namespace

Result<Picture> load_picture(const std::filesystem::path& path) {
  return read_and_decode(path).context(
      fmt::format("Could not load the image file at '{}'", utf8_lossy(path.string())));
}

}  // namespace rg
