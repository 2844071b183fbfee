// corvane-cli run in-process with its output captured; the program and settings folders are temporary.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <random>
#include <sstream>

#include "app/cli/Command.h"
#include "app/cli/ProgressBar.h"
#include "app/flows/ContainerArchive.h"
#include "app/flows/KeyTransfer.h"
#include "app/tests/KeyFixture.h"
#include "platform/tests/TempFolder.h"
#include "platform/unlha32/unlha32.h"

namespace corvane {
namespace {
namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// The outcome of one run of the command line: its exit status and everything it wrote to standard
// output and standard error. RunProgram sets status to -1 when the process could not be started or
// did not exit normally, so a test expecting 0, 1 or 2 fails in either case.
struct CliRun {
  int status;
  std::string out, err;
};

// Every test gets a fresh temporary root. The program folder is root/home through CORVANE_HOME,
// and the settings live under root/config through XDG_CONFIG_HOME. Files a command writes can
// therefore be found, and compared before and after, at fixed paths.
class CliTest : public ::testing::Test {
 protected:
  // The program's name is put first because RunCli takes the whole argument vector, argv[0]
  // included. Both streams are captured in string streams, so a test compares exact text and
  // nothing reaches the real terminal.
  CliRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), "corvane-cli");
    std::ostringstream out, err;
    const int status = RunCli(args, out, err);
    return {status, out.str(), err.str()};
  }

  // With `input` as standard input; `outIsTerminal` as if standard output were a terminal.
  CliRun RunWithInput(std::vector<std::string> args, const std::string& input, bool outIsTerminal = false) {
    args.insert(args.begin(), "corvane-cli");
    std::ostringstream out, err;
    std::istringstream in(input);
    // No terminal stream is given (nullptr), so a question cannot be answered and must fail. `in`
    // stands for standard input, and `outIsTerminal` lets a test check that binary output to a
    // terminal is refused.
    const int status = RunCli(args, out, err, false, nullptr, &in, outIsTerminal);
    return {status, out.str(), err.str()};
  }

  // corvane-cli as a process of its own, with the variables added to its environment, `input` as its
  // standard input and, when `outPath` is given, that file (a terminal, say) as its standard output.
  CliRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& variables,
                    const std::string& input = "", const std::string& outPath = "") {
    // The built executable's path, from CORVANE_CLI_PROGRAM, is both the program spawned and its
    // argv[0].
    std::vector<std::string> argv{CORVANE_CLI_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    // The added variables come before the inherited environment. The full-disk cases use this to
    // give the child LD_PRELOAD and the shim's settings without changing this process's own
    // environment.
    std::vector<std::string> env = variables;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    // Builds the null-terminated char* array that posix_spawn wants, pointing into the strings'
    // own buffers. argv and env must therefore stay alive and unchanged until the spawn has
    // returned.
    const auto pointers = [](std::vector<std::string>& texts) {
      std::vector<char*> p;
      for (std::string& text : texts) p.push_back(text.data());
      p.push_back(nullptr);
      return p;
    };
    std::vector<char*> argp = pointers(argv), envp = pointers(env);
    // Standard input and standard error always go through files in root. Standard output does too,
    // unless the caller names a file such as a terminal device.
    const fs::path in = root / "stdin.txt", err = root / "stderr.txt";
    const fs::path out = outPath.empty() ? root / "stdout.txt" : fs::path(outPath);
    // Input is written to a file rather than fed through a pipe. The child then reads it as an
    // ordinary file, and this process can simply wait without draining pipes while the child
    // writes.
    WriteFile(in, input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child before the program starts and open the three files as
    // descriptors 0, 1 and 2. O_TRUNC keeps an earlier run's output from showing through.
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno; any nonzero value means the
    // child never ran.
    const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    // The actions are only needed while spawning, so they are destroyed before the result is
    // checked.
    posix_spawn_file_actions_destroy(&actions);
    // No process ran, so there is nothing to wait for; -1 and a fixed message make the test's
    // status check fail with a readable reason.
    if (spawned != 0) return {-1, "", "cannot start corvane-cli"};
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WEXITSTATUS only means something after a normal exit, so a child ended by a signal reports
    // -1. Standard output is read back only when it went to the file made here; a caller's
    // terminal is not read.
    CliRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, outPath.empty() ? ReadFile(out) : "",
               ReadFile(err)};
    // The files are removed so later checks on root's entries see nothing of this run. A
    // caller-given output path is theirs and is left alone.
    if (outPath.empty()) fs::remove(out);
    fs::remove(in);
    fs::remove(err);
    return run;
  }

  // As run on a terminal where the user types `answers`.
  CliRun RunOnTerminal(std::vector<std::string> args, const std::string& answers) {
    // Here the stream is passed as the terminal the program asks on, and no standard input is
    // given. An empty `answers` makes a question meet the end of input, which the keygen test
    // treats like a "no".
    args.insert(args.begin(), "corvane-cli");
    std::ostringstream out, err;
    std::istringstream terminal(answers);
    const int status = RunCli(args, out, err, false, &terminal);
    return {status, out.str(), err.str()};
  }

  // A new key file of someone else, in a folder of its own outside the program's folders.
  fs::path ForeignKey(const std::string& name) {
    // Each call writes to a new numbered folder, mail1, mail2 and so on, through the `mails`
    // counter. Two keys with the same file name, as the install test makes for carol.KVK,
    // therefore never overwrite each other.
    const testing::TestKeyPair key = testing::MakeTestKeyPair(256);
    const fs::path folder = root / ("mail" + std::to_string(++mails));
    fs::create_directories(folder);
    WriteFile(folder / name, key.FileText());
    return folder / name;
  }
  int mails = 0;

  // A key file's first three lines are what the independent OpenSSL computation takes. The third
  // is the key's strength, as the keygen test reads it. lines.at throws on a file shorter than
  // three lines, so a bad file fails the test instead of reading past the vector.
  static std::string Fingerprint(const fs::path& keyFile) {
    const std::vector<std::string> lines = SplitLines(ReadFile(keyFile));
    return testing::OpenSslFingerprint(lines.at(0), lines.at(1), lines.at(2));
  }

  // The settings file's whole text. Tests compare it before and after a command to tell whether
  // the stored key changed.
  std::string Settings() { return ReadFile(root / "config" / "Tessaly" / "Corvane.ini"); }

  // A key pair for alice, installed as a recipient too.
  void Alice() {
    // ASSERT in this void helper only returns from the helper, because gtest's fatal failures do
    // not abort the caller. A failure still marks the test failed, and the test's later
    // expectations report what followed. keygen writes the public key into the program folder, and
    // install makes that file a recipient under home/Key.
    ASSERT_EQ(Run({"keygen", "--bits", "256", "alice@example.com"}).status, 0);
    ASSERT_EQ(Run({"install", (home / "alice@example.com.KVK").string()}).status, 0);
  }

  // root must be declared first. The members after it are initialised from root in declaration
  // order, and home is built from it before the two environment variables point the program at
  // root's folders.
  TempFolder root;
  fs::path home = root / "home";
  testing::ScopedEnv corvaneHome{"CORVANE_HOME", home};
  testing::ScopedEnv configHome{"XDG_CONFIG_HOME", root / "config"};
};

// Help must mention every command and the global options, and each command's own help must contain
// a usage line.
TEST_F(CliTest, HelpAndVersionSucceedAndUsageErrorsGiveTwo) {
  const CliRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"keygen", "install", "keys", "encrypt", "decrypt", "fingerprint", "export-key",
                              "import-key", "--quiet", "--version"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  }
  for (const char* command :
       {"keygen", "install", "keys", "encrypt", "decrypt", "fingerprint", "export-key", "import-key"}) {
    const CliRun run = Run({command, "--help"});
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_NE(run.out.find("Usage"), std::string::npos) << command;
  }
  const CliRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("corvane-cli"), std::string::npos);

  // Each entry must be a usage error with status 2. These include no command, an unknown one and
  // missing operands. Strengths of 255 and 2049 are refused, and so are hexadecimal, exponent and
  // non-numeric spellings. The list also holds an encrypt without --to or without files, an
  // unknown option, and import-key without --name.
  const std::vector<std::vector<std::string>> usageErrors = {
      {},
      {"frobnicate"},
      {"keygen"},
      {"keygen", "--bits", "255", "a"},
      {"keygen", "--bits", "2049", "a"},
      {"keygen", "--bits", "0x400", "a"},
      {"keygen", "--bits", "1e3", "a"},
      {"keygen", "--bits", "abc", "a"},
      {"encrypt", "file"},
      {"encrypt", "--to", "bob"},
      {"decrypt"},
      {"keys", "--bogus"},
      {"fingerprint"},
      {"export-key"},
      {"import-key", "k.reg"},
  };
  for (const auto& args : usageErrors) {
    const CliRun run = Run(args);
    // The first argument labels a failing case; the empty vector has none, so it gets an empty
    // label.
    EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(run.err.empty());
  }
  // Neither help nor any usage error may create the program folder.
  EXPECT_FALSE(fs::exists(home));
}

// keygen prints the key file's path, then the fingerprint line. The key file's third line and the
// settings' KeyStrength entry both record the strength asked for.
TEST_F(CliTest, KeygenWritesTheKeyFileAndRefusesToReplaceTheKeyWithoutForce) {
  const CliRun first = Run({"keygen", "--bits", "256", "alice@example.com"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, (home / "alice@example.com.KVK").string() +
                           "\n指紋: " + Fingerprint(home / "alice@example.com.KVK") + "\n");
  EXPECT_TRUE(first.err.empty());
  EXPECT_EQ(SplitLines(ReadFile(home / "alice@example.com.KVK"))[2], "256");
  const std::string settings = ReadFile(root / "config" / "Tessaly" / "Corvane.ini");
  EXPECT_NE(settings.find("KeyStrength=256"), std::string::npos);

  // A second keygen without --force is refused with status 1 and the exact message. The settings
  // text stays byte for byte the same, so the stored key is untouched.
  const CliRun again = Run({"keygen", "--bits", "256", "alice@example.com"});
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(again.out.empty());
  EXPECT_EQ(again.err, "corvane-cli: 既に鍵が存在します。 置き換えるには --force を付けて下さい。\n");
  EXPECT_EQ(ReadFile(root / "config" / "Tessaly" / "Corvane.ini"), settings);

  // With --force a new key is made, so the settings text differs. --quiet prints nothing, and
  // without --bits the strength written is 1024.
  EXPECT_EQ(Run({"keygen", "--force", "--bits", "256", "alice@example.com"}).status, 0);
  EXPECT_NE(ReadFile(root / "config" / "Tessaly" / "Corvane.ini"), settings);
  EXPECT_EQ(Run({"--quiet", "keygen", "--force", "bob"}).out, "");  // default strength 1024
  EXPECT_EQ(SplitLines(ReadFile(home / "bob.KVK"))[2], "1024");
}

// A key file of the same name that belongs to someone else must not be replaced silently. Without
// a terminal the command is refused and names the file. On a terminal a "no" leaves the file as it
// was and does not even create the settings file.
TEST_F(CliTest, KeygenAsksOnATerminalAndRefusesWithoutOne) {
  // No key is stored, but bob.KVK in the program folder is someone else's key.
  fs::create_directories(home);
  fs::copy_file(ForeignKey("bob.KVK"), home / "bob.KVK");
  const std::string foreign = ReadFile(home / "bob.KVK");
  const CliRun refused = Run({"keygen", "--bits", "256", "bob"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "corvane-cli: ファイル " + (home / "bob.KVK").string() +
                             " は既に存在します。 置き換えるには --force を付けて下さい。\n");
  const CliRun declined = RunOnTerminal({"keygen", "--bits", "256", "bob"}, "n\n");
  EXPECT_EQ(declined.status, 1);
  EXPECT_NE(declined.err.find("置き換えますか？ [y/N]"), std::string::npos);
  EXPECT_NE(declined.err.find("中止しました。"), std::string::npos);
  EXPECT_EQ(ReadFile(home / "bob.KVK"), foreign);
  EXPECT_FALSE(fs::exists(root / "config" / "Tessaly" / "Corvane.ini"));

  // After a "yes" a key is stored. The later runs then meet the replace-the-key question first,
  // checked through kReplaceKeyQuestionText.
  ASSERT_EQ(RunOnTerminal({"keygen", "--bits", "256", "bob"}, "y\n").status, 0);
  EXPECT_NE(ReadFile(home / "bob.KVK"), foreign);
  // Now a key is stored: the replacement question comes first, and "no" (or no answer) keeps it.
  const std::string settings = Settings();
  const std::string own = ReadFile(home / "bob.KVK");
  // "n" and an empty input, which is the end of input at the question, must both keep the settings
  // and the public-key file exactly as they were.
  for (const char* answers : {"n\n", ""}) {
    const CliRun kept = RunOnTerminal({"keygen", "--bits", "256", "bob"}, answers);
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find(kReplaceKeyQuestionText), std::string::npos);
    EXPECT_EQ(Settings(), settings);
    EXPECT_EQ(ReadFile(home / "bob.KVK"), own);
  }
  // Its own public-key file is replaced with the key, without a second question.
  const CliRun replaced = RunOnTerminal({"keygen", "--bits", "256", "bob"}, "y\n");
  EXPECT_EQ(replaced.status, 0);
  EXPECT_NE(Settings(), settings);
  EXPECT_NE(ReadFile(home / "bob.KVK"), own);
}

// The first install copies the key into home/Key and prints its path and fingerprint. The same key
// again succeeds and says nothing on standard error.
TEST_F(CliTest, InstallShowsBothFingerprintsBeforeAnotherKeyReplacesOne) {
  const fs::path carol = ForeignKey("carol.KVK");
  const std::string first = ReadFile(carol);
  const CliRun install = Run({"install", carol.string()});
  EXPECT_EQ(install.status, 0);
  EXPECT_EQ(install.out, (home / "Key" / "carol.KVK").string() + "\n指紋: " + Fingerprint(carol) + "\n");
  EXPECT_TRUE(install.err.empty());
  // The same key again is silent.
  const CliRun again = Run({"install", carol.string()});
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(again.err.empty());

  const std::string oldPrint = Fingerprint(carol);
  const fs::path other = ForeignKey("carol.KVK");
  const std::string newPrint = Fingerprint(other);
  // A different key under the same name is refused. The message must carry both fingerprints, so a
  // user can compare them, and mention --force; the installed file stays the first key.
  const CliRun refused = Run({"install", other.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(oldPrint), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(newPrint), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadFile(home / "Key" / "carol.KVK"), first);
  // On a terminal, "n" keeps the first key and "y" installs the new one. The fingerprint of the
  // installed file then equals the new key's.
  EXPECT_EQ(RunOnTerminal({"install", other.string()}, "n\n").status, 1);
  EXPECT_EQ(ReadFile(home / "Key" / "carol.KVK"), first);
  EXPECT_EQ(RunOnTerminal({"install", other.string()}, "y\n").status, 0);
  EXPECT_EQ(Fingerprint(home / "Key" / "carol.KVK"), newPrint);
  // Now the original key is the different one, so it is refused in turn until --force is given,
  // and that restores the old fingerprint.
  ASSERT_EQ(Run({"install", carol.string()}).status, 1);
  EXPECT_EQ(Run({"install", "--force", carol.string()}).status, 0);
  EXPECT_EQ(Fingerprint(home / "Key" / "carol.KVK"), oldPrint);

  // A missing key file fails and names the file. A text file that is not a key also fails with
  // status 1.
  const CliRun missing = Run({"install", (root / "nobody.KVK").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("nobody.KVK"), std::string::npos);
  WriteFile(root / "notes.txt", "x");
  EXPECT_EQ(Run({"install", (root / "notes.txt").string()}).status, 1);
}

TEST_F(CliTest, KeysAndFingerprintShowWhatTheWizardLists) {
  // With no recipients the list is empty.
  EXPECT_EQ(Run({"keys"}).out, "");
  const fs::path carol = ForeignKey("carol.KVK"), bob = ForeignKey("Bob.KVK"), dave = ForeignKey("dave.kvk");
  Run({"install", carol.string()});
  Run({"install", bob.string()});
  // Keys put into the folder by hand, in any case of ".KVK", are recipients too, as in the wizard.
  fs::copy_file(dave, home / "Key" / "dave.kvk");
  // A key copied into the Key folder by hand, with a lowercase extension, is listed like the
  // installed ones.
  EXPECT_EQ(Run({"keys"}).status, 0);
  // An unusable file is listed, reported and makes the status 1, as a failed file does everywhere.
  WriteFile(home / "Key" / "erin.KVK", "not a key");
  const CliRun keys = Run({"keys"});
  EXPECT_EQ(keys.status, 1);
  // Each line holds the name without its extension, a tab, then the fingerprint, with "-" for an
  // unusable file. The expected order puts Bob before carol and dave before erin. --quiet leaves
  // the list itself in place.
  EXPECT_EQ(keys.out, "Bob\t" + Fingerprint(bob) + "\ncarol\t" + Fingerprint(carol) + "\ndave\t" +
                          Fingerprint(dave) + "\nerin\t-\n");
  EXPECT_NE(keys.err.find("erin.KVK"), std::string::npos);
  EXPECT_EQ(Run({"--quiet", "keys"}).out, keys.out);

  const CliRun print = Run({"fingerprint", dave.string()});
  EXPECT_EQ(print.status, 0);
  EXPECT_EQ(print.out, Fingerprint(dave) + "\n");
  EXPECT_EQ(Run({"fingerprint", (home / "Key" / "erin.KVK").string()}).status, 1);

  WriteFile(root / "a.txt", "x");
  // The recipient dave resolves to the hand-placed dave.kvk. The container is named by the source
  // file name, "_", the recipient name and ".KVX", next to the source.
  const CliRun encrypt = Run({"encrypt", "--to", "dave", (root / "a.txt").string()});
  EXPECT_EQ(encrypt.status, 0) << encrypt.err;
  EXPECT_EQ(encrypt.out, (root / "a.txt_dave.KVX").string() + "\n");
}

// The fixture's key pair is exported to a registry file. The output must show the fingerprint and
// the warning that the file holds a private key. The file gets mode 0600, and a second export
// without --force is refused and leaves its bytes unchanged.
TEST_F(CliTest, AKeyPairMovesThroughARegistryExport) {
  Alice();
  const std::string settings = Settings();
  const std::string publicKey = ReadFile(home / "alice@example.com.KVK");
  const CliRun exported = Run({"export-key", (root / "k.reg").string()});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find(Fingerprint(home / "alice@example.com.KVK")), std::string::npos);
  EXPECT_NE(exported.out.find("秘密鍵が含まれています"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat((root / "k.reg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  const std::string bytes = ReadFile(root / "k.reg");
  const CliRun again = Run({"export-key", (root / "k.reg").string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("--force"), std::string::npos);
  EXPECT_EQ(ReadFile(root / "k.reg"), bytes);
  EXPECT_EQ(Run({"export-key", "--force", (root / "k.reg").string()}).status, 0);

  // On the other side: a fresh settings store and program folder.
  {
    testing::ScopedEnv otherHome{"CORVANE_HOME", root / "other"};
    testing::ScopedEnv otherConfig{"XDG_CONFIG_HOME", root / "other-config"};
    const CliRun imported = Run({"import-key", (root / "k.reg").string(), "--name", "alice@example.com"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, (root / "other" / "alice@example.com.KVK").string() +
                                "\n指紋: " + Fingerprint(home / "alice@example.com.KVK") + "\n");
    EXPECT_EQ(ReadFile(root / "other" / "alice@example.com.KVK"), publicKey);
  }
  // Importing another key over a stored one asks, or needs --force.
  ASSERT_EQ(Run({"keygen", "--force", "--bits", "256", "alice@example.com"}).status, 0);
  const std::string newer = Settings();
  const CliRun refused = Run({"import-key", (root / "k.reg").string(), "--name", "alice@example.com"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "corvane-cli: 既に鍵が存在します。 置き換えるには --force を付けて下さい。\n");
  EXPECT_EQ(Settings(), newer);
  // On a terminal the import asks its own question, kReplaceKeyByImportQuestionText. After "y" the
  // public-key file equals the exported key's again, and the settings change.
  const CliRun asked =
      RunOnTerminal({"import-key", (root / "k.reg").string(), "--name", "alice@example.com"}, "y\n");
  EXPECT_EQ(asked.status, 0) << asked.err;
  EXPECT_NE(asked.err.find(kReplaceKeyByImportQuestionText), std::string::npos);
  EXPECT_EQ(ReadFile(home / "alice@example.com.KVK"), publicKey);
  EXPECT_NE(Settings(), newer);
}

TEST_F(CliTest, EncryptAndDecryptPrintEachPathAndReportEachFailure) {
  Alice();
  WriteFile(root / "a.txt", "first");
  WriteFile(root / "b.txt", "second");
  // The three sources are handled one by one. The missing one gives exactly one stderr line, and
  // the other two containers are still made and printed in argument order. The overall status is
  // 1.
  const CliRun encrypt = Run({"encrypt", "--to", "alice@example.com", (root / "a.txt").string(),
                              (root / "missing.txt").string(), (root / "b.txt").string()});
  EXPECT_EQ(encrypt.status, 1);
  EXPECT_EQ(encrypt.out, (root / "a.txt_alice@example.com.KVX").string() + "\n" +
                             (root / "b.txt_alice@example.com.KVX").string() + "\n");
  EXPECT_NE(encrypt.err.find("missing.txt"), std::string::npos);
  EXPECT_EQ(std::count(encrypt.err.begin(), encrypt.err.end(), '\n'), 1);

  // The recipient may also be named with ".KVK" or by the path of a key file.
  EXPECT_EQ(Run({"encrypt", "--force", "--to", "alice@example.com.KVK", (root / "a.txt").string()}).status,
            0);
  EXPECT_EQ(Run({"encrypt", "--force", "--to", (home / "alice@example.com.KVK").string(),
                 (root / "a.txt").string()})
                .status,
            0);
  // A recipient with no key file in any of the accepted forms fails with this exact message.
  const CliRun nobody = Run({"encrypt", "--to", "nobody", (root / "a.txt").string()});
  EXPECT_EQ(nobody.status, 1);
  EXPECT_EQ(nobody.err, "corvane-cli: 受信者 nobody の公開鍵ファイルが見つかりません。\n");

  fs::create_directory(root / "in");
  fs::rename(root / "a.txt_alice@example.com.KVX", root / "in" / "a.txt_alice@example.com.KVX");
  fs::rename(root / "b.txt_alice@example.com.KVX", root / "in" / "renamed.kvx");
  // The decrypted name comes from inside the container, not from the container's file name.
  // renamed.kvx still gives b.txt, and both paths are printed in order.
  const CliRun decrypt = Run({"decrypt", (root / "in" / "a.txt_alice@example.com.KVX").string(),
                              (root / "in" / "renamed.kvx").string()});
  EXPECT_EQ(decrypt.status, 0);
  EXPECT_EQ(decrypt.out, (root / "in" / "a.txt").string() + "\n" + (root / "in" / "b.txt").string() + "\n");
  EXPECT_EQ(ReadFile(root / "in" / "a.txt"), "first");
  EXPECT_EQ(ReadFile(root / "in" / "b.txt"), "second");

  // An existing result is not overwritten: the changed a.txt survives the refused decrypt. With
  // --force it is replaced, and --quiet suppresses the printed path.
  WriteFile(root / "in" / "a.txt", "changed");
  const CliRun exists = Run({"decrypt", (root / "in" / "a.txt_alice@example.com.KVX").string()});
  EXPECT_EQ(exists.status, 1);
  EXPECT_NE(exists.err.find("既に存在します"), std::string::npos);
  EXPECT_EQ(ReadFile(root / "in" / "a.txt"), "changed");
  const CliRun forced =
      Run({"--quiet", "decrypt", "--force", (root / "in" / "a.txt_alice@example.com.KVX").string()});
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(forced.out, "");
  EXPECT_EQ(ReadFile(root / "in" / "a.txt"), "first");
}

TEST_F(CliTest, ContainersFromJapaneseWindowsDecryptUnderTheirJapaneseNames) {
  // The test vectors come from CORVANE_VECTORS when it is set, and from the built-in fallback path
  // otherwise. Their settings file supplies the private key the containers were made for.
  const char* vectors = std::getenv("CORVANE_VECTORS");
  const fs::path known = fs::path(vectors ? vectors : CORVANE_VECTORS_FALLBACK);
  fs::create_directories(root / "config" / "Tessaly");
  fs::copy_file(known / "container" / "private-key.ini", root / "config" / "Tessaly" / "Corvane.ini");
  std::vector<std::string> args = {"decrypt"};
  std::string expected;
  const std::pair<const char*, const char*> cases[] = {
      {"level0/表計算ソフト能力_alice@example.com.KVX", "表計算ソフト能力.csv"},
      {"level1/見積書_alice@example.com.KVX", "見積書.txt"},
      {"level2/表計算ソフト能力_alice@example.com.KVX", "表計算ソフト能力.csv"},
  };
  // Each container is copied into a folder of its own under root. The expected output line is the
  // Japanese source name inside that same folder, so a name stored in the container must come out
  // as this UTF-8 name.
  for (const auto& [container, source] : cases) {
    const fs::path copy = root / container;
    fs::create_directories(copy.parent_path());
    fs::copy_file(known / "container-cp932" / container, copy);
    args.push_back(copy.string());
    expected += (copy.parent_path() / source).string() + "\n";
  }
  const CliRun run = Run(args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected);
  // Each decrypted file must equal the known plain file of that name in the vectors.
  for (const auto& [container, source] : cases) {
    EXPECT_EQ(ReadFile((root / container).parent_path() / source),
              ReadFile(known / "container-cp932" / source))
        << container;
  }
}

TEST_F(CliTest, ASourceNameThatIsNotUtf8IsRefusedAndLeavesNothing) {
  Alice();
  fs::create_directory(root / "in");
  // The name holds byte 0xE9 alone, which is not valid UTF-8. Encrypting it must fail with the
  // not-UTF-8 message.
  WriteFile(root / "in" / "caf\xE9.txt", "latin-1 name");
  const CliRun run = Run({"encrypt", "--to", "alice@example.com", (root / "in" / "caf\xE9.txt").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("UTF-8 ではない"), std::string::npos) << run.err;
  std::vector<std::string> left;
  // Hidden entries are listed too, so a leftover work folder or partial container would show. Only
  // the source may remain.
  for (const auto& entry : fs::directory_iterator(root / "in")) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"caf\xE9.txt"});
}

// The container was made for the old key, and keygen --force replaces that key. Decrypting then
// gives exactly the not-for-your-current-key message and writes no a.txt.
TEST_F(CliTest, AForeignContainerIsReportedWithTheSystemsText) {
  Alice();
  WriteFile(root / "a.txt", "x");
  ASSERT_EQ(Run({"encrypt", "--to", "alice@example.com", (root / "a.txt").string()}).status, 0);
  ASSERT_EQ(Run({"keygen", "--force", "--bits", "256", "alice@example.com"}).status, 0);
  fs::remove(root / "a.txt");
  const CliRun run = Run({"decrypt", (root / "a.txt_alice@example.com.KVX").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "corvane-cli: これは、今のあなたの鍵用に暗号化されたものではありません。\n");
  EXPECT_FALSE(fs::exists(root / "a.txt"));
}

TEST_F(CliTest, AnInterruptCancelsTheWorkAndLeavesNothing) {
  Alice();
  // The interrupt is requested before the run starts, so the 1 MiB encryption sees it and stops.
  // It is cleared straight after, so no later run in this process is cancelled.
  WriteFile(root / "a.txt", std::string(1 << 20, 'x'));
  RequestInterrupt();
  const CliRun run = Run({"encrypt", "--to", "alice@example.com", (root / "a.txt").string()});
  ClearInterrupt();
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(root / "a.txt_alice@example.com.KVX"));
  // rfind with a start position of 0 is a starts-with test. No entry in root may begin with the
  // work-folder prefix, so the interrupted run removed its work folder.
  for (const auto& entry : fs::directory_iterator(root.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind(".corvane-", 0), std::string::npos);
  }
}

// The same seed always gives the same bytes. Each byte is the low eight bits of one 32-bit draw,
// and such data does not compress.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(engine() & 0xFF);
  return data;
}

// The names of a folder's entries, hidden ones included, sorted.
std::vector<std::string> Entries(const fs::path& folder) {
  // Sorting makes the comparison independent of the order the directory returns its entries.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// x/r.txt and y/r.txt both map to the same container name in "out". One call must write that name
// at most once, and a container from an earlier call is replaced only with --force.
TEST_F(CliTest, OneCallNeverWritesOneContainerTwiceAndNoneIsReplacedUnasked) {
  Alice();
  for (const char* folder : {"x", "y", "out", "in"}) fs::create_directory(root / folder);
  WriteFile(root / "x" / "r.txt", "from x");
  WriteFile(root / "y" / "r.txt", "from y");
  const fs::path container = root / "out" / "r.txt_alice@example.com.KVX";
  // What the container holds now, decrypted.
  const auto decrypted = [&]() {
    fs::copy_file(container, root / "in" / "c.KVX", fs::copy_options::overwrite_existing);
    EXPECT_EQ(Run({"decrypt", "--force", (root / "in" / "c.KVX").string()}).status, 0);
    return ReadFile(root / "in" / "r.txt");
  };
  struct Step {
    std::vector<std::string> args;
    const char* refused;  // what the step's one failure line names
    const char* holds;    // the source the container holds afterwards
  };
  // Files of one name from two folders give one container in the output folder.
  const Step steps[] = {
      {{"x/r.txt", "y/r.txt"}, "y/r.txt", "from x"},
      {{"y/r.txt"}, "--force", "from x"},  // exists: --force is needed
      {{"--force", "y/r.txt", "x/r.txt"}, "x/r.txt", "from y"},
  };
  for (const Step& step : steps) {
    std::vector<std::string> args{"encrypt", "--to", "alice@example.com", "-o", (root / "out").string()};
    for (const std::string& arg : step.args)
      args.push_back(arg.starts_with("-") ? arg : (root / arg).string());
    const CliRun run = Run(args);
    EXPECT_EQ(run.status, 1) << step.refused;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(step.refused), std::string::npos) << run.err;
    // A path is printed only when some file succeeded, which happens in the steps with two
    // sources. The step with one file prints nothing.
    EXPECT_EQ(run.out, step.args.size() == 1 ? "" : container.string() + "\n");
    EXPECT_EQ(decrypted(), step.holds) << step.refused;
  }
  // Only the container is left in "out": no work folder and no second file.
  EXPECT_EQ(Entries(root / "out"), std::vector<std::string>{container.filename().string()});
}

TEST_F(CliTest, ADecryptedNameStartingWithADotNeedsForceAndIsShownFirst) {
  Alice();
  WriteFile(root / ".bashrc", "echo hi");
  // The container holds a source named .bashrc and is copied under an unrelated name. The name to
  // be written therefore differs from what the container's file name suggests.
  ASSERT_EQ(Run({"encrypt", "--to", "alice@example.com", (root / ".bashrc").string()}).status, 0);
  for (const char* folder : {"in", "twice"}) {
    fs::create_directory(root / folder);
    fs::copy_file(root / ".bashrc_alice@example.com.KVX", root / folder / "holiday_photos_me@x.KVX");
  }
  const fs::path container = root / "in" / "holiday_photos_me@x.KVX";
  // A decrypted name starting with a dot is refused without --force. The message must name it and
  // mention --force, and the folder keeps only the container.
  const CliRun refused = Run({"decrypt", container.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(".bashrc"), std::string::npos);
  EXPECT_NE(refused.err.find("--force"), std::string::npos);
  EXPECT_EQ(Entries(root / "in"), std::vector<std::string>{"holiday_photos_me@x.KVX"});

  const CliRun forced = Run({"--quiet", "decrypt", "--force", container.string()});
  EXPECT_EQ(forced.status, 0);
  // Even with --quiet the dot name is written to standard error before the file is written, and
  // the file then holds the source's content.
  EXPECT_NE(forced.err.find(".bashrc"), std::string::npos);  // said before it is written, even when quiet
  EXPECT_EQ(ReadFile(root / "in" / ".bashrc"), "echo hi");

  // Two containers of one call that decrypt to one name: the second is refused, --force or not.
  fs::copy_file(root / "twice" / "holiday_photos_me@x.KVX", root / "twice" / "again.KVX");
  // Both containers decrypt to .bashrc. The first is written and printed, and the second is
  // refused by name despite --force.
  const CliRun twice = Run({"decrypt", "--force", (root / "twice" / "holiday_photos_me@x.KVX").string(),
                            (root / "twice" / "again.KVX").string()});
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.out, (root / "twice" / ".bashrc").string() + "\n");
  EXPECT_NE(twice.err.find("again.KVX"), std::string::npos);
}

TEST_F(CliTest, AFullDiskIsReportedAsSuchNamingTheFolderAndLosesNothing) {
  Alice();
  const fs::path docs = root / "docs", in = root / "in";
  fs::create_directory(docs);
  fs::create_directory(in);
  std::mt19937 engine(3);
  // 3 MiB of pseudo-random bytes, which the archive stores as they are. The allowances below can
  // then be counted in payload bytes.
  std::string payload(3 << 20, '\0');  // does not compress, so it is stored as it is
  for (char& c : payload) c = static_cast<char>(engine() & 0xFF);
  WriteFile(docs / "big.bin", payload);
  ASSERT_EQ(Run({"encrypt", "--to", "alice@example.com", (docs / "big.bin").string()}).status, 0);
  const fs::path container = docs / "big.bin_alice@example.com.KVX";
  const std::string good = ReadFile(container);
  fs::copy_file(container, in / container.filename());
#ifdef UNLHA_ERROR_DISK_FULL
  const bool libraryKnowsFullDisks = true;
#else
  const bool libraryKnowsFullDisks = false;  // it reports a write failure, named as such
#endif
  struct Case {
    const char* what;
    bool encrypt;
    std::size_t allowed;  // bytes written in the folder before the disk is full
    bool ownWrite;        // the flow's own write, not the library's
  };
  // Each case lets a number of bytes be written in the folder before writes fail, placing the
  // failure at the stage named in `what`. A zero allowance fails the very first write.
  const Case cases[] = {
      {"the payload", true, 0, true},
      {"the session-key file", true, 3 << 20, true},
      {"the container, as the library packs it", true, (3 << 20) + 65536, false},
      {"the session-key member, as the library extracts it", false, 0, false},
      {"the decrypted file", false, 65536, true},
  };
  for (const Case& c : cases) {
    // Encryption writes next to the source, in docs, and decryption into "in". The folder's
    // entries are recorded before the run, to check afterwards that nothing was added or lost.
    const fs::path folder = c.encrypt ? docs : in;
    const std::vector<std::string> before = Entries(folder);
    // Encrypting replaces the good container, so the full disk must not cost it.
    const std::vector<std::string> args =
        c.encrypt ? std::vector<std::string>{"encrypt", "--force", "--to", "alice@example.com",
                                             (docs / "big.bin").string()}
                  : std::vector<std::string>{"decrypt", (in / container.filename()).string()};
    // The program runs as its own process so the preloaded shim can make writes fail. Only that
    // child has LD_PRELOAD; this test process does not.
    const CliRun run =
        RunProgram(args, {"LD_PRELOAD=" CORVANE_FULL_DISK_SHIM, "CORVANE_FULL_DISK_DIR=" + folder.string(),
                          "CORVANE_FULL_DISK_ALLOW=" + std::to_string(c.allowed)});
    EXPECT_EQ(run.status, 1) << c.what;
    // Each failure must name the user's folder in quotes and must not show the work path. It must
    // not call the container broken. The folder's entries and the existing container must be
    // exactly as before.
    EXPECT_NE(run.err.find("\"" + folder.string() + "\""), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(run.err.find(".corvane-"), std::string::npos) << c.what << ": " << run.err;
    if (c.ownWrite || libraryKnowsFullDisks) {
      EXPECT_NE(run.err.find("ディスクの空き容量が足りない"), std::string::npos) << c.what << ": " << run.err;
    }
    EXPECT_EQ(run.err.find("壊れています"), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(Entries(folder), before) << c.what;
    EXPECT_TRUE(ReadFile(folder / container.filename()) == good) << c.what;
  }
  // Without the full disk the same runs succeed.
  EXPECT_EQ(RunProgram({"decrypt", (in / container.filename()).string()}, {}).status, 0);
  EXPECT_TRUE(ReadFile(in / "big.bin") == payload);
}

TEST_F(CliTest, EveryMessageIsJapaneseAndShowsNoWorkPath) {
  Alice();
  WriteFile(root / "a.txt", "x");
  ASSERT_EQ(Run({"encrypt", "--to", "alice@example.com", (root / "a.txt").string()}).status, 0);
  fs::create_directory(root / "locked");
  fs::copy_file(root / "a.txt_alice@example.com.KVX", root / "locked" / "a.txt_alice@example.com.KVX");
  WriteFile(root / "locked" / "b.txt", "x");
  WriteFile(root / "junk.KVX", "not an archive");
  // The folder is made read-only for as long as `locked` lives. The cases on it are skipped when
  // that could not be done.
  testing::ReadOnlyFolder locked(root / "locked");
  const std::vector<std::vector<std::string>> failures = {
      {"encrypt", "--to", "alice@example.com", (root / "missing.txt").string()},
      {"encrypt", "--to", "alice@example.com", (root / "locked").string()},
      {"encrypt", "--to", "alice@example.com", (root / "locked" / "b.txt").string()},
      {"decrypt", (root / "missing.KVX").string()},
      {"decrypt", (root / "junk.KVX").string()},
      {"decrypt", (root / "locked" / "a.txt_alice@example.com.KVX").string()},
      {"keygen", "--bits", "100", "someone"},
  };
  // Every failure must have a nonzero status; keygen with strength 100 is a usage error with
  // status 2. Some byte must have its high bit set, which UTF-8 Japanese text always gives. The
  // output must also contain no "Cannot" and no work-folder prefix.
  for (const auto& args : failures) {
    if (!locked.Ready() && args.back().find("locked") != std::string::npos) continue;
    const CliRun run = Run(args);
    EXPECT_NE(run.status, 0) << args.back();
    // Each line is ours and in Japanese (CLI11's own framing of a usage error aside).
    EXPECT_TRUE(std::any_of(run.err.begin(), run.err.end(), [](char c) { return c & 0x80; }))
        << args.back() << ": " << run.err;
    EXPECT_EQ(run.err.find("Cannot"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(".corvane-"), std::string::npos) << run.err;
  }
}

// Several recipients and several files, each pair its own container in the output folder, named by the
// whole source name, so report.pdf and report.txt of one folder no longer meet.
TEST_F(CliTest, EveryFileIsEncryptedForEveryRecipientIntoTheOutputFolder) {
  // bob's key pair is made in folders of his own. Only his public key is then installed as a
  // recipient in the fixture's folders.
  const fs::path bobHome = root / "bob-home", bobConfig = root / "bob-config";
  {
    testing::ScopedEnv home{"CORVANE_HOME", bobHome};
    testing::ScopedEnv config{"XDG_CONFIG_HOME", bobConfig};
    ASSERT_EQ(Run({"keygen", "--bits", "256", "bob@example.com"}).status, 0);
  }
  Alice();
  ASSERT_EQ(Run({"install", (bobHome / "bob@example.com.KVK").string()}).status, 0);
  for (const char* folder : {"docs", "out", "alice-out", "bob-out"}) fs::create_directory(root / folder);
  WriteFile(root / "docs" / "report.pdf", RandomBytes(100000, 1));
  WriteFile(root / "docs" / "report.txt", "the report as text");

  // Recipients are looked up first: an unknown one stops the command before anything is made.
  const CliRun unknown = Run({"encrypt", "--to", "alice@example.com", "--to", "nobody", "-o",
                              (root / "out").string(), (root / "docs" / "report.pdf").string()});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "corvane-cli: 受信者 nobody の公開鍵ファイルが見つかりません。\n");
  EXPECT_TRUE(fs::is_empty(root / "out"));

  // A file that cannot be read fails for each recipient, named with the pair; the others are made.
  const CliRun run = Run({"encrypt", "--to", "alice@example.com", "--to", "bob@example.com", "-o",
                          (root / "out").string() + "/", (root / "docs" / "report.pdf").string(),
                          (root / "docs" / "missing.txt").string(), (root / "docs" / "report.txt").string()});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> made = {"report.pdf_alice@example.com.KVX", "report.pdf_bob@example.com.KVX",
                                         "report.txt_alice@example.com.KVX",
                                         "report.txt_bob@example.com.KVX"};
  std::string paths;
  for (const std::string& name : made) paths += (root / "out" / name).string() + "\n";
  EXPECT_EQ(run.out, paths);
  const std::string missing = (root / "docs" / "missing.txt").string();
  // The missing file fails once per recipient, with the recipient's name in each of the two lines.
  // The four other containers are made, and the sources' folder gets nothing new.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  EXPECT_NE(run.err.find(missing + "（alice@example.com 宛て）: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(missing + "（bob@example.com 宛て）: "), std::string::npos) << run.err;
  EXPECT_EQ(Entries(root / "out"), made);
  EXPECT_EQ(Entries(root / "docs"), (std::vector<std::string>{"report.pdf", "report.txt"}));
  // The session-key member is named like the container with ".RJN" in place of ".KVX".
  std::vector<std::string> members = ContainerMemberNames(root / "out" / made[1]);
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<std::string>{"report.pdf.Enc", "report.pdf_bob@example.com.RJN"}));

  // Each recipient decrypts exactly their own two, and not the other's.
  const auto decryptAll = [&](const char* who, const fs::path& into) {
    std::vector<std::string> args{"decrypt", "-o", into.string()};
    for (const std::string& name : made) args.push_back((root / "out" / name).string());
    const CliRun decrypted = Run(args);
    EXPECT_EQ(decrypted.status, 1) << who;
    EXPECT_EQ(std::count(decrypted.err.begin(), decrypted.err.end(), '\n'), 2) << decrypted.err;
    EXPECT_NE(decrypted.err.find(kNotForYourKeyText), std::string::npos) << decrypted.err;
    EXPECT_EQ(decrypted.out, (into / "report.pdf").string() + "\n" + (into / "report.txt").string() + "\n");
    EXPECT_TRUE(ReadFile(into / "report.pdf") == ReadFile(root / "docs" / "report.pdf")) << who;
    EXPECT_EQ(ReadFile(into / "report.txt"), "the report as text") << who;
  };
  decryptAll("alice", root / "alice-out");
  {
    testing::ScopedEnv home{"CORVANE_HOME", bobHome};
    testing::ScopedEnv config{"XDG_CONFIG_HOME", bobConfig};
    decryptAll("bob", root / "bob-out");
  }
  // The containers are untouched by decrypting them, and no work folder remains in "out" or in the
  // decrypt folder.
  EXPECT_EQ(Entries(root / "out"), made);  // the containers stay, and no work folder is left
  EXPECT_EQ(Entries(root / "alice-out"), (std::vector<std::string>{"report.pdf", "report.txt"}));
}

TEST_F(CliTest, AnOutputFolderMustBeAnExistingFolder) {
  Alice();
  WriteFile(root / "a.txt", "x");
  ASSERT_EQ(Run({"encrypt", "--to", "alice@example.com", (root / "a.txt").string()}).status, 0);
  const std::string container = (root / "a.txt_alice@example.com.KVX").string();
  const std::pair<fs::path, const char*> folders[] = {
      {root / "nowhere", "ファイルまたはフォルダが見つかりません"},
      {root / "a.txt", "フォルダではありません"},
  };
  // A missing folder and a path that is a file both give the exact cannot-write message with the
  // reason. encrypt's -o and decrypt's --output-dir give the same message.
  for (const auto& [folder, reason] : folders) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"encrypt", "--to", "alice@example.com", "-o", folder.string(),
                                   (root / "a.txt").string()},
          std::vector<std::string>{"decrypt", "--output-dir", folder.string(), container}}) {
      const CliRun run = Run(args);
      EXPECT_EQ(run.status, 1) << args[0];
      EXPECT_EQ(run.err,
                "corvane-cli: フォルダ \"" + folder.string() + "\" に書き込めません（" + reason + "）。\n")
          << run.err;
    }
  }
  // Nothing new appears in root: no folder is created and no container is written anywhere else.
  EXPECT_EQ(Entries(root.path()),
            (std::vector<std::string>{"a.txt", "a.txt_alice@example.com.KVX", "config", "home"}));
}

// Standard input to standard output, both ways: the container carries the name given, and the decrypted
// bytes come out only once the tag has held. Nothing is left in the temporary folder.
TEST_F(CliTest, StandardInputToStandardOutputRoundTripsBothWays) {
  Alice();
  fs::create_directory(root / "tmp");
  // Temporary files go under root/tmp through TMPDIR. The test can then check that the runs leave
  // nothing there.
  testing::ScopedEnv tmp{"TMPDIR", root / "tmp"};
  const std::string plain = RandomBytes(3 << 20, 4);  // binary, larger than one buffer
  const CliRun encrypted =
      RunWithInput({"encrypt", "--to", "alice@example.com", "--name", "notes.bin", "-"}, plain);
  ASSERT_EQ(encrypted.status, 0) << encrypted.err;
  EXPECT_TRUE(encrypted.err.empty()) << encrypted.err;
  // The container is the bytes encrypt wrote to standard output. Fed back through standard input,
  // it must decrypt to the same 3 MiB.
  const std::string container = encrypted.out;
  const CliRun decrypted = RunWithInput({"decrypt", "-"}, container);
  EXPECT_EQ(decrypted.status, 0) << decrypted.err;
  EXPECT_TRUE(decrypted.out == plain);
  EXPECT_TRUE(fs::is_empty(root / "tmp"));

  // The container is an ordinary one: named by --name, it decrypts from a file; a file's container
  // decrypts from standard input; -o puts the result in a folder instead.
  fs::create_directories(root / "in");
  WriteFile(root / "in" / "c.KVX", container);
  // Saved as a file, the container decrypts to the name given by --name, and its members follow
  // the naming of file containers.
  ASSERT_EQ(Run({"decrypt", (root / "in" / "c.KVX").string()}).status, 0);
  EXPECT_TRUE(ReadFile(root / "in" / "notes.bin") == plain);
  std::vector<std::string> members = ContainerMemberNames(root / "in" / "c.KVX");
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<std::string>{"notes.bin.Enc", "notes.bin_alice@example.com.RJN"}));
  WriteFile(root / "a.txt", "from a file");
  ASSERT_EQ(Run({"encrypt", "--to", "alice@example.com", (root / "a.txt").string()}).status, 0);
  EXPECT_EQ(RunWithInput({"decrypt", "-"}, ReadFile(root / "a.txt_alice@example.com.KVX")).out,
            "from a file");
  fs::create_directory(root / "out");
  const CliRun intoFolder = RunWithInput({"decrypt", "-o", (root / "out").string(), "-"}, container);
  EXPECT_EQ(intoFolder.out, (root / "out" / "notes.bin").string() + "\n");
  EXPECT_TRUE(ReadFile(root / "out" / "notes.bin") == plain);
  // Two spellings name the same recipient, so both containers would get the same name in "out".
  // The first is written and the second fails with status 1. Without -o the same arguments are a
  // usage error in the next test.
  const CliRun both = RunWithInput({"encrypt", "--to", "alice@example.com", "--to", "alice@example.com.KVK",
                                    "--name", "n.txt", "-o", (root / "out").string(), "-"},
                                   "two");
  EXPECT_EQ(both.status, 1);  // one recipient twice: the second container would be the first
  EXPECT_FALSE(ReadFile(root / "out" / "n.txt_alice@example.com.KVX").empty());

  // A changed container gives nothing at all on standard output: its tag is checked before any byte.
  std::string flipped = container;
  // The middle byte lies within the stored 3 MiB payload. Flipping one bit there makes the tag
  // check fail, and no decrypted byte may reach standard output before it does.
  const std::size_t at = flipped.size() / 2;  // inside the stored payload
  flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
  const CliRun damaged = RunWithInput({"decrypt", "-"}, flipped);
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.out, "");
  EXPECT_EQ(damaged.err, std::string("corvane-cli: ") + kDamagedContainerText + "\n");
  const CliRun junk = RunWithInput({"decrypt", "-"}, "not a container");
  EXPECT_EQ(junk.status, 1);
  EXPECT_EQ(junk.out, "");
  EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

TEST_F(CliTest, PipesRefuseATerminalAndArgumentsThatDoNotGoTogether) {
  Alice();
  fs::create_directory(root / "tmp");
  testing::ScopedEnv tmp{"TMPDIR", root / "tmp"};
  WriteFile(root / "a.txt", "x");
  const std::string a = (root / "a.txt").string();
  // With standard output a terminal, encrypting or decrypting to it is refused with status 1 and
  // writes nothing there.
  const CliRun onTerminal =
      RunWithInput({"encrypt", "--to", "alice@example.com", "--name", "n", "-"}, "data", true);
  EXPECT_EQ(onTerminal.status, 1);
  EXPECT_EQ(onTerminal.out, "");
  EXPECT_NE(onTerminal.err.find("標準出力が端末のため"), std::string::npos) << onTerminal.err;
  ASSERT_EQ(Run({"encrypt", "--to", "alice@example.com", a}).status, 0);
  const std::string container = ReadFile(root / "a.txt_alice@example.com.KVX");
  const CliRun decryptOnTerminal = RunWithInput({"decrypt", "-"}, container, true);
  EXPECT_EQ(decryptOnTerminal.status, 1);
  EXPECT_EQ(decryptOnTerminal.out, "");
  // With -o nothing goes to standard output, so a terminal there is no matter.
  fs::create_directory(root / "out");
  // With -o the result goes to a folder, so a terminal on standard output does not matter and
  // decryption succeeds.
  EXPECT_EQ(RunWithInput({"decrypt", "-o", (root / "out").string(), "-"}, container, true).status, 0);

  const std::vector<std::vector<std::string>> misuses = {
      {"encrypt", "--to", "alice@example.com", "-"},                   // no name
      {"encrypt", "--to", "alice@example.com", "--name", "n", a},      // a name without "-"
      {"encrypt", "--to", "alice@example.com", "--name", "d/n", "-"},  // not a bare name
      {"encrypt", "--to", "alice@example.com", "--name", "..", "-"},
      {"encrypt", "--to", "alice@example.com", "--name", "n", "-", "-"},  // standard input twice
      {"encrypt", "--to", "alice@example.com", "--name", "n", "-", a},    // two containers, one output
      {"encrypt", "--to", "alice@example.com", "--to", "alice@example.com.KVK", "--name", "n", "-"},
      {"decrypt", "-", "-"},
      {"decrypt", "-", (root / "a.txt_alice@example.com.KVX").string()},
  };
  // Each misuse is a usage error: status 2, nothing on standard output, exactly one stderr line.
  // Afterwards the temporary folder is still empty.
  for (const auto& args : misuses) {
    const CliRun run = RunWithInput(args, container);
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

// The executable wires its own standard streams: a redirected stdin and stdout round-trip, and a
// terminal as standard output is refused.
TEST_F(CliTest, AsAProcessStandardInputAndOutputRoundTripAndATerminalIsRefused) {
  Alice();
  const std::string plain = RandomBytes(1 << 20, 8);
  // The same round trip through the real executable's own standard streams, with input and output
  // as files.
  const CliRun encrypted =
      RunProgram({"encrypt", "--to", "alice@example.com", "--name", "data.bin", "-"}, {}, plain);
  ASSERT_EQ(encrypted.status, 0) << encrypted.err;
  const CliRun decrypted = RunProgram({"decrypt", "-"}, {}, encrypted.out);
  EXPECT_EQ(decrypted.status, 0) << decrypted.err;
  EXPECT_TRUE(decrypted.out == plain);

  // A pseudo-terminal pair is opened. The slave's path is given as the child's standard output, so
  // the child really has a terminal there. Without pseudo-terminals the rest of the test is
  // skipped.
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) GTEST_SKIP() << "no terminal";
  // ptsname returns a buffer that a later call may overwrite, so the name is copied at once.
  const std::string slave = ::ptsname(terminal);
  const CliRun refused = RunProgram({"decrypt", "-"}, {}, encrypted.out, slave);
  ::close(terminal);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("標準出力が端末のため"), std::string::npos) << refused.err;
}

TEST(ProgressBar, RendersStageBarAndPercentage) {
  // Labels fill 20 terminal columns, a Japanese character taking two, so the bars line up.
  EXPECT_EQ(TProgressBar::Render(TFlowStage::stEncrypting, 50, 100, 10),
            "暗号化中" + std::string(12, ' ') + "[#####.....]  50%");
  // With a total of 0 no share can be computed, so only the padded label is shown, with no bar.
  EXPECT_EQ(TProgressBar::Render(TFlowStage::stDecrypting, 7, 0, 10), "復号化中" + std::string(12, ' '));
  // 200 of 100 is shown as a full bar and 100%. The nine-character label fills 18 columns, so 2
  // spaces pad it to 20.
  EXPECT_EQ(TProgressBar::Render(TFlowStage::stPacking, 200, 100, 4), "暗号ファイル作成中  [####] 100%");
  // Key generation has no total, so it shows a candidate count instead of a bar. The
  // five-character label takes 10 columns plus 10 spaces.
  EXPECT_EQ(TProgressBar::Render(TFlowStage::stKeyGeneration, 12, 0),
            "鍵を作成中" + std::string(10, ' ') + "候補 12 個");
  std::ostringstream out;
  TProgressBar bar(out);
  // The bar is drawn for 0 and 10 of 10. Finish must end the output with a newline, so the next
  // output starts on a line of its own, and the 100% state must have been drawn.
  bar.Update(TFlowStage::stEncrypting, 0, 10);
  bar.Update(TFlowStage::stEncrypting, 10, 10);
  bar.Finish();
  EXPECT_EQ(out.str().back(), '\n');
  EXPECT_NE(out.str().find("100%"), std::string::npos);
}

}  // namespace
}  // namespace corvane
