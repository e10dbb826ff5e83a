// Loading the licence corpus: an 11-byte tag, then zstd frames holding one MessagePack Store.
#pragma once

#include <cstdint>
#include <span>

#include "permatch/expected.h"
#include "permatch/store.h"

namespace permatch {

// Decodes `blob` (the tag is skipped, not compared). Failures read "Could not initialize the
// license detector: <cause>"; nothing of a failed load is kept.
Expected<Store> load_store(std::span<const uint8_t> blob);

// The corpus built into the program.
std::span<const uint8_t> embedded_license_cache();
Expected<Store> load_license_store();

}  // namespace permatch
