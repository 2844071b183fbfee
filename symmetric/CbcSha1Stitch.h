#pragma once
// AES-192-CBC and the HMAC-SHA-1 of its ciphertext in one pass on one core ("stitched"). Encrypting a
// CBC chain is latency-bound: each block waits for the one before, and the AES unit idles between
// rounds; SHA-1's rounds are a chain of their own. Interleaving the two fills each one's gaps with the
// other's work, so the HMAC comes almost free beside the chain. Decryption runs its blocks in parallel,
// in the gaps of the hash, the same way.
//
// Used when the cipher runs on AES-NI with the file streams' 192-bit key in CBC mode and the MAC's hash
// on the SHA extensions (both objects chose their code when created, see CryptoPath.h); otherwise the two
// run one after the other on the separate code. Either way the bytes and the MAC are those of the
// separate calls.

#include <cstddef>
#include <cstdint>

#include "symmetric/HmacSha1.h"
#include "symmetric/RijndaelCipher.h"

namespace corvane {

class TCbcSha1Stitch {
 public:
  // Whether Encrypt and Decrypt run the stitched code for these two objects.
  static bool Available(const TRijndael& cipher, const THmacSha1& mac);
  // cipher.EncryptBuffer(data, data, size), then mac.Update(data, size) of the ciphertext.
  static void Encrypt(TRijndael& cipher, THmacSha1& mac, uint8_t* data, std::size_t size);
  // mac.Update(data, size) of the ciphertext, then cipher.DecryptBuffer(data, data, size).
  static void Decrypt(TRijndael& cipher, THmacSha1& mac, uint8_t* data, std::size_t size);
};

}  // namespace corvane
