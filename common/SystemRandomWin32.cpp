#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>

#include "common/Exception.h"
#include "common/SystemRandom.h"

namespace corvane {

// The system-preferred generator; a request is at most a ULONG long, so large ones go in pieces.
void SystemRandomBytes(void* out, std::size_t size) {
  auto* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, p, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      throw Exception("The system random source failed");
    p += piece;
    size -= piece;
  }
}

}  // namespace corvane
