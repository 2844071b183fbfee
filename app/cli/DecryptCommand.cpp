#include <CLI/CLI.hpp>
#include <algorithm>

#include "app/cli/Commands.h"
#include "app/cli/StandardStreams.h"
#include "app/flows/DecryptionFlow.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;

class TDecryptCommand : public TCommand {
 public:
  std::string Name() const override { return "decrypt"; }
  std::string Description() const override {
    return "自分の鍵用の暗号ファイルを復号化する（ファイルは暗号ファイルと同じフォルダか -o "
           "のフォルダに作られる）";
  }

  void Configure(CLI::App& command) override {
    command.add_option("-o,--output-dir", fOutputFolder,
                       "復号化したファイルを作るフォルダ（既にあるフォルダ）");
    command.add_flag("--force", fForce,
                     "復号化したファイルと同じ名前のファイルを置き換え、ドットで始まる名前（隠しファイル）も"
                     "作成する");
    command.add_option("CONTAINER", fContainers, "復号化する暗号ファイル（.KVX、- は標準入力）")->required();
  }

  // Every container is tried; the status is 1 when any of them failed. The session key is checked before
  // anything is said about the output, so a container that is not the user's is reported as such.
  int Execute(TCliContext& context) override {
    const auto fromInput = std::count(fContainers.begin(), fContainers.end(), "-");
    if (fromInput > 1 || (ToStandardOutput() && fContainers.size() != 1)) {
      context.PrintError(fromInput > 1
                             ? "標準入力（-）は一度だけ指定できます。"
                             : "標準出力に書き出せる復号化したファイルは一つだけです。複数の暗号ファイル"
                               "には -o で書き込むフォルダを指定して下さい。");
      return 2;
    }
    if (!fOutputFolder.empty()) CheckOutputFolder(fOutputFolder);
    if (ToStandardOutput()) {
      if (context.OutIsTerminal) {
        context.PrintError(TerminalOutputText("復号化したファイル"));
        return 1;
      }
      return DecryptToOutput(context);
    }
    TWrittenFiles written;
    int status = 0;
    for (const std::string& container : fContainers) {
      try {
        if (!Decrypt(context, container, written)) status = 1;
      } catch (const EOutputExists& error) {
        context.PrintError(std::string(error.what()) + kForceHint);
        status = 1;
      } catch (const std::exception& error) {
        context.PrintError(error.what());
        status = 1;
        if (InterruptRequested()) break;
      }
    }
    return status;
  }

 private:
  // "-" without -o: the decrypted file goes to standard output.
  bool ToStandardOutput() const {
    return fOutputFolder.empty() && std::count(fContainers.begin(), fContainers.end(), "-") != 0;
  }

  // The container from standard input, in a private work file; the decrypted file is made in a folder of
  // its own beside it (so no name a sender chooses meets the container's) and copied to standard output
  // only once its tag has held. Its name is no file's name here, so a hidden one needs no consent.
  int DecryptToOutput(TCliContext& context) {
    const TSpoolFolder spool;
    SpoolInput(context.Input, spool, "input.KVX");
    const fs::path output = spool / "output";
    spool.Work().Run([&] { fs::create_directory(output); });
    const std::unique_ptr<TPreparedDecryption> prepared =
        PrepareDecryption(spool / "input.KVX", context.Kova, context.Settings, context.Progress(), output);
    const TDecryptResult result = prepared->Finish({false, true}, context.Progress());
    context.EndProgress();
    NoticeUntagged(context, result, kStandardInputText);
    CopyToOutput(result.OutputFile, context.Out);
    return 0;
  }

  // False after a refusal it has reported.
  bool Decrypt(TCliContext& context, const std::string& container, TWrittenFiles& written) {
    // "-" with -o: standard input is a container like any other, spooled first.
    std::unique_ptr<TSpoolFolder> spool;
    if (container == "-") {
      spool = std::make_unique<TSpoolFolder>();
      SpoolInput(context.Input, *spool, "input.KVX");
    }
    const std::string name = spool ? kStandardInputText : container;
    const std::unique_ptr<TPreparedDecryption> prepared =
        PrepareDecryption(spool ? *spool / "input.KVX" : fs::path(container), context.Kova, context.Settings,
                          context.Progress(), fOutputFolder);
    const std::filesystem::path output = prepared->OutputFile();
    context.EndProgress();
    // Two containers of one call that decrypt to one name never overwrite each other.
    if (written.Contains(output)) {
      context.PrintError("ファイル " + output.string() + " はこのコマンドで既に復号化したため、" + name +
                         " は復号化しません。別々に復号化して下さい。");
      return false;
    }
    if (prepared->HiddenName()) {
      if (!fForce) {
        context.PrintError(HiddenOutputNameText(output) + " 作成するには --force を付けて下さい。");
        return false;
      }
      context.PrintWarning(HiddenOutputNameText(output) + " --force により " + output.string() +
                           " を作成します。");
    }
    const TDecryptResult result = prepared->Finish({fForce, fForce}, context.Progress());
    context.EndProgress();
    written.Add(result.OutputFile);
    NoticeUntagged(context, result, name);
    context.PrintResult(result.OutputFile.string());
    return true;
  }

  static void NoticeUntagged(TCliContext& context, const TDecryptResult& result, const std::string& name) {
    if (!result.Tagged) {
      context.PrintNotice(name +
                          " には改ざんを検出するための検査値がありません（以前の形式の暗号ファイル）。");
    }
  }

  std::string fOutputFolder;
  bool fForce = false;
  std::vector<std::string> fContainers;
};

}  // namespace

std::unique_ptr<TCommand> MakeDecryptCommand() {
  return std::make_unique<TDecryptCommand>();
}

}  // namespace corvane
