// The form itself: controls and captions, every page transition, the pickers, start-up with each kind of
// argument, and the two settings kept across runs.

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

#include "app/UnitFormFileList.h"
#include "app/tests/gui/WizardTestKit.h"

using namespace corvane;
namespace fs = std::filesystem;

// Checks the main wizard form through the TWizard and TSandbox test kit: its fixed layout and
// captions, how the page buttons move between the nine TabSheet pages, the file pickers and
// recipient list, start-up with a key, container or no argument, and the two file-type settings.
// Every test builds a fresh sandbox, then starts a form with TWizard::Start and drives it only
// through clicks, scripted dialog answers (Dialogs.Answers and Dialogs.Files) and files written
// beforehand. It then reads back the recorded messages, errors, opened folders and written files.
// Several tests call Start again on the same TWizard to simulate a second run over the same
// sandbox.
class FormTest : public QObject {
  Q_OBJECT

 private slots:
  void windowAndPages();
  void controls_data();
  void controls();
  void captionsFit();
  void transitions_data();
  void transitions();
  void recipientNeededToGoOn();
  void pickers();
  void startWithoutArgument();
  void startWithPublicKeyFile();
  void startWithAnotherKeyOfTheSameNameAsks();
  void recipientTooltipsShowFingerprints();
  void startWithLowerCaseKeyName();
  void startWithContainer();
  void settingsSavedAtShutdown();
  void settingsRead_data();
  void settingsRead();
  void damagedSettingStillOpens();
  void endPages();
  void applyFileTypes();
};

void FormTest::windowAndPages() {
  TSandbox sandbox;
  TWizard w;
  TForm1& form = w.Start();
  QCOMPARE(form.windowTitle(), QStringLiteral("Corvane"));
  // The size is pinned, and the next line requires equal minimum and maximum sizes, so the window
  // cannot be resized; with no maximize hint it cannot be maximized either.
  QCOMPARE(form.size(), QSize(442, 243));
  QCOMPARE(form.minimumSize(), form.maximumSize());
  QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
  QCOMPARE(form.pos(), QPoint(292, 147));
  QCOMPARE(form.font().pixelSize(), 12);
  QVERIFY(!form.windowIcon().isNull());
  auto* pages = w.Find<QStackedWidget>("Pages");
  QCOMPARE(pages->count(), 9);
  // Page names are one-based while widget indexes are zero-based: index 0 must be "TabSheet1", and
  // so on up to index 8 and "TabSheet9".
  for (int i = 0; i < 9; ++i)
    QCOMPARE(pages->widget(i)->objectName(), QStringLiteral("TabSheet%1").arg(i + 1));
  QCOMPARE(w.Page(), QStringLiteral("TabSheet1"));
}

void FormTest::controls_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<bool>("enabled");
  // The back and next buttons share one row: back spans x 256 to 328 and next starts at 336,
  // leaving a 7-pixel gap. Each picker button sits beside its path field.
  const QRect back(256, 192, 73, 25), next(336, 192, 73, 25), browse(308, 92, 53, 21);
  struct Row {
    const char* name;
    const char* caption;
    QRect geometry;
    bool enabled;
  };
  // Each row is one button; buttons on different pages reuse the same back, next or browse
  // rectangle. Only the decrypt and encrypt buttons start disabled, because they need a chosen
  // file first.
  const Row rows[] = {
      {"Button2", "次へ(&>)", next, true},  {"Button3", "戻る(&<)", back, true},
      {"Button6", "次へ(&>)", next, true},  {"Button4", "戻る(&<)", back, true},
      {"Button7", "次へ(&>)", next, true},  {"Button5", "戻る(&<)", back, true},
      {"Button8", "解読", next, false},     {"Button9", "参照", browse, true},
      {"Button10", "戻る(&<)", back, true}, {"Button11", "暗号化", next, false},
      {"Button14", "参照", browse, true},   {"Button12", "戻る(&<)", back, true},
      {"Button13", "次へ(&>)", next, true}, {"Button15", "開く(&O)", back, true},
      {"Button16", "終了(&X)", next, true}, {"Button17", "開く(&O)", back, true},
      {"Button18", "終了(&X)", next, true}, {"Button19", "戻る(&<)", back, true},
      {"Button20", "適用(&A)", next, true},
  };
  for (const Row& r : rows)
    QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromUtf8(r.caption) << r.geometry
                          << r.enabled;
}

void FormTest::controls() {
  QFETCH(QString, name);
  QFETCH(QString, caption);
  QFETCH(QRect, geometry);
  QFETCH(bool, enabled);
  TSandbox sandbox;
  TWizard w;
  w.Start();
  // qPrintable's buffer lives only until the end of this full expression, so the name must be used
  // inside the Find call and not kept.
  auto* button = w.Find<QPushButton>(qPrintable(name));
  QCOMPARE(button->text(), caption);
  QCOMPARE(button->geometry(), geometry);
  QCOMPARE(button->isEnabled(), enabled);
}

// Captions, item order, ranges and initial states of the other controls.
void FormTest::captionsFit() {
  TSandbox sandbox;
  TWizard w;
  TForm1& form = w.Start();
  QCOMPARE(w.Find<QGroupBox>("RadioGroup1")->title(), QStringLiteral("処理を選択して下さい。"));
  QCOMPARE(w.Find<QGroupBox>("RadioGroup1")->geometry(), QRect(24, 16, 385, 161));
  const QStringList tasks{QStringLiteral("公開鍵・秘密鍵のセットを作成する。"),
                          QStringLiteral("ファイルを暗号化する。"), QStringLiteral("ファイルを復号化する。"),
                          QStringLiteral("設定を行う。")};
  for (int i = 0; i < tasks.size(); ++i)
    QCOMPARE(w.Find<QRadioButton>(qPrintable(QStringLiteral("RadioGroup1_Item%1").arg(i)))->text(), tasks[i]);
  // -1 means no task is chosen at start-up, which is why pressing next on the first page stays
  // there (see transitions_data).
  QCOMPARE(TForm1::ItemIndex(form.RadioGroup1), -1);
  const QStringList actions{QStringLiteral("このまま終了する。"),
                            QStringLiteral("ファイルのあるフォルダを開く。"),
                            QStringLiteral("メールに添付する。")};
  for (int i = 0; i < actions.size(); ++i)
    QCOMPARE(w.Find<QRadioButton>(qPrintable(QStringLiteral("RadioGroup2_Item%1").arg(i)))->text(),
             actions[i]);
  QCOMPARE(TForm1::ItemIndex(form.RadioGroup2), -1);
  QCOMPARE(form.RadioGroup2->title(), QStringLiteral("暗号化したファイルの処理を選択して下さい。"));

  // The key-strength spin box starts at 1024, within 256 to 2048, and steps by 1.
  QCOMPARE(form.EdtBit->minimum(), 256);
  QCOMPARE(form.EdtBit->maximum(), 2048);
  QCOMPARE(form.EdtBit->value(), 1024);
  QCOMPARE(form.EdtBit->singleStep(), 1);
  QVERIFY(form.Edit1->text().isEmpty());
  // Paths may be typed or pasted; several recipients may be chosen.
  QVERIFY(!form.Edit2->isReadOnly());
  QVERIFY(!form.Edit4->isReadOnly());
  QCOMPARE(form.FileListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
  QVERIFY(form.Label7->text().isEmpty());
  QVERIFY(form.Label11->text().isEmpty());
  QCOMPARE(form.CheckBox1->text(), QStringLiteral("暗号化用鍵ファイル（KVKファイル）を関連づける。"));
  QCOMPARE(form.CheckBox2->text(), QStringLiteral("暗号ファイル（KVXファイル）の解読を関連づける。"));
  QVERIFY(form.Button20->isDefault());
  QCOMPARE(form.TabSheet4->findChild<QGroupBox*>()->geometry(), QRect(24, 8, 385, 161));
  QCOMPARE(form.TabSheet5->findChild<QGroupBox*>()->geometry(), QRect(24, 8, 385, 161));

  // Every fixed caption is shown whole inside its control and its page.
  const QStringList labels{QStringLiteral("暗号強度"),
                           QStringLiteral("ファイル名(E-mailアドレス)"),
                           QStringLiteral("解読したいファイル"),
                           QStringLiteral("暗号元ファイル"),
                           QStringLiteral("公開鍵の作成は無事終了しました。"),
                           QStringLiteral("公開鍵ファイルは"),
                           QStringLiteral("にあります。"),
                           QStringLiteral("ファイルの復号化は無事終了しました。"),
                           QStringLiteral("復号化されたファイルは")};
  QStringList found;
  for (QLabel* l : form.findChildren<QLabel*>()) {
    // Empty labels, such as Label7 and Label11 which are filled in at run time, are skipped. Only
    // fixed captions are measured.
    if (l->text().isEmpty()) continue;
    found << l->text();
    QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(l->text()));
    // right() is the last pixel column inclusive, so it must be strictly less than the parent's
    // width to stay visible.
    QVERIFY2(l->geometry().right() < l->parentWidget()->width(), qPrintable(l->text()));
  }
  for (const QString& text : labels) QVERIFY2(found.contains(text), qPrintable(text));
  for (QPushButton* b : form.findChildren<QPushButton*>()) {
    // The style's minimum width is not the caption's: the caption itself must fit.
    const int textWidth = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&')));
    QVERIFY2(textWidth + 8 <= b->width(), qPrintable(b->objectName()));
  }
  for (QAbstractButton* b : form.findChildren<QAbstractButton*>()) {
    // Push buttons were measured above by caption width alone. Only check boxes and radio buttons
    // are compared against their size hint here.
    if (qobject_cast<QPushButton*>(b)) continue;
    QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->objectName()));
    QVERIFY2(b->geometry().right() < b->parentWidget()->width(), qPrintable(b->objectName()));
  }
  for (QGroupBox* g : form.findChildren<QGroupBox*>())
    QVERIFY2(g->fontMetrics().horizontalAdvance(g->title()) < g->width() - 16, qPrintable(g->title()));
}

// Each row: the radio item chosen on page 1 (-1: none), then the buttons clicked, and the page reached.
void FormTest::transitions_data() {
  QTest::addColumn<int>("task");
  QTest::addColumn<QStringList>("clicks");
  QTest::addColumn<QString>("page");
  auto row = [](const char* name, int task, QStringList clicks, const char* page) {
    QTest::newRow(name) << task << clicks << QString::fromLatin1(page);
  };
  // Radio items 0 to 3 lead to pages 2, 3, 4 and 9. Each page's back button returns to page 1, and
  // page 3's next button and page 4's decrypt button do nothing until a recipient or a file is
  // chosen.
  row("1: nothing chosen stays", -1, {"Button2"}, "TabSheet1");
  row("1 -> 2", 0, {"Button2"}, "TabSheet2");
  row("1 -> 3", 1, {"Button2"}, "TabSheet3");
  row("1 -> 4", 2, {"Button2"}, "TabSheet4");
  row("1 -> 9", 3, {"Button2"}, "TabSheet9");
  row("2 back", 0, {"Button2", "Button3"}, "TabSheet1");
  row("3 back", 1, {"Button2", "Button4"}, "TabSheet1");
  row("3 nothing selected stays", 1, {"Button2", "Button7"}, "TabSheet3");
  row("4 back", 2, {"Button2", "Button5"}, "TabSheet1");
  row("4 decrypt disabled", 2, {"Button2", "Button8"}, "TabSheet4");
  row("9 back", 3, {"Button2", "Button19"}, "TabSheet1");
  row("9 apply stays", 3, {"Button2", "Button20"}, "TabSheet9");
  // Going back and on again must reach page 9 a second time, so the earlier choice on page 1 is
  // kept across the back step.
  row("back and on again", 3, {"Button2", "Button19", "Button2"}, "TabSheet9");
}

void FormTest::transitions() {
  QFETCH(int, task);
  QFETCH(QStringList, clicks);
  QFETCH(QString, page);
  TSandbox sandbox;
  TWizard w;
  w.Start();
  // A task of -1 skips the choice entirely, leaving RadioGroup1 at its start-up index of -1.
  if (task >= 0) w.Choose("RadioGroup1", task);
  for (const QString& button : clicks) w.Click(qPrintable(button));
  QCOMPARE(w.Page(), page);
  // No transition, even a refused one, may raise an error box.
  QVERIFY(w.Dialogs.Errors.empty());
}

void FormTest::recipientNeededToGoOn() {
  TSandbox sandbox;
  WriteAll(sandbox.KeyFolder() / "bob.KVK", "1\r\n2\r\n3\r\n");
  WriteAll(sandbox.KeyFolder() / "Alice.KVK", "1\r\n2\r\n3\r\n");
  WriteAll(sandbox.KeyFolder() / "carol.KVK", "1\r\n2\r\n3\r\n");
  // The text file and the directory named like a key are both expected to be left out of the list:
  // only files with the key suffix are listed.
  WriteAll(sandbox.KeyFolder() / "notes.txt", "");
  fs::create_directories(sandbox.KeyFolder() / "folder.KVK");
  TWizard w;
  TForm1& form = w.Start();
  w.Choose("RadioGroup1", 1);
  w.Click("Button2");
  QStringList listed;
  for (int i = 0; i < form.FileListBox1->count(); ++i) listed << form.FileListBox1->item(i)->text();
  // The names are listed in this order and without their folder; FileName() returns the full path
  // of the selected entry.
  QCOMPARE(listed, (QStringList{"Alice.KVK", "bob.KVK", "carol.KVK"}));
  // No entry is selected on arrival, so FileName() is empty and pressing next would stay on page
  // 3.
  QVERIFY(form.FileListBox1->FileName().isEmpty());
  form.FileListBox1->setCurrentRow(1);
  // Row 1 in the list is "bob.KVK", and its full path is the key folder plus that name.
  QCOMPARE(form.FileListBox1->FileName().toStdString(), (sandbox.KeyFolder() / "bob.KVK").string());
  w.Click("Button7");
  QCOMPARE(w.Page(), QStringLiteral("TabSheet5"));
  w.Click("Button11");  // disabled until a source is chosen
  QCOMPARE(w.Page(), QStringLiteral("TabSheet5"));
  w.Click("Button10");
  QCOMPARE(w.Page(), QStringLiteral("TabSheet1"));
  // Nothing is reset when pages are left: the selection is still there.
  w.Click("Button2");
  QCOMPARE(form.FileListBox1->FileName().toStdString(), (sandbox.KeyFolder() / "bob.KVK").string());
}

void FormTest::pickers() {
  TSandbox sandbox;
  TWizard w;
  TForm1& form = w.Start();
  w.Choose("RadioGroup1", 2);
  w.Click("Button2");
  // Dialogs.Files is empty here, so the picker returns nothing and counts as cancelled.
  w.Click("Button9");  // cancelled
  QVERIFY(form.Edit4->text().isEmpty());
  QVERIFY(!form.Button8->isEnabled());
  // Each queued path answers exactly one picker; the next Button9 click consumes it and the
  // following one finds the queue empty again.
  w.Dialogs.Files.push_back(QStringLiteral("/some/where/letter_bob.KVX"));
  w.Click("Button9");
  QCOMPARE(form.Edit4->text(), QStringLiteral("/some/where/letter_bob.KVX"));
  QVERIFY(form.Button8->isEnabled());
  w.Click("Button9");  // cancelled again: the choice stays
  QCOMPARE(form.Edit4->text(), QStringLiteral("/some/where/letter_bob.KVX"));
  QVERIFY(form.Button8->isEnabled());

  // The page is switched directly, skipping the recipient step, because only the source picker on
  // page 5 is under test.
  form.Pages->setCurrentWidget(form.TabSheet5);
  w.Dialogs.Files.push_back(QStringLiteral("/some/where/report.doc"));
  w.Click("Button14");
  QCOMPARE(form.Edit2->text(), QStringLiteral("/some/where/report.doc"));
  QVERIFY(form.Button11->isEnabled());
  const QString containers = QStringLiteral("暗号ファイル (*.KVX *.kvx)");
  // One filter is recorded per dialog opened: three from the three Button9 clicks on page 4 and
  // one from the single Button14 click on page 5.
  QCOMPARE(w.Dialogs.Filters, (std::vector<QString>{containers, containers, containers,
                                                    QStringLiteral("すべてのファイル (*)")}));
}

void FormTest::startWithoutArgument() {
  TSandbox sandbox;
  TWizard w;
  w.Start();
  QCOMPARE(w.Page(), QStringLiteral("TabSheet1"));
  QVERIFY(w.Dialogs.Messages.empty());
  QVERIFY(w.Dialogs.Errors.empty());
}

void FormTest::startWithPublicKeyFile() {
  TSandbox sandbox;
  const fs::path key = sandbox.Documents() / "bob@example.com.KVK";
  const std::string text = NewPublicKeyText();
  WriteAll(key, text);
  TWizard w;
  // Dialogs.Answers is left empty, so the install question gets the form's default OK and the key
  // is copied.
  TForm1& form = w.Start({QString::fromStdString(key.string())});
  // The question shows the fingerprint the sender can read out; installing is its default answer.
  QCOMPARE(w.Dialogs.Messages.size(), 1u);
  QCOMPARE(w.Dialogs.Messages[0].Kind, TMsgKind::mkInformation);
  QCOMPARE(w.Dialogs.Messages[0].Buttons, TMsgButtons::mbOKCancel);
  QCOMPARE(w.Dialogs.Messages[0].Default, TMsgDefault::mdOK);
  QCOMPARE(w.Dialogs.Messages[0].Text,
           QStringLiteral("bob@example.com.KVKをインストールします。\n指紋: ") + FingerprintOf(key));
  // The key folder did not exist: it is created, and the copy is whole.
  QCOMPARE(ReadAll(sandbox.KeyFolder() / "bob@example.com.KVK"), text);
  QCOMPARE(w.Page(), QStringLiteral("TabSheet1"));
  QCOMPARE(form.FileListBox1->count(), 1);
  QCOMPARE(form.FileListBox1->item(0)->text(), QStringLiteral("bob@example.com.KVK"));

  // A file that cannot be read, or is no usable key, is reported instead of ignored, and nothing is asked.
  WriteAll(sandbox.Documents() / "weak.KVK", "123\r\n65537\r\n1024\r\n");
  // "missing.KVK" is never written, so it covers an unreadable file, while "weak.KVK" covers a
  // rejected key.
  for (const char* name : {"missing.KVK", "weak.KVK"}) {
    TWizard again;
    again.Start({QString::fromStdString((sandbox.Documents() / name).string())});
    QCOMPARE(again.Dialogs.Messages.size(), 1u);
    QCOMPARE(again.Dialogs.Messages[0].Kind, TMsgKind::mkError);
    QVERIFY(again.Dialogs.Messages[0].Text.contains(QString::fromLatin1(name)));
    QCOMPARE(again.Form().FileListBox1->count(), 1);
    QCOMPARE(again.Page(), QStringLiteral("TabSheet1"));
  }
}

// A recipient's key is never swapped silently: the question shows both fingerprints.
void FormTest::startWithAnotherKeyOfTheSameNameAsks() {
  TSandbox sandbox;
  const std::string installed = NewPublicKeyText();
  WriteAll(sandbox.KeyFolder() / "bob.KVK", installed);
  const fs::path key = sandbox.Documents() / "bob.KVK";
  WriteAll(key, NewPublicKeyText());
  // The two keys come from separate NewPublicKeyText calls, and the test needs their fingerprints
  // to differ; otherwise no replace question would be asked.
  const QString oldPrint = FingerprintOf(sandbox.KeyFolder() / "bob.KVK"), newPrint = FingerprintOf(key);
  TWizard w;
  // The first answer accepts the install question and the second declines the replace warning that
  // follows it.
  w.Dialogs.Answers = {true, false};
  w.Start({QString::fromStdString(key.string())});
  QCOMPARE(w.Dialogs.Messages.size(), 2u);
  const TScriptedDialogs::Message& question = w.Dialogs.Messages[1];
  QCOMPARE(question.Kind, TMsgKind::mkWarning);
  QCOMPARE(question.Buttons, TMsgButtons::mbOKCancel);
  QVERIFY2(question.Text.contains(oldPrint) && question.Text.contains(newPrint), qPrintable(question.Text));
  QVERIFY(question.Text.contains(QStringLiteral("置き換えますか？")));
  // Declining leaves the installed key byte for byte as it was.
  QCOMPARE(ReadAll(sandbox.KeyFolder() / "bob.KVK"), installed);
  QCOMPARE(w.Page(), QStringLiteral("TabSheet1"));

  w.Dialogs.Messages.clear();
  // This time both answers accept, so the installed copy must become identical to the new file.
  w.Dialogs.Answers = {true, true};
  w.Start({QString::fromStdString(key.string())});
  QCOMPARE(w.Dialogs.Messages.size(), 2u);
  QCOMPARE(ReadAll(sandbox.KeyFolder() / "bob.KVK"), ReadAll(key));
  // The same key again: no question.
  w.Dialogs.Messages.clear();
  // The installed key now equals the argument. The recorded count of 1 shows the install question
  // was asked but the replace warning was not.
  w.Start({QString::fromStdString(key.string())});
  QCOMPARE(w.Dialogs.Messages.size(), 1u);
  QVERIFY(w.Dialogs.Errors.empty());
}

void FormTest::recipientTooltipsShowFingerprints() {
  TSandbox sandbox;
  WriteAll(sandbox.KeyFolder() / "alice.KVK", NewPublicKeyText());
  // The lower-case suffix must still be listed, and so must the unusable "junk.KVK", which gives
  // three entries.
  WriteAll(sandbox.KeyFolder() / "bob.kvk", NewPublicKeyText());
  WriteAll(sandbox.KeyFolder() / "junk.KVK", "1\r\n2\r\n3\r\n");
  TWizard w;
  TForm1& form = w.Start();
  w.Choose("RadioGroup1", 1);
  w.Click("Button2");
  QCOMPARE(form.FileListBox1->count(), 3);
  QCOMPARE(form.FileListBox1->item(0)->toolTip(),
           QStringLiteral("指紋: ") + FingerprintOf(sandbox.KeyFolder() / "alice.KVK"));
  QCOMPARE(form.FileListBox1->item(1)->toolTip(),
           QStringLiteral("指紋: ") + FingerprintOf(sandbox.KeyFolder() / "bob.kvk"));
  // A file that is no usable key says why.
  QVERIFY2(form.FileListBox1->item(2)->toolTip().contains(QStringLiteral("junk.KVK")),
           qPrintable(form.FileListBox1->item(2)->toolTip()));
  // The unusable entry's tooltip names the file and carries no fingerprint line.
  QVERIFY(!form.FileListBox1->item(2)->toolTip().contains(QStringLiteral("指紋")));
  // The entries' captions are the file names, as before.
  QCOMPARE(form.FileListBox1->item(1)->text(), QStringLiteral("bob.kvk"));
}

// The names are the original platform's, where case does not matter: ".kvk" installs too, and a first
// install can be declined.
void FormTest::startWithLowerCaseKeyName() {
  TSandbox sandbox;
  const fs::path key = sandbox.Documents() / "bob.kvk";
  WriteAll(key, NewPublicKeyText());
  TWizard w;
  // A single false declines the install question, so the key folder gets nothing.
  w.Dialogs.Answers = {false};
  w.Start({QString::fromStdString(key.string())});
  QCOMPARE(w.Dialogs.Messages.size(), 1u);
  QVERIFY(!fs::exists(sandbox.KeyFolder() / "bob.kvk"));
  QCOMPARE(w.Page(), QStringLiteral("TabSheet1"));
  w.Dialogs.Messages.clear();
  // No answers are scripted now, so the default answer installs the key.
  w.Start({QString::fromStdString(key.string())});
  QCOMPARE(ReadAll(sandbox.KeyFolder() / "bob.kvk"), ReadAll(key));
  QCOMPARE(w.Form().FileListBox1->count(), 1);
  w.Dialogs.Messages.clear();
  // An argument that is only the suffix text, with nothing before it, starts the form with no
  // question at all.
  w.Start({QStringLiteral("KVK")});  // no longer than the suffix
  QVERIFY(w.Dialogs.Messages.empty());
}

void FormTest::startWithContainer() {
  TSandbox sandbox;
  // The container file is never written. Starting with a path that merely ends in the container
  // suffix opens the decrypt page and fills in the path.
  const QString container = QString::fromStdString((sandbox.Documents() / "letter_bob.KVX").string());
  TWizard w;
  TForm1& form = w.Start({container});
  QCOMPARE(w.Page(), QStringLiteral("TabSheet4"));
  QCOMPARE(form.Edit4->text(), container);
  QVERIFY(form.Button8->isEnabled());
  QVERIFY(w.Dialogs.Messages.empty());
  w.Click("Button5");
  QCOMPARE(w.Page(), QStringLiteral("TabSheet1"));
  // A bare relative name with a lower-case suffix is also accepted; the field then holds a longer
  // path ending in that name.
  w.Start({QStringLiteral("letter_bob.kvx")});
  QCOMPARE(w.Page(), QStringLiteral("TabSheet4"));
  QVERIFY(w.Form().Edit4->text().endsWith(QStringLiteral("/letter_bob.kvx")));
}

void FormTest::settingsSavedAtShutdown() {
  TSandbox sandbox;
  TWizard w;
  TForm1& form = w.Start();
  w.Choose("RadioGroup1", 3);
  w.Click("Button2");
  // Only CheckBox2 is toggled from its initial state, so the saved file must record it as checked
  // and CheckBox1 as unchecked.
  QTest::mouseClick(form.CheckBox2, Qt::LeftButton);
  w.Stop();  // without "適用(&A)"
  const std::string ini = ReadAll(sandbox.SettingsFile());
  QVERIFY2(ini.find("KVK=0") != std::string::npos, ini.c_str());
  // A checked box is stored as -1 and an unchecked one as 0.
  QVERIFY2(ini.find("KVX=-1") != std::string::npos, ini.c_str());
  // Starting again on the same sandbox reads the settings file written by Stop.
  TForm1& next = w.Start();
  QVERIFY(!next.CheckBox1->isChecked());
  QVERIFY(next.CheckBox2->isChecked());
  // Nothing was applied to the desktop.
  QVERIFY(!fs::exists(sandbox.DataHome() / "mime"));
}

void FormTest::settingsRead_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<bool>("checked");
  // 1, -1 and True are each read as checked, while 0 and false are read as unchecked.
  QTest::newRow("1") << "1" << true;
  QTest::newRow("-1") << "-1" << true;
  QTest::newRow("True") << "True" << true;
  QTest::newRow("0") << "0" << false;
  QTest::newRow("false") << "false" << false;
}

void FormTest::settingsRead() {
  QFETCH(QString, value);
  QFETCH(bool, checked);
  TSandbox sandbox;
  // KVX is fixed at 0, so only the KVK value under test decides a check box.
  WriteAll(sandbox.SettingsFile(), "[Setting]\nKVK=" + value.toStdString() + "\nKVX=0\n");
  TWizard w;
  TForm1& form = w.Start();
  QCOMPARE(form.CheckBox1->isChecked(), checked);
  QVERIFY(!form.CheckBox2->isChecked());
  QVERIFY(w.Dialogs.Errors.empty());
}

void FormTest::damagedSettingStillOpens() {
  TSandbox sandbox;
  // A KVK value that is not a boolean makes settings reading fail with this exact error text.
  WriteAll(sandbox.SettingsFile(), "[Setting]\nKVK=yes please\n");
  TWizard w;
  // A container argument is passed so that the checks after start-up show it was never handled:
  // the form stays on page 1 and the decrypt button stays disabled.
  w.Start({QString::fromStdString((sandbox.Documents() / "x.KVX").string())});
  QCOMPARE(w.Dialogs.Errors,
           (std::vector<QString>{QStringLiteral("'yes please' は正しい論理型ではありません.")}));
  // The rest of start-up is skipped; the window opens on the first page all the same.
  QCOMPARE(w.Page(), QStringLiteral("TabSheet1"));
  QVERIFY(!w.Form().Button8->isEnabled());
}

void FormTest::endPages() {
  TSandbox sandbox;
  TWizard w;
  TForm1& form = w.Start();
  // The labels are filled in by hand so the end pages can be tested without running key creation
  // or decryption.
  form.Label7->setText(QStringLiteral("/home/u/Corvane/bob.KVK"));
  form.Label11->setText(QStringLiteral("/home/u/mail/"));
  form.Pages->setCurrentWidget(form.TabSheet7);
  w.Click("Button15");
  QCOMPARE(w.Page(), QStringLiteral("TabSheet7"));
  form.Pages->setCurrentWidget(form.TabSheet8);
  w.Click("Button17");
  QCOMPARE(w.Page(), QStringLiteral("TabSheet8"));
  // For Label7, which holds a file path, its parent folder is opened. Label11's text is opened as
  // it stands, trailing slash included.
  QCOMPARE(w.Shell.Opened, (std::vector<fs::path>{"/home/u/Corvane", "/home/u/mail/"}));
  // Opening a folder keeps the program running; only the two exit buttons count toward Terminated.
  QCOMPARE(w.Terminated, 0);
  w.Click("Button18");
  form.Pages->setCurrentWidget(form.TabSheet7);
  w.Click("Button16");
  // Button18 on page 8 and Button16 on page 7 each terminate once, for a total of 2.
  QCOMPARE(w.Terminated, 2);
}

void FormTest::applyFileTypes() {
  TSandbox sandbox;
  TWizard w;
  TForm1& form = w.Start();
  w.Choose("RadioGroup1", 3);
  w.Click("Button2");
  const fs::path kvkEntry = sandbox.DataHome() / "applications" / "corvane-kvk.desktop";
  const fs::path kvxEntry = sandbox.DataHome() / "applications" / "corvane-kvx.desktop";
  const fs::path kvxIcon =
      sandbox.DataHome() / "icons/hicolor/scalable/mimetypes/application-x-corvane-kvx.svg";
  QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
  QTest::mouseClick(form.CheckBox2, Qt::LeftButton);
  // With both boxes checked, applying writes one desktop entry per file type, the container icon
  // and the default-application line, without any message.
  w.Click("Button20");
  QVERIFY(w.Dialogs.Errors.empty());
  QVERIFY(w.Dialogs.Messages.empty());
  QCOMPARE(w.Page(), QStringLiteral("TabSheet9"));
  QVERIFY(fs::exists(kvkEntry));
  QVERIFY(fs::exists(kvxEntry));
  // The container icon is the program's own, from its resources.
  QVERIFY(ReadAll(kvxIcon).find("<svg") != std::string::npos);
  // The desktop entry must run this very executable, quoted, with %f for the opened file.
  const std::string exec = "Exec=\"" + QCoreApplication::applicationFilePath().toStdString() + "\" %f";
  QVERIFY(ReadAll(kvxEntry).find(exec) != std::string::npos);
  QVERIFY(ReadAll(sandbox.ConfigHome() / "mimeapps.list")
              .find("application/x-corvane-kvx=corvane-kvx.desktop;") != std::string::npos);

  // Unchecking one and pressing Enter (the page's default button) removes just that one.
  QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
  // Return triggers Button20, which captionsFit confirmed is the default button, so this applies
  // again with only the KVX type checked.
  QTest::keyClick(&form, Qt::Key_Return);
  QVERIFY(!fs::exists(kvkEntry));
  QVERIFY(fs::exists(kvxEntry));
  QCOMPARE(w.Page(), QStringLiteral("TabSheet9"));

  // A piece that cannot be written is reported in the error box.
  QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
  fs::remove_all(sandbox.DataHome() / "mime");
  // A plain file now sits where the "mime" folder must be created, so writing under it fails.
  WriteAll(sandbox.DataHome() / "mime", "a file where a folder belongs");
  w.Click("Button20");
  // The failure yields exactly one error box, and the form stays on the settings page.
  QCOMPARE(w.Dialogs.Errors.size(), 1u);
  QCOMPARE(w.Page(), QStringLiteral("TabSheet9"));
}

QTEST_MAIN(FormTest)
#include "FormTest.moc"
