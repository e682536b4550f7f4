// The two scans of program text that the stepper and the library parser share: a phrase name,
// and the ')' that closes a '('. They are inline because the stepper runs them on every call by
// name and every skipped loop.
#pragma once

#include <array>
#include <cstdint>

#include "machine/char_class.h"
#include "machine/machine.h"
#include "machine/phrase_table.h"

namespace zabo {

// The stepper's entry: the rest of a name whose capital and small letter its dispatch has
// already seen. A name is the longest run of name letters up to kNameMax bytes; the letter after
// that belongs to the text that follows. Returns the end of the name and leaves in hash the
// phrase_hash_step of its bytes, as the phrase table's index uses it. Checking the first two
// bytes again here cost the stepper 10-15% on calls, so the full test is a separate entry below.
inline Position scan_name_after_capital(Position name, uint32_t& hash) {
  uint32_t h = phrase_hash_step(phrase_hash_step(0, name[0]), name[1]);
  Position e = name + 2;
  while (e - name < kNameMax && is_name_letter(*e)) h = phrase_hash_step(h, *e++);
  hash = h;
  return e;
}

// The entry for everyone else: true when a phrase name starts at p (a capital, then a small
// letter; the accented letters 0x82 to 0x97 count as small), with its length (2 to kNameMax).
inline bool name_starts_at(Position p, int& length) {
  if (!is_capital(p[0]) || !is_small(p[1])) return false;
  uint32_t hash;
  length = static_cast<int>(scan_name_after_capital(p, hash) - p);
  return true;
}

// Only parentheses and the end of the text stop the walk to a closing ')', so a skipped loop
// body is passed over in a tight loop that looks at nothing else.
inline constexpr std::array<bool, 256> kParenWalkStops = [] {
  std::array<bool, 256> stops{};
  stops[0] = stops['('] = stops[')'] = true;
  return stops;
}();

// The ')' that closes the '(' at open, nested groups passed over; null when the text ends first.
// Nothing else counts inside: strings, '.' and section marks are passed over like any byte.
inline Position closing_paren(Position open) {
  int depth = 0;
  for (Position p = open;; ++p) {
    while (!kParenWalkStops[static_cast<unsigned char>(*p)]) ++p;
    if (*p == 0) return nullptr;
    depth += *p == '(' ? 1 : -1;
    if (depth < 1) return p;
  }
}

// The same walk, looking no further than limit bytes from open: the ')' there, or null.
inline Position closing_paren_within(Position open, int limit) {
  int depth = 0;
  for (int k = 0; k < limit; ++k) {
    if (open[k] == 0) return nullptr;
    if (open[k] == '(') ++depth;
    if (open[k] == ')' && --depth == 0) return open + k;
  }
  return nullptr;
}

// The scan cache's miss for the group that opens at p: walked as above and stamped with the
// current generation. Out of line, so that the runners' loops keep their registers.
[[gnu::cold, gnu::noinline]] const ParenCacheEntry& scan_cache_learn_paren(ScanCache& cache,
                                                                           Position p);

// closing_paren(p), from the scan cache while it holds.
inline Position closing_paren_cached(ScanCache& cache, Position p) {
  const ParenCacheEntry* known = &cache.parens[scan_cache_slot(p)];
  if (known->at != p || known->generation != cache.generation) [[unlikely]] {
    known = &scan_cache_learn_paren(cache, p);
  }
  return known->close;
}

}  // namespace zabo
