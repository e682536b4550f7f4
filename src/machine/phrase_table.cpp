/*
 * Keeps the phrase table: each name is hashed with the scanner's own per-byte step, stored in the
 * next free slot, and indexed by linear probing, with each bucket holding slot + 1. A definition
 * looks the name up first, so redefining rewrites the body in place and only a new name takes a
 * slot and a bucket. Lookups stop at the first empty bucket.
 */
#include "machine/phrase_table.h"

#include <cstring>

#include "io/bounded_copy.h"
#include "machine/char_class.h"

namespace zabo {

namespace {

// Folding phrase_hash_step over the bytes gives the hash the stepper builds while scanning, so
// both lookups probe the same buckets.
uint32_t hash_of(std::string_view name) {
  uint32_t hash = 0;
  for (char c : name) hash = phrase_hash_step(hash, static_cast<unsigned char>(c));
  return hash;
}

}  // namespace

void phrase_table_clear(PhraseTable& table) {
  std::memset(&table, 0, sizeof table);
}

int32_t phrase_unsaved_count(const PhraseTable& table) {
  int32_t count = 0;
  for (int32_t i = 0; i < table.phrase_count; ++i) count += table.unsaved[i] != 0;
  return count;
}

int32_t phrase_find(const PhraseTable& table, std::string_view name) {
  // A name longer than any stored one cannot match, so it returns -1 without hashing.
  if (name.size() > kNameMax) return -1;
  return phrase_find_hashed(table, name, hash_of(name));
}

int32_t phrase_define(PhraseTable& table, std::string_view name, const char* body,
                      const char* comment) {
  // A 70-byte name is kept as its first 64 bytes, both for the lookup and for the stored copy.
  if (name.size() > kNameMax) name = name.substr(0, kNameMax);
  int32_t slot = phrase_find(table, name);
  if (slot < 0) {
    if (table.phrase_count >= kPhraseCapacity) return -1;
    slot = table.phrase_count++;
    Phrase& p = table.phrases[slot];
    std::memset(p.name, 0, sizeof p.name);
    std::memcpy(p.name, name.data(), name.size());
    table.name_length[slot] = static_cast<uint8_t>(name.size());
    // Probing always ends, since at most 100 of the 256 buckets are ever taken.
    uint32_t b = hash_of(name);
    while (table.index[b % kPhraseIndexSize] != 0) ++b;
    table.index[b % kPhraseIndexSize] = static_cast<uint8_t>(slot + 1);
  }
  Phrase& p = table.phrases[slot];
  if (body) {
    while (is_blank(*body)) ++body;
  }
  copy_bounded(p.body, body, kBodyMax);
  if (comment && *comment) copy_bounded(p.comment, comment, kCommentMax);
  return slot;
}

}  // namespace zabo
