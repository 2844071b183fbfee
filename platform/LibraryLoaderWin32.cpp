#include <windows.h>

#include <system_error>

#include "common/WideText.h"
#include "platform/LibraryLoader.h"

namespace corvane {
namespace fs = std::filesystem;

namespace {

// A module's full path; the buffer grows until the path fits (long paths exceed MAX_PATH).
std::wstring ModulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) return path.substr(0, n);
    path.resize(path.size() * 2);
  }
}

fs::path& SearchFolderOverride() {
  static fs::path folder;
  return folder;
}

}  // namespace

fs::path ExecutableFolder() {
  const std::wstring path = ModulePath(nullptr);
  return path.empty() ? fs::current_path() : fs::path(path).parent_path();
}

std::string SystemLibraryName(const std::string& dllName) {
  return dllName;
}

void SetLibrarySearchFolder(const fs::path& folder) {
  SearchFolderOverride() = folder;
}

const fs::path& LibrarySearchFolder() {
  return SearchFolderOverride();
}

TSharedLibrary::~TSharedLibrary() {
  Unload();
}

bool TSharedLibrary::Load(const std::string& fileName) {
  Unload();
  const fs::path folder = SearchFolderOverride().empty() ? ExecutableFolder() : SearchFolderOverride();
  std::wstring name;
  if (!WideFromUtf8(fileName, name)) return false;
  // A full path, and a search limited to the library's own folder for what it loads in turn: a DLL planted
  // in the current folder or on PATH is never picked up.
  const std::wstring full = (folder / fs::path(name)).wstring();
  std::error_code missing;
  if (!fs::exists(full, missing)) return false;
  HMODULE module =
      LoadLibraryExW(full.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return false;
  handle_ = reinterpret_cast<void*>(module);
  path_ = Utf8FromWide(ModulePath(module));
  if (path_.empty()) path_ = fileName;
  return true;
}

void TSharedLibrary::Unload() {
  if (handle_) FreeLibrary(reinterpret_cast<HMODULE>(handle_));
  handle_ = nullptr;
  path_.clear();
}

void* TSharedLibrary::Symbol(const char* name) const {
  return handle_ ? reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name))
                 : nullptr;
}

}  // namespace corvane
