#include "symmetric/CbcSha1Stitch.h"

#include "symmetric/CbcSha1StitchKernel.h"
#include "symmetric/Sha1Impl.h"

namespace corvane {

namespace {

// Encryption hashes ciphertext at least one hash block behind the chain, so the hash never waits for the
// block being encrypted: the first 128 bytes are encrypted before the stitched loop (the hash's waiting
// block takes up to 63 of them).
constexpr std::size_t kLead = 128;
constexpr std::size_t kGroupBytes = 64;

}  // namespace

bool TCbcSha1Stitch::Available(const TRijndael& cipher, const THmacSha1& mac) {
  return cipher.fOps == AesNiOps() && cipher.Rounds() == 12 && cipher.CipherMode() == TCipherMode::cmCBC &&
         mac.Initialized() && mac.fInner.fCompress == Sha1CompressShaNi;
}

void TCbcSha1Stitch::Encrypt(TRijndael& cipher, THmacSha1& mac, uint8_t* data, std::size_t size) {
  if (!Available(cipher, mac) || size < kLead + kGroupBytes) {
    cipher.EncryptBuffer(data, data, size);
    mac.Update(data, size);
    return;
  }
  TSha1& hash = mac.fInner;
  // The bytes that complete the hash's waiting block go in through the buffer; from there on the hash is
  // at a block boundary and the stitched loop takes whole blocks straight from the ciphertext.
  const std::size_t toBoundary = (64 - hash.fIndex) % 64;
  cipher.EncryptBuffer(data, data, kLead);
  mac.Update(data, toBoundary);
  const std::size_t groups = (size / 16 * 16 - kLead) / kGroupBytes;
  StitchedCbcEncryptSha1(cipher.fKeys, cipher.fChain, data + kLead, data + kLead, groups, hash.fState,
                         data + toBoundary);
  hash.fBitCount += uint64_t{groups} * kGroupBytes * 8;
  const std::size_t encrypted = kLead + groups * kGroupBytes, hashed = toBoundary + groups * kGroupBytes;
  cipher.EncryptBuffer(data + encrypted, data + encrypted, size - encrypted);
  mac.Update(data + hashed, size - hashed);
}

void TCbcSha1Stitch::Decrypt(TRijndael& cipher, THmacSha1& mac, uint8_t* data, std::size_t size) {
  if (!Available(cipher, mac) || size < 2 * kGroupBytes) {
    mac.Update(data, size);
    cipher.DecryptBuffer(data, data, size);
    return;
  }
  TSha1& hash = mac.fInner;
  const std::size_t toBoundary = (64 - hash.fIndex) % 64;
  mac.Update(data, toBoundary);
  // Group g decrypts bytes 64g .. 64g+63 over themselves and hashes 64g+toBoundary onwards, which is
  // still ciphertext: the hash runs ahead of the decryption.
  const std::size_t groups = (size - toBoundary) / kGroupBytes;
  StitchedCbcDecryptSha1(cipher.fKeys, cipher.fChain, data, data, groups, hash.fState, data + toBoundary);
  hash.fBitCount += uint64_t{groups} * kGroupBytes * 8;
  const std::size_t decrypted = groups * kGroupBytes, hashed = toBoundary + groups * kGroupBytes;
  mac.Update(data + hashed, size - hashed);
  cipher.DecryptBuffer(data + decrypted, data + decrypted, size - decrypted);
}

}  // namespace corvane
