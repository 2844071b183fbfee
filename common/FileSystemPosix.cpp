// The file-system layer on Linux: descriptors, *at calls relative to opened folders, flock.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>
#include <utility>
#include <vector>

#include "common/FileSystem.h"
#include "common/SystemRandom.h"

namespace corvane::fsys {

struct TFileNative {
  static int Fd(const TFile& file) { return static_cast<int>(file.fHandle); }
  static TFile Adopt(int fd) { return TFile(fd); }
};

namespace {

// The marker inside an owned folder, locked by its owner; made under another name and renamed once
// locked, so a marker that exists is never one whose owner has not locked it yet.
constexpr const char* kOwnerMarker = ".owner";
constexpr const char* kNewOwnerMarker = ".owner-new";
// Owned folders hold files only; anything deeper than this is not ours to descend into.
constexpr int kMaxRemoveDepth = 8;

// Closes the descriptor on every path.
struct TDescriptor {
  int fd = -1;
  ~TDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool Representable(uint64_t value) {
  return value <= static_cast<uint64_t>(std::numeric_limits<off_t>::max());
}

TFileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return TFileKind::fkRegular;
  if (S_ISDIR(mode)) return TFileKind::fkFolder;
  if (S_ISLNK(mode)) return TFileKind::fkLink;
  if (S_ISFIFO(mode)) return TFileKind::fkPipe;
  return TFileKind::fkOther;
}

TFileInfo InfoOf(const struct stat& st) {
  TFileInfo info;
  info.kind = KindOf(st.st_mode);
  info.size = static_cast<uint64_t>(st.st_size);
  info.modified = static_cast<int64_t>(st.st_mtime);
  info.mode = static_cast<uint32_t>(st.st_mode);
  info.device = static_cast<uint64_t>(st.st_dev);
  info.file = static_cast<uint64_t>(st.st_ino);
  return info;
}

int Flags(TAccess access) {
  switch (access) {
    case TAccess::acRead:
      return O_RDONLY;
    case TAccess::acWrite:
      return O_WRONLY;
    case TAccess::acReadWrite:
      return O_RDWR;
    case TAccess::acCreateTruncate:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case TAccess::acCreateExclusive:
      return O_RDWR | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

// The names in a folder opened as fd, without "." and "..".
std::vector<std::string> NamesIn(int fd) {
  std::vector<std::string> names;
  const int copy = ::dup(fd);
  if (copy < 0) return names;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    ::close(copy);
    return names;
  }
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// Removes everything in the folder opened as fd except the entry named keep. Works through descriptors
// and never follows a link, so a name swapped for a link meanwhile cannot lead the removal elsewhere.
void RemoveContents(int fd, const char* keep, int depth = 0) {
  for (const std::string& name : NamesIn(fd)) {
    if (keep != nullptr && name == keep) continue;
    if (::unlinkat(fd, name.c_str(), 0) == 0) continue;
    if (errno != EISDIR && errno != EPERM) continue;
    const TDescriptor sub{::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (sub.fd >= 0 && depth < kMaxRemoveDepth) RemoveContents(sub.fd, nullptr, depth + 1);
    ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
}

// Empties an owned folder opened as fd whose marker is open as owner (-1 when unmarked), and closes owner.
// True when only the marker was left and it is gone too, so the folder can go. The marker is closed before
// it is removed: a file system such as NFS keeps a removed file that is still open under a new name until
// it is closed, which would keep the folder from going. A folder with something left in it keeps its
// marker, so a later owner tries again.
bool EmptyOwnedFolder(int fd, int& owner) {
  RemoveContents(fd, kOwnerMarker);
  const std::vector<std::string> left = NamesIn(fd);
  if (owner >= 0) ::close(std::exchange(owner, -1));
  if (!left.empty() && left != std::vector<std::string>{kOwnerMarker}) return false;
  ::unlinkat(fd, kOwnerMarker, 0);
  return true;
}

// Removes the folder `name` in the folder opened as parent when it is a folder of this user holding a
// marker whose lock is free (its owner has ended). The lock is held while removing, so two processes
// never remove the same folder at once and a live owner's folder is never touched.
void RemoveIfAbandoned(int parent, const std::string& name) {
  const TDescriptor folder{::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (folder.fd < 0) return;
  struct stat info {};
  if (::fstat(folder.fd, &info) != 0 || info.st_uid != ::geteuid()) return;
  TDescriptor owner{::openat(folder.fd, kOwnerMarker, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (owner.fd < 0) return;
  if (::fstat(owner.fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (::flock(owner.fd, LOCK_EX | LOCK_NB) != 0) return;  // alive (or locks do not work here)
  if (EmptyOwnedFolder(folder.fd, owner.fd)) ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Locks a new marker in the folder opened as fd; -1 when the file system offers no locks.
int MarkAsOwned(int fd) {
  const int marker = ::openat(fd, kNewOwnerMarker, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (marker < 0) return -1;
  if (::flock(marker, LOCK_EX | LOCK_NB) != 0 || ::renameat(fd, kNewOwnerMarker, fd, kOwnerMarker) != 0) {
    ::close(marker);
    ::unlinkat(fd, kNewOwnerMarker, 0);
    return -1;
  }
  return marker;
}

}  // namespace

TFile::~TFile() {
  if (fHandle >= 0) ::close(static_cast<int>(fHandle));
}

TFile::TFile(TFile&& other) noexcept : fHandle(std::exchange(other.fHandle, -1)) {}

TFile& TFile::operator=(TFile&& other) noexcept {
  if (this != &other) {
    if (fHandle >= 0) ::close(static_cast<int>(fHandle));
    fHandle = std::exchange(other.fHandle, -1);
  }
  return *this;
}

int TFile::Read(void* buffer, std::size_t size, std::size_t& got) {
  auto* p = static_cast<char*>(buffer);
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(static_cast<int>(fHandle), p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int TFile::ReadAt(uint64_t offset, void* buffer, std::size_t size, std::size_t& got) const {
  auto* p = static_cast<char*>(buffer);
  got = 0;
  while (got < size) {
    if (!Representable(offset + got)) return EINVAL;
    const ssize_t n =
        ::pread(static_cast<int>(fHandle), p + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int TFile::Write(const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(static_cast<int>(fHandle), p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int TFile::WriteAt(uint64_t offset, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    if (!Representable(offset)) return EFBIG;
    const ssize_t n = ::pwrite(static_cast<int>(fHandle), p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    p += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int TFile::Seek(uint64_t position) {
  if (!Representable(position)) return EINVAL;
  return ::lseek(static_cast<int>(fHandle), static_cast<off_t>(position), SEEK_SET) < 0 ? errno : 0;
}

int TFile::Info(TFileInfo& info) const {
  struct stat st {};
  if (::fstat(static_cast<int>(fHandle), &st) != 0) return errno;
  info = InfoOf(st);
  return 0;
}

int TFile::Truncate(uint64_t size) {
  if (!Representable(size)) return EFBIG;
  return ::ftruncate(static_cast<int>(fHandle), static_cast<off_t>(size)) != 0 ? errno : 0;
}

bool TFile::Reserve(uint64_t offset, uint64_t size) {
  if (size == 0 || !Representable(offset) ||
      size > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) - offset)
    return false;
  return ::fallocate(static_cast<int>(fHandle), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                     static_cast<off_t>(size)) == 0;
}

void TFile::AdviseSequential() {
  ::posix_fadvise(static_cast<int>(fHandle), 0, 0, POSIX_FADV_SEQUENTIAL);
}

int TFile::Sync() {
  return ::fsync(static_cast<int>(fHandle)) != 0 ? errno : 0;
}

int TFile::SetMode(uint32_t mode) {
  return ::fchmod(static_cast<int>(fHandle), static_cast<mode_t>(mode & 07777)) != 0 ? errno : 0;
}

int TFile::SetModified(int64_t unixTime) {
  const struct timespec times[2] = {{static_cast<time_t>(unixTime), 0}, {static_cast<time_t>(unixTime), 0}};
  return ::futimens(static_cast<int>(fHandle), times) != 0 ? errno : 0;
}

int TFile::Close() {
  if (fHandle < 0) return 0;
  const int fd = static_cast<int>(std::exchange(fHandle, -1));
  return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

int Open(const std::string& path, TAccess access, TFile& file, uint32_t mode) {
  int fd;
  do fd = ::open(path.c_str(), Flags(access) | O_CLOEXEC, static_cast<mode_t>(mode));
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  TFile opened = TFileNative::Adopt(fd);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
  file = std::move(opened);
  return 0;
}

int OpenRegular(const std::string& path, TFile& file, TFileInfo* info) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  TFile opened = TFileNative::Adopt(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return kNotRegularFile;
  if (info) *info = InfoOf(st);
  file = std::move(opened);
  return 0;
}

int Status(const std::string& path, TFileInfo& info) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  info = InfoOf(st);
  return 0;
}

int LinkStatus(const std::string& path, TFileInfo& info) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno;
  info = InfoOf(st);
  return 0;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Readable(const std::string& path) {
  return ::access(path.c_str(), R_OK) == 0;
}

int Place(const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  if (error != EINVAL && error != ENOSYS) return error;
  // No RENAME_NOREPLACE on this file system: a link to the new name fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

int Remove(const std::string& path) {
  return ::unlink(path.c_str()) != 0 ? errno : 0;
}

int RemoveFolder(const std::string& path) {
  return ::rmdir(path.c_str()) != 0 ? errno : 0;
}

int SetMode(const std::string& path, uint32_t mode) {
  return ::chmod(path.c_str(), static_cast<mode_t>(mode & 07777)) != 0 ? errno : 0;
}

int Link(const std::string& from, const std::string& to) {
  return ::link(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

int LinkOpenFile(const TFile& from, const std::string& to) {
  // Linking the open descriptor links exactly the file opened, even if the name changed since.
  const std::string self = "/proc/self/fd/" + std::to_string(TFileNative::Fd(from));
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
  struct stat opened {
  }, linked{};
  if (::fstat(TFileNative::Fd(from), &opened) == 0 && ::lstat(to.c_str(), &linked) == 0 &&
      linked.st_dev == opened.st_dev && linked.st_ino == opened.st_ino)
    return 0;
  ::unlink(to.c_str());
  return EXDEV;
}

int MakeFolder(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) != 0 ? errno : 0;
}

int RealPath(const std::string& path, std::string& real) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return errno;
  real = resolved;
  return 0;
}

uint64_t FileSizeLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(limit.rlim_cur);
}

std::size_t MaxNameLength(const std::string& folder) {
  const long max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return max > 0 ? static_cast<std::size_t>(max) : NAME_MAX;
}

TOwnedFolder::~TOwnedFolder() {
  Remove();
}

int TOwnedFolder::Create(const std::string& parent, const std::string& prefix) {
  std::string pattern = (parent.empty() || parent.back() == '/' ? parent : parent + "/") + prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return errno;
  const int folder = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) {
    const int error = errno;
    ::rmdir(pattern.c_str());
    return error;
  }
  fPath = pattern;
  fFolder = folder;
  fOwner = MarkAsOwned(folder);
  return 0;
}

void TOwnedFolder::Remove() {
  if (fFolder < 0) return;
  // The marker goes last, so a folder is never left unmarked with something in it.
  int owner = static_cast<int>(std::exchange(fOwner, -1));
  if (EmptyOwnedFolder(static_cast<int>(fFolder), owner)) ::rmdir(fPath.c_str());
  ::close(static_cast<int>(std::exchange(fFolder, -1)));
}

int TOwnedFolder::NewFileMode(uint32_t& mode) const {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string probe = ".mode-";
  for (int i = 0; i < 8; ++i) probe += kLetters[SystemRandomBelow(sizeof kLetters - 1)];
  const int fd = ::openat(static_cast<int>(fFolder), probe.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  struct stat info {};
  const int got = ::fstat(fd, &info);
  const int error = errno;
  ::close(fd);
  ::unlinkat(static_cast<int>(fFolder), probe.c_str(), 0);
  if (got != 0) return error;
  mode = info.st_mode & 0777;
  return 0;
}

void RemoveAbandonedFolders(const std::string& parent, const std::function<bool(const std::string&)>& ours) {
  const TDescriptor folder{::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folder.fd < 0) return;
  for (const std::string& name : NamesIn(folder.fd)) {
    if (ours(name)) RemoveIfAbandoned(folder.fd, name);
  }
}

}  // namespace corvane::fsys
