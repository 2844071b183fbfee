/*
 * Checks, converts and repairs member names as UTF-8. Utf8SequenceAt is the one validator behind
 * IsValidUtf8, ReplaceInvalidUtf8 and the UTF-8 path of DecodeCodePage. EncodeName chooses code
 * page 932 only when the name survives a round trip through it, and falls back to UTF-8 otherwise.
 */
#include "platform/unlha32/MemberName.h"

#include "common/CodePage.h"

namespace corvane::lha {
namespace {

// The length of the well-formed UTF-8 sequence at `s[i]`, or 0.
size_t Utf8SequenceAt(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b = byte(i);
  if (b < 0x80) return 1;
  size_t n;
  // Each lead byte narrows the second byte's range. For example, after E0 the second byte must be
  // A0..BF, so the overlong E0 80 80 gives 0.
  uint8_t lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;  // overlong
    if (b == 0xED) hi = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;  // overlong
    if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // Checks that n bytes remain before any continuation byte is read, so a truncated sequence at
  // the end gives 0.
  if (s.size() - i < n || byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = Utf8SequenceAt(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool IsKnownCodePage(uint32_t codePage) {
  if (codePage == kCodePageUtf8) return true;
  return CodePageKnown(codePage);
}

bool DecodeCodePage(uint32_t codePage, std::string_view bytes, std::string& utf8) {
  if (codePage == kCodePageUtf8) {
    if (!IsValidUtf8(bytes)) return false;
    utf8.assign(bytes);
    return true;
  }
  return CodePageToUtf8(codePage, bytes, utf8);
}

bool DecodeUtf16(std::string_view bytes, std::string& utf8) {
  // An odd byte count cannot be UTF-16 and is refused before conversion. The converted result is
  // then checked as UTF-8.
  return bytes.size() % 2 == 0 && Utf16LeToUtf8(bytes, utf8) && IsValidUtf8(utf8);
}

std::string Utf8Prefix(std::string_view text, size_t length) {
  if (text.size() <= length) return std::string(text);
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return std::string(text.substr(0, length));
}

std::string ReplaceInvalidUtf8(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = Utf8SequenceAt(bytes, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so text after a bad byte is kept.
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

TEncodedName EncodeName(const std::string& utf8) {
  // Invalid UTF-8 comes back unchanged with code page 0.
  if (!IsValidUtf8(utf8)) return {utf8, 0};
  std::string cp932, back;
  if (Utf8ToCodePage(kCodePage932, utf8, cp932) && DecodeCodePage(kCodePage932, cp932, back) &&
      back == utf8) {
    return {cp932, kCodePage932};
  }
  return {utf8, kCodePageUtf8};
}

}  // namespace corvane::lha
