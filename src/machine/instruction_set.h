// The instruction set: one entry per instruction, with its bytes, what it counts, its facts and
// the form its code takes. Both runners and the decoder are made from this list; how to add an
// instruction, a fused sequence or a fact is in doc/internals.md. Bytes that are not listed are
// ignored characters.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zabo {

// What the runners must know of an instruction beyond its effect.
enum InstructionFact : uint8_t {
  // Reaches code outside the machine on every run (prints, reads, files, colours): the byte
  // stepper runs it through CALL_OUT, and the decoder leaves its byte to the byte stepper.
  kCallsOut = 1,
  // May change a text or the phrase table: what the runners learnt about them is forgotten
  // after it (the scan caches' generation moves, decoded entries are cleared).
  kWritesText = 2,
  // May set stop_flag: a full stack's message, an interrupt while it waits. The decoded runner
  // hands every such case to the byte stepper, after whose steps it tests the flag.
  kMayStop = 4,
  // A capital: the start of a name when a small letter follows, an instruction otherwise.
  kCapital = 8,
};

// ENTRY(ARG, name, bytes, counts, facts, form), ARG passed through to every entry:
//   name    the code's name: op_<name> in the runners, kOp_<name>, Effect<kOp_<name>>
//   bytes   the bytes that mean it, as a string
//   counts  what it adds to the instruction count when it runs
//   form    own:    the byte stepper's own code; the decoder leaves the byte to it, or decodes
//                   it by a rule of its own (a literal, the end of a text, blanks, a name)
//           effect: a plain effect on the stacks, Effect<> in instruction_bodies.h; both
//                   runners' labels are generated from it and the decoder gives it an entry
//           run:    an effect the decoder takes in runs of several (the drop)
//           flow:   ( ) . , a body in instruction_bodies.h that each runner expands with its
//                   own exits
// clang-format off
#define ZABO_INSTRUCTIONS(ENTRY, ARG)                                                   \
  ENTRY(ARG, end_of_text,   "\0",           1, 0,                               own)    \
  ENTRY(ARG, blank,         "\t\n\v\f\r ",  0, 0,                               own)    \
  ENTRY(ARG, string,        "\"",           0, 0,                               own)    \
  ENTRY(ARG, phrase_number, "&",            0, kCallsOut | kMayStop,            own)    \
  ENTRY(ARG, literal,       "0123456789",   1, kMayStop,                        own)    \
  ENTRY(ARG, other_capital, "ABEGJKMUVWYZ", 0, kCapital,                        own)    \
  ENTRY(ARG, C,             "C",            1, kCapital | kCallsOut,            own)    \
  ENTRY(ARG, D,             "D",            1, kCapital,                        own)    \
  ENTRY(ARG, F,             "F",            1, kCapital | kCallsOut,            own)    \
  ENTRY(ARG, H,             "H",            1, kCapital | kCallsOut,            own)    \
  ENTRY(ARG, I,             "I",            1, kCapital | kCallsOut | kMayStop, own)    \
  ENTRY(ARG, L,             "L",            1, kCapital | kCallsOut | kWritesText | kMayStop, own) \
  ENTRY(ARG, N,             "N",            1, kCapital | kCallsOut,            own)    \
  ENTRY(ARG, O,             "O",            1, kCapital | kMayStop,             own)    \
  ENTRY(ARG, P,             "P",            1, kCapital | kCallsOut | kWritesText | kMayStop, own) \
  ENTRY(ARG, Q,             "Q",            1, kCapital,                        own)    \
  ENTRY(ARG, R,             "R",            1, kCapital | kMayStop,             own)    \
  ENTRY(ARG, S,             "S",            1, kCapital | kCallsOut | kMayStop, own)    \
  ENTRY(ARG, T,             "T",            1, kCapital | kMayStop,             own)    \
  ENTRY(ARG, X,             "X",            1, kCapital,                        own)    \
  ENTRY(ARG, drop,          "|",            1, 0,                               run)    \
  ENTRY(ARG, loop,          "(",            1, kMayStop,                        flow)   \
  ENTRY(ARG, loop_end,      ")",            1, 0,                               flow)   \
  ENTRY(ARG, return,        ".",            1, 0,                               flow)   \
  ENTRY(ARG, call_number,   "@",            1, kMayStop,                        own)    \
  ENTRY(ARG, halt,          "$",            1, 0,                               own)    \
  ENTRY(ARG, withdrawn,     "^",            1, kCallsOut,                       own)    \
  ENTRY(ARG, reset,         "\xF5",         0, 0,                               own)    \
  ENTRY(ARG, print,         "!",            1, kCallsOut,                       own)    \
  ENTRY(ARG, swap,          "#",            1, 0,                               effect) \
  ENTRY(ARG, add,           "+",            1, 0,                               effect) \
  ENTRY(ARG, subtract,      "-",            1, 0,                               effect) \
  ENTRY(ARG, multiply,      "*",            1, 0,                               effect) \
  ENTRY(ARG, divide,        "/",            1, 0,                               effect) \
  ENTRY(ARG, remainder,     "%",            1, 0,                               effect) \
  ENTRY(ARG, duplicate,     "=",            1, kMayStop,                        effect) \
  ENTRY(ARG, to_m,          "<",            1, kMayStop,                        effect) \
  ENTRY(ARG, from_m,        ">",            1, kMayStop,                        effect) \
  ENTRY(ARG, show,          "?",            1, kCallsOut,                       own)    \
  ENTRY(ARG, read_char,     ":",            1, 0,                               effect) \
  ENTRY(ARG, write_char,    "\\",           1, kWritesText,                     effect)
// clang-format on

enum Op : uint8_t {
#define ZABO_OP_ENUM(A, name, bytes, counts, facts, form) kOp_##name,
  ZABO_INSTRUCTIONS(ZABO_OP_ENUM, )
#undef ZABO_OP_ENUM
      kOpCount
};

struct InstructionInfo {
  std::string_view bytes;
  int counts;
  uint8_t facts;
};

inline constexpr std::array<InstructionInfo, kOpCount> kInstructionInfo = {{
#define ZABO_OP_INFO(A, name, bytes, counts, facts, form) \
  {std::string_view(bytes, sizeof(bytes) - 1), counts, facts},
    ZABO_INSTRUCTIONS(ZABO_OP_INFO, )
#undef ZABO_OP_INFO
}};

constexpr int counts_of(Op op) {
  return kInstructionInfo[op].counts;
}
constexpr bool has_fact(Op op, InstructionFact fact) {
  return (kInstructionInfo[op].facts & fact) != 0;
}
// The one byte of an instruction that has one.
constexpr char byte_of(Op op) {
  return kInstructionInfo[op].bytes.size() == 1 ? kInstructionInfo[op].bytes[0] : throw "bytes";
}

// A call by name, which starts at a capital.
inline constexpr int kNameCallCounts = 1;

// The instruction of every byte; kOpCount for an ignored one.
inline constexpr std::array<Op, 256> kOpOfByte = [] {
  std::array<Op, 256> ops{};
  for (Op& op : ops) op = kOpCount;
  for (int i = 0; i < kOpCount; ++i) {
    for (char c : kInstructionInfo[i].bytes)
      ops[static_cast<unsigned char>(c)] = static_cast<Op>(i);
  }
  return ops;
}();

constexpr bool is_byte_of(Op op, char c) {
  return kOpOfByte[static_cast<unsigned char>(c)] == op;
}

// No byte means two instructions.
static_assert([] {
  int listed = 0;
  for (const InstructionInfo& info : kInstructionInfo)
    listed += static_cast<int>(info.bytes.size());
  int mapped = 0;
  for (Op op : kOpOfByte) mapped += op != kOpCount;
  return listed == mapped;
}());

}  // namespace zabo
