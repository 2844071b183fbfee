// The desktop shell against a session bus of its own: a file manager that answers ShowItems gets the file's
// URL and no folder is opened; a bus without one opens the folder with xdg-open.

#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>

#include "app/UnitFormShell.h"
#include "app/tests/gui/WizardTestKit.h"

using namespace corvane;
namespace fs = std::filesystem;

// Stands in for the file manager's freedesktop interface; it lives on its own thread, so it answers while
// the shell waits for the reply.
class TFakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  QStringList Shown;

 public slots:
  Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&) { Shown += uris; }
};

class ShellTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void showItemsSelectsTheFile();

 private:
  QTemporaryFile config_;
  QProcess bus_;
  QString address_;
};

void ShellTest::initTestCase() {
  // A bus that starts no services: no real file manager is ever activated by the test.
  QVERIFY(config_.open());
  config_.write(
      "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
      "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
  config_.flush();
  bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config_.fileName(),
                                             QStringLiteral("--nofork"), QStringLiteral("--print-address")});
  if (!bus_.waitForStarted(5000)) QSKIP("dbus-daemon is not installed");
  QVERIFY(bus_.waitForReadyRead(5000));
  address_ = QString::fromUtf8(bus_.readLine()).trimmed();
  QVERIFY(!address_.isEmpty());
  // Before the first use of the session bus in this process.
  qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
}

void ShellTest::cleanupTestCase() {
  bus_.kill();
  bus_.waitForFinished(5000);
}

void ShellTest::showItemsSelectsTheFile() {
  TSandbox sandbox;
  const fs::path file = sandbox.Documents() / "受信 letter.txt";
  WriteAll(file, "x");
  int opened = 0;
  TDesktopShell shell([&](const QString&, const QStringList&) {
    ++opened;
    return 0;
  });

  // No file manager on the bus yet: the folder is opened.
  QVERIFY(QDBusConnection::sessionBus().isConnected());
  QVERIFY(shell.ShowFile(file));
  QCOMPARE(opened, 1);

  QThread thread;
  auto* manager = new TFakeFileManager;
  manager->moveToThread(&thread);
  thread.start();
  QDBusConnection connection = QDBusConnection::connectToBus(address_, QStringLiteral("file-manager"));
  QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), manager,
                                    QDBusConnection::ExportScriptableSlots));
  QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.FileManager1")));
  QVERIFY(shell.ShowFile(file));
  QCOMPARE(opened, 1);
  thread.quit();
  thread.wait();
  QCOMPARE(manager->Shown, QStringList{QUrl::fromLocalFile(Q(file)).toString(QUrl::FullyEncoded)});
  QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
  delete manager;
}

QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
