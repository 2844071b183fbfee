// The settings page's key export and import (Button22, Button23): the key pair as a registry export that
// the Windows program reads, and back. The same questions as the command-line tool, "キャンセル" first.

#include <QLineEdit>
#include <QPushButton>

#include "app/UnitForm.h"
#include "app/UnitFormPaths.h"
#include "app/flows/KeyTransfer.h"
#include "platform/Folders.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

// Export and import use one filter; the pattern names both the lower-case and upper-case
// extension.
const QString kRegistryFilter = QStringLiteral("レジストリ ファイル (*.reg *.REG)");

}  // namespace

void TForm1::Button22Click() {
  Guarded([&] {
    // Both dialogs get the address of the same folders_ entry.
    const auto chosen = services_.Dialogs->SaveFile(kRegistryFilter, QStringLiteral("corvane-key.reg"),
                                                    &folders_[kKeyTransferFolderValue]);
    if (!chosen) return;
    const fs::path file = TextPath(*chosen);
    bool replace = false;
    // An existing file is overwritten only after the user agrees, and replace passes that consent
    // to ExportKeyPair.
    if (NameTaken(file)) {
      if (!AskToReplace(file)) return;
      replace = true;
    }
    // The returned public key is used only to show its fingerprint.
    const TPublicKey exported = ExportKeyPair(*services_.Settings, file, replace);
    services_.Dialogs->MessageBox(
        TMsgKind::mkInformation,
        QStringLiteral("鍵ペアを %1 に書き出しました。\n指紋: %2\n"
                       "このファイルには秘密鍵が含まれています。人に渡したり共有のフォルダに置いたりせず、"
                       "鍵を移し終えたら削除して下さい。")
            .arg(PathText(file), QString::fromStdString(KeyFingerprint(exported))),
        TMsgButtons::mbOK);
  });
}

void TForm1::Button23Click() {
  Guarded([&] {
    const auto chosen = services_.Dialogs->OpenFile(kRegistryFilter, &folders_[kKeyTransferFolderValue]);
    if (!chosen) return;
    // The export is read and checked before anything is asked.
    const TImportedKey imported = ReadKeyExport(TextPath(*chosen));
    // The current key-pair name is the suggested answer, and the fingerprint lets the user check
    // the key before naming it.
    const auto name = services_.Dialogs->InputText(
        QStringLiteral("公開鍵のファイル名(E-mailアドレス)を入力して下さい。\n指紋: ") +
            QString::fromStdString(KeyFingerprint(imported.Public)),
        Edit1->text());
    if (!name) return;
    // Surrounding whitespace is dropped before the name is checked and used.
    const std::string fileName = name->trimmed().toStdString();
    CheckFileName(fileName);
    bool replaceKey = false, replaceFile = false;
    // Two separate consents are needed: one to replace a different stored key, one to replace a
    // public-key file that ForeignPublicKeyFile reports against the imported public key.
    // Cancelling either returns before ImportKeyPair runs.
    if (OtherKeyStored(*services_.Settings, imported.Key)) {
      if (!services_.Dialogs->MessageBox(TMsgKind::mkWarning,
                                         QString::fromUtf8(kReplaceKeyByImportQuestionText),
                                         TMsgButtons::mbOKCancel))
        return;
      replaceKey = true;
    }
    if (const auto foreign =
            ForeignPublicKeyFile(fileName, *services_.Settings, ProgramFolder(), &imported.Public)) {
      if (!services_.Dialogs->MessageBox(TMsgKind::mkWarning,
                                         QString::fromStdString(ReplaceFileQuestionText(*foreign)),
                                         TMsgButtons::mbOKCancel))
        return;
      replaceFile = true;
    }
    // The two flags carry the consents given above.
    const TKeyPairResult result =
        ImportKeyPair(imported, fileName, *services_.Settings, ProgramFolder(), replaceKey, replaceFile);
    services_.Dialogs->MessageBox(
        TMsgKind::mkInformation,
        QStringLiteral("鍵ペアを読み込みました。公開鍵ファイルは %1 にあります。\n指紋: %2")
            .arg(PathText(result.PublicKeyFile), QString::fromStdString(result.Fingerprint)),
        TMsgButtons::mbOK);
  });
}

}  // namespace corvane
