// The block functions behind rg::sha1 and the driver they share (padding, length, digest order),
// shown so tests can run each block function on the same input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/sha1.h"

namespace rg::sha1_blocks {

using State = std::array<uint32_t, 5>;  // h0..h4
// Folds `count` consecutive 64-byte blocks into `state`.
using BlockFunction = void (*)(State& state, const unsigned char* blocks, size_t count);

void portable(State& state, const unsigned char* blocks, size_t count);

// The block function on the processor's SHA instructions; nullptr where it has none (or the
// build is not for x86-64).
BlockFunction processor();

// The block function rg::sha1 uses: processor() where there is one, else portable.
BlockFunction chosen();

// SHA-1 of `bytes` with `compress` doing the blocks.
Sha1Digest digest(std::string_view bytes, BlockFunction compress);

}  // namespace rg::sha1_blocks
