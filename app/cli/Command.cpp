/*
 * Holds the interrupt flag that the signal handler sets and progress callbacks read, the context's
 * helpers for results, failures, questions and the progress bar, and RunCli. RunCli parses the
 * arguments with CLI11 before it builds the key object and the settings store, so a usage error
 * returns first. It then runs the one parsed subcommand, turning anything the command throws into
 * a single failure line and status 1.
 */
#include "app/cli/Command.h"

#include <CLI/CLI.hpp>
#include <istream>
#include <ostream>

#include "app/cli/ProgressBar.h"
#include "common/FileSystem.h"
#include "platform/SettingsStore.h"
#include "pubkey/Kova.h"

namespace corvane {

namespace {

// The signal handler stores to this flag while the working code reads it, so it is an atomic and
// needs no lock.
std::atomic<bool> gInterrupt{false};

constexpr const char* kVersionText = "corvane-cli " CORVANE_VERSION;

}  // namespace

void RequestInterrupt() {
  gInterrupt = true;
}
bool InterruptRequested() {
  return gInterrupt;
}
void ClearInterrupt() {
  gInterrupt = false;
}

TCliContext::TCliContext(std::ostream& out, std::ostream& err, TKOVA& kova, SettingsStore& settings)
    : Out(out), Err(err), Kova(kova), Settings(settings) {}

TCliContext::~TCliContext() = default;

void TCliContext::PrintResult(const std::string& line) {
  if (!Quiet) Out << line << '\n' << std::flush;
}

void TCliContext::PrintError(const std::string& message) {
  EndProgress();
  std::string line = message;
  // Folding line breaks keeps each failure to one line on Err, even when an exception's text spans
  // several.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  Err << "corvane-cli: " << line << '\n' << std::flush;
}

bool TCliContext::Consent(const std::string& question, const std::string& refusal) {
  // With no terminal there is nobody to ask, so the refusal ends with the --force hint.
  if (!Terminal) {
    PrintError(refusal + kForceHint);
    return false;
  }
  // Finishing the bar first keeps the question off the bar's line.
  EndProgress();
  Err << question << " [y/N] " << std::flush;
  std::string answer;
  std::getline(*Terminal, answer);
  // Any other answer, including an empty line or end of input, declines.
  if (answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "はい") return true;
  PrintError("中止しました。");
  return false;
}

TFlowProgress TCliContext::Progress() {
  // The bar is made once, on the first call, and every callback this context hands out shares it.
  if (ShowProgress && !fBar) fBar = std::make_unique<TProgressBar>(Err);
  return [this](TFlowStage stage, uint64_t done, uint64_t total) {
    if (fBar) fBar->Update(stage, done, total);
    // Returning false stops the flow. Once an interrupt is requested, every later report also
    // answers false until ClearInterrupt.
    return !InterruptRequested();
  };
}

void TCliContext::EndProgress() {
  if (fBar) fBar->Finish();
}

void TWrittenFiles::Add(const std::filesystem::path& file) {
  fsys::TFileInfo info;
  // A file whose status cannot be read is not recorded, so Contains never matches it.
  if (fsys::Status(fsys::PathText(file), info) == 0) fFiles.emplace(info.device, info.file);
}

bool TWrittenFiles::Contains(const std::filesystem::path& file) const {
  fsys::TFileInfo info;
  return fsys::Status(fsys::PathText(file), info) == 0 && fFiles.count({info.device, info.file}) != 0;
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal,
           std::istream* terminal, std::istream* input, bool outIsTerminal) {
  CLI::App app("Corvane: 電子メールでファイルをやり取りする相手との公開鍵暗号によるファイル暗号化",
               args.empty() ? "corvane-cli" : args.front());
  app.set_version_flag("--version", kVersionText);
  bool quiet = false;
  app.add_flag("-q,--quiet", quiet, "パスと進み具合を表示しない（失敗は表示する）");
  app.require_subcommand(1);
  app.fallthrough();

  std::vector<std::unique_ptr<TCommand>> commands = MakeCommands();
  std::vector<std::pair<CLI::App*, TCommand*>> registered;
  for (const auto& command : commands) {
    CLI::App* sub = app.add_subcommand(command->Name(), command->Description());
    command->Configure(*sub);
    registered.emplace_back(sub, command.get());
  }

  // CLI11 parses from the back of a reversed list; argv[0] is not part of it.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  if (!reversed.empty()) reversed.pop_back();
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help, the version or the parse error. --help and --version give 0 and
    // keep it, and any other parse failure becomes usage status 2.
    const int code = app.exit(error, out, err);
    return code == 0 ? 0 : 2;
  }

  TKOVA kova;
  IniSettingsStore settings;
  TCliContext context(out, err, kova, settings);
  context.Quiet = quiet;
  context.ShowProgress = errIsTerminal && !quiet;
  context.Terminal = terminal;
  context.Input = input;
  context.OutIsTerminal = outIsTerminal;
  // require_subcommand(1) means one subcommand is parsed, and its status is returned at once.
  for (const auto& [sub, command] : registered) {
    if (!sub->parsed()) continue;
    try {
      const int status = command->Execute(context);
      context.EndProgress();
      return status;
    } catch (const EKeyExists& error) {
      // Refusals to replace without consent say how to give it.
      context.PrintError(error.what() + std::string(kForceHint));
      return 1;
    } catch (const EOutputExists& error) {
      context.PrintError(error.what() + std::string(kForceHint));
      return 1;
    } catch (const std::exception& error) {
      context.PrintError(error.what());
      return 1;
    }
  }
  // Reached only when no registered subcommand reports being parsed.
  return 2;
}

}  // namespace corvane
