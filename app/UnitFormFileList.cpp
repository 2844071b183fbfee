/*
 * Fills a multi-select list with a folder's *.KVK files and turns the selection back into full
 * paths. Each entry's tooltip holds the key's fingerprint, or the load error if the file is not a
 * usable key. SetDirectory stores the folder that FileNames later joins with each selected entry's
 * text, and FileName takes the first of those paths.
 */
#include "app/UnitFormFileList.h"

#include <QDir>
#include <QFileIconProvider>

#include "app/UnitFormPaths.h"
#include "app/flows/PublicKeyCheck.h"

namespace corvane {

namespace {

// What an entry's tooltip says: the key's fingerprint, or why the file is not a usable key.
QString FingerprintTip(const QString& file) {
  // Any std::exception from loading or fingerprinting becomes the tooltip text, so one bad file
  // does not stop the listing.
  try {
    return QStringLiteral("指紋: ") +
           QString::fromStdString(KeyFingerprint(LoadPublicKeyFile(TextPath(file))));
  } catch (const std::exception& e) {
    return QString::fromStdString(e.what());
  }
}

}  // namespace

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void TFileListBox::SetDirectory(const QString& folder) {
  // Names are captured before clear() deletes the items, then matched by name against the new
  // entries.
  QStringList selected;
  for (const QListWidgetItem* item : selectedItems()) selected << item->text();
  directory_ = folder;
  clear();
  QDir dir(folder);
  const QStringList names =
      dir.entryList({QStringLiteral("*.KVK")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
  const QIcon glyph = QFileIconProvider().icon(QFileIconProvider::File);
  for (const QString& name : names) {
    auto* item = new QListWidgetItem(glyph, name, this);
    item->setToolTip(FingerprintTip(dir.filePath(name)));
    if (selected.contains(name)) item->setSelected(true);
  }
}

QString TFileListBox::FileName() const {
  const QStringList names = FileNames();
  return names.isEmpty() ? QString() : names.first();
}

QStringList TFileListBox::FileNames() const {
  QStringList paths;
  // Paths come in row order, not in the order the entries were clicked.
  for (int i = 0; i < count(); ++i)
    if (item(i)->isSelected()) paths << QDir(directory_).filePath(item(i)->text());
  return paths;
}

}  // namespace corvane
