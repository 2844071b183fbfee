// The stitched AES-192-CBC and SHA-1 block code. Only these functions carry the target attribute; they are
// reached only after the CPU said it has both extensions (TCbcSha1Stitch::Available).
//
// The SHA-1 side is the block function of Sha1ShaNi.cpp cut into its twenty groups of four rounds, so
// that each group can be placed between AES rounds. Templates on the group and round numbers keep every
// immediate a constant and every piece unrolled, so the two chains' instructions are interleaved in the
// code itself and the processor finds independent work wherever one chain waits.

#include <immintrin.h>

#include "symmetric/CbcSha1StitchKernel.h"

#define CORVANE_STITCH __attribute__((target("aes,sha,sse4.1")))

namespace corvane {

namespace {

constexpr int kRounds = 12;  // AES-192

// The state of one SHA-1 block in flight. Lanes as in Sha1ShaNi.cpp: A in the top lane of abcd, E in the
// top lane of e0, the earliest schedule word in the top lane of each message register.
struct TShaBlock {
  __m128i abcd, e0;
  __m128i abcdSaved, eSaved;
  __m128i previous;  // the state before the last four rounds: its A becomes the next E
  __m128i m[4];      // m[g % 4]: schedule words 4g .. 4g+3 of group g
};

CORVANE_STITCH inline __m128i Load(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
CORVANE_STITCH inline void Store(void* p, __m128i v) {
  _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

CORVANE_STITCH inline void ShaLoadState(TShaBlock& s, const uint32_t state[5]) {
  s.abcd = _mm_shuffle_epi32(Load(state), 0x1B);
  s.e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
}

CORVANE_STITCH inline void ShaStoreState(const TShaBlock& s, uint32_t state[5]) {
  Store(state, _mm_shuffle_epi32(s.abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(s.e0, 3));
}

// Loads the block's 64 bytes (big-endian words) and keeps the state to add at the end.
CORVANE_STITCH inline void ShaBegin(TShaBlock& s, const uint8_t* block) {
  const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) s.m[i] = _mm_shuffle_epi8(Load(block + 16 * i), reverse);
  s.abcdSaved = s.abcd;
  s.eSaved = s.e0;
}

// Rounds 4G .. 4G+3.
template <int G>
CORVANE_STITCH inline void ShaGroup(TShaBlock& s) {
  __m128i e;
  if constexpr (G == 0) {
    e = _mm_add_epi32(s.e0, s.m[0]);
  } else {
    if constexpr (G >= 4) {
      // W[t] = rotl1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]) for the four words of group G.
      const __m128i partial =
          _mm_xor_si128(_mm_sha1msg1_epu32(s.m[G & 3], s.m[(G + 1) & 3]), s.m[(G + 2) & 3]);
      s.m[G & 3] = _mm_sha1msg2_epu32(partial, s.m[(G + 3) & 3]);
    }
    e = _mm_sha1nexte_epu32(s.previous, s.m[G & 3]);
  }
  s.previous = s.abcd;
  s.abcd = _mm_sha1rnds4_epu32(s.abcd, e, G / 5);
}

CORVANE_STITCH inline void ShaEnd(TShaBlock& s) {
  s.e0 = _mm_sha1nexte_epu32(s.previous, s.eSaved);
  s.abcd = _mm_add_epi32(s.abcd, s.abcdSaved);
}

CORVANE_STITCH inline void LoadKeys(const uint32_t (*keys)[4], __m128i* rk) {
#pragma GCC unroll 13
  for (int i = 0; i <= kRounds; ++i) rk[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(keys[i]));
}

// Rounds `Round` .. 12 of the I-th block of a group, with SHA-1 groups 5I .. 5I+4 after rounds 1, 3, 5,
// 7 and 9: the chain's block takes as long as a quarter of the hash's block.
template <int I, int Round = 1>
CORVANE_STITCH inline __m128i EncryptRounds(__m128i b, const __m128i* rk, TShaBlock& s) {
  if constexpr (Round == kRounds) {
    return _mm_aesenclast_si128(b, rk[kRounds]);
  } else {
    b = _mm_aesenc_si128(b, rk[Round]);
    if constexpr (Round % 2 == 1 && Round <= 9) ShaGroup<5 * I + Round / 2>(s);
    return EncryptRounds<I, Round + 1>(b, rk, s);
  }
}

template <int I>
CORVANE_STITCH inline __m128i EncryptBlock(const uint8_t* in, uint8_t* out, __m128i cv, const __m128i* rk,
                                           TShaBlock& s) {
  // in ^ rk[0] does not wait for the previous block; only the XOR with cv is on the chain.
  const __m128i whitened = _mm_xor_si128(Load(in + 16 * I), rk[0]);
  cv = EncryptRounds<I>(_mm_xor_si128(whitened, cv), rk, s);
  Store(out + 16 * I, cv);
  return cv;
}

// Rounds `Round` .. 12 of a group's four blocks, which are independent, with two SHA-1 groups after each
// of rounds 1 .. 10.
template <int Round = 1>
CORVANE_STITCH inline void DecryptRounds(__m128i* b, const __m128i* rk, TShaBlock& s) {
  if constexpr (Round == kRounds) {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) b[i] = _mm_aesdeclast_si128(b[i], rk[kRounds]);
  } else {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) b[i] = _mm_aesdec_si128(b[i], rk[Round]);
    if constexpr (Round <= 10) {
      ShaGroup<2 * (Round - 1)>(s);
      ShaGroup<2 * (Round - 1) + 1>(s);
    }
    DecryptRounds<Round + 1>(b, rk, s);
  }
}

}  // namespace

CORVANE_STITCH void StitchedCbcEncryptSha1(const TAesKeys& keys, uint8_t* chain, const uint8_t* in,
                                           uint8_t* out, std::size_t groups, uint32_t state[5],
                                           const uint8_t* hashed) {
  __m128i rk[kRounds + 1];
  LoadKeys(keys.enc, rk);
  TShaBlock s;
  ShaLoadState(s, state);
  __m128i cv = Load(chain);
  for (; groups > 0; --groups, in += 64, out += 64, hashed += 64) {
    ShaBegin(s, hashed);
    cv = EncryptBlock<0>(in, out, cv, rk, s);
    cv = EncryptBlock<1>(in, out, cv, rk, s);
    cv = EncryptBlock<2>(in, out, cv, rk, s);
    cv = EncryptBlock<3>(in, out, cv, rk, s);
    ShaEnd(s);
  }
  Store(chain, cv);
  ShaStoreState(s, state);
}

CORVANE_STITCH void StitchedCbcDecryptSha1(const TAesKeys& keys, uint8_t* chain, const uint8_t* in,
                                           uint8_t* out, std::size_t groups, uint32_t state[5],
                                           const uint8_t* hashed) {
  __m128i rk[kRounds + 1];
  LoadKeys(keys.dec, rk);
  TShaBlock s;
  ShaLoadState(s, state);
  __m128i cv = Load(chain);
  for (; groups > 0; --groups, in += 64, out += 64, hashed += 64) {
    ShaBegin(s, hashed);
    // Every block is loaded before any is stored, so `in` may be `out`.
    __m128i c[4], b[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      c[i] = Load(in + 16 * i);
      b[i] = _mm_xor_si128(c[i], rk[0]);
    }
    DecryptRounds(b, rk, s);
    Store(out, _mm_xor_si128(b[0], cv));
#pragma GCC unroll 3
    for (int i = 1; i < 4; ++i) Store(out + 16 * i, _mm_xor_si128(b[i], c[i - 1]));
    cv = c[3];
    ShaEnd(s);
  }
  Store(chain, cv);
  ShaStoreState(s, state);
}

}  // namespace corvane
