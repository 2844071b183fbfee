/*
 * Binds archiver shared libraries at run time and calls their exports through function-pointer
 * types taken from the Unlha declarations. TArchiverDll loads its library on demand and caches
 * each resolved export in a per-entry slot. A missing required export throws EEntryNotFound, while
 * a missing optional one is only reported as absent. After FindFirst and FindNext, the optional Ex
 * exports fill in 64-bit times and sizes, falling back to the record's DOS stamp and 32-bit sizes.
 * TZipDll spreads its lookups over three libraries, TYZ1Dll adds password exports, and a
 * process-wide map keeps one shared binding per library name until ReleaseArchiverDlls clears it.
 */
#include "archive/ArchiverDll.h"

#include <chrono>
#include <map>

#include "archive/Archives.h"

namespace corvane {

namespace {

using CommandProc = decltype(&::Unlha);
using OpenArchiveProc = decltype(&::UnlhaOpenArchive);
using CloseArchiveProc = decltype(&::UnlhaCloseArchive);
using FindFirstProc = decltype(&::UnlhaFindFirst);
using FindNextProc = decltype(&::UnlhaFindNext);
using CheckArchiveProc = decltype(&::UnlhaCheckArchive);
using SetOwnerWindowExProc = decltype(&::UnlhaSetOwnerWindowEx);
using KillOwnerWindowExProc = decltype(&::UnlhaKillOwnerWindowEx);
using TimeExProc = decltype(&::UnlhaGetWriteTimeEx);
using SizeExProc = decltype(&::UnlhaGetOriginalSizeEx);
using ArchiveTypeProc = decltype(&::UnlhaGetArchiveType);
using ExtractMemProc = decltype(&::UnlhaExtractMem);
using OpenMemberProc = decltype(&::UnlhaOpenMember);
using ReadMemberProc = decltype(&::UnlhaReadMember);
using CloseMemberProc = decltype(&::UnlhaCloseMember);
using SetPasswordProc = int (*)(void* owner, const char* password);
using PasswordDialogProc = int (*)(void* owner, char* buffer, std::uint32_t length);

// Seconds from 1601-01-01 (the FILETIME epoch) to 1970-01-01.
constexpr std::int64_t kFileTimeEpochOffset = 11644473600;

// Replaces the first "%0:s" and then the first "%1:s", each four characters long. The pattern must
// contain both markers.
std::string FormatMessage2(const std::string& pattern, const std::string& first, const std::string& second) {
  std::string text = pattern;
  text.replace(text.find("%0:s"), 4, first);
  text.replace(text.find("%1:s"), 4, second);
  return text;
}

// The path the loader reports for the running program, used when a binding has no module of its own.
std::string ProgramPath() {
  // The error_code overload reports failure instead of throwing, so an unreadable link gives an
  // empty path.
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.string();
}

std::map<std::string, std::shared_ptr<TArchiverDll>>& Slots() {
  // As a function-local static, the map is built on first use, whatever the order of static
  // initialisation.
  static std::map<std::string, std::shared_ptr<TArchiverDll>> slots;
  return slots;
}

}  // namespace

// Only stores the names; nothing is loaded until Load.
TArchiverDll::TArchiverDll(std::string description, std::string libraryName, std::string exportPrefix)
    : description_(std::move(description)),
      libraryName_(std::move(libraryName)),
      exportPrefix_(std::move(exportPrefix)) {}

TArchiverDll::~TArchiverDll() {
  // The qualified call runs this class's own Unload, dropping the cached entries and releasing the
  // module.
  TArchiverDll::Unload();
}

void TArchiverDll::Load() {
  // Calling it again is harmless. A failed load throws ENoArchiverDLL, with the description and
  // library name put into the message.
  if (module_.Loaded()) return;
  if (!module_.Load(SystemLibraryName(libraryName_)))
    throw ENoArchiverDLL(FormatMessage2("%0:s を扱うには %1:s が 必要です。", description_, libraryName_));
}

void TArchiverDll::Unload() {
  // Cached addresses are cleared before the module is released, so no slot keeps pointing into an
  // unloaded library.
  ClearEntries();
  module_.Unload();
}

void* TArchiverDll::LookUp(const std::string& exportName) const {
  return module_.Symbol(exportName.c_str());
}

std::string TArchiverDll::EntryNotFoundMessage(const std::string& exportName) const {
  // When no module is loaded, the running program's path is named instead, and that path may be
  // empty.
  const std::string path = module_.Loaded() ? module_.Path() : ProgramPath();
  return FormatMessage2("%0:s に %1:s のエントリが見つかりません。", path, exportName);
}

bool TArchiverDll::ResolveEntry(TDllEntry slot, const std::string& exportName, bool required) {
  // A cached slot returns at once. A missing optional export is not cached, so the next call looks
  // it up again, and a missing required one throws.
  if (Entry(slot)) return true;
  if (void* address = LookUp(exportName)) {
    EntrySlot(slot) = address;
    return true;
  }
  if (!required) return false;
  throw EEntryNotFound(EntryNotFoundMessage(exportName));
}

int TArchiverDll::RunCommand(void* owner, const std::string& command, char* buffer, std::uint32_t length) {
  auto run = Required<CommandProc>(TDllEntry::deCommand, "", true);
  // A zero length passes a null buffer, so the library gets no output buffer at all.
  return run(owner, command.c_str(), length == 0 ? nullptr : buffer, length);
}

int TArchiverDll::CheckArchive(const std::string& archiveName, int mode) {
  return Required<CheckArchiveProc>(TDllEntry::deCheckArchive, "CheckArchive", true)(archiveName.c_str(),
                                                                                     mode);
}

int TArchiverDll::CloseArchive(void* archive) {
  return Required<CloseArchiveProc>(TDllEntry::deCloseArchive, "CloseArchive", true)(archive);
}

int TArchiverDll::ExtractMem(void* owner, const std::string& command, void* buffer, std::uint32_t bufferSize,
                             std::uint64_t* fileTime, std::uint32_t* attributes, std::uint32_t* writeSize) {
  auto extract = Required<ExtractMemProc>(TDllEntry::deExtractMem, "ExtractMem", false);
  return extract(owner, command.c_str(), buffer, bufferSize, fileTime, attributes, writeSize);
}

int TArchiverDll::FindFirst(void* archive, const std::string& wildcard, TArchiveEntry& entry) {
  auto find = Required<FindFirstProc>(TDllEntry::deFindFirst, "FindFirst", true);
  const int status = find(archive, wildcard.c_str(), &entry);
  if (status == 0) CompleteEntry(archive, entry);
  return status;
}

int TArchiverDll::FindNext(void* archive, TArchiveEntry& entry) {
  auto find = Required<FindNextProc>(TDllEntry::deFindNext, "FindNext", false);
  const int status = find(archive, &entry);
  if (status == 0) CompleteEntry(archive, entry);
  return status;
}

int TArchiverDll::KillOwnerWindowEx(void* window) {
  return Required<KillOwnerWindowExProc>(TDllEntry::deKillOwnerWindowEx, "KillOwnerWindowEx", false)(window);
}

void* TArchiverDll::OpenArchive(void* owner, const std::string& archiveName, std::uint32_t mode) {
  auto open = Required<OpenArchiveProc>(TDllEntry::deOpenArchive, "OpenArchive", true);
  const std::string name = archiveName;  // the library gets a copy it may not alter ours through
  return open(owner, name.c_str(), mode);
}

int TArchiverDll::SetOwnerWindowEx(void* window, void* callback) {
  return Required<SetOwnerWindowExProc>(TDllEntry::deSetOwnerWindowEx, "SetOwnerWindowEx", false)(window,
                                                                                                  callback);
}

bool TArchiverDll::GetWriteTimeEx(void* archive, std::uint64_t& fileTime) {
  auto get = Optional<TimeExProc>(TDllEntry::deGetWriteTimeEx, "GetWriteTimeEx");
  // Returns false both when the export is absent and when it returns zero; the caller's value is
  // only meaningful on true.
  return get && get(archive, &fileTime) != 0;
}

bool TArchiverDll::GetCreateTimeEx(void* archive, std::uint64_t& fileTime) {
  auto get = Optional<TimeExProc>(TDllEntry::deGetCreateTimeEx, "GetCreateTimeEx");
  return get && get(archive, &fileTime) != 0;
}

bool TArchiverDll::GetAccessTimeEx(void* archive, std::uint64_t& fileTime) {
  auto get = Optional<TimeExProc>(TDllEntry::deGetAccessTimeEx, "GetAccessTimeEx");
  return get && get(archive, &fileTime) != 0;
}

bool TArchiverDll::GetOriginalSizeEx(void* archive, std::uint64_t& size) {
  auto get = Optional<SizeExProc>(TDllEntry::deGetOriginalSizeEx, "GetOriginalSizeEx");
  return get && get(archive, &size) != 0;
}

bool TArchiverDll::GetCompressedSizeEx(void* archive, std::uint64_t& size) {
  auto get = Optional<SizeExProc>(TDllEntry::deGetCompressedSizeEx, "GetCompressedSizeEx");
  return get && get(archive, &size) != 0;
}

int TArchiverDll::GetArchiveType(const std::string& archiveName) {
  return Required<ArchiveTypeProc>(TDllEntry::deGetArchiveType, "GetArchiveType", true)(archiveName.c_str());
}

void* TArchiverDll::OpenMember(const std::string& archiveName, const std::string& memberName,
                               std::uint64_t& size, int& status) {
  // Loads the library first. The size is zeroed and the status preset to UNLHA_ERROR_METHOD, so an
  // absent export returns null with those values.
  Load();
  size = 0;
  auto open = Optional<OpenMemberProc>(TDllEntry::deOpenMember, "OpenMember");
  status = UNLHA_ERROR_METHOD;
  return open ? open(archiveName.c_str(), memberName.c_str(), &size, &status) : nullptr;
}

int TArchiverDll::ReadMember(void* member, void* buffer, std::uint32_t size, std::uint32_t& got) {
  // Zeroed up front, so got is 0 when the export is absent and UNLHA_ERROR_HANDLE comes back.
  got = 0;
  auto read = Optional<ReadMemberProc>(TDllEntry::deReadMember, "ReadMember");
  return read ? read(member, buffer, size, &got) : UNLHA_ERROR_HANDLE;
}

int TArchiverDll::CloseMember(void* member) {
  auto close = Optional<CloseMemberProc>(TDllEntry::deCloseMember, "CloseMember");
  return close ? close(member) : UNLHA_ERROR_HANDLE;
}

void TArchiverDll::CompleteEntry(void* archive, TArchiveEntry& entry) {
  // Work on local copies: the record is packed, so its 64-bit fields may not be aligned.
  const std::uint64_t stamped = DosDateTimeToFileTime(entry.wDate, entry.wTime);
  // Reused for every getter and read only when its getter returns true. Sizes fall back to the
  // 32-bit record fields widened to 64 bits.
  std::uint64_t value = 0;
  entry.ftWriteTime = GetWriteTimeEx(archive, value) ? value : stamped;
  entry.ftAccessTime = GetAccessTimeEx(archive, value) ? value : stamped;
  entry.ftCreateTime = GetCreateTimeEx(archive, value) ? value : stamped;
  entry.llOriginalSize = GetOriginalSizeEx(archive, value) ? value : entry.dwOriginalSize;
  entry.llCompressedSize = GetCompressedSizeEx(archive, value) ? value : entry.dwCompressedSize;
}

std::uint64_t DosDateTimeToFileTime(std::uint16_t dosDate, std::uint16_t dosTime) {
  using namespace std::chrono;
  // The year is 1980 plus the top seven bits, the month is bits 5 to 8 and the day is the low five
  // bits. For example dosDate 0x0021 gives year 1980, month 1, day 1, while dosDate 0 has month 0
  // and returns 0.
  const year_month_day date{year{1980 + (dosDate >> 9)}, month{static_cast<unsigned>((dosDate >> 5) & 0x0F)},
                            day{static_cast<unsigned>(dosDate & 0x1F)}};
  const int hours = dosTime >> 11;
  const int minutes = (dosTime >> 5) & 0x3F;
  // Seconds are stored halved, so for dosTime 28079 (13<<11 | 45<<5 | 15) the result is 13:45:30;
  // field values 30 and 31 give 60 and 62 and are rejected.
  const int seconds = (dosTime & 0x1F) * 2;
  if (!date.ok() || hours > 23 || minutes > 59 || seconds > 59) return 0;
  const std::int64_t unixSeconds =
      static_cast<std::int64_t>(sys_days(date).time_since_epoch().count()) * 86400 + hours * 3600 +
      minutes * 60 + seconds;
  // The result counts 100-ns ticks from 1601. For 1980-01-01 00:00:00 the date is 3652 days, or
  // 315532800 s; adding the offset gives 11960006400, and multiplying by 10^7 gives
  // 119600064000000000.
  return static_cast<std::uint64_t>(unixSeconds + kFileTimeEpochOffset) * 10000000u;
}

// ---- ZIP ----

TZipDll::TZipDll() : TArchiverDll("ZIP 形式書庫", "UNZIP32.DLL", "UnZip") {}

void TZipDll::Load() {
  // Each library is loaded if it is not loaded yet, and the result is not checked, so any subset
  // may be present; Run and LookUp fall back among them.
  if (!unzip_.Loaded()) unzip_.Load(SystemLibraryName("UNZIP32.DLL"));
  if (!zip_.Loaded()) zip_.Load(SystemLibraryName("ZIP32J.DLL"));
  if (!lmzip_.Loaded()) lmzip_.Load(SystemLibraryName("LMZIP32.DLL"));
}

void TZipDll::Unload() {
  // The base clears the cached entries before the three libraries are released.
  TArchiverDll::Unload();
  unzip_.Unload();
  zip_.Unload();
  lmzip_.Unload();
}

int TZipDll::Run(TSharedLibrary& preferred, const char* exportName, void* owner, const std::string& command,
                 char* buffer, std::uint32_t length) {
  Load();
  // A loaded preferred library wins; otherwise LMZIP32 is used with the same export name. The
  // address is looked up on every call, not cached.
  TSharedLibrary& library = preferred.Loaded() ? preferred : lmzip_;
  auto run = reinterpret_cast<CommandProc>(library.Symbol(exportName));
  if (!run) throw EEntryNotFound(EntryNotFoundMessage(exportName));
  return run(owner, command.c_str(), length == 0 ? nullptr : buffer, length);
}

int TZipDll::RunCommand(void* owner, const std::string& command, char* buffer, std::uint32_t length) {
  // Extraction uses the "UnZip" export of UNZIP32, and packing uses the "Zip" export of ZIP32J.
  return Run(unzip_, "UnZip", owner, command, buffer, length);
}

int TZipDll::RunPackCommand(void* owner, const std::string& command, char* buffer, std::uint32_t length) {
  return Run(zip_, "Zip", owner, command, buffer, length);
}

void* TZipDll::LookUp(const std::string& exportName) const {
  std::string lmzipName = exportName;
  // LMZIP32 spells its exports with a lowercase third letter, so "UnZipFindFirst" is tried there
  // as "UnzipFindFirst". After that, UNZIP32 and then ZIP32J are tried with the original name.
  if (lmzipName.size() > 2 && lmzipName[2] == 'Z') lmzipName[2] = 'z';
  if (void* address = lmzip_.Symbol(lmzipName.c_str())) return address;
  if (void* address = unzip_.Symbol(exportName.c_str())) return address;
  return zip_.Symbol(exportName.c_str());
}

std::string TZipDll::EntryNotFoundMessage(const std::string& exportName) const {
  // No module path is given, because the export may have been searched for in three libraries.
  return exportName + " のエントリが DLL に見つかりませんでした。";
}

// ---- YZ1 ----

TYZ1Dll::TYZ1Dll(std::string libraryName) : TArchiverDll("YZ1 形式書庫", std::move(libraryName), "Yz1") {}

int TYZ1Dll::SetDefaultPassword(void* owner, const std::string& password) {
  // Looked up on every call as prefix plus name, for example "Yz1SetDefaultPassword", and -1 is
  // returned when it is absent.
  auto set = reinterpret_cast<SetPasswordProc>(LookUp(ExportPrefix() + "SetDefaultPassword"));
  return set ? set(owner, password.c_str()) : -1;
}

int TYZ1Dll::PasswordDialog(void* owner, char* buffer, std::uint32_t length) {
  auto dialog = reinterpret_cast<PasswordDialogProc>(LookUp(ExportPrefix() + "PasswordDialog"));
  return dialog ? dialog(owner, buffer, length) : -1;
}

// ---- program-wide bindings ----

std::shared_ptr<TArchiverDll>& ArchiverDllSlot(const std::string& libraryName) {
  // Indexing with operator[] creates an empty slot for an unknown name, so the caller can fill the
  // returned reference.
  return Slots()[libraryName];
}

std::shared_ptr<TArchiverDll> LoadSharedArchiverDll(const std::string& description,
                                                    const std::string& libraryName,
                                                    const std::string& exportPrefix) {
  auto& slot = ArchiverDllSlot(libraryName);
  // An existing binding is returned as it is, whatever description and prefix this call passes.
  if (slot) return slot;
  slot = std::make_shared<TArchiverDll>(description, libraryName, exportPrefix);
  slot->Load();
  return slot;
}

void ReleaseArchiverDlls() {
  // Each binding is destroyed, unloading its library, once the last shared_ptr to it is released;
  // copies held elsewhere keep theirs alive.
  Slots().clear();
}

}  // namespace corvane
