// The whole decryption of a container over arbitrary bytes, through the flow and the LHA library as the
// programs run it, with the seeds' private key stored and every consent given. Whatever the bytes, a
// refusal is one of our exceptions, and the container's folder holds afterwards the container and, after
// a success, the output: never a work folder, a member or a partial file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/flows/DecryptionFlow.h"
#include "fuzz/app/AliceKey.h"
#include "platform/SettingsStore.h"
#include "pubkey/Kova.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane;

// A private folder with the settings holding the key and a folder the containers arrive in.
struct TSandbox {
  fs::path Root, In;
  std::unique_ptr<IniSettingsStore> Settings;
  TKOVA Kova;

  TSandbox() {
    std::string pattern = (fs::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    Root = pattern;
    In = Root / "in";
    fs::create_directories(Root / "config" / "Tessaly");
    fs::create_directories(In);
    std::ofstream(Root / "config" / "Tessaly" / "Corvane.ini")
        << "[KOVA]\nP=" << fuzz::kAliceP << "\nQ=" << fuzz::kAliceQ << "\nG=" << fuzz::kAliceG
        << "\nKeyStrength=" << fuzz::kAliceKeyStrength << "\n";
    Settings = std::make_unique<IniSettingsStore>(Root / "config");
  }
  ~TSandbox() {
    std::error_code error;
    fs::remove_all(Root, error);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSandbox sandbox;
  const fs::path container = sandbox.In / "c.KVX";
  std::ofstream(container, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  fs::path output;
  try {
    output = DecryptContainer({container, true, true, {}, true}, sandbox.Kova, *sandbox.Settings).OutputFile;
  } catch (const Exception&) {
  }
  for (const auto& entry : fs::directory_iterator(sandbox.In)) {
    if (entry.path() == container) continue;
    if (entry.path() != output || !entry.is_regular_file()) std::abort();  // something left behind
  }
  if (!output.empty()) fs::remove(output);
  return 0;
}
