/*
 * Implements the fakes that the wizard tests hand to the form through TFormServices. The scripted
 * dialogs log every request and take their answers, files and inputs from the front of their
 * queues. The recording shell and mail hand-off log each call and give back whatever outcome the
 * test has set. TSandbox points CORVANE_HOME and the XDG config and data variables at a temporary
 * folder for as long as it lives. TWizard builds the form around these fakes and counts
 * termination requests, and the file helpers read and write whole files in binary mode.
 */
#include "app/tests/gui/WizardTestKit.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <fstream>
#include <sstream>

#include "app/flows/PublicKeyCheck.h"
#include "pubkey/Kova.h"

namespace corvane {

namespace fs = std::filesystem;

// The message is recorded before it is answered, so a test sees every question, including those
// answered by default. With Answers empty the reply is true; otherwise the front answer is used
// up, so answers pair with questions in the order they are asked.
bool TScriptedDialogs::MessageBox(TMsgKind kind, const QString& text, TMsgButtons buttons,
                                  TMsgDefault defaultButton) {
  Messages.push_back({kind, text, buttons, defaultButton});
  if (Answers.empty()) return true;
  const bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

void TScriptedDialogs::ErrorBox(const QString& message) {
  Errors.push_back(ErrorBoxText(message));
}

// Logs the filter and start folder for every dialog, cancelled or not. An empty queue or a ""
// entry means cancel and returns an empty list. The entry "a/x\na/y" returns two paths and sets
// the folder to the absolute folder of "a/x".
QStringList TScriptedDialogs::NextFiles(const QString& filter, QString* folder) {
  Filters.push_back(filter);
  StartFolders.push_back(folder ? *folder : QString());
  if (Files.empty()) return {};
  const QString file = Files.front();
  Files.pop_front();
  if (file.isEmpty()) return {};
  const QStringList files = file.split(QLatin1Char('\n'));
  if (folder) *folder = QFileInfo(files.first()).absolutePath();
  return files;
}

std::optional<QString> TScriptedDialogs::OpenFile(const QString& filter, QString* folder) {
  const QStringList files = NextFiles(filter, folder);
  // Of a multi-line entry only the first path is returned, but the whole entry is used up.
  if (files.isEmpty()) return std::nullopt;
  return files.first();
}

QStringList TScriptedDialogs::OpenFiles(const QString& filter, QString* folder) {
  return NextFiles(filter, folder);
}

// The proposed name is ignored, and the answer comes from the same Files queue, so open and save
// dialogs share one sequence.
std::optional<QString> TScriptedDialogs::SaveFile(const QString& filter, const QString&, QString* folder) {
  return OpenFile(filter, folder);
}

std::optional<QString> TScriptedDialogs::InputText(const QString& prompt, const QString&) {
  // The prompt is logged before the queue is checked; a queued nullopt cancels just as an empty
  // queue does.
  Prompts.push_back(prompt);
  if (Inputs.empty()) return std::nullopt;
  const std::optional<QString> text = Inputs.front();
  Inputs.pop_front();
  return text;
}

bool TRecordingShell::OpenFolder(const fs::path& folder) {
  Opened.push_back(folder);
  return Succeed;
}

bool TRecordingShell::ShowFile(const fs::path& file) {
  Shown.push_back(file);
  return Succeed;
}

bool TRecordingMail::Hand(const TMailMessage& message, bool showDialog) {
  Messages.push_back(message);
  ShowDialog.push_back(showDialog);
  // Starts as true and turns false if any visible top-level window is still enabled; hidden
  // windows do not count, and with no visible window the result stays true.
  bool allDisabled = true;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isEnabled()) allDisabled = false;
  WindowsDisabled.push_back(allDisabled);
  return Succeed;
}

TSandbox::TSandbox() {
  // Only the program folder is created here; the config and data homes appear when something
  // writes into them. The destructor removes all three variables again.
  fs::create_directories(ProgramFolder());
  qputenv("CORVANE_HOME", QByteArray::fromStdString(ProgramFolder().string()));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(ConfigHome().string()));
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(DataHome().string()));
}

TSandbox::~TSandbox() {
  qunsetenv("CORVANE_HOME");
  qunsetenv("XDG_CONFIG_HOME");
  qunsetenv("XDG_DATA_HOME");
}

fs::path TSandbox::Root() const {
  return dir_.path().toStdString();
}

fs::path TSandbox::Documents() const {
  // Created on each call, so the first use makes the folder.
  fs::create_directories(Root() / "documents");
  return Root() / "documents";
}

TWizard::~TWizard() {
  Stop();
}

TForm1& TWizard::Start(const QStringList& arguments) {
  // The previous form is destroyed first, so its FormDestroy runs before the new form's
  // FormCreate. The Terminate hook snapshots messages plus errors at that moment, which lets tests
  // check that the user was told before the end.
  Stop();
  TFormServices services;
  services.Dialogs = &Dialogs;
  services.Shell = &Shell;
  services.Mail = &Mail;
  services.Terminate = [this] {
    ++Terminated;
    MessagesBeforeTerminated = Dialogs.Messages.size() + Dialogs.Errors.size();
  };
  form_ = std::make_unique<TForm1>(arguments, services);
  form_->show();
  return *form_;
}

void TWizard::Stop() {
  form_.reset();
}

void TWizard::Click(const char* button) {
  QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
}

void TWizard::Choose(const char* radioGroup, int index) {
  // Radio items are found as "<group>_Item<index>"; for example RadioGroup2 with index 1 becomes
  // "RadioGroup2_Item1". A missing item aborts the test.
  const QString name = QLatin1String(radioGroup) + QStringLiteral("_Item") + QString::number(index);
  auto* radio = form_->findChild<QRadioButton*>(name);
  if (!radio) qFatal("no radio item %s", qPrintable(name));
  QTest::mouseClick(radio, Qt::LeftButton);
}

QString TWizard::Page() const {
  return form_->Pages->currentWidget()->objectName();
}

std::string NewPublicKeyText() {
  TKOVA kova;
  kova.SetKeyStrength(256);
  kova.GenerateKeys();
  std::string n, g;
  kova.GetPublicKey(n, g);
  return PublicKeyFileText({n, g, "256"});
}

QString FingerprintOf(const fs::path& keyFile) {
  return QString::fromStdString(KeyFingerprint(LoadPublicKeyFile(keyFile)));
}

fs::path Vectors() {
  const QByteArray dir = qgetenv("CORVANE_VECTORS");
  // CORVANE_VECTORS overrides the build-time fallback folder, and "container" is appended in both
  // cases.
  return fs::path(dir.isEmpty() ? CORVANE_VECTORS_FALLBACK : dir.toStdString()) / "container";
}

QString Q(const fs::path& path) {
  return QString::fromStdString(path.string());
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteAll(const fs::path& path, const std::string& content) {
  // Parent folders are made first, for example the key folder, which the sandbox does not create.
  // The temporary stream truncates any existing file.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace corvane
