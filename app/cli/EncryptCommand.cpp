#include <CLI/CLI.hpp>
#include <algorithm>

#include "app/cli/Commands.h"
#include "app/cli/StandardStreams.h"
#include "app/flows/EncryptionFlow.h"
#include "app/flows/PublicKeyFile.h"
#include "platform/Folders.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;

class TEncryptCommand : public TCommand {
 public:
  std::string Name() const override { return "encrypt"; }
  std::string Description() const override {
    return "ファイルを受信者向けに暗号化する（暗号ファイルは元のファイルと同じフォルダか -o "
           "のフォルダに作られる）";
  }

  void Configure(CLI::App& command) override {
    // One value per --to, so the files after it are not taken for recipients.
    command
        .add_option("--to", fRecipients,
                    "受信者: 鍵フォルダにある名前、または .KVK "
                    "ファイルのパス（繰り返すと受信者ごとに暗号ファイルを作る）")
        ->required()
        ->allow_extra_args(false);
    command.add_option("-o,--output-dir", fOutputFolder, "暗号ファイルを作るフォルダ（既にあるフォルダ）");
    command.add_option("--name", fName,
                       "標準入力（-）から読むファイルの名前（暗号ファイルの名前と復号化したときの名前）");
    command.add_flag("--force", fForce, "同じ名前の暗号ファイルが既にあれば置き換える");
    command.add_option("FILE", fFiles, "暗号化するファイル（- は標準入力）")->required();
  }

  // Every file is encrypted for every recipient, each container with its own session key. A pair that
  // fails is reported, naming it when there are several, and the others are still made; the status is
  // then 1. A failed pair leaves nothing behind, since a container is put in place only once complete.
  // Two pairs that give one container name (the same file twice, files of one name from two folders with
  // -o) never overwrite each other: the second is refused, --force or not.
  int Execute(TCliContext& context) override {
    if (const int misuse = CheckArguments(context)) return misuse;
    std::vector<fs::path> keyFiles;
    for (const std::string& recipient : fRecipients)
      keyFiles.push_back(ResolveRecipient(recipient, KeyFolder()));
    if (!fOutputFolder.empty()) CheckOutputFolder(fOutputFolder);
    if (ToStandardOutput() && context.OutIsTerminal) {
      context.PrintError(TerminalOutputText("暗号ファイル"));
      return 1;
    }

    // Standard input is read once, whatever the number of recipients.
    std::unique_ptr<TSpoolFolder> spool;
    if (FromStandardInput()) {
      spool = std::make_unique<TSpoolFolder>();
      SpoolInput(context.Input, *spool, fName);
    }
    const bool several = fFiles.size() * keyFiles.size() > 1;
    TWrittenFiles written;
    int status = 0;
    for (const std::string& file : fFiles) {
      const fs::path source = file == "-" ? *spool / fName : fs::path(file);
      const std::string sourceText = file == "-" ? kStandardInputText : file;
      for (std::size_t i = 0; i < keyFiles.size(); ++i) {
        // A failure of one of several pairs says which pair it was.
        const std::string pair = several ? sourceText + "（" + fRecipients[i] + " 宛て）: " : "";
        try {
          TEncryptRequest request{keyFiles[i], source, fForce, fOutputFolder};
          if (ToStandardOutput()) {
            request.OutputFolder = spool->Work().Path();
            const TEncryptResult result = EncryptFileForRecipient(request, context.Kova, context.Progress());
            context.EndProgress();
            CopyToOutput(result.Container, context.Out);
            continue;
          }
          const fs::path container = ContainerFileFor(request);
          if (written.Contains(container)) {
            context.PrintError(pair + "暗号ファイル " + container.string() +
                               " はこのコマンドで既に作成したため、" + sourceText +
                               " は暗号化しません。別々に暗号化して下さい。");
            status = 1;
            continue;
          }
          const TEncryptResult result = EncryptFileForRecipient(request, context.Kova, context.Progress());
          context.EndProgress();
          written.Add(result.Container);
          context.PrintResult(result.Container.string());
        } catch (const EOutputExists& error) {
          context.PrintError(pair + error.what() + kForceHint);
          status = 1;
        } catch (const std::exception& error) {
          context.PrintError(pair + error.what());
          status = 1;
          if (InterruptRequested()) return status;
        }
      }
    }
    return status;
  }

 private:
  bool FromStandardInput() const { return std::count(fFiles.begin(), fFiles.end(), "-") != 0; }
  // A source from standard input without -o: its one container goes to standard output.
  bool ToStandardOutput() const { return FromStandardInput() && fOutputFolder.empty(); }

  // 2 after reporting arguments that do not go together, else 0.
  int CheckArguments(TCliContext& context) const {
    std::string misuse;
    if (std::count(fFiles.begin(), fFiles.end(), "-") > 1) {
      misuse = "標準入力（-）は一度だけ指定できます。";
    } else if (FromStandardInput() && fName.empty()) {
      misuse = "標準入力（-）から暗号化するには、--name でファイルの名前を指定して下さい。";
    } else if (!FromStandardInput() && !fName.empty()) {
      misuse = "--name は標準入力（-）から暗号化するときにだけ指定できます。";
    } else if (FromStandardInput() && !SafeMemberName(fName)) {
      misuse = "--name の \"" + fName +
               "\" はファイルの名前に使えません（フォルダを含まない名前を指定して下さい）。";
    } else if (ToStandardOutput() && (fFiles.size() != 1 || fRecipients.size() != 1)) {
      misuse =
          "標準出力に書き出せる暗号ファイルは一つだけです。複数の受信者やファイルには -o で書き込むフォルダを"
          "指定して下さい。";
    }
    if (misuse.empty()) return 0;
    context.PrintError(misuse);
    return 2;
  }

  std::vector<std::string> fRecipients;
  std::string fOutputFolder;
  std::string fName;
  bool fForce = false;
  std::vector<std::string> fFiles;
};

}  // namespace

std::unique_ptr<TCommand> MakeEncryptCommand() {
  return std::make_unique<TEncryptCommand>();
}

}  // namespace corvane
