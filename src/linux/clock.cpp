#include <time.h>

#include "linux/linux_console.h"

namespace zabo {

uint32_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Wraps at 2^32 like the console's tick count; differences stay right across the wrap.
  uint64_t ms =
      static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
  return static_cast<uint32_t>(ms);
}

int64_t epoch_seconds() {
  return static_cast<int64_t>(time(nullptr));
}

}  // namespace zabo
