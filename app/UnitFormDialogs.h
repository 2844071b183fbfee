#pragma once
// The wizard's dialogs behind one small interface: message boxes, the default error box and the shared
// open-file dialog. Tests substitute a scripted implementation that records what was shown.

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace corvane {

enum class TMsgKind { mkWarning, mkError, mkInformation };
enum class TMsgButtons { mbOK, mbOKCancel };
// The button Return presses. A question whose "OK" replaces or removes something keeps "キャンセル".
enum class TMsgDefault { mdCancel, mdOK };

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  // A modal message box titled by its kind; true when the user answered "OK". With mbOKCancel the default
  // button is "キャンセル" unless asked otherwise, so Return never agrees to what the question risks.
  virtual bool MessageBox(TMsgKind kind, const QString& text, TMsgButtons buttons,
                          TMsgDefault defaultButton = TMsgDefault::mdCancel) = 0;
  // The box that reports an exception leaving a handler: caption "Corvane", error icon, "OK".
  virtual void ErrorBox(const QString& message) = 0;
  // Runs the one open-file dialog with a name filter ("" offers all files); the chosen file's full path,
  // or nothing when the user cancels.
  // `folder`, when given, is where the dialog starts (if it exists) and receives the folder it showed last.
  virtual std::optional<QString> OpenFile(const QString& filter, QString* folder = nullptr) = 0;
  // The same dialog taking several files (ctrl/shift-click); empty when the user cancels.
  virtual QStringList OpenFiles(const QString& filter, QString* folder = nullptr) = 0;
  // A save dialog suggesting `name`; the chosen path, or nothing. It asks nothing about an existing file:
  // the caller does, with the safe default.
  virtual std::optional<QString> SaveFile(const QString& filter, const QString& name, QString* folder) = 0;
  // Asks for one line of text; nothing when the user cancels.
  virtual std::optional<QString> InputText(const QString& prompt, const QString& initial) = 0;
};

// The message of the default error box: "." is added unless the text already ends in punctuation.
QString ErrorBoxText(const QString& message);

// The title of a message box of the given kind: "警告", "エラー" or "情報".
QString MessageTitle(TMsgKind kind);

class TQtDialogs : public TDialogs {
 public:
  explicit TQtDialogs(QWidget* parent);
  ~TQtDialogs() override;
  bool MessageBox(TMsgKind kind, const QString& text, TMsgButtons buttons,
                  TMsgDefault defaultButton = TMsgDefault::mdCancel) override;
  void ErrorBox(const QString& message) override;
  std::optional<QString> OpenFile(const QString& filter, QString* folder = nullptr) override;
  QStringList OpenFiles(const QString& filter, QString* folder = nullptr) override;
  std::optional<QString> SaveFile(const QString& filter, const QString& name, QString* folder) override;
  std::optional<QString> InputText(const QString& prompt, const QString& initial) override;

 private:
  QStringList RunFileDialog(int mode, const QString& filter, const QString& name, QString* folder);

  QWidget* parent_;
  // What the dialog showed last, for a run that is given no folder of its own.
  QString lastFolder_;
};

}  // namespace corvane
