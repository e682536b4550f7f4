// The bodies of the instructions that both runners take themselves, each written once: the
// plain effects on the stacks (Effect<>), the literal-operator family (LiteralThen<>), the fused
// sequences of the decoded form as compositions of those (Sequence<>), and the bodies of ( ) .
// that each runner expands with exits of its own. The list they belong to is instruction_set.h;
// the rules the runners keep around them are in doc/internals.md.
//
// The runners keep the top of S in a local (top: the top slot, or slot 0 when S is empty, with
// s the stack's slot 0 and s_full its last slot), so the bodies take it by reference; they are
// always inlined, so that each runner's code is what it would be written out in place.
#pragma once

#include <bit>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "io/print.h"
#include "machine/char_class.h"
#include "machine/instruction_set.h"
#include "machine/machine.h"
#include "machine/phrase_table.h"
#include "machine/runner_common.h"

namespace zabo {

#define ZABO_INLINE [[gnu::always_inline]] inline

// The frame both runners keep for a whole run, in locals rather than in the machine: the top of
// S and the instruction count. Code outside a runner may read or change the machine, so the
// frame goes back to it before such a call (ZABO_STORE_FRAME) and is read again after it
// (ZABO_LOAD_FRAME).
#define ZABO_RUNNER_FRAME(ctx)                                                          \
  Machine& m = (ctx).machine;                                                           \
  const PhraseTable& phrases = (ctx).phrases;                                           \
  Value* const s = m.s_stack.data();                                                    \
  /* The top slot of S, or slot 0 (never written, so it reads as 0) when S is empty. */ \
  Value* top = s + (m.s_depth < 0 ? 0 : m.s_depth);                                     \
  Value* const s_full = s + kStackCapacity;                                             \
  int64_t count = m.instruction_count
#define ZABO_STORE_FRAME() (m.s_depth = static_cast<int32_t>(top - s), m.instruction_count = count)
#define ZABO_LOAD_FRAME() (top = s + m.s_depth, count = m.instruction_count)

// Every full stack ends the line the same way: the message with the depth, then stop_flag, which
// the run tests after the step. Kept out of line, since no loop that runs long ever gets here.
[[gnu::cold, gnu::noinline]] inline void report_overflow(Context& ctx, const char* message,
                                                         int32_t depth) {
  print_format(ctx, message, depth);
  ctx.machine.stop_flag.store(1, std::memory_order_relaxed);
}
inline constexpr const char* kSOverflow = "Depassement de pile !! (%d)\n";
inline constexpr const char* kMOverflow = "Depassement de memoire !! (%d)\n";
inline constexpr const char* kCallOverflow = "Depassement de la pile phrase !! (%d)\n";
inline constexpr const char* kLoopOverflow = "Depassement de la pile boucle !! (%d)\n";

// The operators' values, a the lower value and b the top.
ZABO_INLINE Value value_add(Value a, Value b) {
  return wrap_add(a, b);
}
ZABO_INLINE Value value_subtract(Value a, Value b) {
  return wrap_sub(a, b);
}
ZABO_INLINE Value value_multiply(Value a, Value b) {
  return wrap_mul(a, b);
}
// Truncated toward zero; by 0 gives 0; the one overflowing quotient wraps.
ZABO_INLINE Value value_divide(Value a, Value b) {
  return b == 0 ? 0 : (b == -1 ? wrap_sub(0, a) : a / b);
}
// With the sign of the dividend; by 0 gives 0.
ZABO_INLINE Value value_remainder(Value a, Value b) {
  return (b == 0 || b == -1) ? 0 : a % b;
}

// The byte at position i of the text register, as a char value; 0 outside it.
ZABO_INLINE Value char_at(const Machine& m, Value i) {
  return (i < 1 || i > m.text_length)
             ? 0
             : char_value_of(static_cast<unsigned char>(m.text_register[i - 1]));
}
// Writes char value c at position i of the text register when both are right, and gives the
// byte written; null otherwise.
ZABO_INLINE char* write_char_at(Machine& m, Value i, Value c) {
  if (m.text_register == nullptr || i < 1 || i > m.text_length || !is_char_value(c)) {
    return nullptr;
  }
  char* at = m.text_register + (i - 1);
  *at = static_cast<char>(c & 0xFF);
  return at;
}

// An effect on the stacks. Runners use it as
//   if (acts(...)) { if (hands_off(...)) <call out>; apply(...); }
// where hands_off says the effect would reach outside the machine (a full stack's message, the
// product's warning): the byte stepper then runs call_out with the machine's frame stored
// (and goes on to apply only when kAppliesAfterCallOut), the decoded runner hands the step to
// the byte stepper. kNeeds, kDelta and kGrows describe S for composing sequences: the values
// it acts on, the change of depth, the room it needs above the top while it runs.
template <Op kOp>
struct Effect;

struct EffectDefaults {
  static constexpr int kGrows = 0;
  // The same for M: the values it takes from M, the change of M's depth, the room it needs there.
  static constexpr int kMNeeds = 0, kMDelta = 0, kMGrows = 0;
  static constexpr bool kCanHandOff = false;       // hands_off may be true
  static constexpr bool kHandsOffByValue = false;  // hands_off reads the values, not only depths
  static constexpr bool kAppliesAfterCallOut = false;
  ZABO_INLINE static bool hands_off(const Value*, const Value*, const Machine&) { return false; }
  static void call_out(Context&) {}
};

// # : the two values on top change places.
template <>
struct Effect<kOp_swap> : EffectDefaults {
  static constexpr int kNeeds = 2, kDelta = 0;
  ZABO_INLINE static bool acts(const Value* top, const Value* s, const Machine&) {
    return top - s >= 2;
  }
  ZABO_INLINE static void apply(Value*& top, Machine&) {
    Value b = *top;
    *top = top[-1];
    top[-1] = b;
  }
};

// + - * / % : the lower value and the top give one value.
template <Value (*kValue)(Value, Value)>
struct Operator : EffectDefaults {
  static constexpr int kNeeds = 2, kDelta = -1;
  ZABO_INLINE static bool acts(const Value* top, const Value* s, const Machine&) {
    return top - s >= 2;
  }
  ZABO_INLINE static void apply(Value*& top, Machine&) {
    top[-1] = kValue(top[-1], *top);
    --top;
  }
  // The literal v pushed and the operator run at once: the push and the pop cancel out.
  ZABO_INLINE static void apply_to_literal(Value*& top, Machine&, Value v) {
    *top = kValue(*top, v);
  }
  ZABO_INLINE static bool hands_off_values(Value, Value) { return false; }
};
template <>
struct Effect<kOp_add> : Operator<value_add> {};
template <>
struct Effect<kOp_subtract> : Operator<value_subtract> {};
template <>
struct Effect<kOp_divide> : Operator<value_divide> {
  // By a power of two, 2^k given: a shift, the quotient rounded toward zero all the same.
  ZABO_INLINE static Value by_power_of_two(Value a, Value v) {
    const Value bias = (a >> 63) & (v - 1);
    return (a + bias) >> std::countr_zero(static_cast<uint64_t>(v));
  }
};
template <>
struct Effect<kOp_remainder> : Operator<value_remainder> {
  // By a power of two: a mask, with the sign of the dividend all the same.
  ZABO_INLINE static Value by_power_of_two(Value a, Value v) {
    const Value bias = (a >> 63) & (v - 1);
    return ((a + bias) & (v - 1)) - bias;
  }
};
// A product of two values above 2,000,000,000 is warned of, then computed all the same.
template <>
struct Effect<kOp_multiply> : Operator<value_multiply> {
  static constexpr bool kCanHandOff = true;
  static constexpr bool kHandsOffByValue = true;
  static constexpr bool kAppliesAfterCallOut = true;
  ZABO_INLINE static bool hands_off_values(Value a, Value b) {
    return b > 2000000000 && a > 2000000000;
  }
  ZABO_INLINE static bool hands_off(const Value* top, const Value*, const Machine&) {
    return hands_off_values(top[-1], *top);
  }
  [[gnu::cold, gnu::noinline]] static void call_out(Context& ctx) {
    const Machine& m = ctx.machine;
    print_format(ctx, "* overflow T=%lld N=%lld\n", static_cast<long long>(m.s_stack[m.s_depth]),
                 static_cast<long long>(m.s_stack[m.s_depth - 1]));
  }
};

// A full S: the value is not pushed, the message is given and S is emptied.
struct PushesOnS : EffectDefaults {
  static constexpr int kGrows = 1;
  static constexpr bool kCanHandOff = true;
  ZABO_INLINE static bool hands_off(const Value* top, const Value* s_full, const Machine&) {
    return top == s_full;
  }
  static void call_out(Context& ctx) {
    report_overflow(ctx, kSOverflow, kStackCapacity);
    ctx.machine.s_depth = 0;
  }
};

// A literal: its value pushed.
template <>
struct Effect<kOp_literal> : PushesOnS {
  static constexpr int kNeeds = 0, kDelta = 1;
  ZABO_INLINE static void apply_to_literal(Value*& top, Machine&, Value v) {
    top[1] = v;
    ++top;
  }
};

// = : the top pushed again.
template <>
struct Effect<kOp_duplicate> : PushesOnS {
  static constexpr int kNeeds = 1, kDelta = 1;
  ZABO_INLINE static bool acts(const Value* top, const Value* s, const Machine&) {
    return top != s;
  }
  ZABO_INLINE static void apply(Value*& top, Machine&) {
    top[1] = *top;
    ++top;
  }
};

// > : the top of M moves to S; when S is full it is lost.
template <>
struct Effect<kOp_from_m> : PushesOnS {
  static constexpr int kNeeds = 0, kDelta = 1;
  static constexpr int kMNeeds = 1, kMDelta = -1;
  ZABO_INLINE static bool acts(const Value*, const Value*, const Machine& m) {
    return m.m_depth > 0;
  }
  ZABO_INLINE static void apply(Value*& top, Machine& m) { *++top = m.m_stack[--m.m_depth]; }
  static void call_out(Context& ctx) {
    --ctx.machine.m_depth;
    PushesOnS::call_out(ctx);
  }
};

// < : the top of S moves to M; it leaves S before M is tried, so a full M loses it and is
// emptied.
template <>
struct Effect<kOp_to_m> : EffectDefaults {
  static constexpr int kNeeds = 1, kDelta = -1;
  // A full M is where it hands off: the room a sequence checks for.
  static constexpr int kMDelta = 1, kMGrows = 1;
  static constexpr bool kCanHandOff = true;
  ZABO_INLINE static bool acts(const Value* top, const Value* s, const Machine&) {
    return top != s;
  }
  ZABO_INLINE static bool hands_off(const Value*, const Value*, const Machine& m) {
    return m.m_depth == kStackCapacity;
  }
  ZABO_INLINE static void apply(Value*& top, Machine& m) { m.m_stack[m.m_depth++] = *top--; }
  static void call_out(Context& ctx) {
    Machine& m = ctx.machine;
    --m.s_depth;
    report_overflow(ctx, kMOverflow, m.m_depth);
    m.m_depth = 0;
  }
};

// | and X: the top dropped. The decoder takes runs of them in one entry.
template <>
struct Effect<kOp_drop> : EffectDefaults {
  static constexpr int kNeeds = 1, kDelta = -1;
  ZABO_INLINE static bool acts(const Value* top, const Value* s, const Machine&) {
    return top != s;
  }
  ZABO_INLINE static void apply(Value*& top, Machine&) { --top; }
  // n of them.
  ZABO_INLINE static void apply_run(Value*& top, Value* s, int64_t n) {
    top = top - s > n ? top - n : s;
  }
};
// The most drops one entry takes: a run counts no more than a sequence may.
inline constexpr int kDecodedMaxDrops = kDecodedMaxCount / counts_of(kOp_drop);
static_assert(kDecodedMaxDrops * counts_of(kOp_drop) <= kDecodedMaxCount);

// : : the top, a position of the text register, becomes the char value there.
template <>
struct Effect<kOp_read_char> : EffectDefaults {
  static constexpr int kNeeds = 1, kDelta = 0;
  ZABO_INLINE static bool acts(const Value* top, const Value* s, const Machine& m) {
    return top != s && m.text_register != nullptr;
  }
  ZABO_INLINE static void apply(Value*& top, Machine& m) { *top = char_at(m, *top); }
  // Without a text register the literal stays as it is.
  ZABO_INLINE static void apply_to_literal(Value*& top, Machine& m, Value i) {
    if (m.text_register != nullptr) i = char_at(m, i);
    *++top = i;
  }
  ZABO_INLINE static bool hands_off_values(Value, Value) { return false; }
};

// \ : the char value below the top written at the position on top; both values stay. It writes
// a text, so it gives the byte written (or null) for the runner to forget what read it.
template <>
struct Effect<kOp_write_char> : EffectDefaults {
  static constexpr int kNeeds = 2, kDelta = 0;
  ZABO_INLINE static bool acts(const Value* top, const Value* s, const Machine&) {
    return top - s >= 2;
  }
  ZABO_INLINE static char* apply(Value*& top, Machine& m) {
    return write_char_at(m, *top, top[-1]);
  }
  ZABO_INLINE static char* apply_to_literal(Value*& top, Machine& m, Value i) {
    top[1] = i;
    ++top;
    return write_char_at(m, i, top[-1]);
  }
  ZABO_INLINE static bool hands_off_values(Value, Value) { return false; }
};

// The facts the runners rely on, checked against the bodies: an instruction that always calls
// out has no body of its own (the decoder leaves it to the byte stepper), and an effect that
// may set stop_flag does so only where it hands off, so that the decoded runner meets the flag
// after the byte stepper's step, where it tests it.
#define ZABO_CHECK_FACTS(A, name, bytes, counts, facts, form) ZABO_CHECK_FACTS_##form(name)
#define ZABO_CHECK_FACTS_own(name)
#define ZABO_CHECK_FACTS_flow(name) \
  static_assert(!has_fact(kOp_##name, kCallsOut), "a flow instruction calls out");
#define ZABO_CHECK_FACTS_effect(name)                                               \
  static_assert(!has_fact(kOp_##name, kCallsOut), "an effect calls out always");    \
  static_assert(!has_fact(kOp_##name, kMayStop) || Effect<kOp_##name>::kCanHandOff, \
                "an effect that may stop must hand off where it does");
#define ZABO_CHECK_FACTS_run(name) ZABO_CHECK_FACTS_effect(name)
ZABO_INSTRUCTIONS(ZABO_CHECK_FACTS, )
#undef ZABO_CHECK_FACTS_run
#undef ZABO_CHECK_FACTS_effect
#undef ZABO_CHECK_FACTS_flow
#undef ZABO_CHECK_FACTS_own
#undef ZABO_CHECK_FACTS

// Runs the effect of op and gives the byte it wrote into a text: null unless the list says op
// writes one, so that a runner's forgetting follows from that fact.
template <Op kOp>
ZABO_INLINE const char* apply_effect(Value*& top, Machine& m) {
  using E = Effect<kOp>;
  constexpr bool kWrites = has_fact(kOp, kWritesText);
  static_assert(kWrites == !std::is_void_v<decltype(E::apply(top, m))>,
                "an effect gives the byte it writes exactly when the list says it writes a text");
  if constexpr (kWrites) {
    return E::apply(top, m);
  } else {
    E::apply(top, m);
    return nullptr;
  }
}

// A phrase call's frame: ret to return to and the caller's loops; the caller has checked the
// call stack's room, and goes on at the phrase's body. (The body is read after these stores, as
// a runner's own code would read it, so that no register holds the slot across them.)
// The two stacks of a call move together, so frame is both depths (the runner moves them).
ZABO_INLINE void push_call_at(Machine& m, int32_t frame, Position ret) {
  m.call_stack[frame] = ret;
  m.loop_save_stack[frame] = m.loop_depth;
}
ZABO_INLINE void push_call(Machine& m, Position ret) {
  push_call_at(m, m.call_depth, ret);
  ++m.call_depth;
  ++m.loop_save_depth;
}

// ---- Parts of the decoded form's sequences ------------------------------------------------
//
// A part matches its bytes (match: how many, 0 when it does not), counts, and applies its effect
// assuming S holds what it needs (the sequence checks that once, for all its parts, at its
// start). kEndsStep: a step ends after it, so a sequence that goes on past it holds a step end.

// An effect's own byte.
// Its acts() must follow from the depths alone (S's and M's), which the sequence checks: so not
// ':' (which needs the text register).
template <Op kOp>
struct One {
  using E = Effect<kOp>;
  static_assert(kOp != kOp_read_char, "acts on more than the depths");
  static constexpr Op kTail = kOpCount;
  static constexpr int kCounts = counts_of(kOp), kNeeds = E::kNeeds, kDelta = E::kDelta,
                       kGrows = E::kGrows, kMNeeds = E::kMNeeds, kMDelta = E::kMDelta,
                       kMGrows = E::kMGrows;
  static constexpr bool kEndsStep = true, kHandsOffByValue = E::kHandsOffByValue,
                        kWritesText = has_fact(kOp, InstructionFact::kWritesText);
  static constexpr int kCountsOnExit = 0;
  // The drop is also an X that starts no name.
  static int match(const char* p, int64_t&) {
    if constexpr (kOp == kOp_drop) {
      if (is_byte_of(kOp_X, *p) && !is_small(p[1])) return 1;
    }
    return is_byte_of(kOp, *p) ? 1 : 0;
  }
  ZABO_INLINE static auto apply(Value*& top, Machine& m, Value) { return E::apply(top, m); }
  ZABO_INLINE static bool hands_off(const Value* top, Value) {
    if constexpr (E::kHandsOffByValue) return E::hands_off_values(top[-1], *top);
    return false;
  }
};

// A literal and the instruction right after it, taken at once: one body per instruction for the
// whole family (apply_to_literal), as the byte stepper's literal does it too.
int read_literal(const char* p, int64_t& value);
template <Op kOp>
struct LiteralThen {
  using E = Effect<kOp>;
  static constexpr Op kTail = kOpCount;
  static constexpr int kCounts = counts_of(kOp_literal) + counts_of(kOp);
  // The literal is pushed first: S needs its room, and the instruction finds it on top.
  static constexpr int kNeeds = E::kNeeds - 1, kDelta = 1 + E::kDelta,
                       kGrows = 1 + (E::kGrows > 0 ? E::kGrows : 0), kMNeeds = E::kMNeeds,
                       kMDelta = E::kMDelta, kMGrows = E::kMGrows;
  static constexpr bool kEndsStep = true, kHandsOffByValue = E::kHandsOffByValue,
                        kWritesText = has_fact(kOp, InstructionFact::kWritesText);
  static constexpr int kCountsOnExit = 0;
  static int match(const char* p, int64_t& operand) {
    int64_t v;
    const int n = read_literal(p, v);
    if (n == 0 || !is_byte_of(kOp, p[n])) return 0;
    operand = v;
    return n + 1;
  }
  ZABO_INLINE static auto apply(Value*& top, Machine& m, Value v) {
    return E::apply_to_literal(top, m, v);
  }
  ZABO_INLINE static bool hands_off(const Value* top, Value v) {
    return E::hands_off_values(*top, v);
  }
};

// The same for / and % by a literal that is a power of two (2/, 256%), as most literal divisors
// are: a shift or a mask instead of a division.
template <Op kOp>
struct LiteralPowerOfTwoThen : LiteralThen<kOp> {
  static int match(const char* p, int64_t& operand) {
    int64_t v;
    const int n = LiteralThen<kOp>::match(p, v);
    if (n == 0 || v <= 0 || (v & (v - 1)) != 0) return 0;
    operand = v;
    return n;
  }
  ZABO_INLINE static void apply(Value*& top, Machine&, Value v) {
    *top = Effect<kOp>::by_power_of_two(*top, v);
  }
};

// A literal on its own: pushed, and the scan goes on within the step to the part after it.
struct Literal {
  using E = Effect<kOp_literal>;
  static constexpr Op kTail = kOpCount;
  static constexpr int kCounts = counts_of(kOp_literal), kNeeds = 0, kDelta = 1, kGrows = 1,
                       kMNeeds = 0, kMDelta = 0, kMGrows = 0;
  static constexpr bool kEndsStep = false, kHandsOffByValue = false, kWritesText = false;
  static constexpr int kCountsOnExit = 0;
  static int match(const char* p, int64_t& operand) {
    int64_t v;
    const int n = read_literal(p, v);
    if (n > 0) operand = v;
    return n;
  }
  ZABO_INLINE static void apply(Value*& top, Machine& m, Value v) {
    E::apply_to_literal(top, m, v);
  }
  ZABO_INLINE static bool hands_off(const Value*, Value) { return false; }
};

// ( ) or . ending a sequence: the runner goes on with that instruction's own code, which counts
// it, at the byte the entry's inner offset gives.
template <Op kOp>
struct Then {
  static_assert(kOp == kOp_loop || kOp == kOp_loop_end || kOp == kOp_return);
  static constexpr Op kTail = kOp;
  static constexpr int kCounts = 0, kNeeds = 0, kDelta = 0, kGrows = 0, kMNeeds = 0, kMDelta = 0,
                       kMGrows = 0;
  static constexpr bool kEndsStep = false, kHandsOffByValue = false, kWritesText = false;
  static constexpr int kCountsOnExit = 0;
  static int match(const char* p, int64_t&) { return is_byte_of(kOp, *p) ? 1 : 0; }
  ZABO_INLINE static void apply(Value*&, Machine&, Value) {}
  ZABO_INLINE static bool hands_off(const Value*, Value) { return false; }
};

// ) and the drop after it: every loop of the library drops its counter when it ends, and every
// conditional ends in 0)X. The drop runs only where the scan goes on past the ')' (the loop's
// last pass, or a ')' outside any loop); inner is where the ')' stands.
struct ThenLoopEndDrop : Then<kOp_loop_end> {
  static constexpr int kBlanksBefore = 3;
  static constexpr int kCountsOnExit = counts_of(kOp_drop);
  static int match(const char* p, int64_t& operand) {
    if (!is_byte_of(kOp_loop_end, *p)) return 0;
    int at = 1;
    while (at <= kBlanksBefore && is_blank(p[at])) ++at;
    const int n = One<kOp_drop>::match(p + at, operand);
    return n > 0 ? at + n : 0;
  }
};

// What a sequence's parts add up to, in one record computed once (outside the sequence, which is
// not complete while its own members are worked out).
template <class... Parts>
struct SequenceShape {
  Op tail;          // ( ) . when the last part is one, whose own code then takes over
  int inner_steps;  // step ends passed within it, before its last one
  int min_depth;    // the fewest values S must hold at the start ...
  int room;         // ... and the room above the top, for every part to act as written
  int m_min_depth;  // the same for M
  int m_room;
  int by_value_at;   // the part that may hand off by the values it meets; -1 for none
  bool writes_text;  // its last part writes a text
  // ( ) . and a write only last; one part at most hands off by value, after parts that leave
  // M alone (its values are worked out from S's before anything runs)
  bool well_formed;
};
template <class... Parts>
constexpr SequenceShape<Parts...> shape_of() {
  constexpr int kParts = sizeof...(Parts);
  const Op tails[] = {Parts::kTail...};
  const bool ends[] = {Parts::kEndsStep...};
  const int needs[] = {Parts::kNeeds...};
  const int deltas[] = {Parts::kDelta...};
  const int grows[] = {Parts::kGrows...};
  const bool by_value[] = {Parts::kHandsOffByValue...};
  const bool writes[] = {Parts::kWritesText...};
  const int m_needs[] = {Parts::kMNeeds...};
  const int m_deltas[] = {Parts::kMDelta...};
  const int m_grows[] = {Parts::kMGrows...};
  SequenceShape<Parts...> shape{tails[kParts - 1], 0, 0, 0, 0, 0, -1, writes[kParts - 1], true};
  int depth = 0;
  int m_depth = 0;
  bool m_touched = false;
  for (int i = 0; i < kParts; ++i) {
    if (i + 1 < kParts) {
      shape.inner_steps += ends[i];
      if (tails[i] != kOpCount || writes[i]) shape.well_formed = false;
    }
    if (by_value[i]) {
      if (shape.by_value_at >= 0 || m_touched) shape.well_formed = false;
      shape.by_value_at = i;
    }
    if (needs[i] - depth > shape.min_depth) shape.min_depth = needs[i] - depth;
    if (depth + grows[i] > shape.room) shape.room = depth + grows[i];
    depth += deltas[i];
    if (m_needs[i] - m_depth > shape.m_min_depth) shape.m_min_depth = m_needs[i] - m_depth;
    if (m_depth + m_grows[i] > shape.m_room) shape.m_room = m_depth + m_grows[i];
    m_depth += m_deltas[i];
    m_touched = m_touched || m_needs[i] != 0 || m_deltas[i] != 0 || m_grows[i] != 0;
  }
  return shape;
}

// A sequence of parts, taken in one jump by the decoded runner. What it counts, the step ends
// it holds and what S must hold for it all follow from its parts.
template <class... Parts>
struct Sequence {
  static constexpr SequenceShape<Parts...> kShape = shape_of<Parts...>();
  static constexpr Op kTail = kShape.tail;
  // What the parts count, the tail's own count included, and what runs after a ')' that ends
  // its loop.
  static constexpr int kCountsOnExit =
      std::tuple_element_t<sizeof...(Parts) - 1, std::tuple<Parts...>>::kCountsOnExit;
  static constexpr int kCounts =
      (Parts::kCounts + ...) + (kTail == kOpCount ? 0 : counts_of(kTail)) + kCountsOnExit;
  // Counted before the tail's own code runs.
  static constexpr int kCountsBeforeTail = (Parts::kCounts + ...);
  static constexpr int kInnerSteps = kShape.inner_steps;
  static constexpr int kMinDepth = kShape.min_depth;
  static constexpr int kRoom = kShape.room;
  static constexpr bool kWritesText = kShape.writes_text;
  static_assert(kCounts <= kDecodedMaxCount, "a sequence counts more than the guard's margin");
  static_assert(kShape.well_formed,
                "( ) . and a write stand only last, one hand-off by value, before M is used");
  static constexpr int kMMinDepth = kShape.m_min_depth;
  static constexpr int kMRoom = kShape.m_room;

  // S holds what the parts need: otherwise a part would do nothing or overflow, and the byte
  // stepper takes the steps one by one.
  ZABO_INLINE static bool fits(const Value* top, const Value* s, const Value* s_full) {
    bool deep_enough, room_enough;
    if constexpr (kMinDepth == 0) {
      deep_enough = true;
    } else if constexpr (kMinDepth == 1) {
      deep_enough = top != s;
    } else {
      deep_enough = top - s >= kMinDepth;
    }
    if constexpr (kRoom == 0) {
      room_enough = true;
    } else if constexpr (kRoom == 1) {
      room_enough = top != s_full;
    } else {
      room_enough = top + (kRoom - 1) < s_full;
    }
    return deep_enough && room_enough;
  }
  // The same, with M's depth too, for sequences that use M.
  ZABO_INLINE static bool fits(const Value* top, const Value* s, const Value* s_full,
                               const Machine& m) {
    bool m_fits = true;
    if constexpr (kMMinDepth > 0) m_fits = m.m_depth >= kMMinDepth;
    if constexpr (kMRoom > 0) m_fits = m_fits && m.m_depth <= kStackCapacity - kMRoom;
    return fits(top, s, s_full) && m_fits;
  }
  // One part may hand off by the values it meets; the runner tests that before any part runs,
  // so where that part is not the first, the parts before it run first on a copy of the top of
  // S (they leave M alone) to give it the values it will meet.
  static constexpr bool kHandsOffByValue = kShape.by_value_at >= 0;
  ZABO_INLINE static bool hands_off(const Value* top, Machine& m, Value operand) {
    if constexpr (kShape.by_value_at <= 0) {
      using First = std::tuple_element_t<0, std::tuple<Parts...>>;
      (void)m;
      return First::hands_off(top, operand);
    } else {
      Value copy[kMinDepth + kRoom + 1] = {};
      for (int i = 0; i < kMinDepth; ++i) copy[kMinDepth - i] = top[-i];
      Value* t = copy + kMinDepth;
      return hands_off_after<0, Parts...>(t, m, operand);
    }
  }
  template <int kAt, class Part, class... Rest>
  ZABO_INLINE static bool hands_off_after(Value*& t, Machine& m, Value operand) {
    if constexpr (kAt == kShape.by_value_at) {
      return Part::hands_off(t, operand);
    } else {
      Part::apply(t, m, operand);
      return hands_off_after<kAt + 1, Rest...>(t, m, operand);
    }
  }
  // The parts' effects in order; the byte the last one wrote, if it writes.
  ZABO_INLINE static const char* apply(Value*& top, Machine& m, Value operand) {
    return apply_parts<Parts...>(top, m, operand);
  }
  template <class First, class... Rest>
  ZABO_INLINE static const char* apply_parts(Value*& top, Machine& m, Value operand) {
    if constexpr (sizeof...(Rest) > 0) {
      First::apply(top, m, operand);
      return apply_parts<Rest...>(top, m, operand);
    } else if constexpr (First::kWritesText) {
      return First::apply(top, m, operand);
    } else {
      First::apply(top, m, operand);
      return nullptr;
    }
  }
  // The bytes at p, as many as the parts match, and the literal's value: 0 when they do not
  // all match, or when they reach beyond reach bytes. A few blanks may stand between two
  // parts, as they do in a text written to be read: the scan passes them within the step, or
  // at the start of the next one, where no guard can stop the run inside the sequence either.
  // inner is where the tail's byte stands.
  static int match(const char* p, int64_t& operand, int& inner, int reach) {
    int n = 0;
    int at = 0;
    const bool all = (match_part<Parts>(p, n, at, operand) && ...);
    inner = kTail == kOpCount ? 0 : at;
    return all && n <= reach ? n : 0;
  }
  static constexpr int kBlanksBetweenParts = 3;
  template <class Part>
  static bool match_part(const char* p, int& n, int& at, int64_t& operand) {
    at = n;
    if (n > 0) {
      while (at - n < kBlanksBetweenParts && is_blank(p[at])) ++at;
    }
    const int k = Part::match(p + at, operand);
    n = at + k;
    return k > 0;
  }
};

// ---- Bodies of ( ) . ------------------------------------------------------------------------
//
// Expanded in each runner, which defines the exits they name (see doc/internals.md). The runner's
// locals top, count, limit and m are the frame.

// ) : back to just after the '(' on top of the loop stack while the top of S is above 0 (slot 0
// is never written, so an empty S reads as 0). The one test of stop_flag inside a step: a loop
// that never ends its step can still be interrupted. Exits: PASS_ON() (a ')' outside any loop,
// or the loop's last pass: the scan continues after it), REPEAT_AT(q) (the scan continues at q),
// STEP_ENDS_AFTER() (interrupted: the step ends after it).
#define ZABO_BODY_LOOP_END()                                                                      \
  ++count;                                                                                        \
  if (m.loop_depth == 0) PASS_ON();                                                               \
  if (*top > 0) {                                                                                 \
    if (m.stop_flag.load(std::memory_order_relaxed) == 0 && !(kBudgetEndsLoops && count > limit)) \
      REPEAT_AT(m.loop_stack[m.loop_depth] + 1);                                                  \
    STEP_ENDS_AFTER();                                                                            \
  }                                                                                               \
  --m.loop_depth;                                                                                 \
  PASS_ON();

// . : back to where the phrase was called from, with the caller's loops; outside any phrase
// passed over. Exits: PASS_ON(), RETURN_TO(q) (the step ends at q). The runner says where the
// call depth is (CALL_DEPTH()) and pops a frame (POP_CALL(): the frame's index, which is both
// depths after the pop).
#define ZABO_BODY_RETURN()                   \
  ++count;                                   \
  if (CALL_DEPTH() == 0) PASS_ON();          \
  {                                          \
    const int32_t frame = POP_CALL();        \
    Position back = m.call_stack[frame];     \
    m.loop_depth = m.loop_save_stack[frame]; \
    RETURN_TO(back);                         \
  }

// ( at paren: enters the loop while the top of S is above 0, or passes over it to after its ')'.
// Exits: LOOP_STACK_FULL() and NO_CLOSING_PAREN() (uncounted yet: the message, or the hand-off),
// ENTER_LOOP() (the scan continues after the '('), SKIP_TO(q) (the scan continues at q).
// CLOSING_PAREN(q) is the runner's way to find the ')' of the '(' at q.
#define ZABO_BODY_LOOP(paren)                        \
  if (*top > 0) {                                    \
    if (m.loop_depth == kStackCapacity) [[unlikely]] \
      LOOP_STACK_FULL();                             \
    ++count;                                         \
    m.loop_stack[++m.loop_depth] = (paren);          \
    ENTER_LOOP();                                    \
  } else {                                           \
    Position close = CLOSING_PAREN(paren);           \
    if (!close) [[unlikely]]                         \
      NO_CLOSING_PAREN();                            \
    ++count;                                         \
    SKIP_TO(close + 1);                              \
  }

}  // namespace zabo
