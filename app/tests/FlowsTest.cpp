// The three flows end to end: real keys, the real LHA library, files in temporary folders.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "app/flows/ContainerArchive.h"
#include "app/flows/DecryptionFlow.h"
#include "app/flows/EncryptionFlow.h"
#include "app/flows/KeyPairFlow.h"
#include "app/flows/PublicKeyFile.h"
#include "app/tests/FlowFixture.h"
#include "app/tests/LhaFixture.h"
#include "archive/Archives.h"
#include "platform/tests/TempFolder.h"
#include "platform/unlha32/Crc16.h"
#include "platform/unlha32/LhaEncoder.h"
#include "platform/unlha32/LhaHeader.h"
#include "symmetric/Rijndael.h"

namespace corvane {
namespace {
namespace fs = std::filesystem;
using namespace flowtest;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// --- key pairs

class KeyPairTest : public FlowTest, public ::testing::WithParamInterface<int32_t> {};

// Runs once for each strength in the instantiation below. It checks that the public key file holds
// exactly three lines: modulus, exponent and strength. It also checks that the private values the
// flow stores give back that same modulus.
TEST_P(KeyPairTest, WritesThreeCrLfLinesAndTheFourPrivateValues) {
  const int32_t strength = GetParam();
  const TKeyPairResult result = CreateKeyPair({strength, "alice@example.com", false}, kova, settings, home);
  EXPECT_EQ(result.PublicKeyFile, home / "alice@example.com.KVK");
  EXPECT_EQ(Entries(home), Names{"alice@example.com.KVK"});

  const std::string text = ReadFile(result.PublicKeyFile);
  const Names lines = SplitLines(text);
  ASSERT_EQ(lines.size(), 3u);
  // Joining the split lines with CR LF after each one must give back the whole text. A bare LF, a
  // missing final break or trailing bytes would each make the two strings differ.
  EXPECT_EQ(text, lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n");
  EXPECT_EQ(lines[1], "65537");
  // The third line is the strength in decimal. For the 1024 case it must read "1024".
  EXPECT_EQ(lines[2], std::to_string(strength));

  // The settings key is opened before the stored values are read. The same OpenKey call comes
  // before every later read of stored values in this file.
  settings.OpenKey(kCorvaneKeyPath);
  const std::string p = settings.ReadString("KOVA", "P", ""), q = settings.ReadString("KOVA", "Q", "");
  EXPECT_EQ(settings.ReadString("KOVA", "G", ""), "65537");
  EXPECT_EQ(settings.ReadString("KOVA", "KeyStrength", ""), std::to_string(strength));
  // The stored primes are the public modulus's: n = p^2 q.
  TKOVA fresh;
  // A fresh TKOVA is given only the stored P and Q and the exponent. It must derive the modulus
  // written on the file's first line. A zero return is taken as success.
  ASSERT_EQ(fresh.SetPrivateKey(p, q, "65537"), 0);
  std::string n, g;
  fresh.GetPublicKey(n, g);
  EXPECT_EQ(n, lines[0]);
}

// Each listed strength runs the test above once.
INSTANTIATE_TEST_SUITE_P(Strengths, KeyPairTest, ::testing::Values(256, 1024));

// Uses a store that records every write. This lets the test see how many writes happen and in what
// order, not only the final values.
TEST_F(FlowTest, KeyPairStoresThePrivateValuesInOrderInOneWrite) {
  MemorySettingsStore memory;
  CreateKeyPair({256, "bob", false}, kova, memory, home);
  // Exactly four writes are expected: one for each value, with no repeats and nothing extra.
  ASSERT_EQ(memory.writes.size(), 4u);
  Names order;
  for (const auto& write : memory.writes) {
    EXPECT_EQ(write.keyPath, kCorvaneKeyPath);
    EXPECT_EQ(write.subKey, "KOVA");
    order.push_back(write.name);
  }
  // Names is compared in order, so P, Q, G and KeyStrength must be written in exactly this
  // sequence.
  EXPECT_EQ(order, (Names{"P", "Q", "G", "KeyStrength"}));
}

// A key already exists. With consent false, the call throws EKeyExists and leaves both the stored
// P and the key file unchanged. With consent true, both are replaced.
TEST_F(FlowTest, ReplacingAStoredKeyNeedsConsent) {
  MakeKeyPair();
  const std::string oldFile = ReadFile(keyFile);
  settings.OpenKey(kCorvaneKeyPath);
  const std::string oldP = settings.ReadString("KOVA", "P", "");

  EXPECT_TRUE(PrivateKeyExists(settings));
  // The request's third field is the replace consent, false here.
  EXPECT_THROW(CreateKeyPair({256, "alice@example.com", false}, kova, settings, home), EKeyExists);
  settings.OpenKey(kCorvaneKeyPath);
  EXPECT_EQ(settings.ReadString("KOVA", "P", ""), oldP);
  EXPECT_EQ(ReadFile(keyFile), oldFile);

  CreateKeyPair({256, "alice@example.com", true}, kova, settings, home);
  settings.OpenKey(kCorvaneKeyPath);
  EXPECT_NE(settings.ReadString("KOVA", "P", ""), oldP);
  EXPECT_NE(ReadFile(keyFile), oldFile);
  // Replacing the key leaves a single key file in home, not a second one beside the old.
  EXPECT_EQ(Entries(home), Names{"alice@example.com.KVK"});
}

// Every refusal must leave no stored private key and nothing in home.
TEST_F(FlowTest, KeyPairRefusalsWriteNothing) {
  EXPECT_FALSE(PrivateKeyExists(settings));
  // Each of these strengths, including a negative one, is refused with EKeyStrength.
  for (int32_t strength : {47, 16385, -1}) {
    EXPECT_THROW(CreateKeyPair({strength, "a", false}, kova, settings, home), EKeyStrength);
  }
  // These are names that cannot stand as one plain file name in home: empty, containing a
  // separator, or a dot name.
  for (const char* name : {"", "a/b", "..", "."}) {
    EXPECT_THROW(CreateKeyPair({256, name, false}, kova, settings, home), EFileError) << name;
  }
  // The callback returns false on every call, so the flow stops at its first progress report and
  // throws ECancelled.
  EXPECT_THROW(CreateKeyPair({256, "a", false}, kova, settings, home,
                             [](TFlowStage, uint64_t, uint64_t) { return false; }),
               ECancelled);
  EXPECT_FALSE(PrivateKeyExists(settings));
  // home may not exist at all when nothing was written, so either a missing or an empty folder
  // passes.
  EXPECT_TRUE(!fs::exists(home) || fs::is_empty(home));
}

// The key file cannot be written into a read-only home. The flow must then throw EFileError
// without having stored the private values.
TEST_F(FlowTest, AnUnwritableProgramFolderLeavesTheStoredKeyAlone) {
  fs::create_directories(home);
  testing::ReadOnlyFolder readOnly(home);
  // Where the folder cannot be made read-only, the test is skipped rather than failed.
  if (!readOnly.Ready()) GTEST_SKIP() << "cannot make a folder read-only here";
  EXPECT_THROW(CreateKeyPair({256, "a", false}, kova, settings, home), EFileError);
  EXPECT_FALSE(PrivateKeyExists(settings));
}

// --- encryption and decryption

struct RoundTripCase {
  // The source file name, used as-is on disk and compared against the decrypted output's name.
  const char* name;
  // Byte count of the random content. It also seeds the generator below.
  std::size_t size;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << '"' << c.name << "\", " << c.size << " bytes";
}

// Parameterised over RoundTripCase. PrintTo above keeps each case readable in test listings.
class RoundTripTest : public FlowTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, EncryptsBesideTheSourceAndDecryptsToTheSameBytes) {
  const RoundTripCase& c = GetParam();
  MakeKeyPair();
  // The seed is the size, so each size gets its own repeatable content. For example, 5 << 20 gives
  // 5,242,880 bytes.
  const std::string content = RandomBytes(c.size, static_cast<unsigned>(c.size));
  const fs::path container = Encrypt(c.name, content);

  const std::string stem = std::string(c.name) + "_alice@example.com";  // the whole name, never cut
  // The container name is the source name, an underscore, the recipient name and .KVX, placed in
  // the source's own folder.
  EXPECT_EQ(container, src / (stem + ".KVX"));
  // Only the source and the container remain in src. No .RJN or .Enc file is left over from the
  // work.
  EXPECT_EQ(Entries(src), Sorted({c.name, stem + ".KVX"}));
  // The container holds two members. One is the session-key line, named from the container stem
  // with .RJN. The other is the payload, named from the source with .Enc.
  EXPECT_EQ(Sorted(ContainerMemberNames(container)), Sorted({stem + ".RJN", std::string(c.name) + ".Enc"}));
  // Encryption only reads the source; its bytes are unchanged.
  EXPECT_EQ(ReadFile(src / c.name), content);

  // A hidden name (".profile") is written only with consent.
  const TDecryptResult result = DecryptContainer({Received(container), false, true}, kova, settings);
  // The output lands in the container's folder under the source's original name, not a name
  // derived from the container.
  EXPECT_EQ(result.OutputFile, dst / c.name);
  EXPECT_EQ(result.OutputFolder, dst);
  EXPECT_EQ(ReadFile(dst / c.name), content);
  // dst then holds just the received container and the decrypted file.
  EXPECT_EQ(Entries(dst), Sorted({c.name, stem + ".KVX"}));
}

// Among the names, those a command text could misread: as a response file, a switch, a quote that ends the
// name, a line break.
INSTANTIATE_TEST_SUITE_P(
    SizesAndNames, RoundTripTest,
    ::testing::Values(RoundTripCase{"notes.txt", 0}, RoundTripCase{"notes.txt", 1},
                      RoundTripCase{"notes.txt", 5 << 20}, RoundTripCase{"README", 100},
                      RoundTripCase{"abc", 100}, RoundTripCase{"日本語の文書.txt", 100},
                      RoundTripCase{"my notes.txt", 100}, RoundTripCase{"表計算ソフト能力.csv", 100},
                      RoundTripCase{"ｶﾀｶﾅ.txt", 100}, RoundTripCase{"표와 한글.txt", 100},
                      RoundTripCase{"a\\b.txt", 100}, RoundTripCase{".profile", 100},
                      RoundTripCase{"@x.txt", 100}, RoundTripCase{"-x.txt", 100}, RoundTripCase{"@", 100},
                      RoundTripCase{"a\"b.txt", 100}, RoundTripCase{"new\nline", 100}));

// An output folder takes the result and the work; the source's or the container's folder is only read, so
// it may be read-only.
TEST_F(FlowTest, OutputFoldersTakeTheResultAndTheFoldersReadFromStayUntouched) {
  // The source folder is made read-only, and OutputFolder sends the container to out. Decryption
  // then writes into dst while the container stays in out.
  MakeKeyPair();
  const fs::path out = root / "out";
  fs::create_directories(out);
  WriteFile(src / "notes.txt", "to another folder");
  testing::ReadOnlyFolder readOnlySource(src);
  if (!readOnlySource.Ready()) GTEST_SKIP() << "cannot make a folder read-only here";
  TEncryptRequest request{keyFile, src / "notes.txt"};
  request.OutputFolder = out;
  // ContainerFileFor gives the target path before any work is done. Encryption must then write to
  // that same path.
  EXPECT_EQ(ContainerFileFor(request), out / "notes.txt_alice@example.com.KVX");
  const fs::path container = EncryptFileForRecipient(request, kova).Container;
  EXPECT_EQ(container, out / "notes.txt_alice@example.com.KVX");
  EXPECT_EQ(Entries(out), Names{"notes.txt_alice@example.com.KVX"});

  // The fourth request field names dst as the output folder. The container itself stays in out.
  const TDecryptResult result = DecryptContainer({container, false, false, dst}, kova, settings);
  EXPECT_EQ(result.OutputFile, dst / "notes.txt");
  EXPECT_EQ(result.OutputFolder, dst);
  EXPECT_EQ(ReadFile(dst / "notes.txt"), "to another folder");
  // dst gains only the output; no copy of the container is made there.
  EXPECT_EQ(Entries(dst), Names{"notes.txt"});
  {
    // For this block out is read-only as well. The output is removed first so that the second run
    // writes it afresh.
    testing::ReadOnlyFolder readOnlyContainer(out);
    fs::remove(dst / "notes.txt");
    DecryptContainer({container, false, false, dst}, kova, settings);
    EXPECT_EQ(ReadFile(dst / "notes.txt"), "to another folder");
  }
  // Once the block ends, out holds just the container, untouched by either decryption.
  EXPECT_EQ(Entries(out), Names{"notes.txt_alice@example.com.KVX"});

  // A folder that is not there, or is a file, is named before any work.
  for (const fs::path& folder : {root / "nowhere", src / "notes.txt"}) {
    // The same request is reused with a missing folder and then with a plain file as the output
    // folder. Both flows must refuse each with EFileError.
    request.OutputFolder = folder;
    EXPECT_THROW(EncryptFileForRecipient(request, kova), EFileError) << folder;
    EXPECT_THROW(DecryptContainer({container, true, false, folder}, kova, settings), EFileError) << folder;
  }
  // Neither refusal added anything to out or dst.
  EXPECT_EQ(Entries(out), Names{"notes.txt_alice@example.com.KVX"});
  EXPECT_EQ(Entries(dst), Names{"notes.txt"});
}

TEST_F(FlowTest, ARenamedContainerWithTheMembersReversedDecrypts) {
  MakeKeyPair();
  const fs::path container = Encrypt("notes.txt", "reversed");
  // MembersOf returns contents in the order of the names given: here the session-key line first,
  // then the payload.
  const auto [line, payload] = MembersOf(container, {"notes.txt_alice@example.com.RJN", "notes.txt.Enc"});
  // Builds a new stored archive with the payload member first. It gets a name with a space,
  // parentheses and a lowercase extension, so neither member order nor container name can be
  // relied on.
  WriteFile(
      dst / "attachment (1).kvx",
      testing::StoredLhaArchive({{"notes.txt.Enc", payload}, {"notes.txt_alice@example.com.RJN", line}}));
  // The output name comes from the .Enc member alone.
  EXPECT_EQ(Decrypt(dst / "attachment (1).kvx").OutputFile, dst / "notes.txt");
  EXPECT_EQ(ReadFile(dst / "notes.txt"), "reversed");
}

// Builds an older-form container by hand. The four-character session key is encrypted with kova's
// key, and the payload is encrypted with that session key.
TEST_F(FlowTest, AContainerWithAFourCharacterSessionKeyDecrypts) {
  MakeKeyPair();
  kova.SetKeyStrength(256);
  std::string line;
  // EncryptText fills line with the encrypted session key. A zero return is taken as success.
  ASSERT_EQ(kova.EncryptText("<AO=", line), 0);
  TMemoryStream in("an older container"), payload;
  // Encrypts the bytes read from in into payload under the four-character session key.
  EncryptFileStream(in, payload, "<AO=");
  // The .RJN line ends in CR LF. The payload member old.txt.Enc fixes the output name old.txt.
  WriteFile(dst / "old_alice.KVX",
            testing::StoredLhaArchive({{"old_alice.RJN", line + "\r\n"}, {"old.txt.Enc", payload.Data()}}));
  Decrypt(dst / "old_alice.KVX");
  EXPECT_EQ(ReadFile(dst / "old.txt"), "an older container");
}

// A payload member as a packer that compresses whatever it is given would write it, in a level-2 header.
std::string CompressedMember(const std::string& name, const std::string& data) {
  // Collects every block the encoder emits. Write appends it and returns 0.
  struct TStringSink final : lha::TSink {
    int Write(const uint8_t* bytes, size_t size) override {
      packed.append(reinterpret_cast<const char*>(bytes), size);
      return 0;
    }
    std::string packed;
  } sink;
  // Packs with -lh5- whatever the input is, even random-looking ciphertext.
  lha::TLzhEncoder encoder(*lha::FindMethod("-lh5-"), sink);
  encoder.Write(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  // Finish flushes what the encoder still holds. It must come before sink.packed.size() is read
  // for the header.
  encoder.Finish();
  lha::TMember member;
  member.name = name;
  member.method = "-lh5-";
  member.originalSize = data.size();
  member.compressedSize = sink.packed.size();
  // The header records the original and packed sizes and the CRC-16 of the unpacked data, started
  // from 0.
  member.crc = lha::Crc16(0, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  // The header followed directly by the packed bytes forms one member, ready to splice into an
  // archive.
  return lha::BuildLevel2Header(member) + sink.packed;
}

// A container made before containers had a tag (a four-character session key) relies on the CRC of its
// stored payload; one whose payload was packed compressed is extracted before it is decrypted.
TEST_F(FlowTest, UntaggedAndCompressedPayloadsAreCheckedAndDecrypt) {
  MakeKeyPair();
  kova.SetKeyStrength(256);
  std::string line;
  ASSERT_EQ(kova.EncryptText("<AO=", line), 0);
  // 200,000 random bytes from seed 3 make a payload long enough that an offset 5000 from the
  // archive's end lies inside it.
  const std::string plain = RandomBytes(200000, 3);
  TMemoryStream in(plain), payload;
  EncryptFileStream(in, payload, "<AO=");
  const std::string stored =
      testing::StoredLhaArchive({{"old_alice.RJN", line + "\r\n"}, {"old.bin.Enc", payload.Data()}});
  std::string flipped = stored;
  // The payload member is stored last and only the one-byte end mark follows it. This flip
  // therefore changes one bit of ciphertext, which only the stored CRC can catch.
  flipped[stored.size() - 5000] ^= 0x01;
  // The compressed member goes before the end mark, a zero byte.
  std::string compressed = testing::StoredLhaArchive({{"old_alice.RJN", line + "\r\n"}});
  // Inserting at size() - 1 puts the compressed member before the final zero byte, so the archive
  // still ends with its end mark.
  compressed.insert(compressed.size() - 1, CompressedMember("old.bin.Enc", payload.Data()));
  // Both the stored and the compressed form must give back the exact plaintext. The output is
  // removed after each pass so the next pass does not meet an existing file.
  for (const std::string& bytes : {stored, compressed}) {
    WriteFile(dst / "old_alice.KVX", bytes);
    Decrypt(dst / "old_alice.KVX");
    // EXPECT_TRUE on == keeps a failure from printing 200,000 bytes.
    EXPECT_TRUE(ReadFile(dst / "old.bin") == plain);
    fs::remove(dst / "old.bin");
  }
  WriteFile(dst / "old_alice.KVX", flipped);
  try {
    Decrypt(dst / "old_alice.KVX");
    ADD_FAILURE() << "decrypted";
  } catch (const EContainerError& error) {
    // The damaged-container message must match exactly.
    EXPECT_STREQ(error.what(), "暗号ファイルが壊れています。");
  }
  // The refused container leaves no output and no extracted member behind.
  EXPECT_EQ(Entries(dst), Names{"old_alice.KVX"});
}

// These are named by the older rule (letter_... for letter.txt): a container's name never mattered.
TEST_F(FlowTest, TheKnownContainersDecryptWithTheirPrivateKey) {
  // The known containers come from CORVANE_VECTORS when it is set, or else from the compile-time
  // fallback folder.
  const char* vectors = std::getenv("CORVANE_VECTORS");
  const fs::path folder = fs::path(vectors ? vectors : CORVANE_VECTORS_FALLBACK) / "container";
  fs::create_directories(root / "config" / "Tessaly");
  // The vectors' private key ini is copied to root/config/Tessaly/Corvane.ini before decrypting.
  fs::copy_file(folder / "private-key.ini", root / "config" / "Tessaly" / "Corvane.ini");
  for (const fs::path& container : {folder / "letter_alice@example.com.KVX",
                                    folder / "enc-first-level0" / "letter_alice@example.com.KVX"}) {
    // Each container gets its own temporary folder, so the second decryption does not meet the
    // first one's letter.txt.
    TempFolder out;
    fs::copy_file(container, out / container.filename());
    // The output is letter.txt, taken from the member, whatever the older container name was.
    EXPECT_EQ(Decrypt(out / container.filename()).OutputFile, out / "letter.txt");
    EXPECT_EQ(ReadFile(out / "letter.txt"), ReadFile(folder / "letter.txt")) << container;
    EXPECT_EQ(Entries(out.path()), Sorted({"letter.txt", container.filename().string()}));
  }
}

// Containers whose member names are stored in code page 932, one for each header level 0, 1 and 2.
// Each must decrypt to its Japanese name.
TEST_F(FlowTest, ContainersFromJapaneseWindowsDecryptUnderTheirJapaneseNames) {
  const char* vectors = std::getenv("CORVANE_VECTORS");
  const fs::path known = fs::path(vectors ? vectors : CORVANE_VECTORS_FALLBACK);
  const fs::path folder = known / "container-cp932";
  fs::create_directories(root / "config" / "Tessaly");
  fs::copy_file(known / "container" / "private-key.ini", root / "config" / "Tessaly" / "Corvane.ini");
  const std::pair<fs::path, std::string> cases[] = {
      {folder / "level0" / "表計算ソフト能力_alice@example.com.KVX", "表計算ソフト能力.csv"},
      {folder / "level1" / "見積書_alice@example.com.KVX", "見積書.txt"},
      {folder / "level2" / "表計算ソフト能力_alice@example.com.KVX", "表計算ソフト能力.csv"},
  };
  for (const auto& [container, source] : cases) {
    // Tags any failure with the container being checked.
    SCOPED_TRACE(container);
    TempFolder out;
    fs::copy_file(container, out / container.filename());
    // The output takes the decoded Japanese name and is compared against the expected file of that
    // name.
    EXPECT_EQ(Decrypt(out / container.filename()).OutputFile, out / source);
    EXPECT_EQ(ReadFile(out / source), ReadFile(folder / source));
    EXPECT_EQ(Entries(out.path()), Sorted({source, container.filename().string()}));
  }
}

// Runs a shell command; its exit status, with stdout and stderr in `output`.
int Shell(const std::string& command, std::string& output) {
  // A UTF-8 C locale is set for the command, and stderr is merged into the same pipe as stdout.
  FILE* pipe = ::popen(("export LC_ALL=C.UTF-8; " + command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  output.clear();
  char buffer[4096];
  // Reads until fread returns 0 and appends exactly n bytes each time, so zero bytes in the output
  // are kept.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = ::pclose(pipe);
  // A command ended by a signal gives -1, the same value as a popen failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// command -v exits 0 only when the name resolves. The tests use this to skip tools that are not
// installed.
bool HaveProgram(const std::string& name) {
  std::string ignored;
  return Shell("command -v " + name, ignored) == 0;
}

TEST_F(FlowTest, AJapaneseNameIsStoredForJapaneseWindowsAndOtherProgramsReadTheContainer) {
  MakeKeyPair();
  const fs::path container = Encrypt("表計算ソフト能力.csv", "a,b\n1,2\n");
  // The exact bytes the stem is expected to be stored as in the headers, compared byte for byte.
  const std::string sheet = "\x95\x5c\x8c\x76\x8e\x5a\x83\x5c\x83\x74\x83\x67\x94\x5c\x97\xcd";
  // LhaStoredNames reports each member's raw name bytes and the code page its header records.
  const std::vector<testing::LhaStoredName> stored = testing::LhaStoredNames(ReadFile(container));
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(Sorted({stored[0].bytes, stored[1].bytes}),
            Sorted({sheet + ".csv_alice@example.com.RJN", sheet + ".csv.Enc"}));
  // Both headers must record code page 932.
  EXPECT_EQ(stored[0].codePage, 932u);
  EXPECT_EQ(stored[1].codePage, 932u);

  const Names members = {"表計算ソフト能力.csv_alice@example.com.RJN", "表計算ソフト能力.csv.Enc"};
  const auto [line, payload] = MembersOf(container, members);
  std::string output;
  // bsdtar is used only when present. Under the C locale, sort orders by bytes: after the shared
  // prefix ending in ".csv", '.' (0x2E) comes before '_' (0x5F), so the .Enc member is listed
  // first.
  if (HaveProgram("bsdtar")) {
    ASSERT_EQ(Shell("bsdtar -tf '" + container.string() + "' | sort", output), 0) << output;
    EXPECT_EQ(output, members[1] + "\n" + members[0] + "\n");
  }
  // These take the header bytes as they are, so the files they write have other names; the content is
  // the same. (7z also splits the name at each 0x5C byte.)
  const std::pair<const char*, const char*> peers[] = {
      {"lhasa", "lhasa xq '%a'"}, {"7z", "7z x -y '%a'"}, {"jlha", "jlha x '%a'"}};
  // Each optional tool extracts the container in its own temporary folder. %a is replaced by the
  // container path.
  for (const auto& [program, pattern] : peers) {
    if (!HaveProgram(program)) continue;
    SCOPED_TRACE(program);
    TempFolder out;
    std::string command = pattern;
    command.replace(command.find("%a"), 2, container.string());
    ASSERT_EQ(Shell("cd '" + out.path().string() + "' && " + command, output), 0) << output;
    Names contents;
    // Collects every regular file at any depth, since a split name can create subfolders.
    for (const auto& entry : fs::recursive_directory_iterator(out.path()))
      if (entry.is_regular_file()) contents.push_back(ReadFile(entry.path()));
    // Only contents are compared, as a sorted set, because these tools name the files differently.
    EXPECT_EQ(Sorted(contents), Sorted({line, payload}));
  }
}

// A second key pair is made with its own settings store and home folder. The container is
// encrypted for that key and then decrypted with this test's stored key.
TEST_F(FlowTest, AContainerForAnotherKeyIsRefusedAndLeavesNothing) {
  MakeKeyPair();
  TKOVA other;
  MemorySettingsStore otherSettings;
  const fs::path otherKey =
      CreateKeyPair({256, "bob", false}, other, otherSettings, root / "bob").PublicKeyFile;
  WriteFile(src / "notes.txt", "for bob");
  // kova only encrypts here, using the other key's public file.
  const fs::path container = Received(EncryptFileForRecipient({otherKey, src / "notes.txt"}, kova).Container);
  try {
    Decrypt(container);
    ADD_FAILURE() << "decrypted";
  } catch (const ENotForYourKey& error) {
    // The not-for-your-key message must match exactly.
    EXPECT_STREQ(error.what(), "これは、今のあなたの鍵用に暗号化されたものではありません。");
  }
  // dst keeps only the received container.
  EXPECT_EQ(Entries(dst), Names{"notes.txt_bob.KVX"});
}

TEST_F(FlowTest, AForeignContainerIsRefusedBeforeItsPayloadIsWrittenOut) {
  MakeKeyPair();
  const fs::path container = Received(Encrypt("big.bin", RandomBytes(1 << 20, 9)));
  MakeKeyPair();  // a new key: the container is no longer for us
  uint64_t largest = 0;
  const auto watch = [&](TFlowStage stage, uint64_t, uint64_t total) {
    if (stage == TFlowStage::stExtracting) largest = std::max(largest, total);
    return true;
  };
  // The refusal must come after extracting only the short .RJN member. A reported total of 4096 or
  // more would mean more than that had been extracted.
  EXPECT_THROW(DecryptContainer({container, false}, kova, settings, watch), ENotForYourKey);
  EXPECT_LT(largest, 4096u);  // only the session-key line was extracted
}

TEST_F(FlowTest, MemberNamesThatNoCommandCanCarryStillDecrypt) {
  MakeKeyPair();
  // The payload member's name holds double quotes. The output must take that name without the .Enc
  // suffix.
  WriteFile(dst / "q.KVX", ContainerNamed("say \"hi\".Enc", "quoted"));
  EXPECT_EQ(Decrypt(dst / "q.KVX").OutputFile, dst / "say \"hi\"");
  EXPECT_EQ(ReadFile(dst / "say \"hi\""), "quoted");
  // Only the container and the quoted-name output remain in dst.
  EXPECT_EQ(Entries(dst), Sorted({"q.KVX", "say \"hi\""}));
}

TEST_F(FlowTest, WithoutAStoredKeyNothingDecrypts) {
  MakeKeyPair();
  const fs::path container = Received(Encrypt("notes.txt", "x"));
  // A settings store over a folder that holds no key. The refusal is ENotForYourKey, the same as
  // for a container made for another key.
  IniSettingsStore empty(root / "other-config");
  EXPECT_THROW(DecryptContainer({container, false}, kova, empty), ENotForYourKey);
  EXPECT_EQ(Entries(dst), Names{"notes.txt_alice@example.com.KVX"});
}

TEST_F(FlowTest, AFlippedByteIsRefusedAsDamagedWithNoOutput) {
  MakeKeyPair();
  const fs::path container = Received(Encrypt("notes.txt", RandomBytes(4000, 7)));
  // Random data does not compress, so the payload is stored as it is: flip one of its bytes.
  const std::string payload =
      MembersOf(container, {"notes.txt.Enc", "notes.txt_alice@example.com.RJN"}).first;
  std::string bytes = ReadFile(container);
  // find can locate the payload in the raw archive only because the payload is stored
  // uncompressed.
  const std::size_t at = bytes.find(payload);
  ASSERT_NE(at, std::string::npos);
  // Flips the lowest bit of the payload's middle byte.
  bytes[at + payload.size() / 2] ^= 0x01;
  WriteFile(container, bytes);
  try {
    Decrypt(container);
    ADD_FAILURE() << "decrypted";
  } catch (const EContainerError& error) {
    EXPECT_STREQ(error.what(), "暗号ファイルが壊れています。");
  }
  EXPECT_EQ(Entries(dst), Names{"notes.txt_alice@example.com.KVX"});
}

// Each malformed archive must be refused with EContainerError, write nothing into dst, and create
// nothing outside it.
TEST_F(FlowTest, ContainersOfTheWrongShapeAreRefused) {
  MakeKeyPair();
  using Members = std::vector<std::pair<std::string, std::string>>;
  // The shapes cover: traversal, absolute and subfolder names with either separator; a name in no
  // known encoding; a drive prefix; dot-only stems; a missing, extra or doubled member; a
  // lowercase .rjn; an over-long key line; and an empty archive.
  const Members shapes[] = {
      {{"../x.Enc", "p"}, {"a_b.RJN", "k"}},
      {{"/tmp/corvane-abs.Enc", "p"}, {"a_b.RJN", "k"}},
      {{"sub/x.Enc", "p"}, {"a_b.RJN", "k"}},
      {{"sub\\x.Enc", "p"}, {"a_b.RJN", "k"}},
      {{"\x81\x20.Enc", "p"}, {"a_b.RJN", "k"}},  // neither UTF-8 nor code page 932
      {{"C:x.Enc", "p"}, {"a_b.RJN", "k"}},
      {{"..Enc", "p"}, {"a_b.RJN", "k"}},
      {{"...Enc", "p"}, {"a_b.RJN", "k"}},
      {{".Enc", "p"}, {"a_b.RJN", "k"}},
      {{"x.Enc", "p"}},
      {{"x.Enc", "p"}, {"a_b.RJN", "k"}, {"extra.txt", "e"}},
      {{"x.Enc", "p"}, {"y.Enc", "k"}},
      {{"x.Enc", "p"}, {"a_b.rjn", "k"}},
      {{"x.Enc", "p"}, {"a_b.RJN", std::string(70000, 'a')}},  // no session-key line is that long
      {},
  };
  for (const Members& members : shapes) {
    WriteFile(dst / "c.KVX", testing::StoredLhaArchive(members));
    // The failure message names the first member, or is empty for the empty archive.
    EXPECT_THROW(Decrypt(dst / "c.KVX"), EContainerError) << (members.empty() ? "" : members[0].first);
    EXPECT_EQ(Entries(dst), Names{"c.KVX"});
  }
  // These are where the traversal and absolute members would have landed.
  EXPECT_FALSE(fs::exists(root / "x"));
  EXPECT_FALSE(fs::exists("/tmp/corvane-abs"));
  // An empty file, plain text and random bytes are not archives at all.
  for (const std::string& junk :
       {std::string(), std::string("not an archive at all"), RandomBytes(3000, 3)}) {
    WriteFile(dst / "c.KVX", junk);
    EXPECT_THROW(Decrypt(dst / "c.KVX"), EContainerError);
    EXPECT_EQ(Entries(dst), Names{"c.KVX"});
  }
  // A missing container is a file error, not a container error.
  EXPECT_THROW(Decrypt(dst / "missing.KVX"), EFileError);
}

TEST_F(FlowTest, AMemberNameInNoKnownEncodingIsReportedAsSuch) {
  MakeKeyPair();
  // The same name in no known encoding as among the shapes above, here checked for its specific
  // message.
  WriteFile(dst / "c.KVX", testing::StoredLhaArchive({{"\x81\x20.Enc", "p"}, {"a_b.RJN", "k"}}));
  try {
    Decrypt(dst / "c.KVX");
    ADD_FAILURE() << "decrypted";
  } catch (const EContainerError& error) {
    // The message is the unreadable-name text, not the general damaged-container one.
    EXPECT_STREQ(error.what(), kUnreadableNameText);
  }
  EXPECT_EQ(Entries(dst), Names{"c.KVX"});
}

TEST_F(FlowTest, ADamagedStoredKeyIsReportedAndLeavesNothing) {
  MakeKeyPair();
  const fs::path container = Received(Encrypt("notes.txt", "x"));
  const std::pair<const char*, const char*> damages[] = {
      {"KeyStrength", "abc"}, {"KeyStrength", "0"}, {"P", "1x"}};
  // Each pass makes a fresh key pair and then overwrites one stored value with a damaged one. Any
  // Exception is accepted, but dst must gain nothing.
  for (const auto& [name, value] : damages) {
    MakeKeyPair();
    settings.OpenKey(kCorvaneKeyPath);
    settings.WriteString("KOVA", name, value);
    EXPECT_THROW(Decrypt(container), Exception) << name << "=" << value;
    EXPECT_EQ(Entries(dst), Names{"notes.txt_alice@example.com.KVX"});
  }
}

// A repeatable fuzz: 150 rounds from seed 42. Each round must either decrypt to the exact content
// or throw, and in both cases leave only c.KVX in dst.
TEST_F(FlowTest, AnyDamageToAContainerIsRefusedCleanlyOrDecryptsExactly) {
  MakeKeyPair();
  const std::string content = "a short letter that compresses: " + std::string(300, 'a');
  const std::string good = ReadFile(Encrypt("notes.txt", content));
  std::mt19937 engine(42);
  for (int round = 0; round < 150; ++round) {
    std::string bytes = good;
    // engine() % 4 is 0 to 3, so each round overwrites 1 to 4 bytes.
    const int flips = 1 + static_cast<int>(engine() % 4);
    // Each overwrite puts a random value at a random offset; the same offset may be hit twice.
    for (int i = 0; i < flips; ++i) bytes[engine() % bytes.size()] = static_cast<char>(engine() & 0xFF);
    // Rounds 0, 10 and so on through 140, 15 in all, also cut the file to a random shorter length,
    // possibly to nothing.
    if (round % 10 == 0) bytes.resize(engine() % bytes.size());
    WriteFile(dst / "c.KVX", bytes);
    try {
      Decrypt(dst / "c.KVX");
      // A change the container does not depend on (a time stamp, say) still gives the exact file.
      EXPECT_EQ(ReadFile(dst / "notes.txt"), content) << round;
      // A success is removed so the next round starts from just c.KVX.
      fs::remove(dst / "notes.txt");
    } catch (const Exception&) {
    }
    // ASSERT stops at the first round that leaves anything behind and reports its number.
    ASSERT_EQ(Entries(dst), Names{"c.KVX"}) << round;
  }
}

TEST_F(FlowTest, AnExistingOutputIsReplacedOnlyWithConsent) {
  MakeKeyPair();
  const fs::path container = Received(Encrypt("notes.txt", "new"));
  WriteFile(dst / "notes.txt", "old");
  // PrepareDecryption names the output path before any work is done.
  EXPECT_EQ(PrepareDecryption(container, kova, settings)->OutputFile(), dst / "notes.txt");
  try {
    Decrypt(container);
    ADD_FAILURE() << "replaced without consent";
  } catch (const EOutputExists& error) {
    // The refusal carries the path that already exists.
    EXPECT_EQ(error.Path(), dst / "notes.txt");
  }
  EXPECT_EQ(ReadFile(dst / "notes.txt"), "old");
  // The refused run left the old file and added nothing.
  EXPECT_EQ(Entries(dst), Sorted({"notes.txt", "notes.txt_alice@example.com.KVX"}));
  Decrypt(container, true);
  EXPECT_EQ(ReadFile(dst / "notes.txt"), "new");
}

TEST_F(FlowTest, FilesNamedLikeIntermediatesAreNeverTouched) {
  // Files already carrying the intermediate names sit beside the source. The flows must neither
  // read, replace nor remove them.
  MakeKeyPair();
  WriteFile(src / "notes.txt.Enc", "mine");
  WriteFile(src / "notes.txt_alice@example.com.RJN", "mine too");
  WriteFile(src / "notes.txt_alice@example.com.KVX", "an old container, replaced whole");
  WriteFile(src / "notes.txt", "data");
  // The third field is set, and the existing container path is the target. Listing its members
  // below shows a real container now stands there.
  const fs::path container = EncryptFileForRecipient({keyFile, src / "notes.txt", true}, kova).Container;
  // Both files with the members' names keep their own content.
  EXPECT_EQ(ReadFile(src / "notes.txt.Enc"), "mine");
  EXPECT_EQ(ReadFile(src / "notes.txt_alice@example.com.RJN"), "mine too");
  EXPECT_EQ(Sorted(ContainerMemberNames(container)),
            Sorted({"notes.txt_alice@example.com.RJN", "notes.txt.Enc"}));

  // Decrypting beside files of the members' names leaves them as they are too.
  const fs::path received = Received(container);
  WriteFile(dst / "notes.txt.Enc", "theirs");
  WriteFile(dst / "notes.txt_alice@example.com.RJN", "theirs too");
  Decrypt(received);
  // The output comes from the container's members, not from the look-alike files in dst.
  EXPECT_EQ(ReadFile(dst / "notes.txt"), "data");
  EXPECT_EQ(ReadFile(dst / "notes.txt.Enc"), "theirs");
  EXPECT_EQ(ReadFile(dst / "notes.txt_alice@example.com.RJN"), "theirs too");
}

// Each malformed recipient key file must be refused with its own exception type, before anything
// is written to src.
TEST_F(FlowTest, BadRecipientKeyFilesAreRefusedBeforeAnythingIsWritten) {
  MakeKeyPair();
  // The real modulus is taken so that the files below can have one bad field each.
  const std::string n = ReadPublicKeyFile(keyFile).N;
  WriteFile(src / "notes.txt", "x");
  const TEncryptRequest request{root / "bad.KVK", src / "notes.txt"};
  const auto refused = [&](const std::string& text) {
    WriteFile(root / "bad.KVK", text);
    EncryptFileForRecipient(request, kova);
  };
  // Empty text and a two-line file fail as lists before any number is read.
  EXPECT_THROW(refused(""), EListError);
  EXPECT_THROW(refused("123\r\n65537\r\n"), EListError);
  // The three lines are present, but the modulus, the strength or the strength's range is bad.
  EXPECT_THROW(refused("x\r\n65537\r\n256\r\n"), EPublicKeyFile);
  EXPECT_THROW(refused(n + "\r\n65537\r\nabc\r\n"), EPublicKeyFile);
  EXPECT_THROW(refused(n + "\r\n65537\r\n40\r\n"), EKeyStrength);
  // Numbers that give no usable key: refused rather than packed into a container nobody can open.
  EXPECT_THROW(refused("0\r\n65537\r\n256\r\n"), EPublicKeyFile);
  EXPECT_THROW(refused("-5\r\n65537\r\n256\r\n"), EPublicKeyFile);
  // No refusal wrote anything into src.
  EXPECT_EQ(Entries(src), Names{"notes.txt"});
}

// A repeatable fuzz over the key file: 100 rounds from seed 7. Every round must either make a
// container or throw, and src must hold only the source afterwards.
TEST_F(FlowTest, AnyKeyFileBytesGiveAClearRefusalOrAContainer) {
  MakeKeyPair();
  const std::string good = ReadFile(keyFile);
  WriteFile(src / "notes.txt", "x");
  std::mt19937 engine(7);
  const std::string alphabet = "0123456789\r\n-+ x\xff";
  for (int round = 0; round < 100; ++round) {
    // Odd rounds start from the good key file; even rounds start from up to 199 zeros.
    std::string text = round % 2 ? good : std::string(engine() % 200, '0');
    for (char& c : text) {
      // About one character in 16 is replaced by one from the alphabet: digits, CR, LF, signs,
      // space, 'x' or the byte 0xFF.
      if (engine() % 16 == 0) c = alphabet[engine() % alphabet.size()];
    }
    WriteFile(root / "k.KVK", text);
    try {
      EncryptFileForRecipient({root / "k.KVK", src / "notes.txt"}, kova);
      // A success is removed. Its name comes from the key file's stem k.
      fs::remove(src / "notes.txt_k.KVX");
    } catch (const Exception&) {
    }
    ASSERT_EQ(Entries(src), Names{"notes.txt"}) << round;
  }
}

TEST_F(FlowTest, AMissingSourceIsAFileError) {
  MakeKeyPair();
  // A missing path, a folder and a device are each refused as file errors.
  EXPECT_THROW(EncryptFileForRecipient({keyFile, src / "missing.txt"}, kova), EFileError);
  EXPECT_THROW(EncryptFileForRecipient({keyFile, src}, kova), EFileError);
  EXPECT_THROW(EncryptFileForRecipient({keyFile, "/dev/null"}, kova), EFileError);
  ASSERT_EQ(::mkfifo((src / "pipe").c_str(), 0600), 0);  // must not wait for a writer
  try {
    EncryptFileForRecipient({keyFile, src / "pipe"}, kova);
    ADD_FAILURE() << "a pipe was encrypted";
  } catch (const EFileError& error) {
    // find checks only that the not-a-regular-file text appears within the message.
    EXPECT_NE(std::string(error.what()).find("通常のファイルではありません"), std::string::npos)
        << error.what();
  }
  // The pipe given as the key file, with the real key file as the source, is also a file error.
  EXPECT_THROW(EncryptFileForRecipient({src / "pipe", keyFile}, kova), EFileError);
  EXPECT_THROW(Decrypt(src / "pipe"), EFileError);
  fs::remove(src / "pipe");
  // After the pipe is removed, src is empty: no refusal left a container or a partial file.
  EXPECT_TRUE(fs::is_empty(src));
}

TEST_F(FlowTest, ReadOnlyFoldersGiveAClearErrorAndLoseNothing) {
  MakeKeyPair();
  const fs::path container = Received(Encrypt("notes.txt", "data"));
  // The container left in src is removed, so src starts with only the source.
  fs::remove(src / "notes.txt_alice@example.com.KVX");
  {
    testing::ReadOnlyFolder readOnlySource(src);
    testing::ReadOnlyFolder readOnlyTarget(dst);
    // The skip happens inside the block, and leaving the block restores both folders.
    if (!readOnlySource.Ready() || !readOnlyTarget.Ready()) GTEST_SKIP() << "cannot make a folder read-only";
    EXPECT_THROW(EncryptFileForRecipient({keyFile, src / "notes.txt"}, kova), EFileError);
    EXPECT_THROW(Decrypt(container), EFileError);
  }
  // Once the folders are writable again, every file is as it was before the refusals.
  EXPECT_EQ(Entries(src), Names{"notes.txt"});
  EXPECT_EQ(ReadFile(src / "notes.txt"), "data");
  EXPECT_EQ(Entries(dst), Names{"notes.txt_alice@example.com.KVX"});
}

TEST_F(FlowTest, CancellingLeavesNothingBehind) {
  MakeKeyPair();
  // Builds a callback that continues for every stage except the one given, and returns false the
  // first time that stage reports.
  const auto cancelAt = [](TFlowStage wanted) {
    return [wanted](TFlowStage stage, uint64_t, uint64_t) { return stage != wanted; };
  };
  WriteFile(src / "big.bin", RandomBytes(3 << 20, 11));
  for (TFlowStage stage : {TFlowStage::stEncrypting, TFlowStage::stPacking}) {
    EXPECT_THROW(EncryptFileForRecipient({keyFile, src / "big.bin"}, kova, cancelAt(stage)), ECancelled);
    // Cancelling either encryption stage leaves only the source in src.
    EXPECT_EQ(Entries(src), Names{"big.bin"});
  }
  // A complete run then makes the container that the decryption cancels need.
  const fs::path container = Received(EncryptFileForRecipient({keyFile, src / "big.bin"}, kova).Container);
  for (TFlowStage stage : {TFlowStage::stExtracting, TFlowStage::stDecrypting}) {
    EXPECT_THROW(DecryptContainer({container, false}, kova, settings, cancelAt(stage)), ECancelled);
    // Cancelling either decryption stage leaves only the received container in dst.
    EXPECT_EQ(Entries(dst), Names{"big.bin_alice@example.com.KVX"});
  }
}

TEST_F(FlowTest, ProgressCoversTheWholePayload) {
  MakeKeyPair();
  WriteFile(src / "big.bin", RandomBytes(1 << 20, 5));
  uint64_t encrypted = 0, total = 0;
  EncryptFileForRecipient({keyFile, src / "big.bin"}, kova,
                          [&](TFlowStage stage, uint64_t done, uint64_t all) {
                            // The comma operator sets both values, so after the run they hold the
                            // last encrypting report.
                            if (stage == TFlowStage::stEncrypting) encrypted = done, total = all;
                            return true;
                          });
  // The last encrypting report must reach the full payload: done and total both equal 1 << 20,
  // that is 1,048,576 bytes.
  EXPECT_EQ(encrypted, 1u << 20);
  EXPECT_EQ(total, 1u << 20);
}

}  // namespace
}  // namespace corvane
