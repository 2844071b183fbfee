// The handlers that do the work: key pair (Button6), encryption (Button11), decryption (Button8) and the
// file types (Button20).

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <algorithm>
#include <filesystem>

#include "app/UnitForm.h"
#include "app/UnitFormFileList.h"
#include "app/UnitFormPaths.h"
#include "app/UnitFormWork.h"
#include "app/flows/DecryptionFlow.h"
#include "app/flows/EncryptionFlow.h"
#include "app/flows/KeyPairFlow.h"
#include "common/Exception.h"
#include "platform/FileTypes.h"
#include "platform/Folders.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

std::string ResourceText(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) throw EFileError(name.toStdString() + " を読み込めません。");
  return file.readAll().toStdString();
}

QString StageText(TFlowStage stage) {
  switch (stage) {
    case TFlowStage::stKeyGeneration:
      return QStringLiteral("鍵を作成しています…");
    case TFlowStage::stEncrypting:
      return QStringLiteral("ファイルを暗号化しています…");
    case TFlowStage::stPacking:
      return QStringLiteral("暗号ファイルを作成しています…");
    case TFlowStage::stExtracting:
      return QStringLiteral("暗号ファイルを展開しています…");
    case TFlowStage::stDecrypting:
      break;
  }
  return QStringLiteral("ファイルを復号化しています…");
}

// The flows' progress shown in the dialog; the dialog's "キャンセル" stops the flow.
TFlowProgress ShowProgress(TProgressWork& work) {
  return [&work](TFlowStage stage, uint64_t done, uint64_t total) {
    work.Progress(StageText(stage), done, total);
    return !work.Cancelled();
  };
}

void ApplyFileType(TFileTypeRegistry& registry, bool associate, const TFileType& type) {
  if (associate) {
    registry.Register(type, TextPath(QCoreApplication::applicationFilePath()));
  } else {
    registry.Unregister(type);
  }
  registry.NotifyDesktop();
}

}  // namespace

void TForm1::Button20Click() {
  Guarded([&] {
    TFileTypeRegistry registry;
    ApplyFileType(registry, CheckBox1->isChecked(),
                  PublicKeyFileType(ResourceText(QStringLiteral(":/icons/SUB01.svg"))));
    ApplyFileType(registry, CheckBox2->isChecked(),
                  ContainerFileType(ResourceText(QStringLiteral(":/icons/SUB02.svg"))));
  });
}

void TForm1::Button6Click() {
  Guarded([&] {
    TKeyPairRequest request;
    request.Name = Edit1->text().toStdString();
    // A name that cannot be a file is refused before the user is asked to give up the stored key.
    CheckFileName(request.Name);
    request.ReplaceExistingKey = PrivateKeyExists(*services_.Settings);
    if (request.ReplaceExistingKey &&
        !services_.Dialogs->MessageBox(TMsgKind::mkWarning, QString::fromUtf8(kReplaceKeyQuestionText),
                                       TMsgButtons::mbOKCancel)) {
      return;
    }
    // A value still being typed counts as entered, pulled into the range.
    EdtBit->interpretText();
    request.KeyStrength = EdtBit->value();
    if (const auto foreign = ForeignPublicKeyFile(request.Name, *services_.Settings, ProgramFolder())) {
      if (!services_.Dialogs->MessageBox(TMsgKind::mkWarning,
                                         QString::fromStdString(ReplaceFileQuestionText(*foreign)),
                                         TMsgButtons::mbOKCancel)) {
        return;
      }
      request.ReplaceExistingFile = true;
    }
    // No second generation while one runs; the button comes back on every path.
    Button6->setEnabled(false);
    const auto enableAgain = qScopeGuard([&] { Button6->setEnabled(true); });
    TKeyPairResult result;
    try {
      RunLong(StageText(TFlowStage::stKeyGeneration), [&](TProgressWork& work) {
        result = CreateKeyPair(request, *kova_, *services_.Settings, ProgramFolder(), ShowProgress(work));
      });
    } catch (const ECancelled&) {
      return;
    }
    Label7->setText(PathText(result.PublicKeyFile));
    // A long path does not fit the page; the fingerprint is what the key's users compare.
    Label7->setToolTip(Label7->text() + QStringLiteral("\n指紋: ") +
                       QString::fromStdString(result.Fingerprint));
    Show(TabSheet7);
  });
}

namespace {

// The progress of one pair within the whole set: each pair weighs as its source's size (at least 1), its
// encryption the first half of that and its packing the second, never going back.
class TSetProgress {
 public:
  TSetProgress(TProgressWork& work, const std::vector<uint64_t>& weights) : work_(work), weights_(weights) {
    for (uint64_t w : weights_) total_ += w;
  }
  TFlowProgress For(std::size_t pair) {
    before_ = 0;
    for (std::size_t i = 0; i < pair; ++i) before_ += weights_[i];
    share_ = 0;
    return [this, pair](TFlowStage stage, uint64_t done, uint64_t total) {
      const double part = total == 0 ? 0 : static_cast<double>(done) / static_cast<double>(total);
      share_ = std::max(share_, stage == TFlowStage::stPacking ? 0.5 + part / 2 : part / 2);
      const auto reached = before_ + static_cast<uint64_t>(share_ * static_cast<double>(weights_[pair]));
      QString label = StageText(stage);
      if (weights_.size() > 1) label += QStringLiteral("（%1/%2）").arg(pair + 1).arg(weights_.size());
      work_.Progress(label, reached, total_);
      return !work_.Cancelled();
    };
  }

 private:
  TProgressWork& work_;
  std::vector<uint64_t> weights_;
  uint64_t total_ = 0, before_ = 0;
  double share_ = 0;
};

// The question before files that exist already are replaced: one file named, several listed.
QString ReplaceQuestion(const std::vector<fs::path>& existing) {
  if (existing.size() == 1)
    return PathText(existing[0]) + QStringLiteral(" は既に存在します。上書きしますか？");
  constexpr std::size_t kListed = 8;
  QString text =
      QStringLiteral("次の %1 個の暗号ファイルは既に存在します。上書きしますか？").arg(existing.size());
  for (std::size_t i = 0; i < existing.size() && i < kListed; ++i)
    text += QLatin1Char('\n') + PathText(existing[i]);
  if (existing.size() > kListed) text += QStringLiteral("\nほか %1 個").arg(existing.size() - kListed);
  return text;
}

}  // namespace

void TForm1::Button11Click() {
  Guarded([&] {
    const QStringList recipients = FileListBox1->FileNames();
    const QStringList sources = SourceFiles();
    if (recipients.isEmpty()) {
      SayMissing(QStringLiteral("送信する相手が選択されていません。前のページで相手の鍵を選択して下さい。"));
      return;
    }
    if (sources.isEmpty()) {
      SayMissing(QStringLiteral("暗号化するファイルが選択されていません。"));
      return;
    }
    // Every file for every recipient; each pair through the one-file flow.
    std::vector<TEncryptRequest> requests;
    std::vector<fs::path> containers, existing;
    std::vector<bool> existed;
    std::vector<uint64_t> weights;
    for (const QString& source : sources) {
      // An unreadable file is named before anything is made.
      CheckReadableFile(TextPath(source));
      std::error_code error;
      const uint64_t size = fs::file_size(TextPath(source), error);
      for (const QString& recipient : recipients) {
        TEncryptRequest request;
        request.RecipientKeyFile = TextPath(recipient);
        request.SourceFile = TextPath(source);
        const fs::path container = ContainerFileFor(request);
        if (std::find(containers.begin(), containers.end(), container) != containers.end()) {
          // Two sources of one folder giving one container name: the second would replace the first.
          throw Exception("暗号ファイル " + container.string() +
                          " が二つのファイルから作られることになるため、一緒には暗号化できません。"
                          "別々に暗号化して下さい。");
        }
        containers.push_back(container);
        existed.push_back(NameTaken(container));
        if (existed.back()) existing.push_back(container);
        requests.push_back(request);
        weights.push_back(error ? 1 : std::max<uint64_t>(size, 1));
      }
    }
    // Asked before the work starts: replacing a container the user already has needs consent.
    if (!existing.empty()) {
      if (!services_.Dialogs->MessageBox(TMsgKind::mkWarning, ReplaceQuestion(existing),
                                         TMsgButtons::mbOKCancel))
        return;
      for (std::size_t i = 0; i < requests.size(); ++i) requests[i].ReplaceExisting = existed[i];
    }
    std::vector<TEncryptResult> made;
    try {
      RunLong(StageText(TFlowStage::stEncrypting), [&](TProgressWork& work) {
        TSetProgress progress(work, weights);
        for (std::size_t i = 0; i < requests.size(); ++i)
          made.push_back(EncryptFileForRecipient(requests[i], *kova_, progress.For(i)));
      });
    } catch (const ECancelled&) {
      // Stopped: the set is not half made. Containers that replaced older ones are new and whole; they stay.
      RemoveMade(made, existed);
      return;
    } catch (...) {
      RemoveMade(made, existed);
      throw;
    }
    encrypted_ = std::move(made);
    containerStem_ = encrypted_.front().ContainerStem;
    ListEncrypted();
    Show(TabSheet6);
  });
}

void TForm1::RemoveMade(const std::vector<TEncryptResult>& made, const std::vector<bool>& existed) {
  for (std::size_t i = 0; i < made.size(); ++i) {
    std::error_code error;
    if (!existed[i]) fs::remove(made[i].Container, error);
  }
}

void TForm1::ListEncrypted() {
  QStringList names, paths;
  for (const TEncryptResult& made : encrypted_) {
    names << PathText(made.Container.filename());
    paths << PathText(made.Container);
  }
  const QString text = QStringLiteral("作成した暗号ファイル（%1 個）: ").arg(encrypted_.size()) +
                       names.join(QStringLiteral("、"));
  Label13->setText(Label13->fontMetrics().elidedText(text, Qt::ElideRight, Label13->width()));
  Label13->setToolTip(paths.join(QLatin1Char('\n')));
}

QString TForm1::ContainerErrorText(const std::exception& e, const QString& container) {
  return QString::fromUtf8(e.what()) + QStringLiteral("\n暗号ファイル: ") + container;
}

void TForm1::ShowDecrypted(const fs::path& file) {
  decrypted_ = file;
  const QString text = QStringLiteral("ファイル名: ") + PathText(file.filename());
  Label14->setText(Label14->fontMetrics().elidedText(text, Qt::ElideMiddle, Label14->width()));
  Label14->setToolTip(PathText(file));
}

bool TForm1::AskToReplace(const fs::path& file) {
  return services_.Dialogs->MessageBox(TMsgKind::mkWarning, ReplaceQuestion({file}), TMsgButtons::mbOKCancel);
}

void TForm1::Button8Click() {
  // Disabled while it works; enabled again on success, when the user stops before anything happened, or
  // by choosing a container again. After a refusal or an error it stays disabled.
  Button8->setEnabled(false);
  Guarded([&] {
    try {
      const fs::path container = TextPath(Edit4->text());
      // The session key is recovered first: questions about the output are asked only about a container
      // that is the user's.
      std::unique_ptr<TPreparedDecryption> prepared;
      RunLong(StageText(TFlowStage::stExtracting), [&](TProgressWork& work) {
        prepared = PrepareDecryption(container, *kova_, *services_.Settings, ShowProgress(work));
      });
      TOutputConsent consent;
      const fs::path output = prepared->OutputFile();
      if (prepared->HiddenName()) {
        // The sender chose the name: the question shows it before anything is written.
        if (!services_.Dialogs->MessageBox(TMsgKind::mkWarning,
                                           QString::fromStdString(HiddenOutputNameText(output)) +
                                               QStringLiteral("\n%1 を作成しますか？").arg(PathText(output)),
                                           TMsgButtons::mbOKCancel)) {
          Button8->setEnabled(true);
          return;
        }
        consent.HiddenName = true;
      }
      if (prepared->OutputExists()) {
        if (!AskToReplace(output)) {
          Button8->setEnabled(true);
          return;
        }
        consent.ReplaceExisting = true;
      }
      TDecryptResult result;
      RunLong(StageText(TFlowStage::stExtracting),
              [&](TProgressWork& work) { result = prepared->Finish(consent, ShowProgress(work)); });
      prepared.reset();
      Label11->setText(PathText(result.OutputFolder / ""));
      Label11->setToolTip(Label11->text());
      ShowDecrypted(result.OutputFile);
      Show(TabSheet8);
      Button8->setEnabled(true);
    } catch (const ECancelled&) {
      Button8->setEnabled(true);
    } catch (const ENotForYourKey& e) {
      services_.Dialogs->MessageBox(TMsgKind::mkError, ContainerErrorText(e, Edit4->text()),
                                    TMsgButtons::mbOK);
    } catch (const EContainerError& e) {
      services_.Dialogs->MessageBox(TMsgKind::mkError, ContainerErrorText(e, Edit4->text()),
                                    TMsgButtons::mbOK);
    }
  });
}

}  // namespace corvane
