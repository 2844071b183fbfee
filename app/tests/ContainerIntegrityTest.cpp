// Containers carry an integrity tag as line 2 of their session-key member: made right, checked on reading,
// and absent from older containers, which still decrypt.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <sstream>

#include "app/cli/Command.h"
#include "app/tests/FlowFixture.h"
#include "app/tests/ReferenceTag.h"
#include "symmetric/Rijndael.h"

namespace corvane {
namespace {
using namespace flowtest;

class IntegrityTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    MakeKeyPair();
    container = Encrypt("notes.txt", RandomBytes(70000, 3));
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
  ASSERT_EQ(sessionKey.size(), 40u);
  for (char c : sessionKey) EXPECT_TRUE(c >= '<' && c <= 'O');
  EXPECT_EQ(lines[1], test::ReferenceTag(sessionKey, "notes.txt", lines[0], payload));

  const TDecryptResult result = Decrypt(Received(container));
  EXPECT_TRUE(result.Tagged);
  EXPECT_EQ(ReadFile(result.OutputFile), ReadFile(src / "notes.txt"));
}

// Each change a third party could make to a container is refused as damage, with nothing written.
TEST_F(IntegrityTest, AnyChangeToATaggedContainerIsRefusedWithNothingWritten) {
  std::string flipped = payload;
  flipped[flipped.size() / 2] ^= 0x01;
  std::string otherTag = lines[1];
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

// The ";"-ended blocks of a session-key line.
std::vector<std::string> Blocks(const std::string& line) {
  std::vector<std::string> blocks;
  for (std::size_t at = 0, end; (end = line.find(';', at)) != std::string::npos; at = end + 1)
    blocks.push_back(line.substr(at, end - at + 1));
  return blocks;
}

std::string Joined(const std::vector<std::string>& blocks, std::size_t from = 0) {
  std::string line;
  for (std::size_t i = from; i < blocks.size(); ++i) line += blocks[i];
  return line;
}

// Each block of line 1 is encrypted on its own and the scheme's check re-encrypts each, so whole blocks can
// be repeated or dropped and line 1 still decrypts. At 256 bits a block holds 9 characters of the 80 of key
// and digest: dropping blocks leaves keys of 31, 22, 13 and 4 characters, a doubled first block one of 49.
// Only the 4 characters of the original program's keys are not refused as damage, and they carry no tag,
// so they land on the question, never on a silent decryption.
TEST_F(IntegrityTest, RepeatedOrDroppedBlocksOfATaggedContainerAreRefusedOrNeedConsent) {
  const std::vector<std::string> blocks = Blocks(lines[0]);
  ASSERT_EQ(blocks.size(), 9u);
  std::vector<std::string> doubled = blocks;
  doubled.insert(doubled.begin(), blocks[0]);
  std::string fourCharacters;
  ASSERT_EQ(kova.DecryptText(Joined(blocks, 4), fourCharacters), 0);
  ASSERT_EQ(fourCharacters.size(), 4u);

  const struct {
    const char* what;
    std::string line;
  } damaged[] = {
      {"the first block doubled", Joined(doubled)},
      {"one block dropped", Joined(blocks, 1)},
      {"two blocks dropped", Joined(blocks, 2)},
      {"three blocks dropped", Joined(blocks, 3)},
  };
  for (const auto& c : damaged) {
    for (const bool withTag : {true, false}) {
      const std::string member = c.line + "\r\n" + (withTag ? lines[1] + "\r\n" : "");
      const fs::path changed =
          Packed({{"notes.txt_alice@example.com.RJN", member}, {"notes.txt.Enc", payload}});
      try {
        Decrypt(changed, false, true);  // consent to a missing tag does not help
        ADD_FAILURE() << c.what << ": decrypted";
      } catch (const EContainerError& error) {
        EXPECT_STREQ(error.what(), kDamagedContainerText) << c.what;
      }
      EXPECT_EQ(Entries(dst), Names{"notes.txt_alice@example.com.KVX"}) << c.what;
    }
  }

  // Dropped to four characters with the tag kept: a tag on a key that has none is damage.
  const std::string rest = Joined(blocks, 4);
  EXPECT_THROW(Decrypt(Packed({{"notes.txt_alice@example.com.RJN", rest + "\r\n" + lines[1] + "\r\n"},
                               {"notes.txt.Enc", payload}}),
                       false, true),
               EContainerError);
  // Dropped to four characters with the tag removed: it reads as an old container, which needs consent.
  const fs::path stripped =
      Packed({{"notes.txt_alice@example.com.RJN", rest + "\r\n"}, {"notes.txt.Enc", payload}});
  std::unique_ptr<TPreparedDecryption> prepared = PrepareDecryption(stripped, kova, settings);
  EXPECT_FALSE(prepared->Tagged());
  EXPECT_THROW(prepared->Finish({}), EUntaggedContainer);
  prepared.reset();
  EXPECT_EQ(Entries(dst), Names{"notes.txt_alice@example.com.KVX"});
  // The CLI refuses it and says why.
  const testing::ScopedEnv configHome{"XDG_CONFIG_HOME", root / "config"};
  std::ostringstream cliOut, cliErr;
  EXPECT_EQ(RunCli({"corvane-cli", "decrypt", "--force", stripped.string()}, cliOut, cliErr), 1);
  EXPECT_NE(cliErr.str().find("検査値がありません"), std::string::npos) << cliErr.str();
  EXPECT_NE(cliErr.str().find("--allow-untagged"), std::string::npos) << cliErr.str();
  EXPECT_EQ(cliOut.str(), "");
  EXPECT_FALSE(fs::exists(dst / "notes.txt"));
}

// A session key's own rules, whatever line 1 holds: the original program's 4 characters without a tag,
// our 40 with one, each from "<" .. "O".
TEST_F(IntegrityTest, SessionKeysOfOtherLengthsOrCharactersAreDamage) {
  const auto packedFor = [&](const std::string& sessionKey, const std::string& tag) {
    std::string line;  // kova holds the user's key, as the last encryption's recipient
    EXPECT_EQ(kova.EncryptText(sessionKey, line), 0);
    TMemoryStream in(std::string("an older container")), out;
    EncryptFileStream(in, out, sessionKey);
    return Packed({{"notes.txt_alice@example.com.RJN", line + "\r\n" + (tag.empty() ? "" : tag + "\r\n")},
                   {"old.txt.Enc", out.Data()}});
  };
  const struct {
    std::string key, tag;
  } damaged[] = {
      {"<<<", ""},
      {"<<<<<", ""},
      {std::string(32, 'K'), ""},  // a key length no writer ever used
      {std::string(39, 'K'), ""},
      {std::string(40, 'K'), ""},  // a tagged length without its tag
      {std::string(41, 'K'), ""},
      {"<AO=", lines[1]},  // a tag on a key that has none
      {"abcd", ""},        // outside "<" .. "O"
      {"<AO" + std::string(1, '\0'), ""},
  };
  for (const auto& c : damaged) {
    try {
      Decrypt(packedFor(c.key, c.tag), false, true);
      ADD_FAILURE() << c.key.size() << " characters: decrypted";
    } catch (const EContainerError& error) {
      EXPECT_STREQ(error.what(), kDamagedContainerText) << c.key.size();
    }
    EXPECT_EQ(Entries(dst), Names{"notes.txt_alice@example.com.KVX"}) << c.key.size();
  }
}

// A container of the original program: a 4-character session key and one line, no tag. It decrypts, but only
// when the user agreed; the CLI needs --allow-untagged and then says what it does.
TEST_F(IntegrityTest, ContainersWithoutATagDecryptOnlyWithConsent) {
  std::string line;
  ASSERT_EQ(kova.EncryptText("<AO=", line), 0);
  TMemoryStream in(std::string("an older container")), out;
  EncryptFileStream(in, out, "<AO=");
  const fs::path old =
      Packed({{"notes.txt_alice@example.com.RJN", line + "\r\n"}, {"old.txt.Enc", out.Data()}});

  try {
    Decrypt(old);
    ADD_FAILURE() << "decrypted without consent";
  } catch (const EUntaggedContainer& error) {
    EXPECT_STREQ(error.what(), kUntaggedContainerText);
  }
  EXPECT_EQ(Entries(dst), Names{"notes.txt_alice@example.com.KVX"});
  const TDecryptResult result = Decrypt(old, false, true);
  EXPECT_FALSE(result.Tagged);
  EXPECT_EQ(ReadFile(dst / "old.txt"), "an older container");
  fs::remove(dst / "old.txt");

  const testing::ScopedEnv configHome{"XDG_CONFIG_HOME", root / "config"};
  std::ostringstream refusedOut, refusedErr;
  EXPECT_EQ(RunCli({"corvane-cli", "decrypt", old.string()}, refusedOut, refusedErr), 1);
  EXPECT_NE(refusedErr.str().find("--allow-untagged"), std::string::npos) << refusedErr.str();
  EXPECT_EQ(Entries(dst), Names{"notes.txt_alice@example.com.KVX"});
  for (const bool quiet : {false, true}) {
    std::ostringstream cliOut, cliErr;
    std::vector<std::string> args{"corvane-cli"};
    if (quiet) args.push_back("--quiet");
    args.insert(args.end(), {"decrypt", "--force", "--allow-untagged", old.string()});
    EXPECT_EQ(RunCli(args, cliOut, cliErr), 0) << cliErr.str();
    EXPECT_EQ(cliErr.str().find("検査値がありません") != std::string::npos, !quiet) << cliErr.str();
    EXPECT_EQ(ReadFile(dst / "old.txt"), "an older container");
  }
  // A tagged container says nothing of the kind, with or without the option.
  std::ostringstream cliOut, cliErr;
  EXPECT_EQ(RunCli({"corvane-cli", "decrypt", "--force", "--allow-untagged", Received(container).string()},
                   cliOut, cliErr),
            0);
  EXPECT_EQ(cliErr.str(), "");
}

// The version decryption works on cannot change once the session key is read from it. A link to the
// container's file would share it, so what is written into the file in place (dd conv=notrunc) between
// preparing and finishing would be decrypted under the session key read before: for a container without
// a tag, which nothing else checks, the kept version is a copy.
TEST_F(IntegrityTest, AContainerRewrittenInPlaceAfterPreparingDoesNotReachTheOutput) {
  std::string line;
  ASSERT_EQ(kova.EncryptText("<AO=", line), 0);
  const auto packed = [&](const std::string& content, const std::string& key) {
    TMemoryStream in(content), out;
    EncryptFileStream(in, out, key);
    return testing::StoredLhaArchive(
        {{"notes.txt_alice@example.com.RJN", line + "\r\n"}, {"old.txt.Enc", out.Data()}});
  };
  const std::string first = packed("the letter the user expects", "<AO=");
  const std::string second = packed("another letter, same length", "=OA<");
  ASSERT_EQ(first.size(), second.size());
  const fs::path file = dst / "notes.txt_alice@example.com.KVX";
  WriteFile(file, first);

  const std::unique_ptr<TPreparedDecryption> prepared = PrepareDecryption(file, kova, settings);
  {
    const int rewrite = ::open(file.c_str(), O_WRONLY);  // in place: same file, no truncation
    ASSERT_EQ(::pwrite(rewrite, second.data(), second.size(), 0), static_cast<ssize_t>(second.size()));
    ::close(rewrite);
  }
  TOutputConsent consent;
  consent.Untagged = true;
  prepared->Finish(consent);
  EXPECT_EQ(ReadFile(dst / "old.txt"), "the letter the user expects");
}

}  // namespace
}  // namespace corvane
