#include "app/flows/SessionKeyMember.h"

#include <vector>

#include "app/flows/FlowCommon.h"
#include "app/flows/IntegrityTag.h"
#include "common/SecureWipe.h"
#include "pubkey/Kova.h"

namespace corvane {

namespace {

// Every session key, ours and the original program's, is drawn from "<" .. "O".
bool SessionKeyCharacters(std::string_view key) {
  for (const char c : key) {
    if (c < '<' || c > 'O') return false;
  }
  return true;
}

[[noreturn]] void Damaged() {
  throw EContainerError(kDamagedContainerText);
}

}  // namespace

TSessionKeyText SplitSessionKeyText(std::string_view member) {
  std::vector<std::string> lines = SplitLines(std::string(member));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty() || lines.size() > 2) Damaged();
  TSessionKeyText text{std::move(lines[0]), lines.size() == 2 ? std::move(lines[1]) : std::string()};
  if (text.Tagged() && !TagText(text.Tag)) Damaged();
  return text;
}

std::string RecoverSessionKey(const TSessionKeyText& text, TKOVA& kova) {
  std::string key;
  kova.DecryptText(text.Line, key);
  if (key.empty()) throw ENotForYourKey();
  const std::size_t expected = text.Tagged() ? kTaggedSessionKeyLength : kUntaggedSessionKeyLength;
  if (key.size() != expected || !SessionKeyCharacters(key)) {
    // The key is wiped before the throw, since the exception leaves this frame with the rejected
    // bytes.
    SecureWipe(key);
    Damaged();
  }
  return key;
}

}  // namespace corvane
