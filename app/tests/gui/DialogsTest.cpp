// The real dialogs behind the seam: message-box titles and buttons, the default error box, and the one
// open-file dialog shared by both pickers.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>
#include <functional>

#include "app/UnitFormTranslation.h"
#include "app/tests/gui/WizardTestKit.h"

using namespace corvane;

namespace {

// Runs `answer` on the first modal dialog of type D that opens.
template <typename D>
void WhenOpen(std::function<void(D*)> answer) {
  // The timer lives on the heap and deletes itself with deleteLater from its own slot, so it
  // outlives this function. It keeps polling every 10 ms while the caller blocks in the dialog.
  // Arm it before the call that opens the dialog: the dialog's own modal event loop is what
  // delivers the timeouts.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    // activeModalWidget gives the topmost modal widget or null, and qobject_cast turns both null
    // and a widget of another type into null. The poll therefore just waits until a D is on top.
    if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
      // Stopping before answer runs means the callback fires once, even if answer spins an event
      // loop or a second D opens later.
      poll->stop();
      poll->deleteLater();
      answer(d);
    }
  });
  poll->start(10);
}

// Captions come in the order box->buttons() returns them, which need not be the on-screen order.
// Callers sort the list or compare a single button.
QStringList ButtonTexts(QMessageBox* box) {
  QStringList texts;
  for (QAbstractButton* b : box->buttons()) texts << b->text();
  return texts;
}

// Returns the first button whose caption equals text, or nullptr when no caption matches. A table
// row must therefore name a caption the box really shows.
QPushButton* ButtonNamed(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == text) return qobject_cast<QPushButton*>(b);
  return nullptr;
}

}  // namespace

// Each private slot is one QtTest case. A slot with a _data partner runs once per row that the
// partner adds.
class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void errorBoxText_data();
  void errorBoxText();
  void messageBoxes_data();
  void messageBoxes();
  void errorBox();
  void returnGivesTheDefault_data();
  void returnGivesTheDefault();
  void fingerprintKeepsItsGroups();
  void longTextFitsTheScreen_data();
  void longTextFitsTheScreen();
  void qtSpeaksJapanese();
  void openDialogKeepsItsFolder();
};

// The rows pin ErrorBoxText's sentence ending as it stands. A period is added unless the text
// already ends in ".", "?" or "。". So "disk full" becomes "disk full." and an empty message
// becomes ".".
void DialogsTest::errorBoxText_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  QTest::newRow("plain") << "disk full"
                         << "disk full.";
  QTest::newRow("period") << "done."
                          << "done.";
  QTest::newRow("question") << "really?"
                            << "really?";
  QTest::newRow("japanese full stop") << "ありません。"
                                      << "ありません。";
  // A Japanese sentence without "。" still gets an ASCII period, not a Japanese full stop.
  QTest::newRow("japanese, none") << "'x' は正しい論理型ではありません"
                                  << "'x' は正しい論理型ではありません.";
  QTest::newRow("empty") << ""
                         << ".";
}

void DialogsTest::errorBoxText() {
  QFETCH(QString, message);
  QFETCH(QString, shown);
  QCOMPARE(ErrorBoxText(message), shown);
}

// Each row gives the message kind, whether Cancel is offered, the caption to click, the Japanese
// title expected for that kind, and what MessageBox must return. Only pressing OK returns true.
void DialogsTest::messageBoxes_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<bool>("withCancel");
  QTest::addColumn<QString>("press");
  QTest::addColumn<QString>("title");
  QTest::addColumn<bool>("answer");
  QTest::newRow("warning, OK") << int(TMsgKind::mkWarning) << true << "OK"
                               << "警告" << true;
  QTest::newRow("warning, cancel") << int(TMsgKind::mkWarning) << true << "キャンセル"
                                   << "警告" << false;
  QTest::newRow("error") << int(TMsgKind::mkError) << false << "OK"
                         << "エラー" << true;
  QTest::newRow("information") << int(TMsgKind::mkInformation) << false << "OK"
                               << "情報" << true;
}

void DialogsTest::messageBoxes() {
  QFETCH(int, kind);
  QFETCH(bool, withCancel);
  QFETCH(QString, press);
  QFETCH(QString, title);
  QFETCH(bool, answer);
  QWidget parent;
  TQtDialogs dialogs(&parent);
  QString seenTitle, seenText;
  QStringList seenButtons;
  // The callback must be armed before MessageBox, because MessageBox blocks in the box's modal
  // loop until a button is pressed. The captured references stay valid because the callback runs
  // inside that call.
  WhenOpen<QMessageBox>([&](QMessageBox* box) {
    seenTitle = box->windowTitle();
    seenText = box->text();
    seenButtons = ButtonTexts(box);
    // The click ends the modal loop, so MessageBox returns the pressed button's answer.
    QTest::mouseClick(ButtonNamed(box, press), Qt::LeftButton);
  });
  const bool got = dialogs.MessageBox(static_cast<TMsgKind>(kind), QStringLiteral("本文"),
                                      withCancel ? TMsgButtons::mbOKCancel : TMsgButtons::mbOK);
  QCOMPARE(got, answer);
  QCOMPARE(seenTitle, title);
  QCOMPARE(seenText, QStringLiteral("本文"));
  // Sorting removes the platform's button order from the comparison. The expected list is already
  // sorted: "OK" comes before "キャンセル" because Latin code points are lower than kana.
  seenButtons.sort();
  const QStringList expected = withCancel ? QStringList{"OK", "キャンセル"} : QStringList{"OK"};
  QCOMPARE(seenButtons, expected);
}

// ErrorBox takes only the message, so this pins its defaults. These are a fixed window title, a
// single OK button, the critical icon, and the same added period as ErrorBoxText.
void DialogsTest::errorBox() {
  QWidget parent;
  TQtDialogs dialogs(&parent);
  QString title, text;
  QStringList buttons;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  WhenOpen<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    buttons = ButtonTexts(box);
    icon = box->icon();
    // With a single button, the first one is OK, and clicking it closes the box.
    QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
  });
  dialogs.ErrorBox(QStringLiteral("Cannot open file \"x\""));
  QCOMPARE(title, QStringLiteral("Corvane"));
  QCOMPARE(text, QStringLiteral("Cannot open file \"x\"."));
  QCOMPARE(buttons, QStringList{"OK"});
  QCOMPARE(icon, QMessageBox::Critical);
}

void DialogsTest::returnGivesTheDefault_data() {
  QTest::addColumn<int>("buttons");
  QTest::addColumn<int>("defaultButton");
  QTest::addColumn<int>("key");
  QTest::addColumn<bool>("answer");
  // The enum values are kept as ints because the data columns are int; the test body casts them
  // back.
  const int okCancel = int(TMsgButtons::mbOKCancel), cancel = int(TMsgDefault::mdCancel),
            ok = int(TMsgDefault::mdOK);
  // With OK/Cancel and Cancel as default, both Return and keypad Enter answer false. With OK as
  // default, Return answers true and Escape still answers false. An OK-only box answers true on
  // Return whatever default is passed.
  QTest::newRow("question: Return keeps") << okCancel << cancel << int(Qt::Key_Return) << false;
  QTest::newRow("question: Enter keeps") << okCancel << cancel << int(Qt::Key_Enter) << false;
  QTest::newRow("install: Return agrees") << okCancel << ok << int(Qt::Key_Return) << true;
  QTest::newRow("install: Escape declines") << okCancel << ok << int(Qt::Key_Escape) << false;
  QTest::newRow("message: Return closes") << int(TMsgButtons::mbOK) << cancel << int(Qt::Key_Return) << true;
}

// Return on a question whose "OK" replaces something keeps what is there.
void DialogsTest::returnGivesTheDefault() {
  QFETCH(int, buttons);
  QFETCH(int, defaultButton);
  QFETCH(int, key);
  QFETCH(bool, answer);
  QWidget parent;
  TQtDialogs dialogs(&parent);
  // The key goes to the box rather than to a chosen button. The answer thus comes from the button
  // the box treats as default or escape.
  WhenOpen<QMessageBox>([&](QMessageBox* box) { QTest::keyClick(box, Qt::Key(key)); });
  QCOMPARE(dialogs.MessageBox(TMsgKind::mkWarning, QStringLiteral("置き換えますか？"),
                              static_cast<TMsgButtons>(buttons), static_cast<TMsgDefault>(defaultButton)),
           answer);
}

// A fingerprint wraps between its groups of four, never inside one, in a box as narrow as it gets.
void DialogsTest::fingerprintKeepsItsGroups() {
  // Ten groups of four hex digits are separated by single spaces. The line width set below holds
  // two groups and three more characters, so the fingerprint must wrap.
  const QString print = QStringLiteral("0123 4567 89AB CDEF 0123 4567 89AB CDEF 0123 4567");
  QWidget parent;
  TQtDialogs dialogs(&parent);
  QString text;
  QStringList lines;
  WhenOpen<QMessageBox>([&](QMessageBox* box) {
    // "qt_msgbox_label" is the object name of the text label inside QMessageBox.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    text = label->text();
    // The label's own line breaking at a width that cannot hold the fingerprint on one line.
    QTextLayout layout(text, label->font());
    QTextOption option;
    // This mode breaks at spaces where it can and mid-word only when a word is wider than the
    // line. A split inside a group would show only if no break were possible at the spaces around
    // it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // Each createLine takes the rest of the text, and setting the width lays the line out.
    // textStart and textLength then give the slice that fits. The loop ends when createLine
    // returns an invalid line.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0123 4567 89A")));
      lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // Only closing the box matters here, so a plain click() is enough.
    box->buttons().first()->click();
  });
  // The text mixes a long address-like name, Japanese, and a newline before the fingerprint. OK is
  // passed as the default.
  dialogs.MessageBox(
      TMsgKind::mkInformation,
      QStringLiteral("a-rather-long-recipient-name@example.com.KVKをインストールします。\n指紋: ") + print,
      TMsgButtons::mbOKCancel, TMsgDefault::mdOK);
  QVERIFY2(text.contains(print), qPrintable(text));  // no place to wrap was added inside
  // Only lines made solely of hex digits and spaces are checked, so the line with the label text
  // before the fingerprint is skipped. On a checked line every group must be exactly four
  // characters, so a line ending in "89A" fails.
  const QRegularExpression group(QStringLiteral("^[0-9A-F]{4}$"));
  for (const QString& line : lines) {
    const QString trimmed = line.trimmed();
    if (!trimmed.contains(QRegularExpression(QStringLiteral("^[0-9A-F ]+$")))) continue;
    for (const QString& part : trimmed.split(QLatin1Char(' ')))
      QVERIFY2(group.match(part).hasMatch(), qPrintable(lines.join(QLatin1Char('|'))));
  }
}

void DialogsTest::longTextFitsTheScreen_data() {
  QTest::addColumn<bool>("errorBox");
  QTest::addColumn<QString>("text");
  // "/home/user/" has 11 characters; adding 229 letters makes one 240-character name with no place
  // to wrap.
  const QString folder = QStringLiteral("/home/user/") + QString(229, QLatin1Char('a'));  // 240 characters
  QTest::newRow("error box, one long name") << true << folder;
  // The path runs straight into Japanese text with no space between them.
  QTest::newRow("question, Japanese around a path")
      << false << folder + QStringLiteral("/report.txt は既に存在します。上書きしますか？");
  // One slash plus 4095 copies of one character gives 4096 in all, well over the 1000-character
  // threshold checked at the end.
  QTest::newRow("path longer than a box can show")
      << true << QStringLiteral("/") + QString(4095, QChar(0x3042));
}

// A box holds its text within the screen's width and height: long names and paths wrap, and nothing runs
// off the box's edge.
void DialogsTest::longTextFitsTheScreen() {
  QFETCH(bool, errorBox);
  QFETCH(QString, text);
  QWidget parent;
  // The parent is shown at a fixed size so the later cap of twice its width, 884 pixels, is a
  // known number.
  parent.resize(442, 243);
  parent.show();
  TQtDialogs dialogs(&parent);
  QRect box, screen;
  QSize label, labelNeeds;
  QString details;
  WhenOpen<QMessageBox>([&](QMessageBox* b) {
    // frameGeometry includes the window frame, so the whole box is compared with the screen's
    // available area.
    box = b->frameGeometry();
    screen = b->screen()->availableGeometry();
    const auto* l = b->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    label = l->size();
    // minimumSizeHint is the narrowest width the label accepts, and heightForWidth is the height
    // its text needs at its present width. Both must fit inside the label's actual size, or text
    // is cut off.
    labelNeeds = QSize(l->minimumSizeHint().width(), l->heightForWidth(l->width()));
    // The details text is kept for the long-text check at the end.
    details = b->detailedText();
    b->buttons().first()->click();
  });
  // The error box and an OK/Cancel warning go through the same size checks.
  if (errorBox) {
    dialogs.ErrorBox(text);
  } else {
    dialogs.MessageBox(TMsgKind::mkWarning, text, TMsgButtons::mbOKCancel);
  }
  QVERIFY2(box.width() <= screen.width() && box.height() <= screen.height(),
           qPrintable(QStringLiteral("box %1 x %2 on a screen of %3 x %4")
                          .arg(box.width())
                          .arg(box.height())
                          .arg(screen.width())
                          .arg(screen.height())));
  // Twice the parent's 442-pixel width, 884 pixels, caps the box even on a wide screen.
  QVERIFY2(box.width() <= 2 * parent.width(), qPrintable(QString::number(box.width())));
  QVERIFY2(labelNeeds.width() <= label.width() && labelNeeds.height() <= label.height(),
           qPrintable(QStringLiteral("label %1 x %2 needs %3 x %4")
                          .arg(label.width())
                          .arg(label.height())
                          .arg(labelNeeds.width())
                          .arg(labelNeeds.height())));
  // A text too long for any box is shown with its middle left out, and whole under the details.
  if (text.size() > 1000) QVERIFY(details.startsWith(text));
}

// Qt's own dialogs speak Japanese under any locale: the file dialog's labels and buttons.
void DialogsTest::qtSpeaksJapanese() {
  // InstallQtTranslation returns false when Qt's Japanese catalogue cannot be loaded. The test
  // then stops with a message saying what to install, not on a later comparison.
  QVERIFY2(InstallQtTranslation(*QCoreApplication::instance()),
           "Qt's Japanese translation (qt6-translations-l10n) is not installed");
  QFileDialog dialog;
  // DontUseNativeDialog forces Qt's widget dialog, whose child widgets such as "lookInLabel" exist
  // and carry translatable text.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const QString lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text();
  // The check only requires that the label is neither empty nor the English source text; no
  // Japanese wording is pinned.
  QVERIFY2(lookIn != QStringLiteral("Look in:") && !lookIn.isEmpty(), qPrintable(lookIn));
  // This catalogue entry supplies the standard Cancel caption, which messageBoxes expects as
  // "キャンセル".
  QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
  // After installation the default QLocale must be Japanese, whatever locale the test runs under.
  QCOMPARE(QLocale().language(), QLocale::Japanese);
}

void DialogsTest::openDialogKeepsItsFolder() {
  TSandbox sandbox;
  // Only the .KVX file matches the filter passed below; the .txt file is there to be filtered out.
  WriteAll(sandbox.Documents() / "letter_bob.KVX", "x");
  WriteAll(sandbox.Documents() / "notes.txt", "y");
  QWidget parent;
  TQtDialogs dialogs(&parent);
  const QString folder = QString::fromStdString(sandbox.Documents().string());
  QStringList filters;
  QString startFolder;
  // The dialog reads folders in the background: the file is chosen again until the dialog takes it.
  QTimer answer;
  // A stack timer is used instead of WhenOpen because one answer may not be enough. Every 50 ms it
  // clicks away any message box and retypes the name until OpenFile returns, and it is stopped
  // right after.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->buttons().first()->click();
    } else if (auto* d = qobject_cast<QFileDialog*>(modal)) {
      // The filters are read and the folder set only on the first tick, so later ticks do not
      // restart the folder the dialog is reading.
      if (filters.isEmpty()) {
        filters = d->nameFilters();
        d->setDirectory(folder);
      }
      // Typed into the file name box, as a user would.
      if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->setText(QStringLiteral("letter_bob.KVX"));
        // Invoking accept by name acts like confirming the typed name. If the dialog is not ready
        // yet, the next tick repeats both steps.
        QMetaObject::invokeMethod(d, "accept");
      }
    }
  });
  answer.start(50);
  // The result is folder plus "/letter_bob.KVX". The filter string reaches the dialog unchanged,
  // as the filters comparison below confirms.
  QCOMPARE(dialogs.OpenFile(QStringLiteral("KOVA Encrypted files (*.KVX)")), folder + "/letter_bob.KVX");
  answer.stop();
  QCOMPARE(filters, QStringList{"KOVA Encrypted files (*.KVX)"});

  // The next run starts in the folder the last one showed, with no file name; cancelling gives nothing.
  bool nameCleared = false;
  // The second dialog is only inspected and rejected. Its folder and whether a file is preselected
  // are recorded before it closes.
  WhenOpen<QFileDialog>([&](QFileDialog* d) {
    startFolder = QDir(d->directory()).absolutePath();
    // With no name typed, selectedFiles may hold the current folder itself, so a directory counts
    // as no file name.
    nameCleared = d->selectedFiles().isEmpty() || QFileInfo(d->selectedFiles().first()).isDir();
    d->reject();
  });
  // A rejected dialog gives an empty optional, and an empty filter string is accepted.
  QVERIFY(!dialogs.OpenFile(QString()).has_value());
  // The second run starts where the first was moved, so the dialog's last folder carries over
  // between OpenFile calls.
  QCOMPARE(startFolder, folder);
  QVERIFY(nameCleared);
}

// QTEST_MAIN creates the application and runs every private slot. The moc include supplies the
// Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
