#include <windows.h>
// windows.h first: the shell headers need its types.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/Folders.h"
#include "platform/LibraryLoader.h"

namespace corvane {
namespace fs = std::filesystem;

namespace {

fs::path KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  fs::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

// Whether we may create files in the folder: the only sure test on Windows, where ACLs, not mode bits,
// decide, is to create one (deleted again when its handle closes).
bool WritableFolder(const fs::path& folder) {
  if (folder.empty()) return false;
  const fs::path probe = folder / (L".corvane-probe-" + std::to_wstring(GetCurrentProcessId()));
  const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool Within(const fs::path& folder, const fs::path& root) {
  if (root.empty()) return false;
  const std::wstring path = folder.wstring(), base = root.wstring();
  return CompareStringOrdinal(path.c_str(), static_cast<int>(std::min(path.size(), base.size())),
                              base.c_str(), static_cast<int>(base.size()), TRUE) == CSTR_EQUAL &&
         (path.size() == base.size() || path[base.size()] == L'\\' || path[base.size()] == L'/');
}

}  // namespace

fs::path HomeFolder() {
  return KnownFolder(FOLDERID_Profile);
}

fs::path ConfigHome() {
  return KnownFolder(FOLDERID_RoamingAppData);
}

fs::path DataHome() {
  return KnownFolder(FOLDERID_LocalAppData);
}

// Program Files and the Windows folder are shared by every user and never hold one user's keys.
bool SystemProgramFolder(const fs::path& folder) {
  std::error_code error;
  const fs::path real = fs::weakly_canonical(folder, error);
  const fs::path& path = error ? folder : real;
  for (const KNOWNFOLDERID& id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86, FOLDERID_Windows}) {
    if (Within(path, KnownFolder(id))) return true;
  }
  return false;
}

fs::path ProgramFolder() {
  // CORVANE_HOME may be relative (scripts use it so); it is taken against the current folder.
  if (const wchar_t* home = _wgetenv(L"CORVANE_HOME"); home != nullptr && *home != L'\0') {
    return fs::absolute(fs::path(home));
  }
  const fs::path executableFolder = ExecutableFolder();
  if (WritableFolder(executableFolder) && !SystemProgramFolder(executableFolder)) return executableFolder;
  fs::path folder = DataHome() / "Corvane";
  std::error_code ignored;  // a folder we cannot create shows up as a clear error at the first write
  fs::create_directories(folder, ignored);
  return folder;
}

fs::path KeyFolder() {
  return ProgramFolder() / "Key";
}

// The settings live in the registry; this names the key where a file path is shown elsewhere.
fs::path SettingsFile() {
  return fs::path(L"HKEY_CURRENT_USER\\Software\\Tessaly\\Corvane");
}

}  // namespace corvane
