/*
 * Opens a folder or highlights a file in the desktop's file manager, keeping in reason_ a message
 * about the last failure. OpenFolder runs xdg-open through a replaceable runner, by default
 * RunProgram waiting kOpenWaitMs. If the program cannot be run, it falls back to QDesktopServices.
 * ShowFile asks the session bus's FileManager1 service to show the item and opens the parent
 * folder when that does not succeed.
 */
#include "app/UnitFormShell.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>
#include <system_error>

#include "app/UnitFormPaths.h"
#include "platform/ProgramRunner.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

// What an exit status of xdg-open means for the user.
std::string XdgOpenFailure(int status) {
  // Statuses 2 and 3 get specific messages; any other status, such as 1 or 4, reports the code
  // itself.
  switch (status) {
    case 2:
      return "フォルダがありません。";
    case 3:
      return "フォルダを開くプログラムが見つかりません。";
    default:
      return "フォルダを開くプログラムが失敗しました（xdg-open の終了コード " + std::to_string(status) +
             "）。";
  }
}

}  // namespace

TDesktopShell::TDesktopShell()
    : runner_([](const QString& program, const QStringList& arguments) {
        return RunProgram(program, arguments, kOpenWaitMs);
      }) {}

// Lets a caller replace how the program is run.
TDesktopShell::TDesktopShell(TRunner runner) : runner_(std::move(runner)) {}

bool TDesktopShell::OpenFolder(const fs::path& folder) {
  // Cleared first, so a success leaves no earlier reason behind.
  reason_.clear();
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    reason_ = "フォルダがありません。";
    return false;
  }
  const QUrl url = QUrl::fromLocalFile(PathText(folder));
  const int status = runner_(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
  // A program still running when the wait ends counts as success.
  if (status == 0 || status == kProgramStillRunning) return true;
  if (status == -1) {
    // xdg-open could not be run: the desktop may still know another way.
    if (QDesktopServices::openUrl(url)) return true;
    reason_ = "フォルダを開くプログラム（xdg-open）を実行できませんでした。";
    return false;
  }
  reason_ = XdgOpenFailure(status);
  return false;
}

bool TDesktopShell::ShowFile(const fs::path& file) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  std::error_code error;
  if (bus.isConnected() && fs::exists(file, error)) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, sent here as an empty string.
    call << QStringList{QUrl::fromLocalFile(PathText(file)).toString(QUrl::FullyEncoded)} << QString();
    // A file manager that is not running may be started by the bus for this call.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kShowItemsWaitMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
      reason_.clear();
      return true;
    }
  }
  // Reached when the bus is not connected, the file is missing, or the reply is an error or times
  // out; reason_ then comes from OpenFolder.
  return OpenFolder(file.parent_path());
}

}  // namespace corvane
