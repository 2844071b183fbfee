#pragma once
// One outgoing mail message as a plain value, and the interface of its hand-off to the mail program.
// The value keeps every field of the message the wizard builds (recipient classes in order, attachment
// positions, the read-receipt flag) so tests can inspect it. Free of Qt: Windows builds use it too.

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

enum class TMailRecipientClass : uint32_t { rcOriginator = 0, rcTo = 1, rcCC = 2, rcBCC = 3 };

struct TMailRecipient {
  TMailRecipientClass Class = TMailRecipientClass::rcTo;
  std::string Name;
  std::string Address;
  bool operator==(const TMailRecipient&) const = default;
};

struct TMailAttachment {
  uint32_t Flags = 1;
  // Where the attachment sits in the note text; 0xFFFFFFFF means nowhere in particular.
  uint32_t Position = 0xFFFFFFFFu;
  std::string PathName;
  bool operator==(const TMailAttachment&) const = default;
};

inline constexpr uint32_t kMailReceiptRequested = 2;

struct TMailMessage {
  TMailRecipient Originator{TMailRecipientClass::rcOriginator, {}, {}};
  std::vector<TMailRecipient> Recipients;
  std::string Subject;
  std::string NoteText;
  uint32_t Flags = kMailReceiptRequested;
  std::vector<TMailAttachment> Files;
};

class TMailHandoff {
 public:
  virtual ~TMailHandoff() = default;
  // Hands the message to the mail program; showDialog lets the user edit it before sending.
  // True exactly when the hand-off succeeded.
  virtual bool Hand(const TMailMessage& message, bool showDialog) = 0;
  // Why the last hand-off failed, in words for the user (UTF-8); empty when not known.
  virtual std::string FailureReason() const { return {}; }
};

}  // namespace corvane
