// The table of user-defined phrases: 100 fixed slots, filled in order of first definition and
// never emptied, with a hash index so that a call costs the same whatever the table holds.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zabo {

inline constexpr int32_t kPhraseCapacity = 100;
inline constexpr int kNameMax = 64;  // every name the scanner accepts can be stored whole
inline constexpr int kBodyMax = 255;
inline constexpr int kCommentMax = 79;

struct Phrase {
  char name[kNameMax + 1];
  char body[kBodyMax + 1];
  char comment[kCommentMax + 1];
};

inline constexpr int kPhraseIndexSize = 256;  // a power of two, well above the capacity

struct PhraseTable {
  std::array<Phrase, kPhraseCapacity> phrases;
  int32_t phrase_count;
  // Open addressing over name hashes: slot + 1, or 0 for an empty bucket.
  std::array<uint8_t, kPhraseIndexSize> index;
  std::array<uint8_t, kPhraseCapacity> name_length;
  // 1 for a phrase typed at the prompt (defined or redefined) since the last save.
  std::array<uint8_t, kPhraseCapacity> unsaved;
};

// The hash the stepper computes while it scans a name, one byte at a time.
constexpr uint32_t phrase_hash_step(uint32_t hash, unsigned char byte) {
  return hash * 31 + byte;
}

// The lookup behind every call by name: a few buckets at most, and names compared byte by byte
// in place, without a library call, since most are short.
inline int32_t phrase_find_hashed(const PhraseTable& table, std::string_view name, uint32_t hash) {
  for (uint32_t b = hash;; ++b) {
    uint8_t entry = table.index[b % kPhraseIndexSize];
    if (entry == 0) return -1;
    int32_t slot = entry - 1;
    if (table.name_length[slot] != name.size()) continue;
    const char* stored = table.phrases[slot].name;
    std::size_t i = 0;
    while (i < name.size() && stored[i] == name[i]) ++i;
    if (i == name.size()) return slot;
  }
}
// Index of the phrase with exactly this name, or -1.
int32_t phrase_find(const PhraseTable& table, std::string_view name);

// How many phrases were typed at the prompt since the last save.
int32_t phrase_unsaved_count(const PhraseTable& table);

// Empties the table as at program start.
void phrase_table_clear(PhraseTable& table);

// Stores a definition; the leading white space of the body is skipped and it is kept to 255
// bytes; a null or empty comment keeps the earlier one. Returns the slot written, or -1 when
// the name is new and all 100 slots are taken (nothing is stored then).
int32_t phrase_define(PhraseTable& table, std::string_view name, const char* body,
                      const char* comment);

}  // namespace zabo
