#include "platform/unlha32/FileWriter.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/unlha32/unlha32.h"

namespace corvane::lha {
int WriteFailure(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? UNLHA_ERROR_DISK_FULL : UNLHA_ERROR_WRITE;
}

// A write past the process's file-size limit would raise SIGXFSZ, which ends the whole process unless the
// caller ignores it, so the writer stops short of it and reports a full disk instead.
TFileWriter::TFileWriter(fsys::TFile& file) : file_(file), limit_(fsys::FileSizeLimit()) {
  buffer_.reserve(kBufferSize);
}

bool TFileWriter::Fits(uint64_t offset, size_t size) const {
  return offset <= limit_ && size <= limit_ - offset;
}

int TFileWriter::Write(const uint8_t* data, size_t size) {
  if (buffer_.size() + size > kBufferSize) {
    if (const int status = Flush()) return status;
    if (size >= kBufferSize) {
      if (!Fits(position_, size)) return UNLHA_ERROR_DISK_FULL;
      if (const int error = file_.Write(data, size)) return WriteFailure(error);
      position_ += size;
      return 0;
    }
  }
  // Past the size limit the data could never be written: say so now, not a buffer later.
  if (!Fits(position_, buffer_.size() + size)) return UNLHA_ERROR_DISK_FULL;
  buffer_.insert(buffer_.end(), data, data + size);
  return 0;
}

int TFileWriter::Flush() {
  if (buffer_.empty()) return 0;
  if (const int error = file_.Write(buffer_.data(), buffer_.size())) return WriteFailure(error);
  position_ += buffer_.size();
  buffer_.clear();
  return 0;
}

int TFileWriter::WriteAt(uint64_t offset, const std::string& data) {
  if (const int status = Flush()) return status;
  if (!Fits(offset, data.size())) return UNLHA_ERROR_DISK_FULL;
  const int error = file_.WriteAt(offset, data.data(), data.size());
  return error ? WriteFailure(error) : 0;
}

int TFileWriter::Truncate(uint64_t offset) {
  if (const int status = Flush()) return status;
  if (file_.Truncate(offset) != 0 || file_.Seek(offset) != 0) return UNLHA_ERROR_WRITE;
  position_ = offset;
  return 0;
}

void TFileWriter::Reserve(uint64_t size) {
  // Small files gain nothing worth a system call; nothing is reserved past the file-size limit.
  const uint64_t from = Position();
  if (size < (1 << 20) || !Fits(from, size)) return;
  if (file_.Reserve(from, size)) reservedEnd_ = std::max(reservedEnd_, from + size);
}

int TFileWriter::TrimReserve() {
  if (const int status = Flush()) return status;
  if (reservedEnd_ <= position_) return 0;
  reservedEnd_ = 0;
  return file_.Truncate(position_) == 0 ? 0 : UNLHA_ERROR_WRITE;
}

}  // namespace corvane::lha
