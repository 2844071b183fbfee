/*
 * Implements the file and memory streams. TFileStream forwards each call to an fsys::TFile and
 * keeps its own position counter. Any nonzero error code becomes a thrown file error naming the
 * action and the path. TMemoryStream reads and writes a std::string at a 64-bit position.
 */
#include "symmetric/Streams.h"

#include <cstring>

#include "common/FileErrors.h"

namespace corvane {

namespace {

fsys::TAccess AccessFor(TFileMode mode) {
  switch (mode) {
    case TFileMode::fmOpenRead:
      return fsys::TAccess::acRead;
    case TFileMode::fmCreate:
      return fsys::TAccess::acCreateTruncate;
    case TFileMode::fmOpenWrite:
      return fsys::TAccess::acWrite;
  }
  // Reached only when mode holds a value outside the three enumerators; read access is then used.
  return fsys::TAccess::acRead;
}

}  // namespace

TFileStream::TFileStream(const std::filesystem::path& path, TFileMode mode) : fPath(path) {
  // A file created here gets mode 0600; a failure is reported as faCreate for fmCreate and as
  // faOpen otherwise.
  if (const int error = fsys::Open(fsys::PathText(path), AccessFor(mode), fFile, 0600))
    Fail(mode == TFileMode::fmCreate ? TFileAction::faCreate : TFileAction::faOpen, error);
}

TFileStream::~TFileStream() = default;

void TFileStream::Fail(TFileAction action, int error) const {
  ThrowFileError(action, fPath, error);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  std::size_t done = 0;
  // The position advances by the bytes actually read, so a short read at the end moves it only
  // that far.
  if (const int error = fFile.Read(buffer, count, done)) Fail(TFileAction::faRead, error);
  fPosition += done;
  return done;
}

void TFileStream::Write(const void* buffer, std::size_t count) {
  if (const int error = fFile.Write(buffer, count)) Fail(TFileAction::faWrite, error);
  fPosition += count;
}

uint64_t TFileStream::Size() const {
  fsys::TFileInfo info;
  if (const int error = fFile.Info(info)) Fail(TFileAction::faSize, error);
  return info.size;
}

uint64_t TFileStream::Position() const {
  return fPosition;
}

void TFileStream::Seek(uint64_t position) {
  if (const int error = fFile.Seek(position)) Fail(TFileAction::faSeek, error);
  fPosition = position;
}

void TFileStream::Reserve(uint64_t size) {
  // The hint starts at the locally tracked position, not at one asked of the system.
  fFile.Reserve(fPosition, size);
}

void TFileStream::Sync() {
  if (const int error = fFile.Sync()) Fail(TFileAction::faWrite, error);
}

void TFileStream::Close() {
  if (const int error = fFile.Close()) Fail(TFileAction::faWrite, error);
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  // A position past the end, which Seek allows, reads nothing; the 0 it returns means end of
  // stream.
  if (fPosition >= fData.size()) return 0;
  const std::size_t available = fData.size() - static_cast<std::size_t>(fPosition);
  const std::size_t n = count < available ? count : available;
  std::memcpy(buffer, fData.data() + fPosition, n);
  fPosition += n;
  return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
  // Returning here keeps an empty write at a position past the end from growing fData up to that
  // position.
  if (count == 0) return;
  const auto at = static_cast<std::size_t>(fPosition);
  // Growing zero-fills any gap: at position 10 on 4 bytes, writing 3 resizes to 13, leaving bytes
  // 4 to 9 as zeros.
  if (fData.size() < at + count) fData.resize(at + count);
  std::memcpy(fData.data() + at, buffer, count);
  fPosition += count;
}

void TMemoryStream::Seek(uint64_t position) {
  if (position > fData.max_size()) throw EFileError("メモリ上のデータの範囲を超えた位置には移せません。");
  fPosition = position;
}

}  // namespace corvane
