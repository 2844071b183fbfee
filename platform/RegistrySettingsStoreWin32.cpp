/*
 * Settings store over HKEY_CURRENT_USER. OpenKey only records a path below the root, and every
 * read or write opens its subkey afresh under that path through TKey, which closes the handle on
 * leaving scope. Names and values pass from UTF-8 to wide strings, and invalid UTF-8 raises
 * ERegistry. Reads fall back to the caller's default on any failure, while writes raise ERegistry
 * with the system's message. Written values are wiped from their wide copies and the key is
 * flushed.
 */
#include <windows.h>

#include "common/SecureWipe.h"
#include "common/WideText.h"
#include "platform/RegistrySettingsStore.h"

namespace corvane {
namespace {

std::wstring Wide(const std::string& text) {
  std::wstring wide;
  // Invalid UTF-8 raises ERegistry even on read paths, so a bad name is never turned into a
  // different key.
  if (!WideFromUtf8(text, wide)) throw ERegistry("設定の名前または値が UTF-8 として正しくありません。");
  return wide;
}

// The system's reason for an error code, in the user's language.
std::string Reason(LSTATUS status) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // When the system has no text for the code, the number is reported instead, as "error 5".
  std::string reason = n ? Utf8FromWide(std::wstring_view(text, n)) : "error " + std::to_string(status);
  if (text) LocalFree(text);
  // System messages end in a line break, which would otherwise sit inside the ERegistry text.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
    reason.pop_back();
  return reason;
}

class TKey {
 public:
  TKey() = default;
  ~TKey() {
    if (key_) RegCloseKey(key_);
  }
  TKey(const TKey&) = delete;
  TKey& operator=(const TKey&) = delete;
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

RegistrySettingsStore::~RegistrySettingsStore() = default;

void RegistrySettingsStore::OpenKey(const std::string& keyPath) {
  // The registry functions take a path below the root without a leading separator.
  keyPath_ = keyPath;
  while (!keyPath_.empty() && keyPath_.front() == '\\') keyPath_.erase(0, 1);
}

void RegistrySettingsStore::CloseKey() {
  keyPath_.clear();
}

bool RegistrySettingsStore::HasSubKey(const std::string& subKey) {
  TKey key;
  // Any failure to open, including denied access, reads as "no subkey".
  return RegOpenKeyExW(HKEY_CURRENT_USER, Wide(keyPath_ + "\\" + subKey).c_str(), 0, KEY_READ, key.Out()) ==
         ERROR_SUCCESS;
}

std::string RegistrySettingsStore::ReadString(const std::string& subKey, const std::string& name,
                                              const std::string& defaultValue) {
  const std::wstring path = Wide(keyPath_ + "\\" + subKey), valueName = Wide(name);
  // RRF_RT_REG_SZ: only string values; the returned text is always terminated.
  DWORD bytes = 0;
  // This first call passes no buffer and only learns the size in bytes, including the terminator.
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), valueName.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                   &bytes) != ERROR_SUCCESS) {
    return defaultValue;
  }
  // The value may grow between the two calls; the second call then says so and is repeated.
  for (;;) {
    // One extra character beyond the reported size leaves room for the terminator RegGetValueW
    // adds.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, path.c_str(), valueName.c_str(), RRF_RT_REG_SZ,
                                        nullptr, value.data(), &bytes);
    // On ERROR_MORE_DATA, bytes holds the new larger size, so the next pass allocates enough.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return defaultValue;
    // bytes counts the terminator, and the string may already hold nulls of its own; all trailing
    // nulls are cut before conversion.
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return Utf8FromWide(value);
  }
}

void RegistrySettingsStore::WriteString(const std::string& subKey, const std::string& name,
                                        const std::string& value) {
  WriteStrings(subKey, {{name, value}});
}

void RegistrySettingsStore::WriteStrings(const std::string& subKey,
                                         const std::vector<std::pair<std::string, std::string>>& values) {
  // Used only in error messages, so they name the full key, root included.
  const std::string where = "HKEY_CURRENT_USER\\" + keyPath_ + "\\" + subKey;
  TKey key;
  const LSTATUS created =
      RegCreateKeyExW(HKEY_CURRENT_USER, Wide(keyPath_ + "\\" + subKey).c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.Out(), nullptr);
  if (created != ERROR_SUCCESS) throw ERegistry(where + " を作成できません: " + Reason(created));
  for (const auto& [name, value] : values) {
    std::wstring wideValue = Wide(value);
    // REG_SZ data includes the terminating null, hence size plus one.
    const DWORD bytes = static_cast<DWORD>((wideValue.size() + 1) * sizeof(wchar_t));
    const LSTATUS status = RegSetValueExW(key.Get(), Wide(name).c_str(), 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(wideValue.c_str()), bytes);
    // The wipe comes before the status check, so the wide copy is cleared even when the write
    // failed and an exception follows.
    SecureWipe(wideValue.data(), wideValue.size() * sizeof(wchar_t));  // the values are key material
    if (status != ERROR_SUCCESS)
      throw ERegistry(where + " に " + name + " を書き込めません: " + Reason(status));
  }
  // Key material must reach the disk now, not when the system gets round to it.
  RegFlushKey(key.Get());
}

}  // namespace corvane
