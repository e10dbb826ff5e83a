// SHA-1, the digest Git names objects and checksums its index with, from the system's crypto
// library.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct evp_md_ctx_st;

namespace rg {

using Sha1Digest = std::array<uint8_t, 20>;

// One SHA-1 computation fed in pieces. A context that cannot be made or started (no memory,
// the digest missing from the library) is a program fault.
class Sha1 {
 public:
  Sha1();
  ~Sha1() noexcept;
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;

  void update(std::string_view bytes);
  // The digest of everything fed since the start or the last finish; the context starts again.
  Sha1Digest finish();

 private:
  evp_md_ctx_st* context_;
};

Sha1Digest sha1(std::string_view bytes);

}  // namespace rg
