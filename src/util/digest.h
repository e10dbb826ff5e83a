// SHA-1, the digest Git names objects and checksums its index with, from the system's crypto
// library.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace rg {

using Sha1Digest = std::array<uint8_t, 20>;

// One SHA-1 computation fed in pieces; no resource is held, so it is cheap to make for every
// small blob. A failure of the library is a program fault.
class Sha1 {
 public:
  Sha1();
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;

  void update(std::string_view bytes);
  // The digest of everything fed since the start or the last finish; the digest starts again.
  Sha1Digest finish();

 private:
  // The library's state, kept in place (its size is checked where the library is included).
  alignas(8) unsigned char state_[96];
};

Sha1Digest sha1(std::string_view bytes);

}  // namespace rg
