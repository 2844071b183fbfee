/*
 * Checks the Simple MAPI hand-off on Windows. Only a MAPI value of "1" counts as a mail system. A
 * hand-off that fails returns false with a reason that is not empty. Different MAPI codes get
 * different messages. Writing under HKEY_LOCAL_MACHINE needs administrator rights.
 */
#include <windows.h>
// windows.h first: mapi.h needs its types.
#include <mapi.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/SimpleMapiHandoff.h"

namespace corvane {
namespace {

TMailMessage Message() {
  TMailMessage m;
  m.Recipients.push_back({TMailRecipientClass::rcTo, "", "bob"});
  m.Files.push_back({1, 0xFFFFFFFFu, "C:\\report_bob.KVX"});
  return m;
}

// ASSERT_EQ in a void helper returns from the helper only, not from the calling test.
void SetMapiDeclared(const char* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem", 0,
                            nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "MAPI", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(key);
}

// Only "1" declares a mail system; a failed hand-off says why instead of passing for success.
TEST(SimpleMapiWin32, PresentOnlyWhenTheMachineSaysSoAndFailuresCarryAReason) {
  SetMapiDeclared("0");
  EXPECT_FALSE(SimpleMapiPresent());
  SetMapiDeclared("1");
  EXPECT_TRUE(SimpleMapiPresent());
  // Hand here makes the process's first lookup of MAPISendMail, so the cached lookup sees "0" and
  // fails before any mail program is reached.
  SetMapiDeclared("0");
  TSimpleMapiHandoff handoff;
  EXPECT_FALSE(handoff.Hand(Message(), false));
  EXPECT_FALSE(handoff.FailureReason().empty());
  EXPECT_NE(SimpleMapiFailure(MAPI_E_USER_ABORT), SimpleMapiFailure(MAPI_E_FAILURE));
}

}  // namespace
}  // namespace corvane
