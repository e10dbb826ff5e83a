#include "util/sha1.h"

#include <cstring>

#include "util/sha1_blocks.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace rg {
namespace sha1_blocks {
namespace {

uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void compress(State& h, const unsigned char* block) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 |
           uint32_t(block[4 * i + 2]) << 8 | uint32_t(block[4 * i + 3]);
  for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t t = rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = t;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

#if defined(__x86_64__)
#define REPOGLIM_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// The next four message words: W[t] from W[t-16..t-1], four at a time, held in w[0..3] (oldest
// first), which then hold W[t-12..t+3].
REPOGLIM_SHA_TARGET inline __m128i next_words(__m128i (&w)[4]) {
  const __m128i next =
      _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w[0], w[1]), w[2]), w[3]);
  w[0] = w[1];
  w[1] = w[2];
  w[2] = w[3];
  w[3] = next;
  return next;
}

// Five groups of four rounds with the round function F (the instruction takes it as an
// immediate, so it is a template argument rather than a loop variable). `e` holds, in its top
// lane, the e of the next group's first round: h4 at the block's start, else the previous
// group's a, which sha1nexte rotates. The block's first four groups use the loaded words.
template <int F>
REPOGLIM_SHA_TARGET inline void twenty_rounds(__m128i& abcd, __m128i& e, __m128i (&w)[4]) {
  for (int group = 0; group < 5; ++group) {
    const __m128i words = F == 0 && group < 4 ? w[group] : next_words(w);
    const __m128i e_words =
        F == 0 && group == 0 ? _mm_add_epi32(e, words) : _mm_sha1nexte_epu32(e, words);
    e = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e_words, F);
  }
}

REPOGLIM_SHA_TARGET void sha_instructions(State& state, const unsigned char* blocks, size_t count) {
  // Big-endian words, and W[0] in the top lane as the instructions want it.
  const __m128i reverse = _mm_set_epi64x(0x0001020304050607, 0x08090a0b0c0d0e0f);
  __m128i abcd =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data())), 0x1B);
  __m128i e = _mm_set_epi32(int(state[4]), 0, 0, 0);
  for (size_t n = 0; n < count; ++n, blocks += 64) {
    const __m128i abcd_before = abcd;
    const __m128i e_before = e;
    __m128i w[4];
    for (int i = 0; i < 4; ++i)
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)),
                              reverse);
    twenty_rounds<0>(abcd, e, w);
    twenty_rounds<1>(abcd, e, w);
    twenty_rounds<2>(abcd, e, w);
    twenty_rounds<3>(abcd, e, w);
    // The final e is the a of four rounds back, rotated: sha1nexte does that and adds h4.
    e = _mm_sha1nexte_epu32(e, e_before);
    abcd = _mm_add_epi32(abcd, abcd_before);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = uint32_t(_mm_extract_epi32(e, 3));
}
#undef REPOGLIM_SHA_TARGET
#endif

}  // namespace

void portable(State& state, const unsigned char* blocks, size_t count) {
  for (size_t i = 0; i < count; ++i) compress(state, blocks + 64 * i);
}

namespace {

#if defined(__x86_64__)
bool has_sha_extensions() {
#if defined(__clang__)
  // clang 14 (the fuzz build) rejects "sha" as a __builtin_cpu_supports name; CPUID leaf 7
  // reports it in EBX.
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_SHA) != 0;
#else
  return __builtin_cpu_supports("sha");
#endif
}
#endif

}  // namespace

BlockFunction processor() {
#if defined(__x86_64__)
  if (has_sha_extensions() && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3"))
    return sha_instructions;
#endif
  return nullptr;
}

BlockFunction chosen() {
  // An 87 MB index (a 1,000,000-file work tree) takes 0.46 s with the portable code, half of
  // the Pending field's time there, and 0.055 s with the SHA instructions (AMD EPYC, gcc 12 -O2).
  static const BlockFunction function = processor() ? processor() : portable;
  return function;
}

Sha1Digest digest(std::string_view bytes, BlockFunction compress) {
  State h{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t full = bytes.size() / 64;
  if (full != 0) compress(h, data, full);

  // The last partial block, the 0x80 marker and the bit length, in one or two blocks.
  unsigned char tail[128] = {};
  const size_t rest = bytes.size() % 64;
  if (rest != 0) std::memcpy(tail, data + 64 * full, rest);
  tail[rest] = 0x80;
  const size_t tail_size = rest < 56 ? 64 : 128;
  const uint64_t bits = uint64_t(bytes.size()) * 8;
  for (int i = 0; i < 8; ++i) tail[tail_size - 1 - i] = uint8_t(bits >> (8 * i));
  compress(h, tail, tail_size / 64);

  Sha1Digest out;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = uint8_t(h[i] >> (24 - 8 * j));
  return out;
}

}  // namespace sha1_blocks

Sha1Digest sha1(std::string_view bytes) {
  return sha1_blocks::digest(bytes, sha1_blocks::chosen());
}

}  // namespace rg
