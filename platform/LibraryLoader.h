#pragma once
// Loading of archiver libraries by file name, their exports looked up by exact name. Linux: dlopen/dlsym,
// the library looked for first in the running executable's folder, then on the system's library path.
// Windows: LoadLibraryW/GetProcAddress, from the program's folder only (never the current folder or PATH).

#include <filesystem>
#include <string>

namespace corvane {

// The running executable's folder (/proc/self/exe; GetModuleFileNameW on Windows).
std::filesystem::path ExecutableFolder();

// This system's file name of a library the desktop platform names "NAME.DLL": "libname.so" on Linux, the
// name itself on Windows.
std::string SystemLibraryName(const std::string& dllName);

// Makes libraries be looked for only in this folder (tests point it at folders of stand-in libraries);
// an empty path restores the usual search: the executable's folder, then the system's library path.
void SetLibrarySearchFolder(const std::filesystem::path& folder);
const std::filesystem::path& LibrarySearchFolder();

class TSharedLibrary {
 public:
  TSharedLibrary() = default;
  ~TSharedLibrary();
  TSharedLibrary(const TSharedLibrary&) = delete;
  TSharedLibrary& operator=(const TSharedLibrary&) = delete;

  // Loads the library "fileName" (a name from SystemLibraryName); false when it is not found
  // or cannot be loaded. Any library already held is unloaded first.
  bool Load(const std::string& fileName);
  void Unload();
  bool Loaded() const { return handle_ != nullptr; }
  // The export with exactly this name, or nullptr.
  void* Symbol(const char* name) const;
  // The full path of the loaded module ("" when nothing is loaded).
  const std::string& Path() const { return path_; }

 private:
  void* handle_ = nullptr;  // the HMODULE on Windows
  std::string path_;
};

}  // namespace corvane
