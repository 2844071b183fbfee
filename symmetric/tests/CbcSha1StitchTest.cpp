#include "symmetric/CbcSha1Stitch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "symmetric/tests/OpenSslHmac.h"
#include "symmetric/tests/SymmetricTestSupport.h"

namespace corvane::test {
namespace {

class CbcSha1StitchTest : public BothPaths {
  bool Accelerated() const override { return CpuHasAesNi() && CpuHasShaNi(); }
};

struct TStitchRun {
  std::string output, mac;
};

// Runs `data` through the stitched calls in pieces of random sizes (each call after the first starts off
// a hash block boundary and most off the cipher's lead), after `prefix` went into the MAC: the MAC then
// waits with prefix.size() % 64 bytes, as the integrity tag's does after its name and line.
TStitchRun Stitched(std::mt19937_64& rng, const std::string& key, int keyBits, const std::string& prefix,
                    std::string data, bool encrypt, std::size_t maxPiece, bool expectStitched) {
  TRijndael cipher;
  cipher.LoadKey(key.data(), keyBits);
  THmacSha1 mac("mac key");
  mac.Update(prefix);
  EXPECT_EQ(TCbcSha1Stitch::Available(cipher, mac), expectStitched);
  auto* bytes = reinterpret_cast<uint8_t*>(data.data());
  for (std::size_t at = 0; at < data.size();) {
    std::size_t piece = std::min<std::size_t>(data.size() - at, 1 + rng() % maxPiece);
    if (at + piece < data.size()) piece = std::max<std::size_t>(16, piece / 16 * 16);  // the chain's grid
    piece = std::min(piece, data.size() - at);
    if (encrypt)
      TCbcSha1Stitch::Encrypt(cipher, mac, bytes + at, piece);
    else
      TCbcSha1Stitch::Decrypt(cipher, mac, bytes + at, piece);
    at += piece;
  }
  return {data, mac.FinalBytes()};
}

// Every waiting length of the hash's block, sizes around the cipher's lead, the hash block and the
// final partial cipher block, fed in one call and in pieces: the ciphertext is OpenSSL's CBC (with the
// tail's definition), the MAC OpenSSL's HMAC of prefix and ciphertext, and decryption gives both back.
// On the accelerated path the 192-bit key runs stitched; other key sizes take the separate code.
TEST_P(CbcSha1StitchTest, SameBytesAndMacAsTheSeparateCode) {
  std::mt19937_64 rng(26);
  const bool accelerated = GetParam() == Path::accelerated;
  for (const int keyBits : {192, 128, 256}) {
    const std::string key = RandomBytes(rng, static_cast<std::size_t>(keyBits / 8));
    for (std::size_t waiting = 0; waiting < 64; ++waiting) {
      const std::string prefix = RandomBytes(rng, waiting + 64 * (waiting % 3));
      for (const std::size_t size : {0,   1,   15,  16,  17,  63,  64,  65,  127, 128,  129, 191,
                                     192, 193, 207, 208, 255, 256, 257, 319, 320, 1000, 4101}) {
        for (const std::size_t maxPiece : {std::size_t{1} << 20, std::size_t{300}}) {
          SCOPED_TRACE(std::to_string(keyBits) + " bits, " + std::to_string(waiting) + " waiting, " +
                       std::to_string(size) + " bytes, pieces up to " + std::to_string(maxPiece));
          const std::string plain = RandomBytes(rng, size);
          TRijndael reference;
          reference.LoadKey(key.data(), keyBits);
          std::string expected(size, '\0');
          reference.EncryptBuffer(plain.data(), expected.data(), size);
          const std::string expectedMac = OpenSslHmacSha1("mac key", prefix + expected);
          const bool stitched = accelerated && keyBits == 192;

          const TStitchRun encrypted = Stitched(rng, key, keyBits, prefix, plain, true, maxPiece, stitched);
          ASSERT_EQ(Hex(encrypted.output), Hex(expected));
          ASSERT_EQ(Hex(encrypted.mac), Hex(expectedMac));
          const TStitchRun decrypted =
              Stitched(rng, key, keyBits, prefix, expected, false, maxPiece, stitched);
          ASSERT_EQ(Hex(decrypted.output), Hex(plain));
          ASSERT_EQ(Hex(decrypted.mac), Hex(expectedMac));
        }
      }
    }
  }
}

// The file-stream known answers through one stitched call each, key and IV derived from the key text.
TEST_P(CbcSha1StitchTest, KnownPayloadVectors) {
  const auto cases = LoadPayloadVectors();
  ASSERT_GE(cases.size(), 40u) << "payload.json not found or not understood";
  for (const auto& c : cases) {
    for (const bool encrypt : {true, false}) {
      TRijndael cipher;
      cipher.KeyFromText(c.keyText, HashClass<TSha1>);
      THmacSha1 mac("tag key");
      std::string data = encrypt ? c.plain : c.payload;
      if (encrypt)
        TCbcSha1Stitch::Encrypt(cipher, mac, reinterpret_cast<uint8_t*>(data.data()), data.size());
      else
        TCbcSha1Stitch::Decrypt(cipher, mac, reinterpret_cast<uint8_t*>(data.data()), data.size());
      EXPECT_EQ(Hex(data), Hex(encrypt ? c.payload : c.plain)) << c.plain.size();
      EXPECT_EQ(Hex(mac.FinalBytes()), Hex(OpenSslHmacSha1("tag key", c.payload))) << c.plain.size();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stitch, CbcSha1StitchTest, ::testing::Values(Path::portable, Path::accelerated),
                         PathName);

// A MAC that was not started is reported as the separate code reports it, whatever the path.
TEST(CbcSha1Stitch, UninitializedMacIsAnError) {
  TRijndael cipher;
  cipher.KeyFromText("key", HashClass<TSha1>);
  THmacSha1 mac;
  std::string data(1000, 'x');
  EXPECT_THROW(TCbcSha1Stitch::Encrypt(cipher, mac, reinterpret_cast<uint8_t*>(data.data()), data.size()),
               EHash);
}

}  // namespace
}  // namespace corvane::test
