/*
 * Creates a private work folder inside a parent folder, first removing abandoned folders whose
 * names match the work-folder form. Errors that name the work folder are turned into errors about
 * the parent folder. It also keeps the checked version of a file by linking or copying the already
 * opened file. Files are written atomically through a temporary file that is then placed over the
 * target, and the encrypt and decrypt calls are passed on to the pipelined stream functions.
 */
#include "app/flows/WorkFolder.h"

#include <cerrno>
#include <vector>

#include "app/flows/BufferedStreams.h"
#include "common/SystemRandom.h"
#include "symmetric/Rijndael.h"

namespace corvane {
namespace fs = std::filesystem;

namespace {

std::string RandomSuffix() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  // sizeof includes the terminating NUL, so subtracting 1 leaves exactly the 62 letters and
  // digits; each of the eight draws picks one of them.
  for (int i = 0; i < 8; ++i) suffix += kLetters[SystemRandomBelow(sizeof kLetters - 1)];
  return suffix;
}

[[noreturn]] void ThrowFolderError(const fs::path& folder, int error) {
  if (DiskFullError(error)) throw EDiskFull(folder, error);
  ThrowFileError(TFileAction::faWriteFolder, folder, error);
}

// Whether path is folder or names something inside it (both absolute, as the flows build them).
bool Inside(const fs::path& path, const fs::path& folder) {
  const std::string p = path.string(), f = folder.string();
  // The separator test keeps a sibling such as "/a/work2" from counting as inside "/a/work", while
  // "/a/work" itself and "/a/work/x" do count.
  return p.size() >= f.size() && p.compare(0, f.size(), f) == 0 &&
         (p.size() == f.size() || p[f.size()] == '/' || p[f.size()] == fs::path::preferred_separator);
}

// At most `size` bytes of the start of a UTF-8 name, never ending inside a character.
std::string NameStart(const std::string& name, std::size_t size) {
  if (name.size() <= size) return name;
  std::size_t end = size;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

}  // namespace

std::size_t MaxNameLength(const fs::path& folder) {
  return fsys::MaxNameLength(fsys::PathText(folder));
}

bool WorkFolderName(const std::string& name) {
  const std::string prefix = kWorkFolderPrefix;
  // Only the prefix followed by exactly six ASCII letters or digits matches. This is the predicate
  // the cleanup uses, so other entries in the parent are never passed to it as work folders.
  if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

void RemoveAbandonedWorkFolders(const fs::path& parent) {
  fsys::RemoveAbandonedFolders(fsys::PathText(parent), WorkFolderName);
}

TWorkFolder::TWorkFolder(const fs::path& parent) : fParent(parent) {
  // The cleanup runs before this object's own folder exists, so the new folder cannot be among
  // those removed.
  RemoveAbandonedWorkFolders(parent);
  if (const int error = fFolder.Create(fsys::PathText(parent), kWorkFolderPrefix))
    ThrowFolderError(parent, error);
  fPath = fsys::PathFromText(fFolder.Path());
}

TWorkFolder::~TWorkFolder() = default;

void TWorkFolder::ThrowForFolder(const EFileError& error) const {
  // Errors about other paths return here, and the caller handles them as they are. Errors inside
  // the work folder are reported against the parent folder, as a full disk or a folder-write
  // failure.
  if (Inside(error.Path(), fPath)) ThrowFolderError(fParent, error.Error());
}

void TWorkFolder::ThrowForFolder(const EArchiver& error) const {
  std::string message = error.what();
  const std::string work = fPath.string() + "/", user = fParent.string() + "/";
  bool named = false;
  // Every occurrence of the work path plus "/" is rewritten to the parent path plus "/". The error
  // is rethrown only when something was replaced; otherwise the call returns.
  for (std::size_t at; (at = message.find(work)) != std::string::npos; named = true) {
    message.replace(at, work.size(), user);
  }
  if (named) throw EArchiver(message);
}

uint32_t TWorkFolder::NewFileMode() const {
  uint32_t mode = 0;
  if (const int error = fFolder.NewFileMode(mode)) ThrowFolderError(fParent, error);
  return mode;
}

void PlaceFile(const fs::path& from, const fs::path& to, bool replace) {
  const int error = fsys::Place(fsys::PathText(from), fsys::PathText(to), replace);
  // Without replace, an existing target becomes EOutputExists rather than a generic create error.
  if (error == EEXIST && !replace) throw EOutputExists(to);
  if (error != 0) ThrowFileError(TFileAction::faCreate, to, error);
}

namespace {

// Copies the open file into a new file at target, reporting progress as extraction.
void CopyInto(fsys::TFile& from, const fs::path& source, uint64_t size, const fs::path& target,
              const TFlowProgress& progress) {
  fsys::TFile to;
  if (const int error = fsys::Open(fsys::PathText(target), fsys::TAccess::acCreateExclusive, to, 0600))
    ThrowFileError(TFileAction::faCreate, target, error);
  std::vector<char> buffer(1 << 20);
  uint64_t done = 0;
  for (;;) {
    std::size_t got = 0;
    if (const int error = from.Read(buffer.data(), buffer.size(), got))
      ThrowFileError(TFileAction::faRead, source, error);
    if (got == 0) break;
    if (const int error = to.Write(buffer.data(), got)) ThrowFileError(TFileAction::faWrite, target, error);
    done += got;
    // A progress callback returning false stops the copy with ECancelled.
    if (progress && !progress(TFlowStage::stExtracting, done, size)) throw ECancelled();
  }
  // Closing reports a deferred write error (a full disk on a network file system, say).
  if (const int error = to.Close()) ThrowFileError(TFileAction::faWrite, target, error);
}

}  // namespace

fs::path KeepCurrentVersion(const fs::path& file, const TWorkFolder& work, const std::string& name,
                            const TFlowProgress& progress) {
  // What is checked is what is kept.
  fsys::TFileInfo opened;
  fsys::TFile from = OpenRegularFile(file, &opened);
  const fs::path target = work / name;
  // A successful link (0) makes the kept file the very one that was opened and checked, with no
  // copy. On failure, the same open handle is copied, not the path reopened.
  if (fsys::LinkOpenFile(from, fsys::PathText(target)) == 0) return target;
  CopyInto(from, file, opened.size, target, progress);
  return target;
}

void EncryptFileInto(const fs::path& source, const fs::path& destination, const std::string& keyText,
                     const TStreamProgress& progress, const TPayloadHook& payload) {
  try {
    EncryptFilePipelined(source, destination, keyText, {.progress = progress, .payload = payload});
  } catch (const ESourceChanged&) {
    throw ESourceChanged("ファイル \"" + source.string() +
                         "\" は読み込むうちに大きさが変わりました。書き込み中のファイルか、大きさの分からない"
                         "特殊なファイルです。");
  }
}

void DecryptFileInPlace(const fs::path& file, const std::string& keyText, const TStreamProgress& progress,
                        const TPayloadHook& payload) {
  // Replaces the file's permission bits with owner read and write only before it is rewritten in
  // place.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  DecryptFileInPlacePipelined(file, keyText, {.progress = progress, .payload = payload});
}

void DecryptStreamInto(TStream& source, const fs::path& destination, const std::string& keyText,
                       const TStreamProgress& progress, const TPayloadHook& payload) {
  DecryptStreamPipelined(source, destination, keyText, {.progress = progress, .payload = payload});
}

namespace {

// Writes data to a new file at path (mode as given, less the umask), flushed to the device with flush.
// The error number of a failure, else 0.
int WriteNewFile(const fs::path& path, const std::string& data, uint32_t mode, bool flush, bool& created) {
  fsys::TFile file;
  int error = fsys::Open(fsys::PathText(path), fsys::TAccess::acCreateExclusive, file, mode);
  // created tells the caller whether a failure came from creating or from writing. Close always
  // runs, and an earlier error takes precedence over its result.
  created = error == 0;
  if (error == 0) error = file.Write(data.data(), data.size());
  if (error == 0 && flush) error = file.Sync();
  const int closed = file.Close();
  return error != 0 ? error : closed;
}

}  // namespace

void WriteWorkFile(const fs::path& path, const std::string& data, bool flush) {
  bool created = false;
  const int error = WriteNewFile(path, data, 0600, flush, created);
  if (error != 0) ThrowFileError(created ? TFileAction::faWrite : TFileAction::faCreate, path, error);
}

void WriteFileAtomically(const fs::path& path, const std::string& data) {
  // "." + name + "." + 8 letters, the name shortened so the whole fits the file system's limit.
  const fs::path folder = path.parent_path();
  // The 10 bytes are the two dots and the 8 random letters. For example, a limit of 255 leaves up
  // to 245 bytes of the name.
  const std::size_t room = MaxNameLength(folder.empty() ? fs::path(".") : folder) - 10;
  const fs::path temporary =
      folder / ("." + NameStart(path.filename().string(), room) + "." + RandomSuffix());
  bool created = false;
  int error = WriteNewFile(temporary, data, 0666, true, created);
  // If the temporary file was never created, there is nothing to remove, and the failure is
  // reported as a create error on path.
  if (!created) ThrowFileError(TFileAction::faCreate, path, error);
  if (error == 0) error = fsys::Place(fsys::PathText(temporary), fsys::PathText(path), true);
  if (error != 0) {
    // Any write, sync or placing failure removes the temporary file before the error is raised.
    fsys::Remove(fsys::PathText(temporary));
    ThrowFileError(TFileAction::faWrite, path, error);
  }
}

}  // namespace corvane
