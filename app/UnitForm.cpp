// TForm1: start-up, shutdown and the page transitions. The flows' handlers are in UnitFormFlows.cpp.

#include "app/UnitForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/UnitFormFileList.h"
#include "app/UnitFormPaths.h"
#include "app/UnitFormShell.h"
#include "app/UnitFormWork.h"
#include "app/flows/FlowCommon.h"
#include "app/flows/PublicKeyCheck.h"
#include "app/flows/PublicKeyFile.h"
#include "bigint/BigIntRandom.h"
#include "common/Exception.h"
#include "platform/Folders.h"
#include "pubkey/Kova.h"

// Links the icons into programs that use the form from the static library.
static void InitIconResources() {
  // Q_INIT_RESOURCE has to be called outside any namespace, which is why this helper sits before
  // namespace corvane.
  Q_INIT_RESOURCE(corvane);
}

namespace corvane {

namespace fs = std::filesystem;

namespace {

// The desktop's file names are case-insensitive where the program comes from: ".kvx" is a container too.
bool HasExtension(const QString& text, const char* extension) {
  // With Qt::CaseInsensitive, ".KVX" also matches "a.kvx" or "a.Kvx". Only the ending is tested,
  // so a name that is just the extension matches too, and callers check lengths where that
  // matters.
  return text.endsWith(QLatin1String(extension), Qt::CaseInsensitive);
}

// A typed or pasted path: blanks around it dropped, a file URL as its local path.
QString TypedPath(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.startsWith(QLatin1String("file://"))) return QUrl(trimmed).toLocalFile();
  return trimmed;
}

// Several paths as Edit2 shows them: each quoted, quotes and backslashes inside escaped.
QString QuotedPaths(const QStringList& files) {
  // A single path is shown bare, so ParsePaths reads it back as one whole path, spaces and all.
  if (files.size() == 1) return files.first();
  QStringList quoted;
  for (QString file : files) {
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled again: a"b becomes "a\"b", and C:\x becomes "C:\\x".
    file.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    quoted << QLatin1Char('"') + file + QLatin1Char('"');
  }
  return quoted.join(QLatin1Char(' '));
}

// The paths of Edit2's text: quoted ones when it starts with a quote, else the whole text as one path.
QStringList ParsePaths(const QString& text) {
  const QString trimmed = text.trimmed();
  // Text that does not start with a quote is one path even with spaces inside. Blank text gives an
  // empty list.
  if (!trimmed.startsWith(QLatin1Char('"'))) {
    const QString one = TypedPath(trimmed);
    return one.isEmpty() ? QStringList() : QStringList{one};
  }
  QStringList paths;
  QString current;
  bool inside = false;
  // Characters outside quotes, such as the spaces between paths, are dropped. Example: "a\"b" "c"
  // yields a"b and c.
  for (qsizetype i = 0; i < trimmed.size(); ++i) {
    const QChar c = trimmed[i];
    // Inside quotes a backslash takes the next character literally. A backslash at the very end
    // has no next character and is kept as itself.
    if (inside && c == QLatin1Char('\\') && i + 1 < trimmed.size()) {
      current += trimmed[++i];
    } else if (c == QLatin1Char('"')) {
      // An empty pair of quotes adds no path.
      if (inside && !current.isEmpty()) paths << TypedPath(current);
      current.clear();
      inside = !inside;
    } else if (inside) {
      current += c;
    }
  }
  if (inside && !current.isEmpty()) paths << TypedPath(current);  // a last quote left off
  return paths;
}

// When the installed file yields no fingerprint, the question says it is not a usable key instead
// of showing a fingerprint.
QString KeyDiffersQuestion(const EKeyDiffers& differs) {
  const QString installed = differs.InstalledFingerprint().empty()
                                ? QStringLiteral("インストール済みのファイルは使える鍵ではありません。")
                                : QStringLiteral("インストール済みの鍵の指紋: ") +
                                      QString::fromStdString(differs.InstalledFingerprint());
  return PathText(differs.Installed().filename()) +
         QStringLiteral(" と同じ名前で、別の鍵が既にインストールされています。\n") + installed +
         QStringLiteral("\n新しい鍵の指紋: ") + QString::fromStdString(differs.NewFingerprint()) +
         QStringLiteral("\n置き換えますか？");
}

}  // namespace

// Each service the caller left null is filled with a default the form owns through its own
// unique_ptr, so afterwards every services_ pointer and Terminate are set; Guarded, the handlers
// and the destructor use them without checks. Services come first because FormCreate may show
// dialogs and read settings.
TForm1::TForm1(const QStringList& arguments, TFormServices services, QWidget* parent)
    : QWidget(parent), SendMail1(nullptr), services_(std::move(services)) {
  if (!services_.Dialogs) {
    // The default dialogs get the form as their parent widget, so their boxes open over it.
    ownDialogs_ = std::make_unique<TQtDialogs>(this);
    services_.Dialogs = ownDialogs_.get();
  }
  if (!services_.Shell) {
    ownShell_ = std::make_unique<TDesktopShell>();
    services_.Shell = ownShell_.get();
  }
  if (!services_.Mail) {
    ownMail_ = std::make_unique<TXdgEmailHandoff>();
    services_.Mail = ownMail_.get();
  }
  if (!services_.Settings) {
    ownSettings_ = std::make_unique<IniSettingsStore>();
    services_.Settings = ownSettings_.get();
  }
  // The default only stops the event loop; the form is destroyed later, when its owner lets it go.
  if (!services_.Terminate) services_.Terminate = [] { QCoreApplication::quit(); };
  // The resources are registered before setWindowIcon so that the ":/icons/" path can resolve.
  InitIconResources();
  setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON.svg")));
  // SendMail1 starts with a null handoff in the initializer list and is rebuilt here once
  // services_.Mail is known, whether the caller's or the owned one.
  SendMail1 = TSendMail(services_.Mail);
  SendMail1.ShowDialog = true;
  BuildPages();
  ConnectHandlers();
  // FormCreate runs last because it shows pages and fills controls that BuildPages creates.
  FormCreate(arguments);
}

TForm1::~TForm1() {
  // FormDestroy writes the settings. A destructor must not throw, so a failure is reported
  // instead. services_.Dialogs is still usable here because the owned dialogs are destroyed only
  // after this body.
  try {
    FormDestroy();
  } catch (const std::exception& e) {
    // The window is gone; the error still reaches the user.
    services_.Dialogs->ErrorBox(QString::fromStdString(e.what()));
  }
}

void TForm1::ConnectHandlers() {
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  // Button10 shares Button5's handler: both go back to page 1.
  connect(Button10, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
  connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
  connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
  connect(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
  connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
  connect(Button13, &QPushButton::clicked, this, &TForm1::Button13Click);
  connect(Button14, &QPushButton::clicked, this, &TForm1::Button14Click);
  connect(Button15, &QPushButton::clicked, this, &TForm1::Button15Click);
  // Button17 shares Button15's handler, which tells the two apart through sender().
  connect(Button17, &QPushButton::clicked, this, &TForm1::Button15Click);
  connect(Button16, &QPushButton::clicked, this, &TForm1::Button16Click);
  // Button18 ends the program like Button16.
  connect(Button18, &QPushButton::clicked, this, &TForm1::Button16Click);
  connect(Button19, &QPushButton::clicked, this, &TForm1::Button19Click);
  connect(Button20, &QPushButton::clicked, this, &TForm1::Button20Click);
  connect(Button21, &QPushButton::clicked, this, &TForm1::Button21Click);
  connect(Button22, &QPushButton::clicked, this, &TForm1::Button22Click);
  connect(Button23, &QPushButton::clicked, this, &TForm1::Button23Click);
  // A typed or pasted path counts as chosen.
  connect(Edit4, &QLineEdit::textEdited, this,
          [this](const QString& text) { Button8->setEnabled(!text.trimmed().isEmpty()); });
  // The connections use textEdited, which fires only on user input. setText from SetContainer or
  // SetSourceFiles does not emit it, so those methods enable Button8 and Button11 themselves.
  connect(Edit2, &QLineEdit::textEdited, this,
          [this](const QString& text) { Button11->setEnabled(!text.trimmed().isEmpty()); });
}

// No exception leaves a slot into Qt's event loop. A std::exception shows its what() text, and
// anything else shows a fixed message.
void TForm1::Guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    services_.Dialogs->ErrorBox(QString::fromStdString(e.what()));
  } catch (...) {
    services_.Dialogs->ErrorBox(QStringLiteral("予期しないエラーが発生しました"));
  }
}

void TForm1::Show(QWidget* page) {
  Pages->setCurrentWidget(page);
}

void TForm1::RunLong(const QString& caption, const std::function<void(TProgressWork&)>& work) {
  TProgressWork progress(this, caption);
  // The lambda captures work and progress by reference, so it relies on Run using it before this
  // frame returns.
  progress.Run([&] { work(progress); });
}

void TForm1::FormCreate(const QStringList& arguments) {
  // Only the first argument is looked at. The size check needs a name before the extension, so a
  // bare ".KVK" (4 characters) is ignored.
  const QString a = arguments.isEmpty() ? QString() : arguments.first();
  setAcceptDrops(true);
  // The key is installed before the folder listing below, so it already appears there. It sits
  // outside Guarded because InstallKeyFile reports its own errors.
  if (a.size() > 4 && HasExtension(a, ".KVK")) InstallKeyFile(a);
  kova_ = std::make_unique<TKOVA>();
  Show(TabSheet1);
  // A failure here shows an error box and skips the remaining steps, but the form still opens on
  // page 1.
  Guarded([&] {
    ReadFolderSettings();
    ReadCheckBoxSettings();
    FileListBox1->SetDirectory(PathText(KeyFolder()));
    RandomReseedFromClock();
    // SetContainer switches to page 4, so a container argument replaces the page 1 just shown.
    if (a.size() > 4 && HasExtension(a, ".KVX")) SetContainer(a);
  });
}

// The key is loaded and fingerprinted before anything is asked, so an unreadable file fails before
// any question. The install question defaults to OK. An EKeyDiffers from the first install leads
// to a replace question with the default Cancel, and only after OK does the forced install run.
// Errors from either install, the forced one included, end in the outer error box.
void TForm1::InstallKeyFile(const QString& path) {
  const fs::path source = TextPath(path);
  try {
    // The fingerprint is what the sender reads out to compare; installing is the user's choice.
    const std::string fingerprint = KeyFingerprint(LoadPublicKeyFile(source));
    if (!services_.Dialogs->MessageBox(TMsgKind::mkInformation,
                                       PathText(source.filename()) +
                                           QStringLiteral("をインストールします。") +
                                           QStringLiteral("\n指紋: ") + QString::fromStdString(fingerprint),
                                       TMsgButtons::mbOKCancel, TMsgDefault::mdOK))
      return;
    try {
      InstallPublicKey(source, KeyFolder());
    } catch (const EKeyDiffers& differs) {
      // Another key under a recipient's name is never swapped in silently.
      if (!services_.Dialogs->MessageBox(TMsgKind::mkWarning, KeyDiffersQuestion(differs),
                                         TMsgButtons::mbOKCancel))
        return;
      InstallPublicKey(source, KeyFolder(), true);
    }
  } catch (const std::exception& e) {
    // A key that did not arrive must not look installed.
    services_.Dialogs->MessageBox(TMsgKind::mkError, QString::fromStdString(e.what()), TMsgButtons::mbOK);
  }
}

// Only non-empty stored folders enter folders_. A missing value leaves the map without an entry
// for that name.
void TForm1::ReadFolderSettings() {
  SettingsStore& settings = *services_.Settings;
  settings.OpenKey(kCorvaneKeyPath);
  for (const char* name : {kContainerFolderValue, kSourceFolderValue, kKeyTransferFolderValue}) {
    const std::string folder = settings.ReadString("Setting", name, "");
    if (!folder.empty()) folders_[name] = QString::fromStdString(folder);
  }
  settings.CloseKey();
}

// CloseKey must run even when StrToBool rejects a stored value, so the exception is caught, the
// key closed, and the exception rethrown to Guarded. A missing value reads as "0", which leaves
// the box unchecked.
void TForm1::ReadCheckBoxSettings() {
  SettingsStore& settings = *services_.Settings;
  settings.OpenKey(kCorvaneKeyPath);
  try {
    CheckBox1->setChecked(StrToBool(settings.ReadString("Setting", "KVK", "0")));
    CheckBox2->setChecked(StrToBool(settings.ReadString("Setting", "KVX", "0")));
  } catch (...) {
    settings.CloseKey();
    throw;
  }
  settings.CloseKey();
}

// Both check boxes are written every time. A folder is added only when non-empty, and all values
// go out in one WriteStrings call.
void TForm1::FormDestroy() {
  SettingsStore& settings = *services_.Settings;
  settings.OpenKey(kCorvaneKeyPath);
  std::vector<std::pair<std::string, std::string>> values{{"KVK", BoolToStr(CheckBox1->isChecked())},
                                                          {"KVX", BoolToStr(CheckBox2->isChecked())}};
  for (const auto& [name, folder] : folders_)
    if (!folder.isEmpty()) values.emplace_back(name, folder.toStdString());
  settings.WriteStrings("Setting", values);
  settings.CloseKey();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // Return presses the page's default button: the next or action button, "適用(&A)" on the settings page.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Return and keypad Enter both count. The first enabled default button among the current page's
  // descendants is clicked. If none qualifies, for example because the default button is disabled,
  // the key goes on to QWidget.
  if (enter) {
    for (QPushButton* b : Pages->currentWidget()->findChildren<QPushButton*>()) {
      if (b->isDefault() && b->isEnabled()) {
        b->click();
        return;
      }
    }
  }
  QWidget::keyPressEvent(event);
}

namespace {

// Null mime data and non-local URLs such as http links give no files.
QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  // Unless at least one local file is offered, the drag is left unaccepted and the window refuses
  // the drop.
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  TakeFiles(files);
}

void TForm1::TakeFiles(const QStringList& files) {
  QStringList containers, others;
  bool installed = false;
  // Keys are installed in the order dropped, each with its own questions. Example: dropping a.kvk,
  // b.kvx and c.txt installs a.kvk, opens page 4 on b.kvx, and leaves c.txt unused, because a
  // container takes precedence over sources.
  for (const QString& file : files) {
    if (QFileInfo(file).isDir()) continue;  // a folder is not encrypted as a whole
    // A file named just ".kvk" fails the length test and is treated as an ordinary source file.
    if (HasExtension(file, ".KVK") && QFileInfo(file).fileName().size() > 4) {
      InstallKeyFile(file);
      installed = true;
    } else if (HasExtension(file, ".KVX")) {
      containers << file;
    } else {
      others << file;
    }
  }
  // The key list is reloaded so that keys installed by this drop can be chosen.
  if (installed) Guarded([&] { FileListBox1->SetDirectory(PathText(KeyFolder())); });
  if (!containers.isEmpty()) {
    // One container is decrypted at a time: the first one dropped.
    SetContainer(containers.first());
  } else if (!others.isEmpty()) {
    SetSourceFiles(others);
    // The list is refreshed before FileNames is read, so the page choice below sees the current
    // key folder.
    Guarded([&] { FileListBox1->SetDirectory(PathText(KeyFolder())); });
    // The recipients come first; with some chosen already the files can be encrypted at once.
    Show(FileListBox1->FileNames().isEmpty() ? TabSheet3 : TabSheet5);
  } else if (!installed) {
    SayMissing(QStringLiteral("フォルダは暗号化できません。ファイルを選択して下さい。"));
  }
}

void TForm1::SetContainer(const QString& file) {
  // Made absolute now: later steps change folders.
  Edit4->setText(QFileInfo(file).absoluteFilePath());
  // setText emits no textEdited, so the button is enabled here by hand.
  Button8->setEnabled(true);
  Show(TabSheet4);
}

void TForm1::SetSourceFiles(const QStringList& files) {
  QStringList absolute;
  for (const QString& file : files) absolute << QFileInfo(file).absoluteFilePath();
  // SourceFiles reads this text back through ParsePaths. A single path is shown unquoted.
  Edit2->setText(QuotedPaths(absolute));
  // Several paths do not fit the field: its tooltip lists them.
  Edit2->setToolTip(absolute.size() > 1 ? absolute.join(QLatin1Char('\n')) : QString());
  Button11->setEnabled(!absolute.isEmpty());
}

// Duplicates are removed while the first-seen order is kept. Paths are compared as exact strings,
// so two spellings of one file both stay.
QStringList TForm1::SourceFiles() const {
  QStringList files;
  for (const QString& file : ParsePaths(Edit2->text()))
    if (!files.contains(file)) files << file;  // the same file twice is encrypted once
  return files;
}

void TForm1::SayMissing(const QString& text) {
  services_.Dialogs->MessageBox(TMsgKind::mkWarning, text, TMsgButtons::mbOK);
}

void TForm1::Button2Click() {
  // ItemIndex is -1 when no radio button is chosen, which falls to the default branch. Choices 0
  // to 3 open pages 2, 3, 4 and 9.
  switch (ItemIndex(RadioGroup1)) {
    case 0:
      Show(TabSheet2);
      break;
    case 1:
      // Keys installed since start-up are listed too.
      FileListBox1->SetDirectory(PathText(KeyFolder()));
      Show(TabSheet3);
      break;
    case 2:
      Show(TabSheet4);
      break;
    case 3:
      Show(TabSheet9);
      break;
    default:
      SayMissing(QStringLiteral("処理が選択されていません。行う処理を選択して下さい。"));
      break;
  }
}

void TForm1::Button3Click() {
  Show(TabSheet1);
}
void TForm1::Button4Click() {
  Show(TabSheet1);
}
void TForm1::Button5Click() {
  Show(TabSheet1);
}
void TForm1::Button19Click() {
  Show(TabSheet1);
}

void TForm1::Button7Click() {
  // Page 5 needs at least one recipient key chosen in the list.
  if (FileListBox1->FileNames().isEmpty()) {
    SayMissing(QStringLiteral("送信する相手が選択されていません。一覧から相手の鍵を選択して下さい。"));
    return;
  }
  Show(TabSheet5);
}

void TForm1::Button12Click() {
  Show(TabSheet5);
}

void TForm1::Button9Click() {
  // operator[] creates the entry if missing, and the dialog writes back the folder it showed, so
  // FormDestroy saves it.
  if (auto file = services_.Dialogs->OpenFile(QStringLiteral("暗号ファイル (*.KVX *.kvx)"),
                                              &folders_[kContainerFolderValue])) {
    Edit4->setText(*file);
    Button8->setEnabled(true);
  }
}

void TForm1::Button14Click() {
  const QStringList files =
      services_.Dialogs->OpenFiles(QStringLiteral("すべてのファイル (*)"), &folders_[kSourceFolderValue]);
  if (!files.isEmpty()) SetSourceFiles(files);
}

void TForm1::Button13Click() {
  Guarded([&] {
    // Choice 1 opens the output folders, choice 2 hands the containers to mail, and any other
    // choice just ends the program.
    switch (ItemIndex(RadioGroup2)) {
      case 1: {
        // Each folder that received a container, once.
        std::vector<fs::path> folders;
        // The linear search keeps first-seen order. Containers in /a, /b and /a open /a, then /b.
        for (const TEncryptResult& made : encrypted_) {
          const fs::path folder = made.Container.parent_path();
          if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
        }
        for (const fs::path& folder : folders) ShowFolder(folder);
        break;
      }
      case 2: {
        // One mail per recipient, carrying that recipient's containers.
        std::vector<std::string> recipients;
        for (const TEncryptResult& made : encrypted_)
          if (std::find(recipients.begin(), recipients.end(), made.RecipientName) == recipients.end())
            recipients.push_back(made.RecipientName);
        // RecipientName is the mail's address. Example: results (x,A), (y,B), (z,A) send one mail
        // to A with x and z, then one to B with y. Attachments are cleared for each recipient.
        for (const std::string& k : recipients) {
          SendMail1.ToAddress = k;
          SendMail1.AttachFiles.clear();
          QStringList shown;
          for (const TEncryptResult& made : encrypted_) {
            if (made.RecipientName != k) continue;
            SendMail1.AttachFiles.push_back(made.Container.string());
            shown << PathText(made.Container);
          }
          // The program ends either way, but not before the user knows the mail did not go out.
          if (!SendMail1.Send()) {
            services_.Dialogs->MessageBox(
                TMsgKind::mkError,
                QStringLiteral("暗号ファイルをメールソフトに渡せませんでした。") +
                    QString::fromStdString(SendMail1.LastError()) + QStringLiteral("\n暗号ファイルは ") +
                    shown.join(QStringLiteral("、")) + QStringLiteral(" にあります。"),
                TMsgButtons::mbOK);
          }
        }
        break;
      }
      default:
        break;
    }
  });
  // Terminate sits outside Guarded, so the program ends even when opening a folder or sending mail
  // threw.
  services_.Terminate();
}

void TForm1::Button15Click() {
  // On the key page Label7 holds a file path, and its parent folder is opened. Elsewhere Label11
  // holds the folder itself.
  const bool keyPage = sender() == Button15 || Pages->currentWidget() == TabSheet7;
  const QString shown = keyPage ? Label7->text() : Label11->text();
  const fs::path folder = keyPage ? TextPath(shown).parent_path() : TextPath(shown);
  ShowFolder(folder);
}

// When the shell cannot open the folder, its FailureReason is appended to the error text.
void TForm1::ShowFolder(const fs::path& folder) {
  if (services_.Shell->OpenFolder(folder)) return;
  services_.Dialogs->MessageBox(TMsgKind::mkError,
                                QStringLiteral("フォルダ ") + PathText(folder) +
                                    QStringLiteral(" を開けませんでした。") +
                                    QString::fromStdString(services_.Shell->FailureReason()),
                                TMsgButtons::mbOK);
}

void TForm1::Button21Click() {
  const fs::path& file = decrypted_;
  // ShowFile opens the folder with the file from the last decryption selected. The failure message
  // names that file's parent folder.
  if (services_.Shell->ShowFile(file)) return;
  services_.Dialogs->MessageBox(TMsgKind::mkError,
                                QStringLiteral("フォルダ ") + PathText(file.parent_path()) +
                                    QStringLiteral(" を開けませんでした。") +
                                    QString::fromStdString(services_.Shell->FailureReason()),
                                TMsgButtons::mbOK);
}

void TForm1::Button16Click() {
  services_.Terminate();
}

}  // namespace corvane
