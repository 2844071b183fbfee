#pragma once
// Strict conversions between UTF-8 and the Windows code pages (932 for Japanese names, 1252, ...) or
// UTF-16LE: glibc's iconv on Linux, MultiByteToWideChar/WideCharToMultiByte on Windows. Nothing is ever
// replaced by a substitute character: a byte sequence not valid in its encoding, or a character the target
// has no code for, makes the conversion fail.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// Whether the system converts this code page at all.
bool CodePageKnown(uint32_t codePage);

// `bytes` in the code page to UTF-8. On failure `badOffset` (when given) is the offset of the first byte
// that does not convert (an invalid sequence, or one cut off at the end).
bool CodePageToUtf8(uint32_t codePage, std::string_view bytes, std::string& utf8,
                    std::size_t* badOffset = nullptr);
// UTF-8 to the code page; false when the input is not UTF-8 or a character has no code there.
bool Utf8ToCodePage(uint32_t codePage, std::string_view utf8, std::string& bytes);

// UTF-16LE (no byte-order mark) to UTF-8, with `badOffset` as above; and back.
bool Utf16LeToUtf8(std::string_view bytes, std::string& utf8, std::size_t* badOffset = nullptr);
bool Utf8ToUtf16Le(std::string_view utf8, std::string& bytes);

}  // namespace corvane
