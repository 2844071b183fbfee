#pragma once
// The mail hand-off on Windows: one Simple MAPI message through MAPISendMail of the system's MAPI32.DLL,
// which counts as present only when the machine's "Windows Messaging Subsystem" key says MAPI=1.
// The program's manifest makes the ANSI code page UTF-8, so the message's texts go to MAPI as they are.

#include <string>

#include "platform/MailMessage.h"

namespace corvane {

class TSimpleMapiHandoff : public TMailHandoff {
 public:
  bool Hand(const TMailMessage& message, bool showDialog) override;
  std::string FailureReason() const override { return reason_; }

 private:
  std::string reason_;
};

// Whether the machine declares Simple MAPI present (HKLM "SOFTWARE\Microsoft\Windows Messaging Subsystem",
// value "MAPI" exactly "1").
bool SimpleMapiPresent();
// The words for a MAPISendMail result.
std::string SimpleMapiFailure(unsigned long result);

}  // namespace corvane
