#include "util/digest.h"

#include <openssl/evp.h>

#include "util/fault.h"

namespace rg {
namespace {

// Fetched once: an implicit fetch on every start looks the algorithm up again under the
// library's locks, which every thread hashing small blobs would queue on.
const EVP_MD* sha1_method() {
  static const EVP_MD* const method = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    if (fetched == nullptr) fault("the crypto library has no SHA-1");
    return fetched;
  }();
  return method;
}

void start(EVP_MD_CTX* context) {
  if (EVP_DigestInit_ex2(context, sha1_method(), nullptr) != 1)
    fault("the crypto library cannot start a SHA-1 digest");
}

}  // namespace

Sha1::Sha1() : context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr) fault("out of memory for a SHA-1 digest");
  start(context_);
}

Sha1::~Sha1() noexcept { EVP_MD_CTX_free(context_); }

void Sha1::update(std::string_view bytes) {
  if (EVP_DigestUpdate(context_, bytes.data(), bytes.size()) != 1)
    fault("the crypto library failed a SHA-1 update");
}

Sha1Digest Sha1::finish() {
  Sha1Digest digest;
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(context_, digest.data(), &size) != 1 || size != digest.size())
    fault("the crypto library failed to finish a SHA-1 digest");
  start(context_);
  return digest;
}

Sha1Digest sha1(std::string_view bytes) {
  Sha1 digest;
  digest.update(bytes);
  return digest.finish();
}

}  // namespace rg
