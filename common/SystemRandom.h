#pragma once
// The operating system's CSPRNG (getrandom(2) on Linux, BCryptGenRandom on Windows): the only source of key
// material.

#include <cstddef>
#include <cstdint>

namespace corvane {

// Fills `out` with `size` random bytes; raises Exception when the system source fails.
void SystemRandomBytes(void* out, std::size_t size);

// A uniform value in [0, bound) without modulo bias; bound > 0.
inline uint32_t SystemRandomBelow(uint32_t bound) {
  const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  uint32_t value;
  do SystemRandomBytes(&value, sizeof value);
  while (value >= limit);
  return value % bound;
}

}  // namespace corvane
