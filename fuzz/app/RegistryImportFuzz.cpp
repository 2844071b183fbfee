// A registry export over arbitrary bytes, as import-key reads it: decoded (UTF-16 with a byte-order mark,
// UTF-8, REGEDIT4 in code page 932), parsed and the key pair checked. A refusal is one of our exceptions;
// values that parse come back the same from the export text written for them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/flows/KeyTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    TKeyPairTexts key = ParseRegistryExport(bytes, "fuzz.reg");
    const TKeyPairTexts again = ParseRegistryExport(RegistryExportText(key, "", ""), "again.reg");
    if (again.P != key.P || again.Q != key.Q || again.G != key.G || again.KeyStrength != key.KeyStrength)
      std::abort();
    CheckKeyPair(key, "fuzz.reg");
  } catch (const Exception&) {
  }
  return 0;
}
