// A public-key file over arbitrary bytes, read and checked as installing and encrypting do. A refusal is
// one of our exceptions; a key that passes passes again from its canonical text, as the same key, with a
// fingerprint of ten groups.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/flows/PublicKeyCheck.h"

namespace {

// One file, rewritten for every input, removed at the end.
struct TKeyFile {
  std::filesystem::path Path;
  TKeyFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-fuzz-XXXXXX.KVK").string();
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) std::abort();
    ::close(fd);
    Path = pattern;
  }
  ~TKeyFile() { std::filesystem::remove(Path); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  static TKeyFile file;
  std::ofstream(file.Path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    const TPublicKey key = LoadPublicKeyFile(file.Path);
    const TPublicKey again =
        CheckPublicKey({key.N, key.G, std::to_string(key.KeyStrength)}, "canonical text");
    if (!(again == key) || KeyFingerprint(key).size() != 49) std::abort();
  } catch (const Exception&) {
  }
  return 0;
}
