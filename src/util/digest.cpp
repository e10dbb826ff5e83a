// The library's direct SHA-1 functions, which its 3.0 headers mark as deprecated in favour of
// the EVP interface: EVP makes and frees a context, and takes a shared reference, for every
// digest, and named 1,000,000 small blobs in 94 ms against 71 ms here (our own code took 74 ms;
// OpenSSL 3.0.19, gcc 12 -O3). Large inputs run the same assembly either way.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "util/digest.h"

#include <openssl/sha.h>

#include <new>

#include "util/fault.h"

namespace rg {
namespace {

static_assert(sizeof(SHA_CTX) <= 96 && alignof(SHA_CTX) <= 8, "Sha1::state_ holds a SHA_CTX");

SHA_CTX* state(unsigned char* storage) { return std::launder(reinterpret_cast<SHA_CTX*>(storage)); }

void start(unsigned char* storage) {
  if (SHA1_Init(new (storage) SHA_CTX) != 1) fault("the crypto library cannot start a SHA-1");
}

}  // namespace

Sha1::Sha1() { start(state_); }

void Sha1::update(std::string_view bytes) {
  if (SHA1_Update(state(state_), bytes.data(), bytes.size()) != 1)
    fault("the crypto library failed a SHA-1 update");
}

Sha1Digest Sha1::finish() {
  Sha1Digest digest;
  if (SHA1_Final(digest.data(), state(state_)) != 1)
    fault("the crypto library failed to finish a SHA-1");
  start(state_);
  return digest;
}

Sha1Digest sha1(std::string_view bytes) {
  Sha1 digest;
  digest.update(bytes);
  return digest.finish();
}

}  // namespace rg
