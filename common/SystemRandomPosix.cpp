/*
 * Fills buffers from getrandom(2), looping because a single call may return fewer bytes than
 * asked.
 */
#include <sys/random.h>

#include <cerrno>

#include "common/Exception.h"
#include "common/SystemRandom.h"

namespace corvane {

void SystemRandomBytes(void* out, std::size_t size) {
  auto* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ssize_t got = getrandom(p, size, 0);
    if (got < 0) {
      // An interrupting signal is not a failure of the source, so the same request is simply
      // retried.
      if (errno == EINTR) continue;
      throw Exception("The system random source failed");
    }
    p += got;
    size -= static_cast<std::size_t>(got);
  }
}

}  // namespace corvane
