/*
 * Spools a "-" input into a file in a private work folder and copies a finished file to standard
 * output. Both copy through a buffer of kBufferSize (1 << 20 bytes) made on each call, so memory
 * stays the same whatever the data's size.
 */
#include "app/cli/StandardStreams.h"

#include <istream>
#include <ostream>
#include <vector>

#include "app/cli/Command.h"
#include "symmetric/Streams.h"

namespace corvane {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

}  // namespace

TSpoolFolder::TSpoolFolder() : fWork(fs::temp_directory_path()) {}

void SpoolInput(std::istream* in, const TSpoolFolder& spool, const std::string& name) {
  if (in == nullptr) throw Exception("標準入力を読み込めません。");
  spool.Work().Run([&] {
    TFileStream file(spool / name, TFileMode::fmCreate);
    std::vector<char> buffer(kBufferSize);
    // A read at end of input fills less than the buffer. gcount says how many bytes came, so a
    // short last chunk is written whole and an empty one writes nothing.
    while (*in) {
      in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      file.Write(buffer.data(), static_cast<std::size_t>(in->gcount()));
      // Checked after each chunk, so an interrupt stops spooling within one buffer.
      if (InterruptRequested()) throw ECancelled();
    }
    // Stopping at end of file is normal; only bad() marks a failed read.
    if (in->bad()) throw Exception("標準入力を読み込めません。");
    file.Close();
  });
}

void CopyToOutput(const fs::path& file, std::ostream& out) {
  TFileStream from(file, TFileMode::fmOpenRead);
  std::vector<char> buffer(kBufferSize);
  for (std::size_t got; (got = from.Read(buffer.data(), buffer.size())) > 0;) {
    // A failed write stops the copy and leaves the stream failed, so the flush check below reports
    // it.
    if (!out.write(buffer.data(), static_cast<std::streamsize>(got))) break;
  }
  if (!out.flush()) throw Exception("標準出力に書き込めません。");
}

std::string TerminalOutputText(const std::string& what) {
  return "標準出力が端末のため、" + what +
         "を書き出しません。ファイルかパイプに渡すか、-o で書き込むフォルダを指定して下さい。";
}

}  // namespace corvane
