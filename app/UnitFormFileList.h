#pragma once
// The recipient list: the public-key files (*.KVK) of one folder, sorted by name without regard to case.
// Several may be selected (ctrl/shift-click).

#include <QListWidget>
#include <QString>

namespace corvane {

class TFileListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit TFileListBox(QWidget* parent = nullptr);
  // Lists the files (not folders) of the folder whose names end in ".KVK" (any case). A folder that
  // does not exist gives an empty list. The selected names stay selected when it is still listed.
  void SetDirectory(const QString& folder);
  const QString& Directory() const { return directory_; }
  // The first selected file's full path, or "" when nothing is selected.
  QString FileName() const;
  // Every selected file's full path, in the list's order.
  QStringList FileNames() const;

 private:
  QString directory_;
};

}  // namespace corvane
