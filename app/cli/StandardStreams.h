#pragma once
// Standard input and output as the data of a "-" argument. The flows work on files, and a decrypted file
// may be given out only once its container's tag has held, so what comes from standard input is spooled
// into a private work file first, and what goes to standard output is made in a private work folder and
// copied out once it is complete. Both stream through a fixed buffer: memory does not grow with the data.

#include <filesystem>
#include <iosfwd>
#include <string>

#include "app/flows/WorkFolder.h"

namespace corvane {

// What the messages call a "-" argument.
inline constexpr const char* kStandardInputText = "標準入力";

// A private work folder (mode 0700, removed with its content on every path) in the system's temporary
// folder ($TMPDIR, else /tmp), for the files of one "-".
class TSpoolFolder {
 public:
  TSpoolFolder();
  const TWorkFolder& Work() const { return fWork; }
  std::filesystem::path operator/(const std::string& name) const { return fWork / name; }

 private:
  TWorkFolder fWork;
};

// Copies all of `in` into the new file `file` (mode 0600). Raises EFileError (EDiskFull) naming the
// temporary folder when the file cannot be written, Exception when `in` is missing or fails, ECancelled
// once an interrupt was requested.
void SpoolInput(std::istream* in, const TSpoolFolder& spool, const std::string& name);

// Copies the file to `out`. Raises EFileError when the file cannot be read, Exception when `out` fails
// (a closed pipe, a full disk behind a redirection).
void CopyToOutput(const std::filesystem::path& file, std::ostream& out);

// The refusal to write binary data on a terminal; `what` names the data ("暗号ファイル").
std::string TerminalOutputText(const std::string& what);

}  // namespace corvane
