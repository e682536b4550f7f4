// The run-time state of the interpreter: two value stacks, the stacks of phrase calls and
// loops, the counters of the current line, the text register and the program buffer.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "machine/decoded_form.h"

namespace zabo {

using Value = std::int64_t;

inline constexpr int32_t kStackCapacity = 100000;
// Room for a saved stack of 100000 values loaded back whole; the last byte always stays NUL so
// that a stale position left behind by an earlier line can never scan past the buffer.
inline constexpr std::size_t kProgramBufferSize = std::size_t{4} << 20;
inline constexpr std::size_t kProgramTextLimit = kProgramBufferSize - 2;  // bytes before the NUL
inline constexpr int kLineLimit = 998;  // one typed line: 997 bytes and the NUL
inline constexpr int kNameFieldSize = 256;
inline constexpr char kSectionMark = '\xF5';
inline constexpr int64_t kEndlessLoopLimit = 1'000'000'000;

// A value that stands for one byte: 0xF5 in the high half, 0x7B3C4D00 with the byte below.
inline constexpr Value kCharValueBase = 0xF57B3C4D00;

constexpr Value char_value_of(unsigned char byte) {
  return kCharValueBase + byte;
}
constexpr bool is_char_value(Value v) {
  return (static_cast<uint64_t>(v) & ~uint64_t{0xFF}) == static_cast<uint64_t>(kCharValueBase);
}

// Positions are pointers into the program buffer or into a phrase body; both live in fixed
// storage, so positions stay valid (if stale) for the whole run.
using Position = const char*;

// What the stepper has learnt about the texts it runs, by text position: what the phrase name
// there resolves to, and where the ')' that closes the '(' there stands. An entry holds only
// while the generation it was stamped with is current; doc/internals.md says when the
// generation moves. Direct-mapped on the position's low bits; 64-bit generations never wrap.
inline constexpr std::size_t kScanCacheSize = 1024;  // a power of two

struct NameCacheEntry {
  Position at;
  uint64_t generation;
  int32_t slot;    // the phrase's slot, or -1 for an unknown name
  int32_t length;  // the name's length, 2 to 64
};

struct ParenCacheEntry {
  Position at;
  uint64_t generation;
  Position close;  // null when the text ends before the group does
};

struct ScanCache {
  uint64_t generation;
  std::array<NameCacheEntry, kScanCacheSize> names;
  std::array<ParenCacheEntry, kScanCacheSize> parens;
};

inline std::size_t scan_cache_slot(Position at) {
  return reinterpret_cast<std::uintptr_t>(at) & (kScanCacheSize - 1);
}

struct Machine {
  std::array<Value, kStackCapacity + 1> s_stack;  // slots 1..s_depth, top at s_depth
  int32_t s_depth;
  std::array<Value, kStackCapacity> m_stack;  // slots 0..m_depth-1
  int32_t m_depth;
  std::array<Position, kStackCapacity> call_stack;
  int32_t call_depth;
  std::array<int32_t, kStackCapacity> loop_save_stack;
  // For each frame of the call stack that the decoded runner pushed itself since the byte
  // stepper last took a step: where the entries of the text its return position is in start,
  // as the call's own entry knew, so that a return needs no search for its text. The other
  // frames are not described here (decoded_run.cpp).
  std::array<uintptr_t, kStackCapacity> return_entries;
  int32_t loop_save_depth;
  std::array<Position, kStackCapacity + 1> loop_stack;  // entries 1..loop_depth
  int32_t loop_depth;
  // Written by the interrupt handler, so it is atomic and read afresh at every test.
  std::atomic<int32_t> stop_flag;
  int32_t trace_flag;
  int32_t print_count;
  int64_t instruction_count;
  uint32_t timer_start;
  char* text_register;  // inside program_buffer, or null
  int32_t text_length;
  std::array<char, kProgramBufferSize> program_buffer;
  std::array<char, kNameFieldSize> library_name;
  std::array<char, kNameFieldSize> program_name;
  ScanCache scan_cache;
  DecodedForm decoded;
};

static_assert(std::atomic<int32_t>::is_always_lock_free);

// Points the text register at the line now in the program buffer, from its first section mark
// or from its start when it has none, and returns the position the run starts from.
Position machine_start_line(Machine& m);
// Zeroes everything a fresh start has zeroed, for records that outlive one session (the fuzz
// targets reuse one machine, since it is far too large to allocate for every input).
void machine_clear(Machine& m);

}  // namespace zabo
