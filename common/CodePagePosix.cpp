#include <iconv.h>

#include <cerrno>

#include "common/CodePage.h"

namespace corvane {
namespace {

constexpr const char* kUtf8 = "UTF-8";
constexpr const char* kUtf16Le = "UTF-16LE";

// glibc's name for a Windows code page: "CP932" is Windows-31J, "CP1252" Western European, ...
std::string IconvName(uint32_t codePage) {
  return "CP" + std::to_string(codePage);
}

// One strict conversion: false when iconv has no such converter or the input does not convert.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out,
             std::size_t* badOffset) {
  const iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (badOffset) *badOffset = 0;
    return false;
  }
  std::string input(in);
  char* src = input.data();
  size_t srcLeft = input.size();
  // Four output bytes per input byte hold every conversion made here; E2BIG grows the buffer anyway.
  std::string buffer(input.size() * 4 + 16, '\0');
  size_t used = 0;
  bool ok = true, flushed = false;
  while (ok && !flushed) {
    char* dst = buffer.data() + used;
    size_t dstLeft = buffer.size() - used;
    // Once the input is consumed, one more call flushes whatever state the converter keeps.
    const bool flushing = srcLeft == 0;
    const size_t r = flushing ? ::iconv(cd, nullptr, nullptr, &dst, &dstLeft)
                              : ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    used = buffer.size() - dstLeft;
    if (r != static_cast<size_t>(-1)) {
      flushed = flushing;
    } else if (errno == E2BIG) {
      buffer.resize(buffer.size() * 2);
    } else {
      ok = false;  // EILSEQ: not valid in `from`, or no code for it in `to`; EINVAL: cut inside a character
    }
  }
  ::iconv_close(cd);
  if (ok) {
    out.assign(buffer, 0, used);
  } else if (badOffset) {
    *badOffset = input.size() - srcLeft;
  }
  return ok;
}

}  // namespace

bool CodePageKnown(uint32_t codePage) {
  const iconv_t cd = ::iconv_open(kUtf8, IconvName(codePage).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  ::iconv_close(cd);
  return true;
}

bool CodePageToUtf8(uint32_t codePage, std::string_view bytes, std::string& utf8, std::size_t* badOffset) {
  return Convert(kUtf8, IconvName(codePage).c_str(), bytes, utf8, badOffset);
}

bool Utf8ToCodePage(uint32_t codePage, std::string_view utf8, std::string& bytes) {
  return Convert(IconvName(codePage).c_str(), kUtf8, utf8, bytes, nullptr);
}

bool Utf16LeToUtf8(std::string_view bytes, std::string& utf8, std::size_t* badOffset) {
  return Convert(kUtf8, kUtf16Le, bytes, utf8, badOffset);
}

bool Utf8ToUtf16Le(std::string_view utf8, std::string& bytes) {
  return Convert(kUtf16Le, kUtf8, utf8, bytes, nullptr);
}

}  // namespace corvane
