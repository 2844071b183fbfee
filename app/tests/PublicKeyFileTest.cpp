/*
 * Tests reading, checking, installing and looking up public key files. A key file holds N, G and a
 * strength on three lines. Writing uses CRLF, and reading accepts any line end. LoadPublicKeyFile
 * checks a key, and installing and encrypting must refuse a bad key with exactly the same message,
 * so a parameterised fault table drives all three. Further tests cover canonical numbers and
 * fingerprints compared with OpenSSL, the escaping of shown text, key paths that are not files,
 * the rules for replacing an installed key, and listing and resolving recipients. Every test
 * reuses one key pair, made once by MakeTestKeyPair(256).
 */
#include "app/flows/PublicKeyFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "app/flows/EncryptionFlow.h"
#include "app/flows/FlowCommon.h"
#include "app/flows/PublicKeyCheck.h"
#include "app/tests/KeyFixture.h"
#include "bigint/BigIntText.h"
#include "platform/tests/TempFolder.h"

namespace corvane {
namespace {
namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// One small real key for the whole file: generating is quick, but not free.
const testing::TestKeyPair& Key() {
  // The function-local static is built on the first call only, and later calls return the same
  // pair.
  static const testing::TestKeyPair key = testing::MakeTestKeyPair(256);
  return key;
}

// Returns decimal × times + add as decimal text, multiplying by repeated addition. For example,
// Plus(n, 5, 3) gives 3n + 5 and Plus(n, -1) gives n - 1. The loop runs times iterations, so times
// should stay small.
std::string Plus(const std::string& decimal, int64_t add, int64_t times = 1) {
  TBigInt value = BigIntFromDecimalText(decimal);
  TBigInt product = BigIntFromInt64(0);
  for (int64_t i = 0; i < times; ++i) product = BigIntAdd(product, value);
  return BigIntToDecimalText(BigIntAdd(product, BigIntFromInt64(add)));
}

// Writing puts CRLF after each of the three numbers, the last one included. Reading is checked
// with CRLF, with bare LF and no final line end, and with bare CR.
TEST(PublicKeyFile, WritesThreeCrLfLinesAndReadsAnyLineEnds) {
  EXPECT_EQ(PublicKeyFileText({"1573", "65537", "1024"}), "1573\r\n65537\r\n1024\r\n");
  TempFolder folder;
  for (const char* text : {"1573\r\n65537\r\n1024\r\n", "1573\n65537\n1024", "1573\r65537\r1024\r"}) {
    WriteFile(folder / "k.KVK", text);
    const TPublicKeyText key = ReadPublicKeyFile(folder / "k.KVK");
    EXPECT_EQ(key.N, "1573");
    EXPECT_EQ(key.G, "65537");
    EXPECT_EQ(key.KeyStrength, "1024");
  }
}

TEST(PublicKeyFile, FewerThanThreeLinesIsAListError) {
  TempFolder folder;
  // An empty text, two lines, and a blank second line all count as fewer than three lines.
  for (const char* text : {"", "1573\r\n65537\r\n", "1573\r\n\r\n"}) {
    WriteFile(folder / "k.KVK", text);
    EXPECT_THROW(ReadPublicKeyFile(folder / "k.KVK"), EListError) << text;
  }
  // A missing file raises a file error, not a list error.
  EXPECT_THROW(ReadPublicKeyFile(folder / "missing.KVK"), EFileError);
  // Numbers past any usable key would only make the arithmetic crawl.
  WriteFile(folder / "k.KVK", std::string(4940, '7') + "\r\n65537\r\n16384\r\n");
  // The limit on N lies between 4940 and 4941 digits: 4940 digits are read, and one more is
  // refused with EPublicKeyFile.
  EXPECT_EQ(ReadPublicKeyFile(folder / "k.KVK").N.size(), 4940u);
  WriteFile(folder / "k.KVK", std::string(4941, '7') + "\r\n65537\r\n16384\r\n");
  EXPECT_THROW(ReadPublicKeyFile(folder / "k.KVK"), EPublicKeyFile);
  // 5000 digits in G are refused as well.
  WriteFile(folder / "k.KVK", "1573\r\n" + std::string(5000, '7') + "\r\n256\r\n");
  EXPECT_THROW(ReadPublicKeyFile(folder / "k.KVK"), EPublicKeyFile);
}

// --- the one check: what encryption refuses, installing refuses, with one message per fault

struct KeyFault {
  // Names the instance in test output and in its gtest name, so it may hold only letters and
  // digits.
  const char* name;
  std::string text;     // the key file
  const char* message;  // a part of the message that names the fault
};

// Lets gtest print a fault by its name instead of its bytes, which may include a NUL and non-ASCII
// text.
void PrintTo(const KeyFault& fault, std::ostream* os) {
  *os << fault.name;
}

// Each fault changes one thing in an otherwise valid file built from the shared key, so the
// message must come from that fault. Plus builds values just outside the accepted ranges: n + 1 is
// even, n and 3n + 5 are not below n, n - 1 is refused on its own, and the factor P shares a
// factor with n.
std::vector<KeyFault> KeyFaults() {
  const testing::TestKeyPair& k = Key();
  const std::string& n = k.N;
  // Joins three lines with CRLF, the written form. Faults that need empty lines build their text
  // by hand.
  auto file = [](const std::string& a, const std::string& b, const std::string& c) {
    return a + "\r\n" + b + "\r\n" + c + "\r\n";
  };
  return {
      {"ByteOrderMark", "\xEF\xBB\xBF" + k.FileText(), "バイト順マーク"},
      {"PlusSign", file("+" + n, "65537", "256"), "\"+"},
      {"Blank", file(" " + n, "65537", "256"), "10 進数ではありません"},
      {"NulInNumber", file(n.substr(0, 5) + std::string(1, '\0') + n.substr(5), "65537", "256"), "\\x00"},
      {"EmptyG", "\r\n" + n + "\r\n\r\n256\r\n", "空です"},
      {"NegativeN", file("-" + n, "65537", "256"), "10 進数ではありません"},
      {"NZero", file("0", "65537", "256"), "小さすぎます"},
      {"NOne", file("1", "65537", "256"), "小さすぎます"},
      {"NFifteen", file("15", "65537", "256"), "小さすぎます"},
      {"NEven", file(Plus(n, 1), "65537", "256"), "偶数"},
      {"StrengthBeyondTheModulus", file(n, "65537", "1024"), "小さすぎます"},
      {"StrengthTooSmall", file(n, "65537", "40"), "扱えません"},
      {"StrengthTooLarge", file(n, "65537", "99999999999"), "扱えません"},
      {"StrengthWithSign", file(n, "65537", "+256"), "10 進数ではありません"},
      {"GZero", file(n, "0", "256"), "2 以上"},
      {"GOne", file(n, "1", "256"), "2 以上"},
      {"GIsN", file(n, n, "256"), "n 以上"},
      {"GThreeNPlusFive", file(n, Plus(n, 5, 3), "256"), "n 以上"},
      {"GIsNMinusOne", file(n, Plus(n, -1), "256"), "n - 1"},
      {"GSharesAFactor", file(n, k.P, "256"), "互いに素"},
  };
}

class KeyFaultTest : public ::testing::TestWithParam<KeyFault> {};

// One fault file goes through LoadPublicKeyFile, then InstallPublicKey, then
// EncryptFileForRecipient. The first message is the reference, and the other two calls must repeat
// it exactly and leave neither an installed key nor a container behind.
TEST_P(KeyFaultTest, IsRefusedAlikeByTheCheckByInstallingAndByEncrypting) {
  const KeyFault& fault = GetParam();
  TempFolder folder;
  WriteFile(folder / "bob.KVK", fault.text);
  WriteFile(folder / "notes.txt", "x");
  std::string message;
  try {
    LoadPublicKeyFile(folder / "bob.KVK");
    ADD_FAILURE() << "accepted";
  } catch (const Exception& error) {
    // If nothing throws, message stays empty, and the find checks below fail as well.
    message = error.what();
  }
  EXPECT_NE(message.find(fault.message), std::string::npos) << message;
  EXPECT_NE(message.find("bob.KVK"), std::string::npos) << message;
  // Bad numbers are quoted readably: no raw control bytes reach the user.
  EXPECT_TRUE(std::none_of(message.begin(), message.end(), [](char c) { return c >= 0 && c < 0x20; }))
      << message;

  try {
    InstallPublicKey(folder / "bob.KVK", folder / "Key");
    ADD_FAILURE() << "installed";
  } catch (const Exception& error) {
    EXPECT_EQ(error.what(), message);
  }
  EXPECT_FALSE(fs::exists(folder / "Key" / "bob.KVK"));
  TKOVA kova;
  try {
    EncryptFileForRecipient({folder / "bob.KVK", folder / "notes.txt"}, kova);
    ADD_FAILURE() << "encrypted";
  } catch (const Exception& error) {
    EXPECT_EQ(error.what(), message);
  }
  // This is the container name encryption would give notes.txt for recipient bob.
  EXPECT_FALSE(fs::exists(folder / "notes.txt_bob.KVX"));
}

// Each fault becomes its own test, with the fault's name as the suffix.
INSTANTIATE_TEST_SUITE_P(Faults, KeyFaultTest, ::testing::ValuesIn(KeyFaults()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PublicKeyCheck, AcceptsAGoodKeyInAnyLineEndsAndCanonicalisesItsNumbers) {
  const testing::TestKeyPair& k = Key();
  TempFolder folder;
  // Every number has leading zeros and the lines end in LF with no final line end. The loaded key
  // still equals the plain numbers, with strength as the integer 256.
  WriteFile(folder / "a.KVK", "00" + k.N + "\n0" + k.G + "\n0256");
  const TPublicKey key = LoadPublicKeyFile(folder / "a.KVK");
  EXPECT_EQ(key, (TPublicKey{k.N, k.G, 256}));
}

TEST(PublicKeyCheck, TheFingerprintIsTheSha1OfTheCanonicalTextInTenGroups) {
  const testing::TestKeyPair& k = Key();
  // The helper computes the expected value independently, and it must be ten groups of four
  // upper-case hex digits separated by spaces.
  const std::string expected = testing::OpenSslFingerprint(k.N, k.G, "256");
  EXPECT_TRUE(std::regex_match(expected, std::regex("([0-9A-F]{4} ){9}[0-9A-F]{4}")));
  EXPECT_EQ(KeyFingerprint({k.N, k.G, 256}), expected);
  // The same key written differently has the same fingerprint; another strength makes another key.
  TempFolder folder;
  // The fingerprint is taken over the canonical text, so a leading zero on N must not change it.
  WriteFile(folder / "a.KVK", "0" + k.N + "\n" + k.G + "\n256");
  EXPECT_EQ(KeyFingerprint(LoadPublicKeyFile(folder / "a.KVK")), expected);
  EXPECT_NE(KeyFingerprint({k.N, k.G, 255}), expected);

  // A stored key from the test vectors is checked too, taking its three lines as they stand as the
  // canonical text.
  const fs::path alice = testing::VectorFolder() / "alice@example.com.KVK";
  const std::vector<std::string> lines = SplitLines(ReadFile(alice));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(KeyFingerprint(LoadPublicKeyFile(alice)),
            testing::OpenSslFingerprint(lines[0], lines[1], lines[2]));
}

// Printable ASCII and valid UTF-8 are shown as they are. Any other byte becomes \xHH in upper
// case, and CR, LF, tab, quote and backslash get C-style escapes. With a limit, the middle is
// replaced by one ellipsis, and each escape or character counts as one unit and is never split.
// For example, limit 4 turns "12345" into two units, the ellipsis and one unit, and limit 10 keeps
// six units, then the ellipsis, then three.
TEST(PublicKeyCheck, ReadableTextEscapesWhatCannotBeShownAndElidesTheMiddle) {
  EXPECT_EQ(ReadableText("12ab"), "12ab");
  EXPECT_EQ(ReadableText(std::string("1\0\r\n\t\x7f\"\\", 8)), "1\\x00\\r\\n\\t\\x7F\\\"\\\\");
  EXPECT_EQ(ReadableText("日本\xff\xc3"), "日本\\xFF\\xC3");
  EXPECT_EQ(ReadableText("\xEF\xBB\xBF"
                         "1"),
            "\\xEF\\xBB\\xBF1");
  // An overlong two-byte form is not valid UTF-8, so both of its bytes are escaped.
  EXPECT_EQ(ReadableText("\xC0\xAF"), "\\xC0\\xAF");  // an overlong "/"
  EXPECT_EQ(ReadableText(std::string(30, '1') + std::string(30, '2'), 10), "111111…222");
  EXPECT_EQ(ReadableText("1234", 4), "1234");
  EXPECT_EQ(ReadableText("12345", 4), "12…5");
  EXPECT_EQ(ReadableText(std::string(20, '\x01') + "日本", 4),
            "\\x01\\x01…本");  // whole escapes and characters
  // A whole file's worth of text comes out at the asked length.
  EXPECT_EQ(ReadableText(std::string(8 << 20, '7'), 48), std::string(31, '7') + "…" + std::string(16, '7'));
}

// A pipe, a folder or a missing file given as the key is reported as what it is.
TEST(PublicKeyCheck, AKeyFileThatIsNotAFileIsReportedAsWhatItIs) {
  TempFolder folder;
  fs::create_directory(folder / "folder.KVK");
  // mkfifo is POSIX, and the ASSERT stops the test if the pipe cannot be made.
  ASSERT_EQ(::mkfifo((folder / "pipe.KVK").c_str(), 0600), 0);
  const std::pair<const char*, const char*> cases[] = {
      {"folder.KVK", "フォルダです"}, {"pipe.KVK", "名前付きパイプです"}, {"missing.KVK", "見つかりません"}};
  WriteFile(folder / "notes.txt", "x");
  TKOVA kova;
  for (const auto& kind : cases) {
    // Named copies: lambdas cannot capture structured bindings everywhere yet.
    const char* const name = kind.first;
    const char* const what = kind.second;
    // Each kind is tried three ways: loading, installing, and resolving then encrypting. Every
    // attempt must throw a message that names the kind.
    for (const auto& attempt : std::vector<std::function<void()>>{
             [&] { LoadPublicKeyFile(folder / name); },
             [&] { InstallPublicKey(folder / name, folder / "Key"); },
             [&] {
               EncryptFileForRecipient(
                   {ResolveRecipient((folder / name).string(), folder / "Key"), folder / "notes.txt"}, kova);
             }}) {
      try {
        attempt();
        ADD_FAILURE() << name;
      } catch (const Exception& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(what), std::string::npos) << name << ": " << message;
        // Only a missing file is "not found".
        if (std::string(name) != "missing.KVK") {
          EXPECT_EQ(message.find("見つかりません"), std::string::npos) << message;
        }
      }
    }
  }
}

// --- installing

TEST(InstallPublicKey, CreatesTheKeyFolderAndCopiesTheFileAsItIs) {
  TempFolder folder;
  const std::string text = Key().N + "\n" + Key().G + "\n256\n";
  WriteFile(folder / "bob.KVK", text);
  // The key folder does not exist yet and sits two levels down. Installing creates it and copies
  // the bytes unchanged, LF ends and final newline included.
  const TInstalledKey installed = InstallPublicKey(folder / "bob.KVK", folder / "home" / "Key");
  EXPECT_EQ(installed.Path, folder / "home" / "Key" / "bob.KVK");
  EXPECT_EQ(installed.Fingerprint, testing::OpenSslFingerprint(Key().N, Key().G, "256"));
  EXPECT_EQ(ReadFile(installed.Path), text);
  // The same key again, written differently, replaces the file silently.
  WriteFile(folder / "bob.KVK", Key().FileText());
  EXPECT_EQ(InstallPublicKey(folder / "bob.KVK", folder / "home" / "Key").Fingerprint, installed.Fingerprint);
  EXPECT_EQ(ReadFile(installed.Path), Key().FileText());
}

// Replacing the key under a name with a different key needs the third argument true. Without it,
// EKeyDiffers carries the installed path and both fingerprints, and the installed file stays as it
// was.
TEST(InstallPublicKey, AnotherKeyUnderTheSameNameIsRefusedWithBothFingerprints) {
  TempFolder folder;
  const testing::TestKeyPair other = testing::MakeTestKeyPair(256);
  WriteFile(folder / "bob.KVK", Key().FileText());
  InstallPublicKey(folder / "bob.KVK", folder / "Key");
  WriteFile(folder / "bob.KVK", other.FileText());
  const std::string oldPrint = testing::OpenSslFingerprint(Key().N, Key().G, "256");
  const std::string newPrint = testing::OpenSslFingerprint(other.N, other.G, "256");
  try {
    InstallPublicKey(folder / "bob.KVK", folder / "Key");
    ADD_FAILURE() << "swapped silently";
  } catch (const EKeyDiffers& error) {
    EXPECT_EQ(error.Installed(), folder / "Key" / "bob.KVK");
    EXPECT_EQ(error.InstalledFingerprint(), oldPrint);
    EXPECT_EQ(error.NewFingerprint(), newPrint);
    const std::string message = error.what();
    EXPECT_NE(message.find(oldPrint), std::string::npos);
    EXPECT_NE(message.find(newPrint), std::string::npos);
  }
  EXPECT_EQ(ReadFile(folder / "Key" / "bob.KVK"), Key().FileText());
  EXPECT_EQ(InstallPublicKey(folder / "bob.KVK", folder / "Key", true).Fingerprint, newPrint);
  EXPECT_EQ(ReadFile(folder / "Key" / "bob.KVK"), other.FileText());

  // An installed file that is no key is not replaced silently either.
  WriteFile(folder / "Key" / "carol.KVK", "junk");
  WriteFile(folder / "carol.KVK", Key().FileText());
  try {
    InstallPublicKey(folder / "carol.KVK", folder / "Key");
    ADD_FAILURE() << "replaced";
  } catch (const EKeyDiffers& error) {
    // An installed file that cannot be read as a key gives an empty installed fingerprint.
    EXPECT_TRUE(error.InstalledFingerprint().empty());
  }
  EXPECT_EQ(ReadFile(folder / "Key" / "carol.KVK"), "junk");
}

// Each of these is refused before anything is written: a file without the .KVK ending, a name that
// is only the ending in either case, and a missing file. None of them creates the key folder.
TEST(InstallPublicKey, RefusesWhatIsNotAKeyAndReportsAFailedCopy) {
  TempFolder folder;
  WriteFile(folder / "bob.txt", Key().FileText());
  EXPECT_THROW(InstallPublicKey(folder / "bob.txt", folder / "Key"), EPublicKeyFile);
  WriteFile(folder / ".KVK", Key().FileText());  // no name: no recipient
  EXPECT_THROW(InstallPublicKey(folder / ".KVK", folder / "Key"), EPublicKeyFile);
  WriteFile(folder / ".kvk", Key().FileText());
  EXPECT_THROW(InstallPublicKey(folder / ".kvk", folder / "Key"), EPublicKeyFile);
  EXPECT_THROW(InstallPublicKey(folder / "missing.KVK", folder / "Key"), EFileError);
  EXPECT_FALSE(fs::exists(folder / "Key"));

  WriteFile(folder / "bob.KVK", Key().FileText());
  // A folder in the target's place makes the copy fail with EFileError. The folder is removed
  // before the read-only case.
  fs::create_directories(folder / "Key" / "bob.KVK");
  EXPECT_THROW(InstallPublicKey(folder / "bob.KVK", folder / "Key"), EFileError);
  fs::remove(folder / "Key" / "bob.KVK");
  {
    testing::ReadOnlyFolder readOnly(folder / "Key");
    // GTEST_SKIP ends the test here when the folder cannot be made read-only.
    if (!readOnly.Ready()) GTEST_SKIP() << "cannot make a folder read-only here";
    EXPECT_THROW(InstallPublicKey(folder / "bob.KVK", folder / "Key"), EFileError);
  }
  // The failed copies must leave nothing in the key folder.
  EXPECT_TRUE(fs::is_empty(folder / "Key"));
}

// --- the recipients

std::vector<std::string> Names(const std::vector<TRecipient>& recipients) {
  // Collects each recipient's Name in list order.
  std::vector<std::string> names;
  for (const TRecipient& recipient : recipients) names.push_back(recipient.Name);
  return names;
}

// Only regular files ending in .KVK, in any case, are listed, with the ending removed and sorted
// without regard to case. When two files differ only in the case of the ending, both keep their
// full file names so they stay distinct. A folder named .KVK and other extensions are left out,
// and a missing folder lists nothing.
TEST(ListRecipients, ListsWhatTheWizardListsSortedWithoutRegardToCase) {
  TempFolder folder;
  for (const char* name : {"carol.KVK", "Bob.KVK", "alice@example.com.KVK", "dave.kvk", "erin.Kvk",
                           "notes.txt", "frank.KVK", "frank.kvk"}) {
    WriteFile(folder / name, "x");
  }
  fs::create_directory(folder / "folder.KVK");
  const std::vector<TRecipient> listed = ListRecipients(folder.path());
  EXPECT_EQ(Names(listed), (std::vector<std::string>{"alice@example.com", "Bob", "carol", "dave", "erin",
                                                     "frank.KVK", "frank.kvk"}));
  // Index 3 is dave after the case-insensitive sort, and its File keeps the lower-case ending
  // found on disk.
  EXPECT_EQ(listed[3].File, folder / "dave.kvk");
  EXPECT_TRUE(ListRecipients(folder / "missing").empty());
  // Every listed name finds its own file.
  for (const TRecipient& recipient : listed)
    EXPECT_EQ(ResolveRecipient(recipient.Name, folder.path()), recipient.File);
}

// A name is looked up in the key folder, with or without the ending, and an existing path is taken
// as given. Refused with EPublicKeyFile: a name found only outside the key folder (carol), an
// unknown name, empty text, a parent reference and a missing path.
TEST(ResolveRecipient, FindsNamesInTheKeyFolderOrTakesAPath) {
  TempFolder folder;
  fs::create_directory(folder / "Key");
  WriteFile(folder / "Key" / "bob.KVK", "x");
  WriteFile(folder / "carol.KVK", "x");
  EXPECT_EQ(ResolveRecipient("bob", folder / "Key"), folder / "Key" / "bob.KVK");
  EXPECT_EQ(ResolveRecipient("bob.KVK", folder / "Key"), folder / "Key" / "bob.KVK");
  EXPECT_EQ(ResolveRecipient((folder / "carol.KVK").string(), folder / "Key"), folder / "carol.KVK");
  for (const char* missing : {"carol", "nobody", "", "..", "/nowhere/x.KVK"}) {
    EXPECT_THROW(ResolveRecipient(missing, folder / "Key"), EPublicKeyFile) << missing;
  }
}

}  // namespace
}  // namespace corvane
