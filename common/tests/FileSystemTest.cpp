// The file-system layer, through its interface only, so the same tests run on Linux and under wine: no
// name is replaced unasked, Japanese names survive the trip to the system and back, 64-bit offsets work,
// and an owned folder is safe from everyone but its owner while the owner lives.
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/FileSystem.h"

namespace corvane::fsys {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

class FileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name =
        std::string("corvane-fs-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = Utf8(fs::temp_directory_path() / name);
    fs::remove_all(PathOf(dir_));
    fs::create_directory(PathOf(dir_));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(PathOf(dir_), ignored);
  }

  std::string At(const std::string& name) const { return dir_ + "/" + name; }

  void Write(const std::string& name, const std::string& data) {
    TFile file;
    ASSERT_EQ(Open(At(name), TAccess::acCreateTruncate, file), 0);
    ASSERT_EQ(file.Write(data.data(), data.size()), 0);
    ASSERT_EQ(file.Close(), 0);
  }

  std::string Read(const std::string& name) {
    TFile file;
    TFileInfo info;
    if (OpenRegular(At(name), file, &info) != 0) return "<cannot open>";
    std::string data(static_cast<std::size_t>(info.size) + 1, '\0');
    std::size_t got = 0;
    if (file.Read(data.data(), data.size(), got) != 0) return "<cannot read>";
    data.resize(got);
    return data;
  }

  std::string dir_;
};

// Exclusive creation refuses a name that is taken and leaves the file there as it was; binary data (CR
// LF, Ctrl-Z, NUL) comes back byte for byte, as no text mode touches it.
TEST_F(FileSystem, ExclusiveCreateRefusesATakenNameAndKeepsBytesAsTheyAre) {
  const std::string data("line\r\nnext\n\x1a\0end", 15);
  Write("taken", data);
  TFile file;
  EXPECT_EQ(Open(At("taken"), TAccess::acCreateExclusive, file), EEXIST);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(Read("taken"), data);

  ASSERT_EQ(Open(At("new"), TAccess::acCreateExclusive, file), 0);
  ASSERT_EQ(file.Write("abc", 3), 0);
  ASSERT_EQ(file.Sync(), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(Read("new"), "abc");
}

// Placing without consent refuses a taken name and leaves both files intact; with consent it replaces in
// one step; a free name is simply taken.
TEST_F(FileSystem, PlaceWithoutReplaceRefusesAndLeavesBothFiles) {
  Write("made", "new content");
  Write("there", "old content");
  EXPECT_EQ(Place(At("made"), At("there"), false), EEXIST);
  EXPECT_EQ(Read("made"), "new content");
  EXPECT_EQ(Read("there"), "old content");

  EXPECT_EQ(Place(At("made"), At("there"), true), 0);
  EXPECT_EQ(Read("there"), "new content");
  EXPECT_FALSE(Exists(At("made")));

  EXPECT_EQ(Place(At("there"), At("free"), false), 0);
  EXPECT_EQ(Read("free"), "new content");
  EXPECT_FALSE(Exists(At("there")));
  EXPECT_EQ(Place(At("there"), At("other"), false), ENOENT);
}

// A Japanese name (with characters outside every ANSI code page but 932, and ones outside 932 too) is
// created, found, placed and read under exactly its UTF-8 bytes, as the standard library lists it.
TEST_F(FileSystem, JapaneseNamesRoundTrip) {
  const std::string name = "暗号化テスト表①～.KVX", placed = "復号済み_한글_ü.txt";
  Write(name, "内容");
  EXPECT_TRUE(Exists(At(name)));
  EXPECT_TRUE(IsRegularFile(At(name)));
  EXPECT_EQ(Read(name), "内容");
  ASSERT_EQ(Place(At(name), At(placed), false), 0);
  EXPECT_EQ(Read(placed), "内容");

  std::vector<std::string> listed;
  for (const auto& entry : fs::directory_iterator(PathOf(dir_)))
    listed.push_back(Utf8(entry.path().filename()));
  EXPECT_EQ(listed, std::vector<std::string>{placed});
  EXPECT_EQ(Remove(At(placed)), 0);
  EXPECT_FALSE(Exists(At(placed)));
}

// Offsets and sizes past 4 GiB: a byte written at 5 GiB (the rest sparse) gives the size, is read back
// there, and the position moves there too.
TEST_F(FileSystem, OffsetsPastFourGibibytes) {
  constexpr uint64_t kFar = (uint64_t{5} << 30) + 3;
  TFile file;
  ASSERT_EQ(Open(At("large"), TAccess::acCreateExclusive, file), 0);
  ASSERT_EQ(file.WriteAt(kFar, "Z", 1), 0);
  TFileInfo info;
  ASSERT_EQ(file.Info(info), 0);
  EXPECT_EQ(info.size, kFar + 1);
  char byte = 0;
  std::size_t got = 0;
  ASSERT_EQ(file.ReadAt(kFar, &byte, 1, got), 0);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(byte, 'Z');
  ASSERT_EQ(file.Seek(kFar - 1), 0);
  char two[2] = {1, 1};
  ASSERT_EQ(file.Read(two, 2, got), 0);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(two[0], 0);
  EXPECT_EQ(two[1], 'Z');
  // Cutting it back below 4 GiB is seen by a second look at the name.
  ASSERT_EQ(file.Truncate(10), 0);
  ASSERT_EQ(file.Close(), 0);
  ASSERT_EQ(Status(At("large"), info), 0);
  EXPECT_EQ(info.size, 10u);
}

// What opening a regular file refuses, with the error each gives; and a link to an open file is that file.
TEST_F(FileSystem, OpenRegularRefusesFoldersAndMissingFiles) {
  TFile file;
  EXPECT_EQ(OpenRegular(dir_, file), EISDIR);
  EXPECT_EQ(OpenRegular(At("missing"), file), ENOENT);
  EXPECT_EQ(Open(dir_, TAccess::acRead, file), EISDIR);
  EXPECT_FALSE(file.IsOpen());
  TFileInfo info;
  EXPECT_EQ(Status(dir_, info), 0);
  EXPECT_EQ(info.kind, TFileKind::fkFolder);

  Write("kept", "first");
  TFileInfo opened;
  ASSERT_EQ(OpenRegular(At("kept"), file, &opened), 0);
  EXPECT_EQ(opened.kind, TFileKind::fkRegular);
  EXPECT_EQ(opened.size, 5u);
  // The file is moved and its name given to another meanwhile: the link leads to the one that is open.
  ASSERT_EQ(Place(At("kept"), At("moved"), false), 0);
  Write("kept", "second");
  const int linked = LinkOpenFile(file, At("link"));
  if (linked != 0) GTEST_SKIP() << "no hard links here (" << linked << ")";
  EXPECT_EQ(Read("link"), "first");
  EXPECT_EQ(Read("kept"), "second");
}

// An owned folder is safe while its owner lives: removing abandoned folders leaves it and its files. A
// marked folder whose owner has ended is removed; an unmarked one and one of a name not ours are not.
TEST_F(FileSystem, OwnedFolderLockExcludesEveryoneButItsOwner) {
  const auto ours = [](const std::string& name) { return name.rfind(".work-", 0) == 0; };
  TOwnedFolder live;
  ASSERT_EQ(live.Create(dir_, ".work-"), 0);
  ASSERT_TRUE(live.Marked());
  const std::string name = PathOf(live.Path()).filename().string();
  EXPECT_TRUE(ours(name));
  EXPECT_EQ(name.size(), 6u + 6u);
  {
    TFile inside;
    ASSERT_EQ(Open(live.Path() + "/plain.txt", TAccess::acCreateExclusive, inside), 0);
  }
  // An abandoned one: its marker is there but nobody holds it.
  for (const char* folder : {".work-gone01", ".work-nomark", "other-gone01"}) {
    fs::create_directory(PathOf(At(folder)));
    Write(std::string(folder) + "/plain.txt", "secret");
    if (std::string(folder) != ".work-nomark") Write(std::string(folder) + "/.owner", "");
  }

  RemoveAbandonedFolders(dir_, ours);
  EXPECT_TRUE(Exists(live.Path() + "/plain.txt"));
  EXPECT_FALSE(Exists(At(".work-gone01")));
  EXPECT_TRUE(Exists(At(".work-nomark/plain.txt")));
  EXPECT_TRUE(Exists(At("other-gone01/plain.txt")));

  // A second owner in the same folder gets a folder of its own.
  TOwnedFolder second;
  ASSERT_EQ(second.Create(dir_, ".work-"), 0);
  EXPECT_NE(second.Path(), live.Path());

  const std::string path = live.Path();
  live.Remove();
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(Exists(second.Path()));
}

}  // namespace
}  // namespace corvane::fsys
