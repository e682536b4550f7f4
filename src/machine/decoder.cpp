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
  return {operand, static_cast<uint8_t>(kind), static_cast<uint8_t>(length),
          static_cast<uint8_t>(inner)};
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

// The digits at p as the stepper reads them, saturating at the largest value; 0 digits when
// there is none, or more than the decoder takes.
int read_literal(const char* p, int64_t& value) {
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

// A literal and what the decoder takes with it, from p.
DecodedEntry decode_literal(const char* p) {
  int64_t v;
  int n = read_literal(p, v);
  if (n == 0) return entry_of(kDecoded_bytes, 0);
  if (p[n] == '-') {
    if (p[n + 1] == ')')
      return entry_of(kDecoded_literal_subtract_loop_end, with_blanks(p, n + 2), v, n + 1);
    if (p[n + 1] == '.')
      return entry_of(kDecoded_literal_subtract_return, with_blanks(p, n + 2), v, n + 1);
    return entry_of(kDecoded_literal_subtract, with_blanks(p, n + 1), v);
  }
  if (p[n] == '+') {
    if (p[n + 1] == ')') {
      return entry_of(kDecoded_literal_add_loop_end, with_blanks(p, n + 2), v, n + 1);
    }
    return entry_of(kDecoded_literal_add, with_blanks(p, n + 1), v);
  }
  if (p[n] == ':') return entry_of(kDecoded_literal_read_char, with_blanks(p, n + 1), v);
  // The write may change the bytes after it, so it covers no blanks.
  if (p[n] == '\\') return entry_of(kDecoded_literal_write_char, n + 1, v);
  return entry_of(kDecoded_literal, with_blanks(p, n), v);
}

// An operator byte at p followed by a literal and '-': the sequence's kind and entry, or the
// operator's own.
DecodedEntry decode_with_literal_subtract(const char* p, DecodedKind alone, DecodedKind with,
                                          DecodedKind with_loop) {
  int64_t v;
  int n = read_literal(p + 1, v);
  if (n > 0 && p[1 + n] == '-') {
    if (with_loop != alone && p[2 + n] == '(') {
      return entry_of(with_loop, with_blanks(p, n + 3), v, n + 2);
    }
    return entry_of(with, with_blanks(p, n + 2), v);
  }
  return entry_of(alone, with_blanks(p, 1));
}

// The instruction or sequence at p, which is neither a blank nor a NUL.
DecodedEntry decode_instruction(const PhraseTable& phrases, const char* p) {
  if (is_digit(*p)) return decode_literal(p);
  if (is_capital(*p) && is_small(p[1])) {
    uint32_t hash;
    const char* end = scan_name_after_capital(p, hash);
    if (end - p > kMaxName) return entry_of(kDecoded_bytes, 0);
    int32_t slot = phrase_find_hashed(phrases, std::string_view(p, end - p), hash);
    if (slot < 0) return entry_of(kDecoded_bytes, 0);
    // The call comes back to the byte after the name, blanks or not.
    return entry_of(kDecoded_call, static_cast<int>(end - p), slot);
  }
  switch (static_cast<unsigned char>(*p)) {
    case '#':
      return decode_with_literal_subtract(p, kDecoded_swap, kDecoded_swap_literal_subtract,
                                          kDecoded_swap);
    case '=':
      return decode_with_literal_subtract(p, kDecoded_duplicate,
                                          kDecoded_duplicate_literal_subtract,
                                          kDecoded_duplicate_literal_subtract_loop);
    case '+':
      return entry_of(kDecoded_add, with_blanks(p, 1));
    case '-':
      return entry_of(kDecoded_subtract, with_blanks(p, 1));
    case '*':
      return entry_of(kDecoded_multiply, with_blanks(p, 1));
    case '/':
      return entry_of(kDecoded_divide, with_blanks(p, 1));
    case '%':
      return entry_of(kDecoded_remainder, with_blanks(p, 1));
    case '|':
    case 'X': {  // not followed by a small letter: that would be a name
      // A run of drops, each a step of its own, as many as a sequence may count.
      int n = 1;
      while (n < kDecodedMaxCount && (p[n] == '|' || (p[n] == 'X' && !is_small(p[n + 1])))) ++n;
      return entry_of(kDecoded_drop, with_blanks(p, n), n);
    }
    case '<':
      return entry_of(kDecoded_to_m, with_blanks(p, 1));
    case '>':
      return entry_of(kDecoded_from_m, with_blanks(p, 1));
    case ':':
      return entry_of(kDecoded_read_char, with_blanks(p, 1));
    case '\\':
      // Its own write may change the bytes after it, so it covers no blanks.
      return entry_of(kDecoded_write_char, 1);
    case '(':
      return entry_of(kDecoded_loop, with_blanks(p, 1), 0, 0);
    case ')':
      return entry_of(kDecoded_loop_end, with_blanks(p, 1));
    case '.':
      return entry_of(kDecoded_return, with_blanks(p, 1));
    default:
      return entry_of(kDecoded_bytes, 0);
  }
}

}  // namespace

DecodedEntry decode_entry(const PhraseTable& phrases, const char* p, bool decodable) {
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
  DecodedEntry e = decode_instruction(phrases, p + lead);
  if (e.kind != kDecoded_bytes) {
    e.length = static_cast<uint8_t>(e.length + lead);
    e.inner = static_cast<uint8_t>(e.inner + lead);
  }
  return e;
}

void decode_into(DecodedForm& form, DecodedEntry& e, const PhraseTable& phrases, const char* p,
                 bool decodable) {
  e = decode_entry(phrases, p, decodable);
  if (&e >= form.program.data() && &e < form.program.data() + form.program.size()) {
    const auto at = static_cast<std::size_t>(&e - form.program.data());
    widen(form.program_decoded, at);
    const std::size_t last = std::min(at + e.length, form.program.size() - 1);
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
}

void decoded_forget_window(DecodedForm& form, std::size_t at) {
  std::size_t from = at >= kDecodeWindow - 1 ? at - (kDecodeWindow - 1) : 0;
  std::size_t to = at + 1;
  from = std::max<std::size_t>(from, form.program_decoded.from);
  to = std::min<std::size_t>(to, form.program_decoded.to);
  for (std::size_t i = from; i < to; ++i) form.program[i].kind = kDecoded_undecoded;
}

}  // namespace zabo
