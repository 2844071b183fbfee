#pragma once
// The stitched block code of TCbcSha1Stitch (AES-NI and SHA extensions). Call only when the CPU has both.
//
// Each runs `groups` groups of four AES-192-CBC blocks from `in` to `out` (which may be equal) and, beside
// each group, one SHA-1 block into the chaining words `state`, the hashed blocks following one another
// from `hashed`. `chain` is the running CBC chaining value. A group's hashed block is loaded before the
// group's output is stored, and hashed blocks may lie anywhere the loop has already written or will not
// write: encryption hashes ciphertext it wrote earlier, decryption ciphertext it is about to overwrite.

#include <cstddef>
#include <cstdint>

#include "symmetric/RijndaelImpl.h"

namespace corvane {

void StitchedCbcEncryptSha1(const TAesKeys& keys, uint8_t* chain, const uint8_t* in, uint8_t* out,
                            std::size_t groups, uint32_t state[5], const uint8_t* hashed);
void StitchedCbcDecryptSha1(const TAesKeys& keys, uint8_t* chain, const uint8_t* in, uint8_t* out,
                            std::size_t groups, uint32_t state[5], const uint8_t* hashed);

}  // namespace corvane
