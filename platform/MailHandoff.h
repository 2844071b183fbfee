#pragma once
// The mail hand-off on Linux: xdg-email passes on what the command can carry: recipients by class, subject,
// body and attachments.

#include <QStringList>
#include <functional>
#include <string>

#include "platform/MailMessage.h"

namespace corvane {

// The arguments for xdg-email that carry the message (without the program name).
QStringList XdgEmailArguments(const TMailMessage& message);

// Runs xdg-email; the runner is replaceable so tests can see the command without a mail program.
class TXdgEmailHandoff : public TMailHandoff {
 public:
  // Runs a program with arguments and answers its exit status (-1 when it could not be started).
  using TRunner = std::function<int(const QString& program, const QStringList& arguments)>;
  TXdgEmailHandoff();
  explicit TXdgEmailHandoff(TRunner runner);
  bool Hand(const TMailMessage& message, bool showDialog) override;
  std::string FailureReason() const override { return reason_; }

 private:
  TRunner runner_;
  std::string reason_;
};

}  // namespace corvane
