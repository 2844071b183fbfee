#include <string.h>

#include "common/SecureWipe.h"

namespace corvane {

// explicit_bzero must not get the null address of an empty buffer.
void SecureWipe(void* data, std::size_t size) {
  if (size == 0) return;
  explicit_bzero(data, size);
}

}  // namespace corvane
