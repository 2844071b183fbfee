#include "platform/unlha32/ByteSource.h"

#include <cstring>

namespace corvane::lha {

bool TMemorySource::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  if (offset > size_ || size > size_ - offset) return false;
  if (size) std::memcpy(buffer, data_ + offset, size);
  return true;
}

TFileSource::~TFileSource() = default;

bool TFileSource::Open(const std::string& path) {
  // Never waits for a writer, as opening a named pipe otherwise would; a pipe is no regular file anyway.
  fsys::TFileInfo info;
  if (fsys::OpenRegular(path, file_, &info) != 0) return false;
  size_ = info.size;
  return true;
}

bool TFileSource::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  if (!file_.IsOpen() || offset > size_ || size > size_ - offset) return false;
  size_t got = 0;
  return file_.ReadAt(offset, buffer, size, got) == 0 && got == size;
}

}  // namespace corvane::lha
