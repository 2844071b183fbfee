#include <windows.h>

#include <climits>
#include <cstring>

#include "common/CodePage.h"
#include "common/SecureWipe.h"
#include "common/WideText.h"

namespace corvane {
namespace {

// Bytes to UTF-16 with MB_ERR_INVALID_CHARS: 0 characters and false for anything not valid in the code page.
bool ToWide(UINT codePage, std::string_view bytes, std::wstring& wide) {
  wide.clear();
  if (bytes.empty()) return true;
  if (bytes.size() > INT_MAX) return false;
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) return false;
  wide.resize(static_cast<std::size_t>(n));
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), n) == n;
}

// UTF-16 to bytes. For UTF-8 WC_ERR_INVALID_CHARS refuses unpaired surrogates; for other code pages
// WC_NO_BEST_FIT_CHARS and the default-character flag refuse characters without a code of their own (no "?"
// and no look-alike in their place).
bool FromWide(UINT codePage, std::wstring_view wide, std::string& bytes) {
  bytes.clear();
  if (wide.empty()) return true;
  if (wide.size() > INT_MAX) return false;
  const int size = static_cast<int>(wide.size());
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* defaultFlag = utf8 ? nullptr : &usedDefault;
  const int n = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, defaultFlag);
  if (n <= 0 || usedDefault) return false;
  bytes.resize(static_cast<std::size_t>(n));
  return WideCharToMultiByte(codePage, flags, wide.data(), size, bytes.data(), n, nullptr, defaultFlag) ==
             n &&
         !usedDefault;
}

// The offset of the first character of `bytes` that does not convert on its own: characters are one byte,
// or two after a lead byte of a double-byte code page.
std::size_t FirstBadCharacter(UINT codePage, std::string_view bytes) {
  std::wstring ignored;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t n = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[i])) ? 2 : 1;
    if (i + n > bytes.size() || !ToWide(codePage, bytes.substr(i, n), ignored)) return i;
    i += n;
  }
  return i;
}

// The whole UTF-16 units of `bytes`, copied out, since a byte string need not be aligned for them.
std::wstring WideUnits(std::string_view bytes) {
  std::wstring wide(bytes.size() / 2, L'\0');
  std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
  return wide;
}

}  // namespace

bool CodePageKnown(uint32_t codePage) {
  CPINFO info;
  return codePage == CP_UTF8 || GetCPInfo(codePage, &info) != 0;
}

bool CodePageToUtf8(uint32_t codePage, std::string_view bytes, std::string& utf8, std::size_t* badOffset) {
  std::wstring wide;
  if (!CodePageKnown(codePage)) {
    if (badOffset) *badOffset = 0;
    return false;
  }
  if (!ToWide(codePage, bytes, wide)) {
    if (badOffset) *badOffset = codePage == CP_UTF8 ? 0 : FirstBadCharacter(codePage, bytes);
    return false;
  }
  return FromWide(CP_UTF8, wide, utf8);
}

bool Utf8ToCodePage(uint32_t codePage, std::string_view utf8, std::string& bytes) {
  std::wstring wide;
  return CodePageKnown(codePage) && ToWide(CP_UTF8, utf8, wide) && FromWide(codePage, wide, bytes);
}

bool Utf16LeToUtf8(std::string_view bytes, std::string& utf8, std::size_t* badOffset) {
  // An unpaired surrogate is the one invalid sequence of UTF-16; an odd length cuts the last unit.
  // The texts may hold key material (a key export): the copies are wiped.
  std::wstring wide = WideUnits(bytes);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const wchar_t unit = wide[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
    const bool paired = high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
    if (low || (high && !paired)) {
      if (badOffset) *badOffset = 2 * i;
      SecureWipe(wide.data(), wide.size() * sizeof(wchar_t));
      return false;
    }
    if (paired) ++i;
  }
  const bool whole = bytes.size() % 2 == 0;
  if (!whole && badOffset) *badOffset = bytes.size() - 1;
  const bool ok = whole && FromWide(CP_UTF8, wide, utf8);
  SecureWipe(wide.data(), wide.size() * sizeof(wchar_t));
  return ok;
}

bool Utf8ToUtf16Le(std::string_view utf8, std::string& bytes) {
  std::wstring wide;
  const bool ok = ToWide(CP_UTF8, utf8, wide);
  if (ok) bytes.assign(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  SecureWipe(wide.data(), wide.size() * sizeof(wchar_t));
  return ok;
}

}  // namespace corvane

namespace corvane {

bool WideFromUtf8(std::string_view utf8, std::wstring& wide) {
  return ToWide(CP_UTF8, utf8, wide);
}

std::string Utf8FromWide(std::wstring_view wide) {
  std::string utf8;
  if (wide.empty() || wide.size() > INT_MAX) return utf8;
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return utf8;
  utf8.resize(static_cast<std::size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

}  // namespace corvane
