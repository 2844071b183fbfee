#pragma once
// The file-system work of every layer (streams, flows, the LHA library) behind one interface, with one
// implementation per operating system: FileSystemPosix.cpp and FileSystemWin32.cpp, chosen by the build.
//
// Paths are UTF-8 everywhere; the Win32 implementation turns them into UTF-16 at each call, so no name
// passes through the ANSI code page. Files are always binary. Results are 0 or an errno value (ENOENT,
// EEXIST, ENOSPC ...): the Win32 implementation maps its error codes onto those, so the texts and the
// decisions made above (a full disk, a name taken) are the same on both systems. Nothing here raises.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace corvane::fsys {

// What opening a regular file gives for a thing that is neither a regular file nor a folder (a device, a
// pipe, a socket): no system call failed, so there is no errno value for it.
inline constexpr int kNotRegularFile = -1;

// A path as the UTF-8 text this layer takes. Not path.string(), which on Windows converts through the
// ANSI code page and loses every character that page lacks.
inline std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
// The path a UTF-8 text names.
inline std::filesystem::path PathFromText(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

enum class TFileKind { fkRegular, fkFolder, fkLink, fkPipe, fkOther };

struct TFileInfo {
  TFileKind kind = TFileKind::fkOther;
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1970-01-01 UTC
  // POSIX type and permission bits (st_mode). Windows has none: a regular file shows as 0100644 (0100444
  // when read-only), a folder as 040755.
  uint32_t mode = 0;
  // The same pair names the same file, whatever name it was reached by.
  uint64_t device = 0;
  uint64_t file = 0;
};

enum class TAccess {
  acRead,             // an existing file, read-only
  acWrite,            // an existing file, write-only, not truncated
  acReadWrite,        // an existing file, read and write
  acCreateTruncate,   // created (with the given mode) or emptied, write-only
  acCreateExclusive,  // created (with the given mode), read and write; EEXIST when the name is taken
};

// An open file; closed when dropped. Every size and offset is 64-bit.
class TFile {
 public:
  TFile() = default;
  ~TFile();
  TFile(TFile&& other) noexcept;
  TFile& operator=(TFile&& other) noexcept;
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  bool IsOpen() const { return fHandle != -1; }

  // Up to `size` bytes from the current position into buffer; `got` is less than size only at the end.
  int Read(void* buffer, std::size_t size, std::size_t& got);
  // Up to `size` bytes from `offset`, the current position unchanged; fewer only at the end.
  int ReadAt(uint64_t offset, void* buffer, std::size_t size, std::size_t& got) const;
  // All `size` bytes at the current position.
  int Write(const void* data, std::size_t size);
  // All `size` bytes at `offset`, the current position unchanged.
  int WriteAt(uint64_t offset, const void* data, std::size_t size);
  int Seek(uint64_t position);
  int Info(TFileInfo& info) const;
  // Cuts or extends the file to `size`; the position is left where it was.
  int Truncate(uint64_t size);
  // A hint that `size` bytes from `offset` are coming, so the file system allocates their blocks in one
  // step; the file's size does not change. True when the blocks were reserved.
  bool Reserve(uint64_t offset, uint64_t size);
  // A hint that the file is read from start to end.
  void AdviseSequential();
  // Flushes written data to the device.
  int Sync();
  // Sets the permission bits (POSIX; on Windows a missing owner write bit makes the file read-only).
  int SetMode(uint32_t mode);
  // Sets the modification (and access) time.
  int SetModified(int64_t unixTime);
  // Closes the file, reporting a deferred write error that a silent close would lose.
  int Close();

 private:
  friend struct TFileNative;  // each implementation's way to the handle

  explicit TFile(intptr_t handle) : fHandle(handle) {}
  intptr_t fHandle = -1;  // a descriptor on POSIX, a HANDLE on Windows (INVALID_HANDLE_VALUE is -1 too)
};

// Opens path as access says (mode is the permission bits of a file created, less the umask). A folder
// is refused with EISDIR.
int Open(const std::string& path, TAccess access, TFile& file, uint32_t mode = 0600);
// Opens a regular file for reading and gives what it is (when info is given). EISDIR for a folder,
// kNotRegularFile for anything else that is no regular file. Never waits, as opening a pipe for reading
// otherwise would until a writer comes.
int OpenRegular(const std::string& path, TFile& file, TFileInfo* info = nullptr);

// What path names, following links (Status) or not (LinkStatus).
int Status(const std::string& path, TFileInfo& info);
int LinkStatus(const std::string& path, TFileInfo& info);
// Whether something has this name: a file, a folder, a link (even one that leads nowhere).
bool Exists(const std::string& path);
// Whether path is a regular file itself, not a link to one.
bool IsRegularFile(const std::string& path);
// Whether the user may read the file path names.
bool Readable(const std::string& path);

// Renames a complete file to its final name. With replace, an existing file of that name is replaced in
// one step; without, EEXIST when the name is taken, checked atomically, and both files are left as they
// are (Linux: renameat2 with RENAME_NOREPLACE, a hard link where that is missing; Windows: MoveFileExW
// without MOVEFILE_REPLACE_EXISTING).
int Place(const std::string& from, const std::string& to, bool replace);
// Removes a file (not a folder).
int Remove(const std::string& path);
// Removes an empty folder.
int RemoveFolder(const std::string& path);
// Sets the permission bits of the file path names (on Windows, a missing owner write bit makes it
// read-only, and nothing else has a meaning).
int SetMode(const std::string& path, uint32_t mode);
// A second name for the file at `from`.
int Link(const std::string& from, const std::string& to);
// A name `to` for exactly the file that is open as `from`, whatever its name has become since; an error
// where the file system cannot link it (then the caller copies).
int LinkOpenFile(const TFile& from, const std::string& to);
// Makes a folder (mode 0777 less the umask).
int MakeFolder(const std::string& path);
// The absolute path path names, every link in it resolved.
int RealPath(const std::string& path, std::string& real);
// The process's file-size limit in bytes (RLIMIT_FSIZE): a write past it would end the process with
// SIGXFSZ. The largest value where there is none (always on Windows).
uint64_t FileSizeLimit();
// The longest file name the folder's file system takes (255 when it does not say).
std::size_t MaxNameLength(const std::string& folder);

// A private folder (mode 0700) marked as its owner's: a marker file inside it is held locked for as long
// as this object lives (Linux: flock, which the kernel drops when the process ends, however it ends;
// Windows: the marker held open without delete sharing, which the system closes with the process).
// RemoveAbandonedFolders removes the marked folders whose owner has ended.
class TOwnedFolder {
 public:
  TOwnedFolder() = default;
  ~TOwnedFolder();
  TOwnedFolder(const TOwnedFolder&) = delete;
  TOwnedFolder& operator=(const TOwnedFolder&) = delete;

  // Creates parent/<prefix><six letters or digits> and marks it. An error when the folder cannot be
  // made; a file system without locks leaves it unmarked (nobody else removes it then).
  int Create(const std::string& parent, const std::string& prefix);
  const std::string& Path() const { return fPath; }
  bool Marked() const { return fOwner != -1; }
  // Empties and removes the folder, the marker last, never following a link out of it; a folder that
  // could not be emptied keeps its marker, so a later owner tries again. Done once; also when dropped.
  void Remove();
  // The permission bits a new file gets in the folder: 0666 less the umask (or what a default ACL
  // gives); 0666 on Windows.
  int NewFileMode(uint32_t& mode) const;

 private:
  std::string fPath;
  intptr_t fFolder = -1;  // POSIX: the folder, opened, so removal works whatever happens to its name
  intptr_t fOwner = -1;   // the marker, locked
};

// Removes the folders in parent whose names `ours` accepts, that belong to this user and hold a marker
// whose owner has ended. Never fails: a folder that cannot be looked into is left alone, and so is one
// without the marker or whose owner is alive.
void RemoveAbandonedFolders(const std::string& parent, const std::function<bool(const std::string&)>& ours);

}  // namespace corvane::fsys
