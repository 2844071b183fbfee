#include "platform/unlha32/TempFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "common/SystemRandom.h"
#include "platform/unlha32/MemberName.h"

namespace corvane::lha {
namespace {

// The dot in front and ".XXXXXXXX.tmp" behind the final name.
constexpr size_t kDecoration = 1 + 13;

}  // namespace

TTempFile::~TTempFile() {
  file_.Close();
  if (!path_.empty()) fsys::Remove(path_);
}

bool TTempFile::Create(const std::string& finalPath) {
  const size_t slash = finalPath.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  // The temporary name keeps as much of the final one as leaves room for the decoration, so any final
  // name the folder takes also gets a temporary name it takes.
  const size_t longest = fsys::MaxNameLength(dir);
  size_t keep = std::min(base.size(), longest > kDecoration ? longest - kDecoration : 0);
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned int r = 0;
    try {
      SystemRandomBytes(&r, sizeof r);
    } catch (const std::exception&) {
      r = static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)) * 2654435761u +
          static_cast<unsigned>(attempt);
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", r);
    const std::string path = dir + "." + Utf8Prefix(base, keep) + suffix;
    error_ = fsys::Open(path, fsys::TAccess::acCreateExclusive, file_, 0666);
    if (error_ == 0) {
      path_ = path;
      return true;
    }
    // A file system that takes fewer bytes than it says: try again with a shorter name.
    if (error_ == ENAMETOOLONG && keep > 0) {
      keep /= 2;
      continue;
    }
    if (error_ != EEXIST) return false;
  }
  return false;
}

bool TTempFile::Commit(const std::string& finalPath) {
  if (!file_.IsOpen()) return false;
  error_ = file_.Close();
  const bool closed = error_ == 0;
  // Without an fsync the rename still never exposes a partial file to a crashing process; ext4 and
  // similar file systems also order the data before the rename that replaces an existing file.
  if (!closed) return false;
  error_ = fsys::Place(path_, finalPath, true);
  if (error_ != 0) return false;
  path_.clear();
  return true;
}

}  // namespace corvane::lha
