/*
 * Wipes key buffers on Windows through SecureZeroMemory, skipping empty ones.
 */
#include <windows.h>

#include "common/SecureWipe.h"

namespace corvane {

void SecureWipe(void* data, std::size_t size) {
  if (size == 0) return;
  SecureZeroMemory(data, size);
}

}  // namespace corvane
