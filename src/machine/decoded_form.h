// The decoded form of the texts the machine runs. For every byte position of the program
// buffer's first kDecodedProgramSpan bytes and of every phrase body there is one entry: what
// the bytes from that position on mean (a literal and its value, a known phrase and its slot,
// an operator, a few common sequences taken together), worked out once by the decoder
// (decoder.cpp) and then run by the decoded runner (decoded_run.cpp) without reading the bytes
// again. Since entries are indexed by position, any position can be entered, a stale one too.
//
// An entry holds until it is forgotten, which sets it back to undecoded (all zero): every entry
// at the start of every run and whenever a text or the phrase table may have changed as a
// whole (L, P); a byte written by '\' forgets only the entries that read it, which all stand
// in the kDecodeWindow positions up to it (the whole rule: doc/internals.md). Only the range
// of entries decoded since the last forgetting is cleared, so a short line costs little to
// forget.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/instruction_set.h"
#include "machine/phrase_table.h"

namespace zabo {

// The fused sequences, each a composition of the parts in instruction_bodies.h: One<op>, an
// instruction's own byte; LiteralThen<op>, a literal and the instruction right after it; Then<op>,
// a ( ) or . whose own code ends the sequence. What a sequence counts, the room it needs and the
// step ends inside it follow from its parts. The decoder tries them in this order and takes the
// first whose bytes all match, so a longer one stands before its prefix. Adding one is a line
// here (doc/internals.md).
//
// Those that end in the return come first, in a list of their own: a call to a phrase whose body
// is one of them is taken whole in the call's entry (call_<kind>). No other sequence can need to
// stand before one of them, since a '.' ends every sequence it is in.
// clang-format off
#define ZABO_DECODED_RETURN_SEQUENCES(S, A)                                                    \
  S(A, literal_subtract_return,         LiteralThen<kOp_subtract>, Then<kOp_return>)           \
  S(A, literal_add_return,              LiteralThen<kOp_add>, Then<kOp_return>)                \
  S(A, literal_multiply_return,         LiteralThen<kOp_multiply>, Then<kOp_return>)           \
  S(A, literal_shift_return,            LiteralPowerOfTwoThen<kOp_divide>, Then<kOp_return>)   \
  S(A, literal_divide_return,           LiteralThen<kOp_divide>, Then<kOp_return>)             \
  S(A, literal_mask_return,             LiteralPowerOfTwoThen<kOp_remainder>, Then<kOp_return>) \
  S(A, literal_remainder_return,        LiteralThen<kOp_remainder>, Then<kOp_return>)          \
  S(A, literal_return,                  Literal, Then<kOp_return>)                             \
  S(A, duplicate_multiply_return,       One<kOp_duplicate>, One<kOp_multiply>, Then<kOp_return>) \
  S(A, add_return,                      One<kOp_add>, Then<kOp_return>)                        \
  S(A, subtract_return,                 One<kOp_subtract>, Then<kOp_return>)                   \
  S(A, multiply_return,                 One<kOp_multiply>, Then<kOp_return>)                   \
  S(A, divide_return,                   One<kOp_divide>, Then<kOp_return>)                     \
  S(A, remainder_return,                One<kOp_remainder>, Then<kOp_return>)                  \
  S(A, swap_return,                     One<kOp_swap>, Then<kOp_return>)                       \
  S(A, duplicate_return,                One<kOp_duplicate>, Then<kOp_return>)                  \
  S(A, drop_return,                     One<kOp_drop>, Then<kOp_return>)                       \
  S(A, to_m_return,                     One<kOp_to_m>, Then<kOp_return>)                       \
  S(A, from_m_return,                   One<kOp_from_m>, Then<kOp_return>)

#define ZABO_DECODED_OTHER_SEQUENCES(S, A)                                                     \
  S(A, literal_subtract_loop_end_drop,  LiteralThen<kOp_subtract>, ThenLoopEndDrop)            \
  S(A, literal_subtract_loop_end,       LiteralThen<kOp_subtract>, Then<kOp_loop_end>)         \
  S(A, literal_subtract,                LiteralThen<kOp_subtract>)                             \
  S(A, literal_add_loop_end,            LiteralThen<kOp_add>, Then<kOp_loop_end>)              \
  S(A, literal_add,                     LiteralThen<kOp_add>)                                  \
  /* the end of the language's conditional, (...0): the group runs once */                    \
  S(A, literal_loop_end_drop,           Literal, ThenLoopEndDrop)                              \
  S(A, literal_loop_end,                Literal, Then<kOp_loop_end>)                           \
  /* a loop's end and the drop of its counter */                                              \
  S(A, loop_end_drop,                   ThenLoopEndDrop)                                       \
  S(A, literal_multiply,                LiteralThen<kOp_multiply>)                             \
  /* a division by a power of two is a shift, a remainder a mask */                          \
  S(A, literal_shift,                   LiteralPowerOfTwoThen<kOp_divide>)                     \
  S(A, literal_divide,                  LiteralThen<kOp_divide>)                               \
  S(A, literal_mask,                    LiteralPowerOfTwoThen<kOp_remainder>)                  \
  S(A, literal_remainder,               LiteralThen<kOp_remainder>)                            \
  S(A, literal_read_char,               LiteralThen<kOp_read_char>)                            \
  S(A, literal_write_char,              LiteralThen<kOp_write_char>)                           \
  S(A, swap_literal_subtract,           One<kOp_swap>, LiteralThen<kOp_subtract>)              \
  S(A, duplicate_literal_subtract_loop, One<kOp_duplicate>, LiteralThen<kOp_subtract>,         \
                                        Then<kOp_loop>)                                        \
  S(A, duplicate_literal_subtract,      One<kOp_duplicate>, LiteralThen<kOp_subtract>)         \
  S(A, duplicate_multiply,              One<kOp_duplicate>, One<kOp_multiply>)                 \
  S(A, duplicate_add,                   One<kOp_duplicate>, One<kOp_add>)                      \
  S(A, duplicate_to_m,                  One<kOp_duplicate>, One<kOp_to_m>)                     \
  S(A, duplicate_duplicate,             One<kOp_duplicate>, One<kOp_duplicate>)                \
  S(A, duplicate_from_m,                One<kOp_duplicate>, One<kOp_from_m>)                   \
  S(A, swap_subtract,                   One<kOp_swap>, One<kOp_subtract>)                      \
  S(A, swap_divide,                     One<kOp_swap>, One<kOp_divide>)                        \
  S(A, to_m_swap,                       One<kOp_to_m>, One<kOp_swap>)                          \
  S(A, to_m_subtract,                   One<kOp_to_m>, One<kOp_subtract>)                      \
  S(A, to_m_remainder,                  One<kOp_to_m>, One<kOp_remainder>)                     \
  S(A, from_m_swap,                     One<kOp_from_m>, One<kOp_swap>)                        \
  S(A, from_m_add,                      One<kOp_from_m>, One<kOp_add>)                         \
  S(A, from_m_subtract,                 One<kOp_from_m>, One<kOp_subtract>)                    \
  /* a drop on its own, which the general run of drops would clamp and count as a run */       \
  S(A, drop_one,                        One<kOp_drop>)

#define ZABO_DECODED_SEQUENCES(S, A) \
  ZABO_DECODED_RETURN_SEQUENCES(S, A) ZABO_DECODED_OTHER_SEQUENCES(S, A)

// What an entry means, with the runner's label for it (op_<name> in decoded_run.cpp): a few
// kinds of the decoded form's own, then one per instruction of the effect, run and flow forms
// (instruction_set.h), then one per sequence. One list gives the runner's jump tables and the
// decoder's kinds.
#define ZABO_DECODED_KINDS(KIND)                                                               \
  KIND(undecoded)  /* not decoded since last forgotten: decode it now */                       \
  KIND(bytes)      /* anything else: the byte stepper takes the step on */                     \
  KIND(end)        /* the NUL that ends a text */                                              \
  KIND(blanks)     /* blanks, passed over within the step */                                   \
  KIND(literal)    /* 123 */                                                                   \
  KIND(literal_wide) /* one above what an entry holds, its value kept aside */                 \
  KIND(call)       /* Name, of a known phrase */                                               \
  ZABO_INSTRUCTIONS(ZABO_KIND_OF_INSTRUCTION, KIND)                                            \
  ZABO_DECODED_SEQUENCES(ZABO_KIND_OF_SEQUENCE, KIND)                                         \
  /* a call to a phrase whose body is a lone return, or one sequence that ends in it */        \
  KIND(call_return)                                                                            \
  ZABO_DECODED_RETURN_SEQUENCES(ZABO_KIND_OF_CALL_SEQUENCE, KIND)
#define ZABO_KIND_OF_INSTRUCTION(KIND, name, bytes, counts, facts, form) \
  ZABO_KIND_OF_##form(KIND, name)
#define ZABO_KIND_OF_own(KIND, name)
#define ZABO_KIND_OF_effect(KIND, name) KIND(name)
#define ZABO_KIND_OF_run(KIND, name) KIND(name)  /* up to kDecodedMaxDrops of them: XXX */
#define ZABO_KIND_OF_flow(KIND, name) KIND(name)
#define ZABO_KIND_OF_SEQUENCE(KIND, kind, ...) KIND(kind)
#define ZABO_KIND_OF_CALL_SEQUENCE(KIND, kind, ...) KIND(call_##kind)
// clang-format on

enum DecodedKind : uint8_t {
#define ZABO_KIND_ENUM(name) kDecoded_##name,
  ZABO_DECODED_KINDS(ZABO_KIND_ENUM)
#undef ZABO_KIND_ENUM
      kDecodedKindCount
};

// Eight bytes, so that a position's entry is one scaled index from it (the runner's dispatch):
// a literal above what the operand holds is left to the byte stepper.
struct DecodedEntry {
  // A literal's value; where a called phrase's body starts in the array of phrases (for
  // call_<kind>, its body's literal); the number of drops of a run.
  int32_t operand;
  uint8_t kind;    // a DecodedKind; 0, undecoded, is what a cleared entry says
  uint8_t length;  // bytes to where the text goes on after it, blanks included
  uint8_t inner;   // where in it the '(' of a loop stands
  // Where the ')' that closes that '(' stands, when it lies within the window; 0 otherwise.
  uint8_t close;
};
static_assert(sizeof(DecodedEntry) == 8);
// The largest literal an entry holds; larger ones are kept aside (DecodedForm::wide).
inline constexpr int64_t kDecodedMaxLiteral = INT32_MAX;
// How many of those a run keeps at most; beyond, the byte stepper reads them.
inline constexpr std::size_t kDecodedWideLiterals = 1024;

// Lines typed, sections and most programs are far shorter; text beyond runs on the byte stepper.
inline constexpr std::size_t kDecodedProgramSpan = std::size_t{64} << 10;
// An entry reads no byte beyond this many from its position: a '\' that writes a byte needs to
// forget only the entries in the window that ends at it.
inline constexpr int kDecodeWindow = 40;
inline constexpr std::size_t kPhraseTextsSize = sizeof(std::array<Phrase, kPhraseCapacity>);
// The most instructions an entry counts; the runner keeps that margin to the guard limit.
inline constexpr int kDecodedMaxCount = 4;

// Entries decoded since the last forgetting lie in [from, to).
struct DecodedRange {
  uint32_t from;
  uint32_t to;
};

struct DecodedForm {
  // The window's worth beyond the span: an entry near its end may go on just past it.
  std::array<DecodedEntry, kDecodedProgramSpan + kDecodeWindow> program;
  // Indexed by the position's offset in the phrase table's array of phrases; only the bodies'
  // entries are ever used.
  std::array<DecodedEntry, kPhraseTextsSize> bodies;
  DecodedRange program_decoded;
  DecodedRange bodies_decoded;
  // The values of the literal_wide entries decoded since the last forgetting of them all.
  std::array<int64_t, kDecodedWideLiterals> wide;
  uint32_t wide_count;
  // One bit per byte of the program buffer that an entry's meaning depends on: the bytes from
  // its position to its length, the byte there included, and on to the ')' it knows. An entry that
  // hands its step to the byte stepper depends only on its own byte, which must not have become the
  // end of the text: the stepper reads the others as they are. Cleared with the entries.
  std::array<uint64_t, (kDecodedProgramSpan + kDecodeWindow + 63) / 64> program_read;
};

// What the bytes at p mean, for the decoded runner. decodable is false for positions the runner
// must leave to the byte stepper (beyond the span).
DecodedEntry decode_entry(const PhraseTable& phrases, const char* p, bool decodable);
// Decodes the entry of position p into e, one of the form's entries, and notes it as decoded.
void decode_into(DecodedForm& form, DecodedEntry& e, const PhraseTable& phrases, const char* p,
                 bool decodable);

// Every entry is forgotten.
void decoded_forget_all(DecodedForm& form);
// The entries of the program buffer that read the byte at written are forgotten: those decoded
// in the window that ends at it.
void decoded_forget_window(DecodedForm& form, std::size_t at);
// The same, for '\' in the loops that rewrite their own text: most writes are to bytes no entry
// has read (data kept in the text, such as a string), and those forget nothing.
inline void decoded_forget_around(DecodedForm& form, const char* program_buffer,
                                  const char* written) {
  const auto at = static_cast<std::size_t>(written - program_buffer);
  if (at < form.program.size() && (form.program_read[at / 64] >> (at % 64) & 1) != 0) {
    decoded_forget_window(form, at);
  }
}

}  // namespace zabo
