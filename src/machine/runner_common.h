// What the byte stepper, the decoder and the decoded runner share beyond the machine: the
// arithmetic of values, the fuzzing budget and the build attribute that keeps their dispatch
// apart.
#pragma once

#include <cstdint>
#include <limits>

#include "machine/machine.h"

namespace zabo {

// A literal's value with one more digit: literals saturate at the largest value (there are no
// signed ones).
inline Value with_digit(Value v, int digit) {
  constexpr Value kMax = std::numeric_limits<Value>::max();
  if (v > kMax / 10 - 1) [[unlikely]] {
    return (v > kMax / 10 || digit > static_cast<int>(kMax % 10)) ? kMax : v * 10 + digit;
  }
  return v * 10 + digit;
}

// Signed overflow is undefined, so wrapping arithmetic goes through unsigned values.
inline Value wrap_add(Value a, Value b) {
  return static_cast<Value>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline Value wrap_sub(Value a, Value b) {
  return static_cast<Value>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline Value wrap_mul(Value a, Value b) {
  return static_cast<Value>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

#ifdef ZABO_FUZZING
// Under the fuzzer nobody presses Ctrl-C: a loop that never ends its step is ended by the
// instruction budget instead, as an interrupt would end it.
inline constexpr bool kBudgetEndsLoops = true;
#else
inline constexpr bool kBudgetEndsLoops = false;
#endif

// GCC merges the identical tails of the exits (load a byte, jump through a table) into one, which
// puts an extra jump on every exit and costs the threaded dispatch its per-exit prediction.
#if defined(__GNUC__) && !defined(__clang__)
#define ZABO_KEEP_EXITS_APART __attribute__((optimize("no-crossjumping")))
#else
#define ZABO_KEEP_EXITS_APART
#endif

}  // namespace zabo
