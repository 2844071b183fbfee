/*
 * Checks RegistrySettingsStore against the raw registry under HKEY_CURRENT_USER. Private keys are
 * written as REG_SZ string values, and values written by another program through the W functions
 * are read back as UTF-8. A value that is not a string, or is missing, falls back to the default.
 * Text that is not UTF-8 is refused before anything is written. Each test starts and ends with its
 * key tree deleted.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/RegistrySettingsStore.h"

namespace corvane {
namespace {

// The raw registry, as another program (regedit, the original program) sees it.
struct TRawValue {
  // Stays 0 when the value is missing, which the tests use to tell that nothing was written.
  DWORD type = 0;
  std::wstring text;
};

TRawValue RawValue(const wchar_t* path, const wchar_t* name) {
  TRawValue value;
  wchar_t buffer[512] = {};
  // RegGetValueW takes the buffer size in bytes, not in characters.
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, path, name, RRF_RT_ANY, &value.type, buffer, &bytes) == ERROR_SUCCESS)
    value.text = buffer;
  return value;
}

// ctest runs the cases in parallel processes: the first one alone uses Corvane's own key, the others keys
// of their own named after the case.
class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test names are ASCII, so the copy char by char into a wstring below keeps them intact.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Only tests whose names start with PrivateKey use the real key, because kCorvaneKeyPath is
    // fixed. Every other test gets a key of its own, so parallel processes do not clash.
    own = name.starts_with("PrivateKey")
              ? L"Software\\Tessaly\\Corvane"
              : L"Software\\Tessaly\\Test" + std::wstring(name.begin(), name.end());
    keyPath = "\\" + std::string(own.begin(), own.end());
    // The tree is deleted before the test as well as after it, so a run that aborted earlier
    // leaves nothing to be read.
    RegDeleteTreeW(HKEY_CURRENT_USER, own.c_str());
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, own.c_str()); }
  std::wstring Path(const wchar_t* subKey) const { return own + L"\\" + subKey; }

  std::wstring own;
  std::string keyPath;
  RegistrySettingsStore store;
};

TEST_F(RegistryStoreTest, PrivateKeyLandsAsStringValuesInTheKovaSubkeyOfTheUsersKey) {
  store.OpenKey(kCorvaneKeyPath);
  EXPECT_FALSE(store.HasSubKey("KOVA"));
  store.WriteStrings("KOVA", {{"P", "1000003"}, {"Q", "1000033"}, {"G", "65537"}, {"KeyStrength", "1024"}});
  store.WriteString("Setting", "KVK", "-1");
  EXPECT_TRUE(store.HasSubKey("KOVA"));
  EXPECT_EQ(store.ReadString("KOVA", "Q", ""), "1000033");
  EXPECT_EQ(keyPath, kCorvaneKeyPath);

  const TRawValue p = RawValue(L"Software\\Tessaly\\Corvane\\KOVA", L"P");
  EXPECT_EQ(p.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(p.text, L"1000003");
  EXPECT_EQ(RawValue(L"Software\\Tessaly\\Corvane\\KOVA", L"KeyStrength").text, L"1024");
  EXPECT_EQ(RawValue(L"Software\\Tessaly\\Corvane\\Setting", L"KVK").text, L"-1");
}

TEST_F(RegistryStoreTest, ReadsAKeyMadeByAnotherProgramAsItStands) {
  // Values as the original program leaves them: REG_SZ through the W functions, Japanese text included.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Path(L"Setting").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const std::wstring japanese = L"\u8868\u8a08\u7b97";  // 表計算
  // A length of 5 characters covers "True" plus its terminating null.
  RegSetValueExW(key, L"KVX", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"True"), 5 * sizeof(wchar_t));
  RegSetValueExW(key, L"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(japanese.c_str()),
                 static_cast<DWORD>((japanese.size() + 1) * sizeof(wchar_t)));
  const DWORD number = 1;
  RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);

  store.OpenKey(keyPath);
  EXPECT_EQ(store.ReadString("Setting", "KVX", "0"), "True");
  EXPECT_EQ(store.ReadString("Setting", "Name", ""), "表計算");
  // Not a string, missing value, missing subkey: the default.
  EXPECT_EQ(store.ReadString("Setting", "Number", "0"), "0");
  EXPECT_EQ(store.ReadString("Setting", "KVK", "0"), "0");
  EXPECT_EQ(store.ReadString("KOVA", "P", "none"), "none");
  EXPECT_FALSE(store.HasSubKey("KOVA"));

  store.WriteString("Setting", "Name", "見積書");
  // The store writes UTF-16, so a W reader sees the same Japanese text that was passed in as
  // UTF-8.
  EXPECT_EQ(RawValue(Path(L"Setting").c_str(), L"Name").text, L"\u898b\u7a4d\u66f8");
}

TEST_F(RegistryStoreTest, TextThatIsNotUtf8IsRefusedBeforeAnythingIsWritten) {
  store.OpenKey(keyPath);
  EXPECT_THROW(store.WriteString("Setting", "KVK", "\xff"), ERegistry);
  // A type of 0 shows that the value was never created.
  EXPECT_EQ(RawValue(Path(L"Setting").c_str(), L"KVK").type, 0u);
}

}  // namespace
}  // namespace corvane
