#pragma once
// The settings store on Windows: the per-user registry itself. A key path such as "\Software\Tessaly\Corvane"
// names a key under HKEY_CURRENT_USER, its subkeys ("KOVA", "Setting") hold REG_SZ values, read and written
// through the W functions, so a key made by the original program's users is read as it stands.

#include <string>
#include <utility>
#include <vector>

#include "common/Exception.h"
#include "platform/SettingsStore.h"

namespace corvane {

// A registry key or value that could not be opened, created or written; the message names it and the reason.
class ERegistry : public Exception {
  using Exception::Exception;
};

class RegistrySettingsStore : public SettingsStore {
 public:
  ~RegistrySettingsStore() override;

  void OpenKey(const std::string& keyPath) override;
  void CloseKey() override;
  bool HasSubKey(const std::string& subKey) override;
  // A value that is missing, or not a string, reads as the default.
  std::string ReadString(const std::string& subKey, const std::string& name,
                         const std::string& defaultValue) override;
  // Creates the key and subkey when missing; a failure raises ERegistry with the system's reason.
  void WriteString(const std::string& subKey, const std::string& name, const std::string& value) override;
  void WriteStrings(const std::string& subKey,
                    const std::vector<std::pair<std::string, std::string>>& values) override;

 private:
  std::string keyPath_;  // without the leading separator, as the registry functions take it
};

}  // namespace corvane
