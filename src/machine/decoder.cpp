// The decoder: what the bytes at a position mean, read as the byte stepper reads them. Every
// entry it gives reads fewer than kDecodeWindow bytes from its position (those it looks at to
// decide, the byte that ends a literal or a name included), which is what lets a byte written
// by '\' forget just the window before it: up to kMaxLead blanks, then an instruction or a
// sequence read within kReach bytes.

#include <algorithm>
#include <cstring>
#include <string_view>

#include "machine/char_class.h"
#include "machine/decoded_form.h"
#include "machine/instruction_bodies.h"
#include "machine/runner_common.h"
#include "machine/text_scan.h"

namespace zabo {

namespace {

constexpr int kMaxLead = 8;
constexpr int kReach = kDecodeWindow - kMaxLead;
// Longer literals and names are rare enough to leave to the byte stepper.
constexpr int kMaxDigits = kReach - 8;
constexpr int kMaxName = kReach - 2;

DecodedEntry entry_of(DecodedKind kind, int length, int64_t operand = 0, int inner = 0) {
  return {static_cast<int32_t>(operand), static_cast<uint8_t>(kind), static_cast<uint8_t>(length),
          static_cast<uint8_t>(inner), 0};
}

// The kinds whose entry ends at a '(': the loop on its own and the sequences ending in it.
constexpr std::array<bool, kDecodedKindCount> kOpensLoop = [] {
  std::array<bool, kDecodedKindCount> opens{};
  opens[kDecoded_loop] = true;
#define ZABO_SET_OPENS(A, kind, ...) \
  opens[kDecoded_##kind] = Sequence<__VA_ARGS__>::kTail == kOp_loop;
  ZABO_DECODED_SEQUENCES(ZABO_SET_OPENS, )
#undef ZABO_SET_OPENS
  return opens;
}();

// The offset from p of the ')' that closes the '(' at p + paren, when it lies within the
// window; 0 otherwise. Every conditional of the language is a group entered or skipped, and a
// skip then needs no walk and no cache.
int close_within_window(const char* p, int paren) {
  const char* close = closing_paren_within(p + paren, kDecodeWindow - paren);
  return close == nullptr ? 0 : static_cast<int>(close - p);
}

void widen(DecodedRange& range, std::size_t index) {
  const auto i = static_cast<uint32_t>(index);
  if (range.from == range.to) {
    range = {i, i + 1};
  } else if (i < range.from) {
    range.from = i;
  } else if (i >= range.to) {
    range.to = i + 1;
  }
}

template <std::size_t N>
void clear(std::array<DecodedEntry, N>& entries, DecodedRange& range) {
  if (range.from < range.to) {
    std::memset(static_cast<void*>(entries.data() + range.from), 0,
                (range.to - range.from) * sizeof(DecodedEntry));
  }
  range = {0, 0};
}

// The bytes an entry of n bytes covers: the blanks after it too, when something other than the
// end of the text follows them. A step that ends before blanks and the scan that passes them
// then reach the same byte; before a NUL they do not (the NUL counts when scanned), so there the
// blanks stay for the runner to pass one entry at a time.
int with_blanks(const char* p, int n) {
  int k = n;
  while (k < kReach - 1 && is_blank(p[k])) ++k;
  if (k > n && (p[k] == 0 || is_blank(p[k]))) return n;
  return k;
}

// The kind of an instruction's own entry: those of the effect, run and flow forms have one.
constexpr std::array<uint8_t, kOpCount> kKindOfOp = [] {
  std::array<uint8_t, kOpCount> kinds{};
  for (uint8_t& kind : kinds) kind = kDecoded_bytes;
#define ZABO_KIND_OF_OP(A, name, bytes, counts, facts, form) \
  ZABO_KIND_OF_##form(ZABO_SET_KIND, name)
#define ZABO_SET_KIND(name) kinds[kOp_##name] = kDecoded_##name;
  ZABO_INSTRUCTIONS(ZABO_KIND_OF_OP, )
#undef ZABO_SET_KIND
#undef ZABO_KIND_OF_OP
  return kinds;
}();

// An entry of n bytes for an instruction or a sequence that ends in op: a write may change the
// bytes after it, so it covers no blanks.
DecodedEntry entry_ending_in(bool writes_text, DecodedKind kind, const char* p, int n,
                             int64_t operand = 0, int inner = 0) {
  return entry_of(kind, writes_text ? n : with_blanks(p, n), operand, inner);
}

// The call entry that takes a whole body in one go, by the kind of the body's first entry: a
// lone return, or a sequence that ends in it. 0 for any other.
constexpr std::array<uint8_t, kDecodedKindCount> kCallKindOfBody = [] {
  std::array<uint8_t, kDecodedKindCount> kinds{};
  kinds[kDecoded_return] = kDecoded_call_return;
#define ZABO_SET_CALL_KIND(A, kind, ...) kinds[kDecoded_##kind] = kDecoded_call_##kind;
  ZABO_DECODED_RETURN_SEQUENCES(ZABO_SET_CALL_KIND, )
#undef ZABO_SET_CALL_KIND
  return kinds;
}();

DecodedEntry decode_at(const PhraseTable& phrases, const char* p, bool decodable, bool whole_bodies,
                       int64_t& wide);
int read_digits(const char* p, int64_t& value);

// The instruction or sequence at p, which is neither a blank nor a NUL. whole_bodies: a call
// may take its phrase's body in its own entry (not for a body's first entry itself, which
// would follow a phrase that calls itself for ever).
DecodedEntry decode_instruction(const PhraseTable& phrases, const char* p, bool whole_bodies,
                                int64_t& wide) {
  if (is_capital(*p) && is_small(p[1])) {
    uint32_t hash;
    const char* end = scan_name_after_capital(p, hash);
    if (end - p > kMaxName) return entry_of(kDecoded_bytes, 0);
    int32_t slot = phrase_find_hashed(phrases, std::string_view(p, end - p), hash);
    if (slot < 0) return entry_of(kDecoded_bytes, 0);
    // The call comes back to the byte after the name, blanks or not. The body cannot change
    // while the entry lives: only what forgets every entry defines or loads a phrase.
    if (whole_bodies) {
      int64_t body_wide;
      const DecodedEntry body =
          decode_at(phrases, phrases.phrases[slot].body, true, false, body_wide);
      if (const uint8_t kind = kCallKindOfBody[body.kind]; kind != 0) {
        return entry_of(static_cast<DecodedKind>(kind), static_cast<int>(end - p), body.operand);
      }
    }
    // Where the body starts in the table's array of phrases: the call adds it to the array's
    // address, with no multiply by the size of a phrase.
    const auto body =
        static_cast<int64_t>(reinterpret_cast<const char*>(&phrases.phrases[slot].body) -
                             reinterpret_cast<const char*>(phrases.phrases.data()));
    return entry_of(kDecoded_call, static_cast<int>(end - p), body);
  }
  // A drop before another drop starts a run of them (below); one on its own may start a
  // sequence, or be one by itself.
  auto drop_at = [p](int k) {
    return is_byte_of(kOp_drop, p[k]) || (is_byte_of(kOp_X, p[k]) && !is_small(p[k + 1]));
  };
  const bool run_of_drops = drop_at(0) && drop_at(1);
  // The sequences, in the order of their list.
  int64_t operand = 0;
  int inner = 0;
  int n = 0;
  if (!run_of_drops) {
#define ZABO_TRY_SEQUENCE(A, kind, ...)                                                        \
  if ((n = Sequence<__VA_ARGS__>::match(p, operand, inner, kReach - 2)) > 0) {                 \
    return entry_ending_in(Sequence<__VA_ARGS__>::kWritesText, kDecoded_##kind, p, n, operand, \
                           inner);                                                             \
  }
    ZABO_DECODED_SEQUENCES(ZABO_TRY_SEQUENCE, )
  }
#undef ZABO_TRY_SEQUENCE
  const Op op = kOpOfByte[static_cast<unsigned char>(*p)];
  if (op == kOp_literal) {
    n = read_digits(p, operand);
    if (n == 0) return entry_of(kDecoded_bytes, 0);
    if (operand > kDecodedMaxLiteral) {
      wide = operand;
      return entry_of(kDecoded_literal_wide, with_blanks(p, n));
    }
    return entry_of(kDecoded_literal, with_blanks(p, n), operand);
  }
  if (op == kOp_drop || op == kOp_X) {  // an X here is not followed by a small letter
    // A run of drops, each a step of its own, as many as a sequence may count.
    n = 1;
    while (n < kDecodedMaxDrops && drop_at(n)) ++n;
    return entry_of(kDecoded_drop, with_blanks(p, n), n);
  }
  if (op == kOpCount || kKindOfOp[op] == kDecoded_bytes) return entry_of(kDecoded_bytes, 0);
  return entry_ending_in(has_fact(op, kWritesText), static_cast<DecodedKind>(kKindOfOp[op]), p, 1);
}

// The digits at p as the stepper reads them, saturating at the largest value; 0 digits when
// there is none, or more than the decoder reads.
int read_digits(const char* p, int64_t& value) {
  if (!is_digit(p[0])) return 0;
  int n = 1;
  int64_t v = p[0] - '0';
  while (is_digit(p[n])) {
    if (n == kMaxDigits) return 0;
    v = with_digit(v, p[n++] - '0');
  }
  value = v;
  return n;
}

}  // namespace

// The same for a literal a sequence holds: 0 digits too for a value above what an entry holds.
int read_literal(const char* p, int64_t& value) {
  int64_t v;
  const int n = read_digits(p, v);
  if (n == 0 || v > kDecodedMaxLiteral) return 0;
  value = v;
  return n;
}

DecodedEntry decode_entry(const PhraseTable& phrases, const char* p, bool decodable) {
  int64_t wide;
  return decode_at(phrases, p, decodable, true, wide);
}

namespace {

DecodedEntry decode_at(const PhraseTable& phrases, const char* p, bool decodable, bool whole_bodies,
                       int64_t& wide) {
  if (*p == 0) return entry_of(kDecoded_end, 0);
  if (!decodable) return entry_of(kDecoded_bytes, 0);
  // Blanks go with the instruction after them: scanned at a step's start or within it, they
  // lead to it all the same. Before the end of the text they stay on their own (the NUL counts
  // when scanned), and so do longer runs.
  int lead = 0;
  while (lead <= kMaxLead && is_blank(p[lead])) ++lead;
  if (lead > 0 && (lead > kMaxLead || p[lead] == 0)) {
    int k = lead;
    while (k < kDecodeWindow - 1 && is_blank(p[k])) ++k;
    return entry_of(kDecoded_blanks, k);
  }
  DecodedEntry e = decode_instruction(phrases, p + lead, whole_bodies, wide);
  if (e.kind != kDecoded_bytes) {
    e.length = static_cast<uint8_t>(e.length + lead);
    e.inner = static_cast<uint8_t>(e.inner + lead);
  }
  if (kOpensLoop[e.kind]) e.close = static_cast<uint8_t>(close_within_window(p, e.inner));
  return e;
}

}  // namespace

void decode_into(DecodedForm& form, DecodedEntry& e, const PhraseTable& phrases, const char* p,
                 bool decodable) {
  int64_t wide;
  e = decode_at(phrases, p, decodable, true, wide);
  if (e.kind == kDecoded_literal_wide) {
    if (form.wide_count == form.wide.size()) {
      e = entry_of(kDecoded_bytes, 0);
    } else {
      form.wide[form.wide_count] = wide;
      e.operand = static_cast<int32_t>(form.wide_count++);
    }
  }
  if (&e >= form.program.data() && &e < form.program.data() + form.program.size()) {
    const auto at = static_cast<std::size_t>(&e - form.program.data());
    widen(form.program_decoded, at);
    const std::size_t last = std::min(at + std::max(e.length, e.close), form.program.size() - 1);
    for (std::size_t i = at; i <= last; ++i) form.program_read[i / 64] |= uint64_t{1} << (i % 64);
  } else {
    widen(form.bodies_decoded, static_cast<std::size_t>(&e - form.bodies.data()));
  }
}

void decoded_forget_all(DecodedForm& form) {
  if (form.program_decoded.from < form.program_decoded.to) {
    // The bytes read reach a window beyond the last entry.
    const std::size_t first = form.program_decoded.from / 64;
    const std::size_t last = std::min<std::size_t>((form.program_decoded.to + kDecodeWindow) / 64,
                                                   form.program_read.size() - 1);
    std::fill(form.program_read.begin() + first, form.program_read.begin() + last + 1, 0);
  }
  clear(form.program, form.program_decoded);
  clear(form.bodies, form.bodies_decoded);
  form.wide_count = 0;
}

void decoded_forget_window(DecodedForm& form, std::size_t at) {
  std::size_t from = at >= kDecodeWindow - 1 ? at - (kDecodeWindow - 1) : 0;
  std::size_t to = at + 1;
  from = std::max<std::size_t>(from, form.program_decoded.from);
  to = std::min<std::size_t>(to, form.program_decoded.to);
  for (std::size_t i = from; i < to; ++i) form.program[i].kind = kDecoded_undecoded;
}

}  // namespace zabo
