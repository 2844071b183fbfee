/*
 * Checks the Windows library loader and folder helpers. A library loads only from the folder set
 * by SetLibrarySearchFolder, not from the current folder, and its exports are found by exact,
 * case-sensitive name. ProgramFolder follows CORVANE_HOME when it is set, and otherwise the
 * executable's folder. SystemProgramFolder accepts the system and Program Files folders only.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Folders.h"
#include "platform/LibraryLoader.h"

namespace corvane {
namespace {
namespace fs = std::filesystem;

// GetSystemDirectoryW fills the buffer with the system folder.
fs::path System32() {
  wchar_t path[MAX_PATH];
  GetSystemDirectoryW(path, MAX_PATH);
  return path;
}

TEST(LibraryLoaderWin32, LoadsFromTheSearchFolderOnlyAndFindsExportsByExactName) {
  TSharedLibrary library;
  SetLibrarySearchFolder(System32());
  ASSERT_TRUE(library.Load("kernel32.dll"));
  EXPECT_NE(library.Symbol("GetProcAddress"), nullptr);
  EXPECT_EQ(library.Symbol("getprocaddress"), nullptr);
  EXPECT_TRUE(library.Path().ends_with("kernel32.dll")) << library.Path();

  // Present in the current folder and on the system path, but not in the search folder: not loaded.
  const fs::path empty = fs::temp_directory_path() / "corvane-empty-library-folder";
  fs::create_directories(empty);
  SetLibrarySearchFolder(empty);
  const fs::path before = fs::current_path();
  // The current folder is switched to the system folder, so a load that searched the current
  // folder would succeed; it must still fail. The folder is restored afterwards.
  fs::current_path(System32());
  EXPECT_FALSE(library.Load("kernel32.dll"));
  EXPECT_FALSE(library.Loaded());
  fs::current_path(before);
  // An empty path resets the search folder, so later tests start from the default.
  SetLibrarySearchFolder({});
  EXPECT_EQ(SystemLibraryName("UNLHA32.DLL"), "UNLHA32.DLL");
}

TEST(FoldersWin32, ProgramFolderIsCorvaneHomeElseTheWritableExecutableFolder) {
  // An empty CORVANE_HOME counts as unset.
  _wputenv_s(L"CORVANE_HOME", L"");
  EXPECT_EQ(ProgramFolder(), ExecutableFolder());
  EXPECT_EQ(KeyFolder(), ExecutableFolder() / "Key");
  const fs::path home = fs::temp_directory_path() / L"corvane-\u8868";  // 表: beyond any ANSI code page
  _wputenv_s(L"CORVANE_HOME", home.wstring().c_str());
  EXPECT_EQ(ProgramFolder(), home);
  _wputenv_s(L"CORVANE_HOME", L"");
}

TEST(FoldersWin32, ProgramFilesAndTheWindowsFolderAreSystemFolders) {
  EXPECT_TRUE(SystemProgramFolder(System32()));
  wchar_t programFiles[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH), 0u);
  EXPECT_TRUE(SystemProgramFolder(fs::path(programFiles) / "Corvane"));
  // A sibling folder whose name merely starts with Program Files is not a system folder.
  EXPECT_FALSE(SystemProgramFolder(fs::path(programFiles).parent_path() / "Program Files Other"));
  EXPECT_FALSE(SystemProgramFolder(ExecutableFolder()));
  EXPECT_FALSE(DataHome().empty());
}

}  // namespace
}  // namespace corvane
