#pragma once
// UTF-8 and the UTF-16 of the Win32 W functions (Windows builds only; implemented with the code pages in
// CodePageWin32.cpp). Text stays UTF-8 everywhere else and becomes UTF-16 only at the system call.

#include <string>
#include <string_view>

namespace corvane {

// False (and `wide` empty) when `utf8` is not well-formed UTF-8.
bool WideFromUtf8(std::string_view utf8, std::wstring& wide);
// An unpaired surrogate becomes U+FFFD: names the system gives us are shown, never refused.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace corvane
