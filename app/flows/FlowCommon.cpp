/*
 * Implements the helpers the flows share. Disk-full errors are phrased by errno. Key strengths are
 * parsed without overflow and checked against the usable range. Member names and lines are split
 * and checked by byte rules. Small files are read under a size cap, and names are cut by whole
 * UTF-8 characters.
 */
#include "app/flows/FlowCommon.h"

#include <cerrno>
#include <climits>
#include <utility>

namespace corvane {

namespace {

// EFBIG means one file outgrew what the file system allows, so it gets its own sentence; ENOSPC
// and EDQUOT share the out-of-room text.
std::string DiskFullText(const std::filesystem::path& folder, int error) {
  const std::string name = "\"" + folder.string() + "\"";
  if (error == EFBIG)
    return "ファイルがディスクの扱える大きさを超えるため、フォルダ " + name + " に書き込めません。";
  return "ディスクの空き容量が足りないため、フォルダ " + name + " に書き込めません。";
}

}  // namespace

EDiskFull::EDiskFull(const std::filesystem::path& folder, int error)
    : EFileError(DiskFullText(folder, error), folder, error) {}

bool DiskFullError(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool NameTaken(const std::filesystem::path& path) {
  return fsys::Exists(fsys::PathText(path));
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsDecimal(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool SafeMemberName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The two-character string puts NUL into the search set; a plain "/\0" literal would end at the
  // '/' and let NUL through.
  if (name.find_first_of(std::string("/\0", 2)) != std::string::npos) return false;
  // Index 1 being ':' marks a drive prefix, so "C:x" is refused while "x:" passes.
  return !(name.size() >= 2 && name[1] == ':');
}

int32_t KeyStrengthFromText(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // An empty text or a lone sign has no digits and is refused here.
  if (i == text.size()) throw EConvertError("'" + text + "' は正しい整数値ではありません");
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') throw EConvertError("'" + text + "' は正しい整数値ではありません");
    // Saturate: anything past the 32-bit range is far outside the usable strengths anyway.
    if (value <= INT32_MAX) value = value * 10 + (c - '0');
  }
  // Digits stop accumulating once past INT32_MAX, so int64 never overflows: "-2147483648" yields
  // INT32_MIN and passes this range check, then CheckKeyStrength refuses it.
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX)
    throw EConvertError("'" + text + "' は正しい整数値ではありません");
  const auto strength = static_cast<int32_t>(value);
  CheckKeyStrength(strength);
  return strength;
}

void CheckKeyStrength(int32_t strength) {
  if (strength < kMinKeyStrength || strength > kMaxKeyStrength) {
    throw EKeyStrength("鍵の強度 " + std::to_string(strength) + " ビットは扱えません（" +
                       std::to_string(kMinKeyStrength) + "〜" + std::to_string(kMaxKeyStrength) + "）。");
  }
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      // A CR directly followed by LF is one line end, so "a\r\n\r\nb" gives "a", "" and "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // A final line end adds no empty line: "a\n" gives just "a".
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

fsys::TFile OpenRegularFile(const std::filesystem::path& path, fsys::TFileInfo* info) {
  fsys::TFile file;
  const int error = fsys::OpenRegular(fsys::PathText(path), file, info);
  if (error == fsys::kNotRegularFile) ThrowNotRegularFile(TFileAction::faOpen, path);
  if (error != 0) ThrowFileError(TFileAction::faOpen, path, error);
  return file;
}

void CheckReadableFile(const std::filesystem::path& path) {
  OpenRegularFile(path);
}

std::filesystem::path AbsoluteFolder(const std::filesystem::path& folder) {
  std::filesystem::path absolute = std::filesystem::absolute(folder);
  while (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  return absolute;
}

void CheckOutputFolder(const std::filesystem::path& folder) {
  fsys::TFileInfo info;
  if (const int error = fsys::Status(fsys::PathText(folder), info))
    ThrowFileError(TFileAction::faWriteFolder, folder, error);
  if (info.kind != fsys::TFileKind::fkFolder) {
    throw EFileError(FileErrorText(TFileAction::faWriteFolder, folder, std::string("フォルダではありません")),
                     folder, ENOTDIR);
  }
}

std::string ReadSmallFile(const std::filesystem::path& path, std::size_t maxSize) {
  fsys::TFile file = OpenRegularFile(path);
  std::string data;
  char buffer[8192];
  for (;;) {
    std::size_t got = 0;
    if (const int error = file.Read(buffer, sizeof buffer, got))
      ThrowFileError(TFileAction::faRead, path, error);
    // The cap is checked before appending, so the buffer never holds more than maxSize bytes.
    if (data.size() + got > maxSize) ThrowFileError(TFileAction::faRead, path, EFBIG);
    data.append(buffer, got);
    // A read that does not fill the buffer is taken as the end of the file.
    if (got < sizeof buffer) return data;
  }
}

std::string CutLastFour(const std::string& name) {
  std::size_t end = name.size();
  for (int cut = 0; cut < 4 && end > 0; ++cut) {
    --end;
    // Step back over UTF-8 continuation bytes to the start of the character.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  }
  return name.substr(0, end);
}

}  // namespace corvane
