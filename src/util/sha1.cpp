#include "util/sha1.h"

#include <openssl/evp.h>

#include "util/fault.h"

namespace rg {

// The library's digest uses the processor's SHA instructions where it has them: a plain C
// implementation hashed the 87 MB index of a 1,000,000-file work tree in 0.45 s, two thirds of
// the Pending field's time.
Sha1Digest sha1(std::string_view bytes) {
  Sha1Digest digest{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha1(), nullptr) != 1 ||
      size != digest.size())
    fault("SHA-1 digest failed in the cryptography library");
  return digest;
}

}  // namespace rg
