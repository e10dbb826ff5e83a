/*
 * Hands out the bytes between two externally defined symbols as one span, uncopied.
 */
#include "permatch/load_store.h"

extern "C" {
extern const uint8_t permatch_corpus_begin[];
extern const uint8_t permatch_corpus_end[];
}

namespace permatch {

std::span<const uint8_t> embedded_license_cache() {
  return {permatch_corpus_begin, permatch_corpus_end};
}

}  // namespace permatch
