/*
 * Hands one mail message to the system's Simple MAPI client. SimpleMapiPresent reads the machine's
 * declaration from the registry. SendMailFunction loads MAPI32.DLL from the system folder and
 * resolves MAPISendMail once per process. TSimpleMapiHandoff::Hand copies the TMailMessage into
 * MAPI structures that point straight at the message's own strings, then makes the call. Any
 * failure leaves a reason for the user in reason_, worded by SimpleMapiFailure; a success clears
 * it.
 */
#include <windows.h>
// windows.h first: mapi.h needs its types.
#include <mapi.h>

#include <algorithm>
#include <vector>

#include "platform/SimpleMapiHandoff.h"

namespace corvane {
namespace {

// At most this many attachments go into one message; further ones are left out.
constexpr std::size_t kMaxAttachments = 32;

// The returned pointer lives only as long as the string; Hand uses it only for the duration of the
// send call, while the message is still borrowed.
LPSTR Text(const std::string& text) {
  // Simple MAPI takes non-const pointers but does not write through them; an empty text is "", never null.
  return const_cast<LPSTR>(text.c_str());
}

// MAPI32.DLL and its MAPISendMail, found once per process and kept until it ends.
LPMAPISENDMAIL SendMailFunction() {
  // A static local is initialised once, even under concurrent callers, so the registry check and
  // the load happen at the first call only. A null result is cached as well, so a declaration made
  // later in the process is not seen.
  static const LPMAPISENDMAIL function = []() -> LPMAPISENDMAIL {
    if (!SimpleMapiPresent()) return nullptr;
    // LOAD_LIBRARY_SEARCH_SYSTEM32 restricts the search to the system folder, so a MAPI32.DLL in
    // the current or program folder is not picked up.
    HMODULE module = LoadLibraryExW(L"MAPI32.DLL", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return nullptr;
    // The module is never freed, which keeps the function pointer valid for the rest of the
    // process.
    return reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void*>(GetProcAddress(module, "MAPISendMail")));
  }();
  return function;
}

}  // namespace

bool SimpleMapiPresent() {
  // Only 9 of the 10 bytes are offered, so the last byte stays zero and std::string(value) always
  // stops inside the array. A longer value makes the call fail, and the subsystem then counts as
  // absent.
  char value[10] = {};  // at most 9 bytes are read
  DWORD bytes = 9;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem", "MAPI",
                   RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS)
    return false;
  return std::string(value) == "1";
}

// Each MAPISendMail code that is known gets a fixed message for the user. Two pairs of codes share
// a message, and any other code falls to the default message, which carries the number.
std::string SimpleMapiFailure(unsigned long result) {
  switch (result) {
    case MAPI_E_USER_ABORT:
      return "メールの作成が取り消されました";
    case MAPI_E_LOGIN_FAILURE:
      return "メールプログラムにログオンできませんでした";
    case MAPI_E_ATTACHMENT_NOT_FOUND:
    case MAPI_E_ATTACHMENT_OPEN_FAILURE:
      return "添付ファイルを開けませんでした";
    case MAPI_E_UNKNOWN_RECIPIENT:
    case MAPI_E_BAD_RECIPTYPE:
      return "宛先が正しくありません";
    case MAPI_E_INSUFFICIENT_MEMORY:
      return "メモリが足りません";
    default:
      return "メールプログラムがエラーを返しました (Simple MAPI " + std::to_string(result) + ")";
  }
}

bool TSimpleMapiHandoff::Hand(const TMailMessage& message, bool showDialog) {
  const LPMAPISENDMAIL send = SendMailFunction();
  if (!send) {
    reason_ = "Simple MAPI のメールプログラムが登録されていません";
    return false;
  }
  // The originator is zero-initialised, so its entry-ID fields stay empty and only the name and
  // address are passed.
  MapiRecipDesc originator = {};
  originator.ulRecipClass = MAPI_ORIG;
  originator.lpszName = Text(message.Originator.Name);
  originator.lpszAddress = Text(message.Originator.Address);

  // A vector of n elements value-initialises each MapiRecipDesc, so every field that is not set
  // below is zero.
  std::vector<MapiRecipDesc> recipients(message.Recipients.size());
  for (std::size_t i = 0; i < recipients.size(); ++i) {
    // The class is passed through as its numeric value, so the values of the recipient class enum
    // line up with MAPI's recipient classes.
    recipients[i].ulRecipClass = static_cast<ULONG>(message.Recipients[i].Class);
    recipients[i].lpszName = Text(message.Recipients[i].Name);
    recipients[i].lpszAddress = Text(message.Recipients[i].Address);
  }
  // Attachments beyond kMaxAttachments are dropped without a report: with 40 files, only the first
  // 32 are sent.
  std::vector<MapiFileDesc> files(std::min(message.Files.size(), kMaxAttachments));
  for (std::size_t i = 0; i < files.size(); ++i) {
    files[i].flFlags = message.Files[i].Flags;
    files[i].nPosition = message.Files[i].Position;
    files[i].lpszPathName = Text(message.Files[i].PathName);
  }

  MapiMessage mapi = {};
  mapi.lpszSubject = Text(message.Subject);
  mapi.lpszNoteText = Text(message.NoteText);
  mapi.flFlags = message.Flags;
  mapi.lpOriginator = &originator;
  mapi.nRecipCount = static_cast<ULONG>(recipients.size());
  // An empty list is passed as a null pointer with a count of 0, rather than as the data() of an
  // empty vector.
  mapi.lpRecips = recipients.empty() ? nullptr : recipients.data();
  mapi.nFileCount = static_cast<ULONG>(files.size());
  mapi.lpFiles = files.empty() ? nullptr : files.data();

  // Session 0 asks MAPI for a temporary session of its own. MAPI_DIALOG lets the user edit the
  // message before sending; without it, the message goes out as built.
  const ULONG result = send(0, 0, &mapi, showDialog ? MAPI_DIALOG : 0, 0);
  // The reason is cleared on success, so FailureReason never reports a stale error from an earlier
  // call.
  reason_ = result == SUCCESS_SUCCESS ? std::string() : SimpleMapiFailure(result);
  return result == SUCCESS_SUCCESS;
}

}  // namespace corvane
