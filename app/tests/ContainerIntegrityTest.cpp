// Containers carry an integrity tag as line 2 of their session-key member: made right, checked on reading,
// and absent from older containers, which still decrypt.

#include <gtest/gtest.h>

#include <sstream>

#include "app/cli/Command.h"
#include "app/tests/FlowFixture.h"
#include "app/tests/ReferenceTag.h"
#include "symmetric/Rijndael.h"

namespace corvane {
namespace {
using namespace flowtest;

// Each test starts from one real container: 70000 random bytes (seed 3) encrypted to the user's
// own key. Its session-key member, payload member and the member's lines are kept so tests can
// rebuild altered containers.
class IntegrityTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    MakeKeyPair();
    container = Encrypt("notes.txt", RandomBytes(70000, 3));
    // MembersOf returns the two members' contents in the order the names are given.
    std::tie(rjn, payload) = MembersOf(container, {"notes.txt_alice@example.com.RJN", "notes.txt.Enc"});
    lines = SplitLines(rjn);
  }

  // A container packed by hand from the given members.
  fs::path Packed(const std::vector<std::pair<std::string, std::string>>& members) {
    WriteFile(dst / "notes.txt_alice@example.com.KVX", testing::StoredLhaArchive(members));
    return dst / "notes.txt_alice@example.com.KVX";
  }

  fs::path container;
  std::string rjn, payload;
  std::vector<std::string> lines;
};

TEST_F(IntegrityTest, OurContainersCarryTheTagComputedOverNameLineAndPayload) {
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(rjn, lines[0] + "\r\n" + lines[1] + "\r\n");
  std::string sessionKey;
  ASSERT_EQ(kova.DecryptText(lines[0], sessionKey), 0);
  // Here the decrypted session key has 40 characters, each from '<' to 'O'; the untagged container
  // below uses 32.
  ASSERT_EQ(sessionKey.size(), 40u);
  for (char c : sessionKey) EXPECT_TRUE(c >= '<' && c <= 'O');
  EXPECT_EQ(lines[1], test::ReferenceTag(sessionKey, "notes.txt", lines[0], payload));

  // Decryption runs on a copy in dst; Tagged reports that a tag was found and held.
  const TDecryptResult result = Decrypt(Received(container));
  EXPECT_TRUE(result.Tagged);
  EXPECT_EQ(ReadFile(result.OutputFile), ReadFile(src / "notes.txt"));
}

// Each change a third party could make to a container is refused as damage, with nothing written.
TEST_F(IntegrityTest, AnyChangeToATaggedContainerIsRefusedWithNothingWritten) {
  // Flipping one bit in the middle keeps the size, and the repacked archive gets a fresh CRC, so
  // only the tag can catch it.
  std::string flipped = payload;
  flipped[flipped.size() / 2] ^= 0x01;
  std::string otherTag = lines[1];
  // Character 7 becomes whichever of 'A' and 'B' it is not, so the tag always differs.
  otherTag[7] = otherTag[7] == 'A' ? 'B' : 'A';
  const fs::path other = Encrypt("other.txt", "another file for the same key");
  const std::string otherLine =
      SplitLines(MembersOf(other, {"other.txt_alice@example.com.RJN", "other.txt.Enc"}).first)[0];
  const std::string rjnName = "notes.txt_alice@example.com.RJN";

  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> members;
  } cases[] = {
      {"a payload bit flipped, the CRC fixed up", {{rjnName, rjn}, {"notes.txt.Enc", flipped}}},
      {"the payload member renamed", {{rjnName, rjn}, {"notes.doc.Enc", payload}}},
      {"line 1 of another container",
       {{rjnName, otherLine + "\r\n" + lines[1] + "\r\n"}, {"notes.txt.Enc", payload}}},
      {"line 2 removed", {{rjnName, lines[0] + "\r\n"}, {"notes.txt.Enc", payload}}},
      {"line 2 altered", {{rjnName, lines[0] + "\r\n" + otherTag + "\r\n"}, {"notes.txt.Enc", payload}}},
      {"line 2 cut short",
       {{rjnName, lines[0] + "\r\n" + lines[1].substr(0, 39) + "\r\n"}, {"notes.txt.Enc", payload}}},
  };
  // Every case must fail with exactly kDamagedContainerText, and dst must hold only the packed
  // container, so no output or partial file is left.
  for (const auto& c : cases) {
    const fs::path changed = Packed(c.members);
    try {
      Decrypt(changed);
      ADD_FAILURE() << c.what << ": decrypted";
    } catch (const EContainerError& error) {
      EXPECT_STREQ(error.what(), kDamagedContainerText) << c.what;
    }
    EXPECT_EQ(Entries(dst), Names{"notes.txt_alice@example.com.KVX"}) << c.what;
  }
}

// A container of an earlier version: a 32-character session key and one line, no tag.
TEST_F(IntegrityTest, ContainersWithoutATagStillDecryptAndTheCliSaysSo) {
  // An untagged container: a 32-character session key and a session-key member of one line.
  const std::string sessionKey(32, 'K');
  std::string line;  // kova holds the user's key, as the last encryption's recipient
  ASSERT_EQ(kova.EncryptText(sessionKey, line), 0);
  TMemoryStream in(std::string("an older container")), out;
  EncryptFileStream(in, out, sessionKey);
  // The payload member is old.txt.Enc, so the output is old.txt although the session-key member
  // names notes.txt.
  const fs::path old = Packed({{"notes.txt_alice@example.com.RJN", line + "\r\n"}, {"old.txt.Enc", out.Data()}});

  // Decrypt passes allowUntagged as false, yet the untagged container still decrypts and reports
  // Tagged false.
  const TDecryptResult result = Decrypt(old);
  EXPECT_FALSE(result.Tagged);
  EXPECT_EQ(ReadFile(dst / "old.txt"), "an older container");

  fs::remove(dst / "old.txt");
  // The CLI reads settings from root/config, where the fixture's settings store keeps the user's
  // key pair.
  const testing::ScopedEnv configHome{"XDG_CONFIG_HOME", root / "config"};
  for (const bool quiet : {false, true}) {
    std::ostringstream cliOut, cliErr;
    std::vector<std::string> args{"corvane-cli"};
    if (quiet) args.push_back("--quiet");
    args.insert(args.end(), {"decrypt", "--force", old.string()});
    EXPECT_EQ(RunCli(args, cliOut, cliErr), 0) << cliErr.str();
    // The exit status is 0 either way; the missing-tag warning reaches stderr only without
    // --quiet.
    EXPECT_EQ(cliErr.str().find("検査値がありません") != std::string::npos, !quiet) << cliErr.str();
  }
  std::ostringstream cliOut, cliErr;
  // A tagged container decrypts through the CLI with nothing at all on stderr.
  EXPECT_EQ(RunCli({"corvane-cli", "decrypt", "--force", Received(container).string()}, cliOut, cliErr), 0);
  EXPECT_EQ(cliErr.str(), "");
}

}  // namespace
}  // namespace corvane
