/*
 * Checks the integrity tag against a reference computed independently with OpenSSL, and checks
 * that SameTag compares whole tags. The first test builds random session keys, names, first lines
 * and payloads, feeds each payload through Update in random pieces, and expects FinalHex to match
 * the reference at 40 characters long. The second test expects SameTag to accept only an identical
 * tag.
 */
#include "app/flows/IntegrityTag.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/tests/ReferenceTag.h"

namespace corvane {
namespace {

// Each character is the low byte of one generator output, so the string can hold every byte value,
// zero included.
std::string Random(std::mt19937& rng, std::size_t size) {
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// The tag as defined, computed independently with OpenSSL, against ours with the payload fed in pieces
// through Update.
TEST(IntegrityTag, IsTheDefinedHmacOfNameLineAndPayload) {
  // A fixed seed gives the same keys, inputs and piece sizes on every run, so a failure
  // reproduces.
  std::mt19937 rng(14);
  for (const std::size_t payloadSize : {0u, 1u, 63u, 64u, 100000u}) {
    std::string sessionKey(kTaggedSessionKeyLength, '\0');
    for (char& c : sessionKey) c = static_cast<char>(0x3C + rng() % 20);
    const std::string name = "報告書 " + std::to_string(payloadSize) + ".doc";
    const std::string line1 = Random(rng, 170);
    const std::string payload = Random(rng, payloadSize);
    const std::string expected = test::ReferenceTag(sessionKey, name, line1, payload);

    TIntegrityTag tag(sessionKey, name, line1);
    for (std::size_t at = 0; at < payload.size();) {
      // Each piece is 1 to 5000 bytes, capped at what remains. For payload size 0 the loop never
      // runs, and the tag covers only the session key, the name and the line.
      const std::size_t piece = std::min<std::size_t>(payload.size() - at, 1 + rng() % 5000);
      tag.Update(reinterpret_cast<const uint8_t*>(payload.data()) + at, piece);
      at += piece;
    }
    const std::string hex = tag.FinalHex();
    EXPECT_EQ(hex, expected) << payloadSize;
    EXPECT_EQ(hex.size(), 40u);
  }
}

TEST(IntegrityTag, SameTagComparesWholeTags) {
  const std::string tag(40, 'A');
  EXPECT_TRUE(SameTag(tag, tag));
  EXPECT_FALSE(SameTag(tag, tag.substr(0, 39)));
  EXPECT_FALSE(SameTag(tag, std::string(39, 'A') + 'B'));
  EXPECT_FALSE(SameTag(tag, 'B' + std::string(39, 'A')));
  EXPECT_FALSE(SameTag(tag, ""));
}

}  // namespace
}  // namespace corvane
