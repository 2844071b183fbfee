// The file-system layer on Windows: the W functions of the Win32 API, every path turned from UTF-8 into
// UTF-16 at the call, every file binary. Files are opened with read, write and delete sharing, so a file
// that is open can still be renamed or removed by the one who opened it (as on POSIX).
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "common/FileSystem.h"

namespace corvane::fsys {

struct TFileNative {
  static HANDLE Handle(const TFile& file) { return reinterpret_cast<HANDLE>(file.fHandle); }
  static TFile Adopt(HANDLE handle) { return TFile(reinterpret_cast<intptr_t>(handle)); }
};

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;
constexpr const wchar_t* kOwnerMarker = L".owner";
constexpr int kMaxRemoveDepth = 8;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Seconds between 1601-01-01 (FILETIME's epoch) and 1970-01-01, and FILETIME's ticks per second.
constexpr int64_t kEpochDifference = 11644473600LL;
constexpr int64_t kTicksPerSecond = 10000000LL;

int ErrnoFrom(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NO_UNICODE_TRANSLATION:
      return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ENOSYS;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
      return ENXIO;
    default:
      return EIO;
  }
}

int LastError() {
  return ErrnoFrom(::GetLastError());
}

// UTF-8 to UTF-16; false for bytes that are not UTF-8 (no name is guessed through a code page).
bool Widen(const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return false;
  wide.resize(static_cast<std::size_t>(size));
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                               wide.data(), size) == size;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                          nullptr);
  return text;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  const wchar_t last = folder.back();
  return last == L'\\' || last == L'/' ? folder + name : folder + L"\\" + name;
}

int64_t UnixTime(const FILETIME& time) {
  const int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return ticks / kTicksPerSecond - kEpochDifference;
}

FILETIME FileTime(int64_t unixTime) {
  const auto ticks = static_cast<uint64_t>((unixTime + kEpochDifference) * kTicksPerSecond);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

TFileInfo InfoOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& data) {
  TFileInfo info;
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    info.kind = TFileKind::fkLink;
  else if (folder)
    info.kind = TFileKind::fkFolder;
  else
    info.kind = ::GetFileType(handle) == FILE_TYPE_DISK ? TFileKind::fkRegular : TFileKind::fkOther;
  info.size = folder ? 0 : (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  info.modified = UnixTime(data.ftLastWriteTime);
  if (folder)
    info.mode = 040755;
  else
    info.mode = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0100444 : 0100644;
  info.device = data.dwVolumeSerialNumber;
  info.file = (static_cast<uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow;
  return info;
}

// What a handle is; devices and pipes have no file information and are "other".
TFileInfo InfoOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION data{};
  if (::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &data))
    return InfoOf(handle, data);
  TFileInfo info;
  info.kind = ::GetFileType(handle) == FILE_TYPE_PIPE ? TFileKind::fkPipe : TFileKind::fkOther;
  return info;
}

// Opens path for its attributes only (following a link or not).
int StatusOf(const std::string& path, bool follow, TFileInfo& info) {
  std::wstring wide;
  if (!Widen(path, wide)) return EINVAL;
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  info = InfoOf(handle);
  ::CloseHandle(handle);
  return 0;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The position of a synchronous handle, which positioned reads and writes move, kept around them.
class TKeepPosition {
 public:
  explicit TKeepPosition(HANDLE handle) : fHandle(handle) {
    fKept = ::SetFilePointerEx(handle, LARGE_INTEGER{}, &fPosition, FILE_CURRENT) != 0;
  }
  ~TKeepPosition() {
    if (fKept) ::SetFilePointerEx(fHandle, fPosition, nullptr, FILE_BEGIN);
  }

 private:
  HANDLE fHandle;
  LARGE_INTEGER fPosition{};
  bool fKept;
};

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// One call moves at most this much, as ReadFile and WriteFile count in 32 bits.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

DWORD Piece(std::size_t size) {
  return static_cast<DWORD>(size < kMaxPiece ? size : kMaxPiece);
}

// The names in a folder, without "." and ".."; each with its attributes.
std::vector<std::pair<std::wstring, DWORD>> NamesIn(const std::wstring& folder) {
  std::vector<std::pair<std::wstring, DWORD>> names;
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileW(Join(folder, L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.emplace_back(name, data.dwFileAttributes);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return names;
}

// Removes everything in folder except the entry named keep. A link or junction is removed itself, never
// followed, so nothing outside the folder is touched.
void RemoveContents(const std::wstring& folder, const wchar_t* keep, int depth = 0) {
  for (const auto& [name, attributes] : NamesIn(folder)) {
    if (keep != nullptr && name == keep) continue;
    const std::wstring path = Join(folder, name);
    if (attributes & FILE_ATTRIBUTE_READONLY)
      ::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      ::DeleteFileW(path.c_str());
      continue;
    }
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && depth < kMaxRemoveDepth)
      RemoveContents(path, nullptr, depth + 1);
    ::RemoveDirectoryW(path.c_str());
  }
}

// Empties an owned folder whose marker is open as owner, closes owner, and removes the folder when only
// the marker was left; a folder with something left keeps its marker for a later owner.
void EmptyAndRemove(const std::wstring& folder, HANDLE& owner) {
  RemoveContents(folder, kOwnerMarker);
  const auto left = NamesIn(folder);
  if (owner != INVALID_HANDLE_VALUE) ::CloseHandle(std::exchange(owner, INVALID_HANDLE_VALUE));
  if (!left.empty() && !(left.size() == 1 && left[0].first == kOwnerMarker)) return;
  ::DeleteFileW(Join(folder, kOwnerMarker).c_str());
  ::RemoveDirectoryW(folder.c_str());
}

std::wstring RandomLetters(int count) {
  static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::wstring letters;
  for (int i = 0; i < count; ++i) {
    unsigned int value = 0;
    if (rand_s(&value) != 0) value = ::GetTickCount() * 2654435761u + static_cast<unsigned>(i);
    letters += kLetters[value % (sizeof kLetters / sizeof kLetters[0] - 1)];
  }
  return letters;
}

// The name the system gives an open file or folder, "\\?\" and all.
int FinalName(HANDLE handle, std::wstring& name) {
  name.assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size == 0) return LastError();
    if (size < name.size()) {
      name.resize(size);
      return 0;
    }
    name.resize(size + 1);
  }
}

}  // namespace

TFile::~TFile() {
  if (fHandle != -1) ::CloseHandle(TFileNative::Handle(*this));
}

TFile::TFile(TFile&& other) noexcept : fHandle(std::exchange(other.fHandle, -1)) {}

TFile& TFile::operator=(TFile&& other) noexcept {
  if (this != &other) {
    if (fHandle != -1) ::CloseHandle(TFileNative::Handle(*this));
    fHandle = std::exchange(other.fHandle, -1);
  }
  return *this;
}

int TFile::Read(void* buffer, std::size_t size, std::size_t& got) {
  auto* p = static_cast<char*>(buffer);
  got = 0;
  while (got < size) {
    DWORD n = 0;
    if (!::ReadFile(TFileNative::Handle(*this), p + got, Piece(size - got), &n, nullptr)) {
      if (::GetLastError() == ERROR_BROKEN_PIPE || ::GetLastError() == ERROR_HANDLE_EOF) break;
      return LastError();
    }
    if (n == 0) break;
    got += n;
  }
  return 0;
}

int TFile::ReadAt(uint64_t offset, void* buffer, std::size_t size, std::size_t& got) const {
  const TKeepPosition keep(TFileNative::Handle(*this));
  auto* p = static_cast<char*>(buffer);
  got = 0;
  while (got < size) {
    OVERLAPPED at = At(offset + got);
    DWORD n = 0;
    if (!::ReadFile(TFileNative::Handle(*this), p + got, Piece(size - got), &n, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return LastError();
    }
    if (n == 0) break;
    got += n;
  }
  return 0;
}

int TFile::Write(const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD n = 0;
    if (!::WriteFile(TFileNative::Handle(*this), p, Piece(size), &n, nullptr)) return LastError();
    if (n == 0) return EIO;
    p += n;
    size -= n;
  }
  return 0;
}

int TFile::WriteAt(uint64_t offset, const void* data, std::size_t size) {
  const TKeepPosition keep(TFileNative::Handle(*this));
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    OVERLAPPED at = At(offset);
    DWORD n = 0;
    if (!::WriteFile(TFileNative::Handle(*this), p, Piece(size), &n, &at)) return LastError();
    if (n == 0) return EIO;
    p += n;
    offset += n;
    size -= n;
  }
  return 0;
}

int TFile::Seek(uint64_t position) {
  if (position > static_cast<uint64_t>(INT64_MAX)) return EINVAL;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  return ::SetFilePointerEx(TFileNative::Handle(*this), to, nullptr, FILE_BEGIN) ? 0 : LastError();
}

int TFile::Info(TFileInfo& info) const {
  const HANDLE handle = TFileNative::Handle(*this);
  if (::GetFileType(handle) == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return LastError();
  info = InfoOf(handle);
  return 0;
}

int TFile::Truncate(uint64_t size) {
  if (size > static_cast<uint64_t>(INT64_MAX)) return EFBIG;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFileInformationByHandle(TFileNative::Handle(*this), FileEndOfFileInfo, &end, sizeof end)
             ? 0
             : LastError();
}

bool TFile::Reserve(uint64_t offset, uint64_t size) {
  if (size == 0 || offset > static_cast<uint64_t>(INT64_MAX) ||
      size > static_cast<uint64_t>(INT64_MAX) - offset)
    return false;
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(offset + size);
  return ::SetFileInformationByHandle(TFileNative::Handle(*this), FileAllocationInfo, &allocation,
                                      sizeof allocation) != 0;
}

void TFile::AdviseSequential() {
  // Windows takes this hint only when a file is opened (FILE_FLAG_SEQUENTIAL_SCAN); its read-ahead
  // finds sequential reads by itself.
}

int TFile::Sync() {
  return ::FlushFileBuffers(TFileNative::Handle(*this)) ? 0 : LastError();
}

int TFile::SetMode(uint32_t mode) {
  // Windows has no permission bits; only a file made read-only stays one.
  FILE_BASIC_INFO basic{};
  const HANDLE handle = TFileNative::Handle(*this);
  if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return LastError();
  const DWORD before = basic.FileAttributes;
  if (mode & 0200)
    basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  else
    basic.FileAttributes |= FILE_ATTRIBUTE_READONLY;
  if (basic.FileAttributes == before) return 0;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) ? 0 : LastError();
}

int TFile::SetModified(int64_t unixTime) {
  const FILETIME time = FileTime(unixTime);
  return ::SetFileTime(TFileNative::Handle(*this), nullptr, &time, &time) ? 0 : LastError();
}

int TFile::Close() {
  if (fHandle == -1) return 0;
  const HANDLE handle = reinterpret_cast<HANDLE>(std::exchange(fHandle, -1));
  return ::CloseHandle(handle) ? 0 : LastError();
}

int Open(const std::string& path, TAccess access, TFile& file, uint32_t mode) {
  std::wstring wide;
  if (!Widen(path, wide)) return EINVAL;
  DWORD desired = GENERIC_READ, disposition = OPEN_EXISTING;
  switch (access) {
    case TAccess::acRead:
      break;
    case TAccess::acWrite:
      desired = GENERIC_WRITE;
      break;
    case TAccess::acReadWrite:
      desired = GENERIC_READ | GENERIC_WRITE;
      break;
    case TAccess::acCreateTruncate:
      desired = GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      break;
    case TAccess::acCreateExclusive:
      desired = GENERIC_READ | GENERIC_WRITE;
      disposition = CREATE_NEW;
      break;
  }
  const DWORD attributes =
      (mode & 0200) || disposition == OPEN_EXISTING ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), desired, kShareAll, nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = LastError();
    return error == EACCES && IsFolder(wide) ? EISDIR : error;
  }
  file = TFileNative::Adopt(handle);
  return 0;
}

int OpenRegular(const std::string& path, TFile& file, TFileInfo* info) {
  std::wstring wide;
  if (!Widen(path, wide)) return EINVAL;
  if (IsFolder(wide)) return EISDIR;
  // A pipe opened for reading does not wait for a writer on Windows; it is refused below.
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  TFile opened = TFileNative::Adopt(handle);
  const TFileInfo found = InfoOf(handle);
  if (found.kind == TFileKind::fkFolder) return EISDIR;
  if (found.kind != TFileKind::fkRegular) return kNotRegularFile;
  if (info) *info = found;
  file = std::move(opened);
  return 0;
}

int Status(const std::string& path, TFileInfo& info) {
  return StatusOf(path, true, info);
}

int LinkStatus(const std::string& path, TFileInfo& info) {
  return StatusOf(path, false, info);
}

bool Exists(const std::string& path) {
  std::wstring wide;
  return Widen(path, wide) && ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsRegularFile(const std::string& path) {
  TFileInfo info;
  return LinkStatus(path, info) == 0 && info.kind == TFileKind::fkRegular;
}

bool Readable(const std::string& path) {
  TFile file;
  return Open(path, TAccess::acRead, file) == 0;
}

int Place(const std::string& from, const std::string& to, bool replace) {
  std::wstring wideFrom, wideTo;
  if (!Widen(from, wideFrom) || !Widen(to, wideTo)) return EINVAL;
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), flags) ? 0 : LastError();
}

int Remove(const std::string& path) {
  std::wstring wide;
  if (!Widen(path, wide)) return EINVAL;
  return ::DeleteFileW(wide.c_str()) ? 0 : LastError();
}

int RemoveFolder(const std::string& path) {
  std::wstring wide;
  if (!Widen(path, wide)) return EINVAL;
  return ::RemoveDirectoryW(wide.c_str()) ? 0 : LastError();
}

int SetMode(const std::string& path, uint32_t mode) {
  std::wstring wide;
  if (!Widen(path, wide)) return EINVAL;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  DWORD changed = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (!(mode & 0200)) changed |= FILE_ATTRIBUTE_READONLY;
  if (changed == attributes) return 0;
  return ::SetFileAttributesW(wide.c_str(), changed ? changed : FILE_ATTRIBUTE_NORMAL) ? 0 : LastError();
}

int Link(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  if (!Widen(from, wideFrom) || !Widen(to, wideTo)) return EINVAL;
  return ::CreateHardLinkW(wideTo.c_str(), wideFrom.c_str(), nullptr) ? 0 : LastError();
}

int LinkOpenFile(const TFile& from, const std::string& to) {
  // Windows links names, not handles: the open file's present name is linked, and the link kept only
  // when it leads to the very file that is open.
  std::wstring name;
  if (const int error = FinalName(TFileNative::Handle(from), name)) return error;
  std::wstring wideTo;
  if (!Widen(to, wideTo)) return EINVAL;
  if (!::CreateHardLinkW(wideTo.c_str(), name.c_str(), nullptr)) return LastError();
  TFileInfo opened, linked;
  if (from.Info(opened) == 0 && LinkStatus(to, linked) == 0 && opened.device == linked.device &&
      opened.file == linked.file)
    return 0;
  ::DeleteFileW(wideTo.c_str());
  return EXDEV;
}

int MakeFolder(const std::string& path) {
  std::wstring wide;
  if (!Widen(path, wide)) return EINVAL;
  return ::CreateDirectoryW(wide.c_str(), nullptr) ? 0 : LastError();
}

int RealPath(const std::string& path, std::string& real) {
  std::wstring wide;
  if (!Widen(path, wide)) return EINVAL;
  const HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  std::wstring name;
  const int error = FinalName(handle, name);
  ::CloseHandle(handle);
  if (error != 0) return error;
  if (name.rfind(L"\\\\?\\UNC\\", 0) == 0)
    name = L"\\\\" + name.substr(8);
  else if (name.rfind(L"\\\\?\\", 0) == 0)
    name = name.substr(4);
  real = Narrow(name);
  return 0;
}

uint64_t FileSizeLimit() {
  return UINT64_MAX;
}

std::size_t MaxNameLength(const std::string& /*folder*/) {
  // 255 UTF-16 units on NTFS, FAT32 and exFAT. The callers count UTF-8 bytes, and a name of 255 bytes
  // never has more than 255 UTF-16 units, so the limit holds (if with room to spare for other scripts).
  return 255;
}

TOwnedFolder::~TOwnedFolder() {
  Remove();
}

int TOwnedFolder::Create(const std::string& parent, const std::string& prefix) {
  std::wstring wideParent, widePrefix;
  if (!Widen(parent, wideParent) || !Widen(prefix, widePrefix)) return EINVAL;
  std::wstring folder;
  for (int attempt = 0;; ++attempt) {
    folder = Join(wideParent, widePrefix + RandomLetters(6));
    if (::CreateDirectoryW(folder.c_str(), nullptr)) break;
    if (::GetLastError() != ERROR_ALREADY_EXISTS || attempt == 100) return LastError();
  }
  fPath = Narrow(folder);
  // The marker stays open with no delete sharing: nobody can remove it, or open it to do so, while this
  // process lives, and the system closes it when the process ends, however it ends.
  const HANDLE owner = ::CreateFileW(Join(folder, kOwnerMarker).c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  fOwner = owner == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(owner);
  fFolder = 0;  // the folder is reached by its name on Windows; this only says it exists
  return 0;
}

void TOwnedFolder::Remove() {
  if (fFolder == -1) return;
  fFolder = -1;
  std::wstring folder;
  if (!Widen(fPath, folder)) return;
  HANDLE owner = fOwner == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(fOwner);
  fOwner = -1;
  EmptyAndRemove(folder, owner);
}

int TOwnedFolder::NewFileMode(uint32_t& mode) const {
  mode = 0666;
  return 0;
}

void RemoveAbandonedFolders(const std::string& parent, const std::function<bool(const std::string&)>& ours) {
  std::wstring wideParent;
  if (!Widen(parent, wideParent)) return;
  for (const auto& [name, attributes] : NamesIn(wideParent)) {
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    if (!ours(Narrow(name))) continue;
    const std::wstring folder = Join(wideParent, name);
    // Opened for deletion with no sharing at all: this fails while the owner holds it open, and keeps any
    // other process from taking the same folder while it is removed here.
    HANDLE owner = ::CreateFileW(Join(folder, kOwnerMarker).c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (owner == INVALID_HANDLE_VALUE) continue;
    BY_HANDLE_FILE_INFORMATION data{};
    if (!::GetFileInformationByHandle(owner, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      ::CloseHandle(owner);
      continue;
    }
    EmptyAndRemove(folder, owner);
  }
}

}  // namespace corvane::fsys
