// A container's session-key member over arbitrary bytes: split into its lines, the session key recovered
// with the seeds' private key. Whatever comes back keeps the rules of a session key: 40 characters with a
// tag line of a tag's form, 4 without one, every character from "<" .. "O". Anything else is refused as
// not made for the key or as damage, never with another exception.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/flows/FlowCommon.h"
#include "app/flows/IntegrityTag.h"
#include "app/flows/SessionKeyMember.h"
#include "fuzz/app/AliceKey.h"
#include "pubkey/Kova.h"

namespace {

using namespace corvane;

// The flow reads at most 64 KiB; longer inputs only make each run slower.
constexpr std::size_t kMaxInput = 1 << 14;

TKOVA& Key() {
  static TKOVA* kova = [] {
    auto* k = new TKOVA;
    k->SetPrivateKey(fuzz::kAliceP, fuzz::kAliceQ, fuzz::kAliceG);
    k->SetKeyStrength(fuzz::kAliceKeyStrength);
    return k;
  }();
  return *kova;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::string_view member(reinterpret_cast<const char*>(data), size);
  try {
    const TSessionKeyText text = SplitSessionKeyText(member);
    const std::string key = RecoverSessionKey(text, Key());
    if (key.size() != (text.Tagged() ? kTaggedSessionKeyLength : kUntaggedSessionKeyLength)) std::abort();
    if (text.Tagged() && !TagText(text.Tag)) std::abort();
    for (const char c : key) {
      if (c < '<' || c > 'O') std::abort();
    }
  } catch (const ENotForYourKey&) {
  } catch (const EContainerError& error) {
    if (std::strcmp(error.what(), kDamagedContainerText) != 0) std::abort();
  }
  return 0;
}
