/*
 * Selects the files to archive from wildcard patterns before the names are handed to the archiver
 * library. SelectFiles makes the base directory current through BaseDirectoryScope. It then runs
 * one SearchContext over the exclusion patterns, and a second over the file patterns with the
 * first result as its exclusion list. Each SearchContext walks directories through FindEntries and
 * keeps regular files whose local write time lies within the parsed date bounds, in a list sorted
 * by LessText. Afterwards SelectFiles resets the options so the library neither recurses nor
 * filters by date again.
 */
#include "archive/Filters.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/FileErrors.h"
#include "common/FileSystem.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

// Attribute bits of a directory search, as the switches describe them.
constexpr unsigned kAttrReadOnly = 0x01;
// Attributes sets this bit for every name that starts with a dot.
constexpr unsigned kAttrHidden = 0x02;
constexpr unsigned kAttrSystem = 0x04;
constexpr unsigned kAttrDirectory = 0x10;
constexpr unsigned kAttrArchive = 0x20;
// An entry passes FindEntries only when each of its hidden, system and directory bits is also in
// the mask. kFileMask has none of them, so by default dot files and directories are dropped from
// file listings. kDirectoryMask has all three, so it admits every subdirectory, hidden ones
// included.
constexpr unsigned kFileMask = kAttrReadOnly | kAttrArchive;
constexpr unsigned kDirectoryMask = kAttrDirectory | kAttrHidden | kAttrSystem;

// Two-digit years are placed in the hundred-year window that starts this many years before the
// current year.
constexpr int kCenturyWindow = 50;

char FoldCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Counts days since 1970-01-01 in the proleptic Gregorian calendar and adds the time of day with
// no time-zone shift. A local wall-clock reading and a parsed bound therefore land on the same
// scale; for example, 1970-01-02 00:00:01 gives 86401.
TDateTime LocalSeconds(int year, unsigned month, unsigned day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_days days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
  return static_cast<TDateTime>(days.time_since_epoch().count()) * 86400 + hour * 3600 + minute * 60 + second;
}

// Reads count decimal characters starting at from; the caller keeps that range inside text. A
// non-digit throws, quoting whole, which is the text as the user gave it rather than the padded
// copy.
int ParseDigits(const std::string& text, std::size_t from, std::size_t count, const std::string& whole) {
  int value = 0;
  for (std::size_t k = from; k < from + count; ++k) {
    const char c = text[k];
    if (c < '0' || c > '9') throw EConvertError("'" + whole + "' は正しい日付ではありません");
    value = value * 10 + (c - '0');
  }
  return value;
}

int CurrentLocalYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts years from 1900.
  return local.tm_year + 1900;
}

// The last-write time of a directory entry as local wall-clock seconds; 0 when it has none.
TDateTime LocalWriteTime(const fs::path& path) {
  fsys::TFileInfo info;
  // A failed status or a zero modified time gives 0, which InDateRange rejects whenever a lower
  // bound is set.
  if (fsys::Status(fsys::PathText(path), info) != 0 || info.modified == 0) return 0;
  const auto modified = static_cast<std::time_t>(info.modified);
  std::tm local{};
  if (!localtime_r(&modified, &local)) return 0;
  // The epoch time goes to local fields and back through LocalSeconds, so it compares directly
  // with bounds read by ParseDateBound.
  return LocalSeconds(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday), local.tm_hour, local.tm_min, local.tm_sec);
}

// isDirectory and isRegular describe a link's target, while isLink describes the entry itself.
struct FoundEntry {
  std::string name;
  bool isDirectory = false;
  bool isLink = false;
  bool isRegular = false;  // a regular file, or a link to one
};

// Every entry counts as archive, and only the leading dot and the directory flag add bits;
// read-only and system are never set here.
unsigned Attributes(const FoundEntry& entry) {
  unsigned attributes = kAttrArchive;
  if (entry.name[0] == '.') attributes |= kAttrHidden;
  if (entry.isDirectory) attributes |= kAttrDirectory;
  return attributes;
}

// The entries of a directory matching the mask whose hidden and directory attributes the attribute mask
// allows, in name order. A missing or unreadable directory has none.
std::vector<FoundEntry> FindEntries(const std::string& directory, const std::string& mask,
                                    unsigned attrMask) {
  std::vector<FoundEntry> found;
  // Bits an entry may carry only if attrMask allows them. For example, ".cfg" under kFileMask
  // gives (archive|hidden) & optional & ~kFileMask = hidden, which is nonzero, so the entry is
  // dropped.
  const unsigned optional = kAttrHidden | kAttrSystem | kAttrDirectory;
  std::error_code error;
  if (mask.find_first_of("*?") == std::string::npos) {
    // A plain name: look at that one entry instead of reading the whole directory.
    if (mask.empty() || mask == "." || mask == "..") return found;
    const fs::path path = JoinPath(directory, mask);
    const auto linkStatus = fs::symlink_status(path, error);
    // symlink_status comes first so a dangling link still counts as existing; its target status
    // then marks it as neither a directory nor a regular file.
    if (error || !fs::exists(linkStatus)) return found;
    const fs::file_status target = fs::status(path, error);
    FoundEntry entry{mask, fs::is_directory(target), fs::is_symlink(linkStatus), fs::is_regular_file(target)};
    if ((Attributes(entry) & optional & ~attrMask) == 0) found.push_back(std::move(entry));
    return found;
  }
  // An empty directory means the current one, which SelectFiles has set to the base directory.
  fs::directory_iterator it(directory.empty() ? fs::path(".") : fs::path(directory), error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    FoundEntry entry;
    entry.name = it->path().filename().string();
    if (!MatchesMask(entry.name, mask)) continue;
    // Errors here are not checked: an entry whose type can't be read keeps every flag false and is
    // skipped as a file and as a directory.
    std::error_code statError;
    entry.isDirectory = it->is_directory(statError);
    entry.isLink = it->is_symlink(statError);
    entry.isRegular = it->is_regular_file(statError);
    if ((Attributes(entry) & optional & ~attrMask) != 0) continue;
    found.push_back(std::move(entry));
  }
  // Directory order depends on the file system; sorting by the byte value of the name makes the
  // walk repeatable.
  std::sort(found.begin(), found.end(), [](const auto& l, const auto& r) { return l.name < r.name; });
  return found;
}

// Restores the current directory it found when it made the base directory current.
class BaseDirectoryScope {
 public:
  explicit BaseDirectoryScope(const std::string& baseDirectory) {
    // With no base directory, saved_ stays empty and the destructor restores nothing.
    if (baseDirectory.empty()) return;
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (error) ThrowFileError(TFileAction::faOpen, ".", error.value());
    saved_ = current;
    fs::current_path(baseDirectory, error);
    // A throw here means the destructor never runs, and the current directory is still the old
    // one.
    if (error) {
      throw EFileError(
          "フォルダ \"" + baseDirectory + "\" に移れません（" + SystemErrorText(error.value()) + "）。",
          baseDirectory, error.value());
    }
  }
  ~BaseDirectoryScope() {
    if (!saved_) return;
    // Errors are ignored because a destructor must not throw.
    std::error_code ignored;
    fs::current_path(*saved_, ignored);
  }
  BaseDirectoryScope(const BaseDirectoryScope&) = delete;
  BaseDirectoryScope& operator=(const BaseDirectoryScope&) = delete;

 private:
  std::optional<fs::path> saved_;
};

// One selection pass: its bounds, masks, exclusions and the sorted result.
class SearchContext {
 public:
  // Holds references to the options, base directory and cancel flag, so the context must not
  // outlive them; SelectFiles only creates temporaries.
  SearchContext(const TArchiverOptions& options, const std::string& baseDirectory, bool& cancel,
                const TSelectProgress* progress, const TStringList* exclusions)
      : options_(options),
        baseDirectory_(baseDirectory),
        cancel_(cancel),
        progress_(progress),
        exclusions_(exclusions) {
    // A malformed or empty bound gives 0, which means no bound. The upper bound defaults to
    // 23:59:59, so a date alone includes its whole day.
    from_ = ParseDateBound(options.jo, "000000");
    to_ = ParseDateBound(options.job, "235959");
    // With the a switch at 1 or more, hidden and system files are selected too.
    attrMask_ = options.a >= 1 ? (kFileMask | kAttrHidden | kAttrSystem) : kFileMask;
  }

  TStringList SearchPatterns(const std::vector<std::string>& patterns, bool searchAll) {
    for (const auto& pattern : patterns) {
      // cancel_ can be set by the progress callback, and the check stops the search before the
      // next pattern.
      if (cancel_) break;
      std::error_code error;
      if (options_.r > 1 && fs::is_directory(pattern, error)) {
        SearchDirectory(pattern, "*.*");
      } else {
        SearchDirectory(DirectoryPart(pattern), NamePart(pattern));
      }
    }
    // Only the main pass passes searchAll, so no file patterns selects everything from the current
    // directory, while an empty exclusion list stays empty.
    if (patterns.empty() && searchAll) SearchDirectory("", "*.*");
    return std::move(result_);
  }

 private:
  // "/x" gives "/" and a bare "x" gives "", the current directory.
  static std::string DirectoryPart(const std::string& pattern) {
    const auto slash = pattern.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return pattern.substr(0, slash);
  }

  void SearchDirectory(const std::string& directory, const std::string& mask) {
    for (const auto& entry : FindEntries(directory, mask, attrMask_)) {
      if (cancel_) return;
      // Only regular files are packed: opening a FIFO would wait for a writer forever, and a link that
      // leads nowhere, a socket or a device has no content to pack.
      if (!entry.isRegular) continue;
      const TDateTime written = LocalWriteTime(JoinPath(directory, entry.name));
      if (InDateRange(written, from_, to_)) AddSelected(EntryName(directory, entry.name));
    }
    const bool wildcards = mask.find_first_of("*?") != std::string::npos;
    // Recursion needs r of at least 1. With p above 0, a plain name such as "docs/a.txt" is
    // checked only in docs, while wildcard masks still descend.
    if (options_.r < 1 || (options_.p > 0 && !wildcards)) return;
    for (const auto& entry : FindEntries(directory, "*.*", kDirectoryMask)) {
      if (cancel_) return;
      // Links to directories are not followed: a link back up the tree would never end the search.
      if (entry.isDirectory && !entry.isLink) SearchDirectory(EntryName(directory, entry.name), mask);
    }
  }

  std::string EntryName(const std::string& directory, const std::string& name) const {
    std::string joined = JoinPath(directory, name);
    // Only with jf equal to -2, a base directory and an absolute joined name is the name
    // rewritten.
    if (options_.jf != -2 || baseDirectory_.empty() || joined[0] != '/') return joined;
    // An absolute name below the base directory becomes relative to it.
    std::error_code error;
    const fs::path base = fs::absolute(baseDirectory_, error).lexically_normal();
    const fs::path relative = fs::path(joined).lexically_normal().lexically_relative(base);
    // lexically_relative gives an empty path when no relative form exists, such as differing root
    // names; the joined name is then kept.
    return relative.empty() ? joined : relative.string();
  }

  void AddSelected(const std::string& name) {
    // The exclusion list comes from another SearchContext, so it is sorted by LessText, which
    // binary_search requires.
    if (exclusions_ &&
        std::binary_search(exclusions_->Strings.begin(), exclusions_->Strings.end(), name, LessText))
      return;
    auto& names = result_.Strings;
    const auto at = std::lower_bound(names.begin(), names.end(), name, LessText);
    // A name matched by two patterns is added once. Names differing only in case are both kept,
    // because LessText tells them apart.
    if (at != names.end() && *at == name) return;
    names.insert(at, name);
    // Both a null pointer and a callback that tests false skip the report.
    if (!progress_ || !*progress_) return;
    // The name is cut to fit the fixed field with room for the terminator.
    const std::size_t length = std::min(name.size(), sizeof(record_.szSourceFileName) - 1);
    std::memcpy(record_.szSourceFileName, name.data(), length);
    record_.szSourceFileName[length] = '\0';
    (*progress_)(kSelectedFileState, &record_, cancel_);
  }

  const TArchiverOptions& options_;
  const std::string& baseDirectory_;
  bool& cancel_;
  const TSelectProgress* progress_;
  const TStringList* exclusions_;
  TDateTime from_ = 0;
  TDateTime to_ = 0;
  unsigned attrMask_ = kFileMask;
  // One record is reused for every report, and only its name field is written.
  TUnlhaProgress record_{};
  TStringList result_;
};

}  // namespace

TStringList SelectFiles(TArchiverOptions& options, const std::string& baseDirectory, const TFileItems& items,
                        const TSelectProgress& progress, bool& cancel) {
  const auto patterns = FlattenFileList(items);
  // The scope must exist before both passes so relative patterns resolve against the base
  // directory. The exclusion pass gets its own never-set cancel flag and no progress callback, so
  // cancelling and reporting affect only the main pass.
  BaseDirectoryScope scope(baseDirectory);
  bool neverCancelled = false;
  const TStringList exclusions = SearchContext(options, baseDirectory, neverCancelled, nullptr, nullptr)
                                     .SearchPatterns(options.jx, false);
  TStringList selected =
      SearchContext(options, baseDirectory, cancel, &progress, &exclusions).SearchPatterns(patterns, true);
  // The names are final: the library must neither recurse again nor filter by date.
  options.r = -1;
  options.jo = kUnsetText;
  options.job = kUnsetText;
  options.p = 1;
  return selected;
}

TDateTime ParseDateBound(const std::string& text, const std::string& defaultTime) {
  // A leading 'l' is dropped only when more text follows it.
  std::string bound = text.size() > 1 && text[0] == 'l' ? text.substr(1) : text;
  std::size_t yearDigits = 0;
  // Accepted forms are YYMMDD, YYMMDDhhmmss, YYYYMMDD and YYYYMMDDhhmmss. Any other length returns
  // 0, meaning no bound.
  switch (bound.size()) {
    case 6:
    case 12:
      yearDigits = 2;
      break;
    case 8:
    case 14:
      yearDigits = 4;
      break;
    default:
      return 0;
  }
  // A date alone gets defaultTime, so "240229" becomes "240229000000".
  if (bound.size() == yearDigits + 4) bound += defaultTime;
  if (bound.size() != yearDigits + 10) return 0;

  int year = ParseDigits(bound, 0, yearDigits, text);
  // In 2025, "24" becomes 2024 through the window below.
  if (yearDigits == 2) year = ExpandTwoDigitYear(year);
  const int month = ParseDigits(bound, yearDigits, 2, text);
  const int day = ParseDigits(bound, yearDigits + 2, 2, text);
  const int hour = ParseDigits(bound, yearDigits + 4, 2, text);
  const int minute = ParseDigits(bound, yearDigits + 6, 2, text);
  const int second = ParseDigits(bound, yearDigits + 8, 2, text);

  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // ok() rejects month 13 or a 29 February outside leap years; year < 1 rejects a four-digit 0000.
  if (year < 1 || !date.ok()) throw EConvertError("'" + text + "' は正しい日付ではありません");
  if (hour > 23 || minute > 59 || second > 59) throw EConvertError("'" + text + "' is not a valid time");
  return LocalSeconds(year, static_cast<unsigned>(month), static_cast<unsigned>(day), hour, minute, second);
}

int ExpandTwoDigitYear(int twoDigitYear) {
  return ExpandTwoDigitYear(twoDigitYear, CurrentLocalYear());
}

int ExpandTwoDigitYear(int twoDigitYear, int currentYear) {
  const int windowStart = currentYear - kCenturyWindow;
  // For 2025 the window starts at 1975. 24 gives 1924, which is below 1975, so it becomes 2024; 80
  // gives 1980 and stays.
  int year = twoDigitYear + (windowStart / 100) * 100;
  if (kCenturyWindow > 0 && year < windowStart) year += 100;
  return year;
}

// Zero leaves either end open; both ends are inclusive.
bool InDateRange(TDateTime t, TDateTime from, TDateTime to) {
  if (from != 0 && t < from) return false;
  if (to != 0 && t > to) return false;
  return true;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  // A trailing slash is not doubled, so "/" and "a" give "/a".
  if (directory.back() == '/') return directory + name;
  return directory + '/' + name;
}

std::string NamePart(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool MatchesMask(const std::string& name, const std::string& mask) {
  // "*.*" matches any name, even one with no dot. Other masks compare characters exactly, case
  // included.
  if (mask == "*.*") return true;
  // Iterative wildcard match: remember the last "*" and retry from one character further on a mismatch.
  std::size_t n = 0, m = 0, starMask = std::string::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string::npos) {
      // Example: "ab.c" against "*.c". The '.' fails on 'a' and then 'b', each retry moving
      // starName one further, until '.' and 'c' match and the result is true.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

// Orders ASCII letters case-insensitively and breaks ties by exact bytes, keeping a strict order
// in which "ABC" and "abc" differ. Neither folded comparison holds for them, so the byte
// comparison puts "ABC" first.
bool LessText(const std::string& left, const std::string& right) {
  const auto folded =
      std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), [](char l, char r) {
        return static_cast<unsigned char>(FoldCase(l)) < static_cast<unsigned char>(FoldCase(r));
      });
  if (folded) return true;
  const auto foldedReverse =
      std::lexicographical_compare(right.begin(), right.end(), left.begin(), left.end(), [](char l, char r) {
        return static_cast<unsigned char>(FoldCase(l)) < static_cast<unsigned char>(FoldCase(r));
      });
  if (foldedReverse) return false;
  return left < right;
}

}  // namespace corvane
