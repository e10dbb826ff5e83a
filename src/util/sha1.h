// SHA-1 of a byte string: the checksum a Git index file ends with.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace rg {

using Sha1Digest = std::array<uint8_t, 20>;

Sha1Digest sha1(std::string_view bytes);

}  // namespace rg
