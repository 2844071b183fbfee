// Daily work in the wizard: several recipients by several files, the set stopped half way, folders
// remembered per picker, questions whose default is the safe answer, typed and dropped paths, Return and
// what a page says when something is missing, the decryption done page, key export and import.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

#include "app/UnitFormFileList.h"
#include "app/UnitFormWork.h"
#include "app/flows/EncryptionFlow.h"
#include "app/flows/FlowCommon.h"
#include "app/flows/KeyTransfer.h"
#include "app/tests/gui/WizardTestKit.h"

using namespace corvane;
namespace fs = std::filesystem;

namespace {

void StoreAlicesKey(const TSandbox& sandbox) {
  // Overwrites the sandbox's settings file with the stored private key from the vectors.
  WriteAll(sandbox.SettingsFile(), ReadAll(Vectors() / "private-key.ini"));
}

void InstallAliceAndBob(const TSandbox& sandbox) {
  // Alice's key comes from the vectors and Bob's from NewPublicKeyText, so two recipients are
  // listed.
  WriteAll(sandbox.KeyFolder() / "alice@example.com.KVK", ReadAll(Vectors() / "alice@example.com.KVK"));
  WriteAll(sandbox.KeyFolder() / "bob@example.com.KVK", NewPublicKeyText());
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  // Lists one folder without recursing, and sorts the names so whole folders can be compared
  // exactly.
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Pages 1 and 3 with every listed recipient selected, as ctrl-clicks would.
void ChooseAllRecipients(TWizard& w) {
  // Option 1 and Button2 lead to the recipient list, and Button7 goes on with the selection.
  w.Choose("RadioGroup1", 1);
  w.Click("Button2");
  w.Form().FileListBox1->selectAll();
  w.Click("Button7");
}

void Drop(TForm1& form, const QStringList& files) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& file : files) urls << QUrl::fromLocalFile(file);
  // Each file is sent as a local-file URL.
  data.setUrls(urls);
  // As a drag arrives: entering makes the form the drop's target, then the drop.
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &enter);
  // QVERIFY returns only from this helper, so the calling test goes on after a refused enter but
  // is still marked failed.
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &drop);
}

QProgressDialog* ShownProgressDialog() {
  // Returns the first visible progress dialog among top-level windows, or null when none is shown.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

}  // namespace

// QTEST_MAIN runs each private slot as one test, and drops runs once for each row that drops_data
// adds.
class DailyWorkTest : public QObject {
  Q_OBJECT

 private slots:
  void twoRecipientsByTwoFiles();
  void stoppedSetLeavesNothing();
  void existingContainersAskOnce();
  void foldersRememberedPerPicker();
  void replacingQuestionsDefaultToCancel();
  void typedPathsAndReturn();
  void missingChoiceIsSaid();
  void drops_data();
  void drops();
  void decryptedFileNamedAndShown();
  void keyExportAndImport();
};

// Four containers, one per pair; the page lists them; one mail per recipient with that recipient's
// containers; each of Alice's decrypts to its source.
void DailyWorkTest::twoRecipientsByTwoFiles() {
  TSandbox sandbox;
  StoreAlicesKey(sandbox);
  InstallAliceAndBob(sandbox);
  const fs::path notes = sandbox.Documents() / "notes.txt", photo = sandbox.Documents() / "photo.jpeg";
  WriteAll(notes, "notes");
  WriteAll(photo, std::string(50000, 'p'));
  TWizard w;
  TForm1& form = w.Start();
  ChooseAllRecipients(w);
  // One queued answer holds both paths separated by a newline, and Button14 must take it as two
  // source files.
  w.Dialogs.Files.push_back(Q(notes) + QLatin1Char('\n') + Q(photo));
  w.Click("Button14");
  QCOMPARE(form.SourceFiles(), (QStringList{Q(notes), Q(photo)}));
  w.Click("Button11");
  // QVERIFY2 needs a message even when the list is empty, hence the conditional.
  QVERIFY2(w.Dialogs.Errors.empty(), w.Dialogs.Errors.empty() ? "" : qPrintable(w.Dialogs.Errors[0]));
  QCOMPARE(w.Page(), QStringLiteral("TabSheet6"));
  QCOMPARE(form.Encrypted().size(), 4u);
  std::vector<fs::path> made;
  for (const TEncryptResult& r : form.Encrypted()) {
    QVERIFY(fs::exists(r.Container));
    made.push_back(r.Container);
  }
  // 2 recipients × 2 files make 4 containers beside the 2 sources.
  QCOMPARE(Names(sandbox.Documents()).size(), 6u);  // two sources, four containers
  QVERIFY2(form.Label13->text().contains(QStringLiteral("4 個")), qPrintable(form.Label13->text()));
  for (const fs::path& c : made) QVERIFY(form.Label13->toolTip().contains(Q(c)));
  // The label must fit its width, and the full container paths go in its tooltip.
  QVERIFY(form.Label13->sizeHint().width() <= form.Label13->width());

  // Sending mail must give one message per recipient, each with that recipient's two containers,
  // whose names end in _address.KVX.
  w.Choose("RadioGroup2", 2);
  w.Click("Button13");
  QCOMPARE(w.Mail.Messages.size(), 2u);
  for (const TMailMessage& m : w.Mail.Messages) {
    QCOMPARE(m.Recipients.size(), 1u);
    QCOMPARE(m.Files.size(), 2u);
    for (const TMailAttachment& a : m.Files) {
      QVERIFY(a.PathName.find("_" + m.Recipients[0].Address + ".KVX") != std::string::npos);
      QVERIFY(std::find(made.begin(), made.end(), fs::path(a.PathName)) != made.end());
    }
  }
  QVERIFY(w.Mail.Messages[0].Recipients[0].Address != w.Mail.Messages[1].Recipients[0].Address);

  // The sources are read, then deleted, so decryption below must recreate them. Only Alice's
  // containers are opened because only her private key is stored.
  const std::string notesBytes = ReadAll(notes), photoBytes = ReadAll(photo);
  fs::remove(notes);
  fs::remove(photo);
  for (const TEncryptResult& r : form.Encrypted()) {
    if (r.RecipientName != "alice@example.com") continue;
    TWizard reader;
    // Starting with a container path and clicking Button8 decrypts it, ending on the done page
    // TabSheet8.
    reader.Start({Q(r.Container)});
    reader.Click("Button8");
    QCOMPARE(reader.Page(), QStringLiteral("TabSheet8"));
  }
  QCOMPARE(ReadAll(notes), notesBytes);
  QCOMPARE(ReadAll(photo), photoBytes);
}

// Stopped during the second pair: the first pair's container goes too, and nothing else is left.
void DailyWorkTest::stoppedSetLeavesNothing() {
  TSandbox sandbox;
  InstallAliceAndBob(sandbox);
  const fs::path small = sandbox.Documents() / "a.txt", big = sandbox.Documents() / "big.bin";
  WriteAll(small, "a");
  // 64 MiB makes the second pair last long enough for the poll to catch its progress dialog.
  WriteAll(big, std::string(64 << 20, 'z'));
  TWizard w;
  TForm1& form = w.Start();
  w.Choose("RadioGroup1", 1);
  w.Click("Button2");
  form.FileListBox1->item(0)->setSelected(true);
  w.Click("Button7");
  w.Dialogs.Files.push_back(Q(small) + QLatin1Char('\n') + Q(big));
  w.Click("Button14");
  // A zero delay shows the progress dialog at once, and the value is set back to 400 after the
  // run.
  TProgressWork::DialogDelayMs = 0;
  QString label;
  QTimer poll;
  // The timer fires while Button11's work runs. When the dialog shows the second of the two pairs,
  // it records the label, clicks the dialog's button to stop, and stops polling.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QProgressDialog* d = ShownProgressDialog();
    if (d && d->labelText().contains(QStringLiteral("2/2"))) {
      label = d->labelText();
      QTest::mouseClick(d->findChild<QPushButton*>(), Qt::LeftButton);
      poll.stop();
    }
  });
  poll.start(0);
  w.Click("Button11");
  TProgressWork::DialogDelayMs = 400;
  QVERIFY2(!label.isEmpty(), "the second pair was never shown");
  QVERIFY(w.Dialogs.Errors.empty());
  // Stopping is not an error, and the wizard stays on TabSheet5. a.txt's container, though
  // finished, is removed with the rest.
  QCOMPARE(w.Page(), QStringLiteral("TabSheet5"));
  QCOMPARE(Names(sandbox.Documents()), (std::vector<std::string>{"a.txt", "big.bin"}));
}

// Several containers that exist already: one question listing them, "キャンセル" by default; declined,
// nothing is made; a source that cannot be read is named before anything is made.
void DailyWorkTest::existingContainersAskOnce() {
  TSandbox sandbox;
  InstallAliceAndBob(sandbox);
  const fs::path a = sandbox.Documents() / "aaaa.txt";
  WriteAll(a, "a");
  TWizard w;
  TForm1& form = w.Start();
  ChooseAllRecipients(w);
  std::vector<fs::path> containers;
  for (const char* key : {"alice@example.com.KVK", "bob@example.com.KVK"}) {
    // Puts a file in place of each container that encryption would make, so both already exist.
    containers.push_back(ContainerFileFor({sandbox.KeyFolder() / key, a}));
    WriteAll(containers.back(), "kept");
  }
  // The single answer, false, declines the one question.
  w.Dialogs.Answers = {false};
  form.Edit2->setText(Q(a));
  form.Button11->setEnabled(true);
  w.Click("Button11");
  QCOMPARE(w.Dialogs.Messages.size(), 1u);
  QCOMPARE(w.Dialogs.Messages[0].Default, TMsgDefault::mdCancel);
  for (const fs::path& c : containers) {
    QVERIFY(w.Dialogs.Messages[0].Text.contains(Q(c)));
    QCOMPARE(ReadAll(c), std::string("kept"));
  }
  QCOMPARE(w.Page(), QStringLiteral("TabSheet5"));

  // With one readable file and one missing file in the list, the error names the missing one.
  form.Edit2->setText(QStringLiteral("\"%1\" \"%2\"").arg(Q(a), Q(sandbox.Documents() / "missing.txt")));
  w.Click("Button11");
  QCOMPARE(w.Dialogs.Errors.size(), 1u);
  QVERIFY(w.Dialogs.Errors[0].contains(QStringLiteral("missing.txt")));
  QCOMPARE(w.Dialogs.Messages.size(), 1u);  // nothing asked for a set that cannot be made
}

// Each picker keeps its own last folder: the container picker on TabSheet4 under ContainerFolder,
// and the source picker on TabSheet5 under SourceFolder. Stop writes them to the settings, and
// after a restart each picker opens in its own folder, recorded in StartFolders in call order.
void DailyWorkTest::foldersRememberedPerPicker() {
  TSandbox sandbox;
  const fs::path mail = sandbox.Root() / "mail", docs = sandbox.Documents();
  fs::create_directories(mail);
  TWizard w;
  TForm1& form = w.Start();
  form.Pages->setCurrentWidget(form.TabSheet4);
  w.Dialogs.Files.push_back(Q(mail / "x.KVX"));
  w.Click("Button9");
  form.Pages->setCurrentWidget(form.TabSheet5);
  w.Dialogs.Files.push_back(Q(docs / "a.txt"));
  w.Click("Button14");
  w.Stop();
  const std::string ini = ReadAll(sandbox.SettingsFile());
  QVERIFY2(ini.find("ContainerFolder=" + mail.string()) != std::string::npos, ini.c_str());
  QVERIFY2(ini.find("SourceFolder=" + docs.string()) != std::string::npos, ini.c_str());

  // Clearing StartFolders leaves only the second run's start folders to compare.
  w.Dialogs.StartFolders.clear();
  TForm1& next = w.Start();
  next.Pages->setCurrentWidget(next.TabSheet5);
  w.Click("Button14");
  next.Pages->setCurrentWidget(next.TabSheet4);
  w.Click("Button9");
  QCOMPARE(w.Dialogs.StartFolders, (std::vector<QString>{Q(docs), Q(mail)}));
}

// Each question that replaces something has "キャンセル" as its default button; the first install of a key
// keeps "OK".
void DailyWorkTest::replacingQuestionsDefaultToCancel() {
  TSandbox sandbox;
  StoreAlicesKey(sandbox);
  const fs::path copy = sandbox.Documents() / "letter_alice@example.com.KVX";
  WriteAll(copy, ReadAll(Vectors() / "letter_alice@example.com.KVX"));
  WriteAll(sandbox.Documents() / "letter.txt", "mine");
  WriteAll(sandbox.KeyFolder() / "bob.KVK", NewPublicKeyText());
  const fs::path otherBob = sandbox.Root() / "bob.KVK";
  WriteAll(otherBob, NewPublicKeyText());
  TWizard w;
  w.Dialogs.Answers = {false};
  TForm1& form = w.Start({Q(copy)});
  // The first false declines replacing the existing letter.txt.
  w.Click("Button8");  // the output exists
  form.Pages->setCurrentWidget(form.TabSheet2);
  // A strength and a name fill the key page, and Button6 then meets the stored key and asks before
  // replacing it; the second false declines that.
  form.EdtBit->setValue(256);
  form.Edit1->setText(QStringLiteral("me"));
  w.Dialogs.Answers = {false};
  w.Click("Button6");  // a key is stored
  // Starting with another bob.KVK asks twice: true answers the question whose default is OK, and
  // false declines the replacing question.
  w.Dialogs.Answers = {true, false};
  w.Start({Q(otherBob)});  // another key under bob's name
  QCOMPARE(w.Dialogs.Messages.size(), 4u);
  QCOMPARE(w.Dialogs.Messages[0].Default, TMsgDefault::mdCancel);
  QCOMPARE(w.Dialogs.Messages[1].Text, QString::fromUtf8(kReplaceKeyQuestionText));
  QCOMPARE(w.Dialogs.Messages[1].Default, TMsgDefault::mdCancel);
  QCOMPARE(w.Dialogs.Messages[2].Default, TMsgDefault::mdOK);  // the first-install question
  QVERIFY(w.Dialogs.Messages[3].Text.contains(QStringLiteral("置き換えますか？")));
  QCOMPARE(w.Dialogs.Messages[3].Default, TMsgDefault::mdCancel);
  QCOMPARE(ReadAll(sandbox.Documents() / "letter.txt"), std::string("mine"));
}

// A path typed or pasted counts as chosen, and Return on the page does what its default button does.
void DailyWorkTest::typedPathsAndReturn() {
  TSandbox sandbox;
  StoreAlicesKey(sandbox);
  WriteAll(sandbox.KeyFolder() / "alice@example.com.KVK", ReadAll(Vectors() / "alice@example.com.KVK"));
  const fs::path copy = sandbox.Documents() / "letter_alice@example.com.KVX";
  WriteAll(copy, ReadAll(Vectors() / "letter_alice@example.com.KVX"));
  TWizard w;
  TForm1& form = w.Start();
  w.Choose("RadioGroup1", 2);
  // After option 2 is chosen, Return acts as the page's default button and moves to the container
  // page.
  QTest::keyClick(&form, Qt::Key_Return);
  QCOMPARE(w.Page(), QStringLiteral("TabSheet4"));
  form.Edit4->setFocus();
  // A typed path alone must enable Button8, and Return in the field decrypts.
  QTest::keyClicks(form.Edit4, Q(copy));
  QVERIFY(form.Button8->isEnabled());
  QTest::keyClick(form.Edit4, Qt::Key_Return);
  QCOMPARE(w.Page(), QStringLiteral("TabSheet8"));
  QCOMPARE(ReadAll(sandbox.Documents() / "letter.txt"), ReadAll(Vectors() / "letter.txt"));

  // A pasted file URL and a quoted list are paths too; the same file twice is encrypted once.
  form.Pages->setCurrentWidget(form.TabSheet5);
  form.Edit2->clear();
  // A file URL is turned into its local path.
  QTest::keyClicks(form.Edit2, QUrl::fromLocalFile(Q(sandbox.Documents() / "letter.txt")).toString());
  QCOMPARE(form.SourceFiles(), QStringList{Q(sandbox.Documents() / "letter.txt")});
  QVERIFY(form.Button11->isEnabled());
  // Inside quotes, \" stands for a quote, and the repeated path is dropped while keeping first
  // order.
  form.Edit2->setText(QStringLiteral("\"/a/x \\\"y\\\".txt\" \"/b/z.txt\" \"/b/z.txt\""));
  QCOMPARE(form.SourceFiles(), (QStringList{QStringLiteral("/a/x \"y\".txt"), QStringLiteral("/b/z.txt")}));
  form.Edit2->clear();
  // Typing then erasing leaves the field empty, so Button11 turns off again.
  QTest::keyClicks(form.Edit2, QStringLiteral("x"));
  QTest::keyClick(form.Edit2, Qt::Key_Backspace);
  QVERIFY(!form.Button11->isEnabled());
}

void DailyWorkTest::missingChoiceIsSaid() {
  TSandbox sandbox;
  TWizard w;
  TForm1& form = w.Start();
  // With no option chosen, Return stays on TabSheet1 with a single OK message. Going on with no
  // recipient selected stays on TabSheet3 with a second message, and neither counts as an error.
  QTest::keyClick(&form, Qt::Key_Return);
  QCOMPARE(w.Page(), QStringLiteral("TabSheet1"));
  QCOMPARE(w.Dialogs.Messages.size(), 1u);
  QCOMPARE(w.Dialogs.Messages[0].Buttons, TMsgButtons::mbOK);
  QVERIFY(w.Dialogs.Messages[0].Text.contains(QStringLiteral("処理が選択されていません")));
  w.Choose("RadioGroup1", 1);
  w.Click("Button2");
  w.Click("Button7");
  QCOMPARE(w.Page(), QStringLiteral("TabSheet3"));
  QCOMPARE(w.Dialogs.Messages.size(), 2u);
  QVERIFY(w.Dialogs.Messages[1].Text.contains(QStringLiteral("送信する相手が選択されていません")));
  QVERIFY(w.Dialogs.Errors.empty());
}

void DailyWorkTest::drops_data() {
  // Each row gives the dropped names and the expected page. Containers in either case open the
  // decryption page with the first one. Plain files go to the files page. A key alone is installed
  // and the wizard stays on the first page. A key with files is installed and the files go on to
  // TabSheet3.
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QString>("page");
  QTest::newRow("container") << QStringList{"letter_bob.KVX"} << "TabSheet4";
  QTest::newRow("lower-case container, first of two") << QStringList{"a.kvx", "b.KVX"} << "TabSheet4";
  QTest::newRow("plain files") << QStringList{"a.txt", "b.pdf"} << "TabSheet3";
  QTest::newRow("key file") << QStringList{"carol.kvk"} << "TabSheet1";
  QTest::newRow("key and files") << QStringList{"carol.KVK", "a.txt"} << "TabSheet3";
}

void DailyWorkTest::drops() {
  QFETCH(QStringList, names);
  QFETCH(QString, page);
  TSandbox sandbox;
  QStringList files;
  for (const QString& name : names) {
    const fs::path file = sandbox.Documents() / name.toStdString();
    // Names ending in kvk in any case get real key text so installing can succeed, and the others
    // get one byte.
    WriteAll(file, name.endsWith(QStringLiteral("kvk"), Qt::CaseInsensitive) ? NewPublicKeyText() : "x");
    files << Q(file);
  }
  TWizard w;
  TForm1& form = w.Start();
  Drop(form, files);
  QCOMPARE(w.Page(), page);
  QVERIFY(w.Dialogs.Errors.empty());
  if (page == QStringLiteral("TabSheet4")) {
    QCOMPARE(form.Edit4->text(), files.first());
    QVERIFY(form.Button8->isEnabled());
  }
  QStringList sources;
  // Expected sources are the dropped names without .kv, so keys and containers are left out.
  for (const QString& f : files)
    if (!f.contains(QStringLiteral(".kv"), Qt::CaseInsensitive)) sources << f;
  QCOMPARE(form.SourceFiles(), sources);
  // Only the key rows start with carol, and only for those must the key be installed under its
  // dropped name.
  const bool key = names.first().startsWith(QStringLiteral("carol"));
  QCOMPARE(fs::exists(sandbox.KeyFolder() / names.first().toStdString()), key);
  if (key) QCOMPARE(form.FileListBox1->count(), 1);  // listed at once
}

// The done page names the file; "フォルダを開く" shows it selected in its folder.
void DailyWorkTest::decryptedFileNamedAndShown() {
  TSandbox sandbox;
  StoreAlicesKey(sandbox);
  const fs::path copy = sandbox.Documents() / "letter_alice@example.com.KVX";
  WriteAll(copy, ReadAll(Vectors() / "letter_alice@example.com.KVX"));
  TWizard w;
  TForm1& form = w.Start({Q(copy)});
  w.Click("Button8");
  QCOMPARE(w.Page(), QStringLiteral("TabSheet8"));
  QCOMPARE(form.Label14->text(), QStringLiteral("ファイル名: letter.txt"));
  QCOMPARE(form.Label14->toolTip(), Q(sandbox.Documents() / "letter.txt"));
  // Button21 asks the shell to show the file and stays on the done page. When the shell fails, a
  // message names the folder instead.
  w.Click("Button21");
  QCOMPARE(w.Shell.Shown, (std::vector<fs::path>{sandbox.Documents() / "letter.txt"}));
  QCOMPARE(w.Page(), QStringLiteral("TabSheet8"));
  w.Shell.Succeed = false;
  w.Click("Button21");
  QCOMPARE(w.Dialogs.Messages.size(), 1u);
  QVERIFY(w.Dialogs.Messages[0].Text.contains(Q(sandbox.Documents())));
}

void DailyWorkTest::keyExportAndImport() {
  TSandbox sandbox;
  TWizard w;
  w.Start();
  // Option 3 leads to key export, and Button22 writes to the path queued for the save dialog.
  w.Choose("RadioGroup1", 3);
  w.Click("Button2");
  const fs::path exported = sandbox.Documents() / "key.reg";
  // No key yet: said, nothing written.
  w.Dialogs.Files.push_back(Q(exported));
  w.Click("Button22");
  QCOMPARE(w.Dialogs.Errors.size(), 1u);
  QVERIFY(!fs::exists(exported));
  w.Stop();

  StoreAlicesKey(sandbox);
  w.Dialogs.Errors.clear();
  w.Start();
  w.Choose("RadioGroup1", 3);
  w.Click("Button2");
  w.Dialogs.Files.push_back(Q(exported));
  w.Click("Button22");
  QVERIFY2(w.Dialogs.Errors.empty(), w.Dialogs.Errors.empty() ? "" : qPrintable(w.Dialogs.Errors[0]));
  // The confirmation after exporting must carry the fingerprint of Alice's public key.
  const QString print = FingerprintOf(Vectors() / "alice@example.com.KVK");
  QCOMPARE(w.Dialogs.Messages.size(), 1u);
  QVERIFY(w.Dialogs.Messages[0].Text.contains(print));
  const std::string bytes = ReadAll(exported);
  QVERIFY(bytes.size() > 100);
  // Once more onto the same file: asked, "キャンセル" first, declined.
  w.Dialogs.Files.push_back(Q(exported));
  w.Dialogs.Answers = {false};
  w.Click("Button22");
  QCOMPARE(w.Dialogs.Messages.size(), 2u);
  QCOMPARE(w.Dialogs.Messages[1].Default, TMsgDefault::mdCancel);
  QCOMPARE(ReadAll(exported), bytes);
  w.Stop();

  // Into a store holding another key: the question defaults to "キャンセル"; then agreed.
  fs::remove(sandbox.SettingsFile());
  TWizard other;
  other.Start();
  other.Choose("RadioGroup1", 0);
  other.Click("Button2");
  other.Form().EdtBit->setValue(256);
  other.Form().Edit1->setText(QStringLiteral("someone"));
  other.Click("Button6");
  other.Form().Pages->setCurrentWidget(other.Form().TabSheet9);
  // Each Button23 click takes one file and one name in turn. The answers decline the replacing
  // question on the first click and accept it on the second.
  other.Dialogs.Files = {Q(exported), Q(exported)};
  other.Dialogs.Inputs = {QStringLiteral("alice@example.com"), QStringLiteral("alice@example.com")};
  other.Dialogs.Answers = {false, true};
  other.Click("Button23");
  QCOMPARE(other.Dialogs.Messages.size(), 1u);
  QCOMPARE(other.Dialogs.Messages[0].Text, QString::fromUtf8(kReplaceKeyByImportQuestionText));
  QCOMPARE(other.Dialogs.Messages[0].Default, TMsgDefault::mdCancel);
  // Declining must leave no imported public key in the program folder.
  QVERIFY(!fs::exists(sandbox.ProgramFolder() / "alice@example.com.KVK"));
  // The name prompt includes the fingerprint.
  QVERIFY(other.Dialogs.Prompts.back().contains(print));
  other.Click("Button23");
  QVERIFY2(other.Dialogs.Errors.empty(),
           other.Dialogs.Errors.empty() ? "" : qPrintable(other.Dialogs.Errors[0]));
  QCOMPARE(FingerprintOf(sandbox.ProgramFolder() / "alice@example.com.KVK"), print);
  // The settings must now contain the P= line with the value from the vector's key.
  QVERIFY(ReadAll(sandbox.SettingsFile()).find("P=7893015441666003425") != std::string::npos);
  QVERIFY(other.Dialogs.Messages.back().Text.contains(print));
}

// The moc include is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(DailyWorkTest)
#include "DailyWorkTest.moc"
