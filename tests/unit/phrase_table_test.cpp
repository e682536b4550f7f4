/*
 * Exercises the phrase table through phrase_find and phrase_define, directly or through
 * World::define, which drops the returned slot: lookups by whole name, redefinition in place,
 * cutting of fields that are too long, and a table at capacity.
 */
#include <gtest/gtest.h>

#include <string>

#include "world.h"

namespace zabo::testing {

// Lookups use the exact, case-sensitive whole name. A prefix, or a longer name that shares the
// prefix, returns -1, and so does any name looked up in an empty table.
TEST(PhraseTable, FindsByExactWholeName) {
  World w;
  EXPECT_EQ(phrase_find(w.phrases, "Carre"), -1);
  w.define("Carre", "=*.");
  w.define("carre", "X.");
  w.define("CarreBis", "==.");
  EXPECT_EQ(phrase_find(w.phrases, "Carre"), 0);
  EXPECT_EQ(phrase_find(w.phrases, "carre"), 1);
  EXPECT_EQ(phrase_find(w.phrases, "CarreBis"), 2);
  EXPECT_EQ(phrase_find(w.phrases, "Carr"), -1);
  EXPECT_EQ(phrase_find(w.phrases, "CarreB"), -1);
}

// Redefining a name reuses its slot, so the count stays at 2. The blanks, newline and tab that
// lead the new body are dropped. A null comment keeps the old one, while a given comment replaces
// it.
TEST(PhraseTable, RedefinitionKeepsSlotAndComment) {
  World w;
  w.define("Un", "1.", "\"premier\"");
  w.define("Deux", "2.");
  w.define("Un", "  \n\t11.");
  EXPECT_EQ(w.phrases.phrase_count, 2);
  EXPECT_STREQ(w.phrases.phrases[0].body, "11.");
  EXPECT_STREQ(w.phrases.phrases[0].comment, "\"premier\"");
  w.define("Un", "111.", "\"autre\"");
  EXPECT_STREQ(w.phrases.phrases[0].comment, "\"autre\"");
  // A shorter body leaves nothing of the longer one behind.
  for (int i = 4; i < kBodyMax + 1; ++i) EXPECT_EQ(w.phrases.phrases[0].body[i], 0);
}

// A 300-byte body keeps its first 255 bytes, while a 79-byte comment and a 64-letter name are kept
// whole.
TEST(PhraseTable, CutsLongFieldsToTheirSize) {
  World w;
  std::string body(300, '+');
  std::string comment = "\"" + std::string(77, 'c') + "\"";
  std::string name(64, 'a');
  name[0] = 'N';
  w.define(name, body.c_str(), comment.c_str());
  ASSERT_EQ(phrase_find(w.phrases, name), 0);
  EXPECT_EQ(std::string(w.phrases.phrases[0].body), std::string(255, '+'));
  EXPECT_EQ(std::string(w.phrases.phrases[0].comment), comment);
  EXPECT_EQ(std::string(w.phrases.phrases[0].name), name);
}

TEST(PhraseTable, FullTableRefusesNewNamesButRedefines) {
  World w;
  for (int i = 0; i < kPhraseCapacity; ++i) {
    // Two letters taken from i give each slot a distinct name: i = 27 gives "Pbb".
    std::string name = "P" + std::string(1, 'a' + i % 26) + std::string(1, 'a' + i / 26);
    EXPECT_EQ(phrase_define(w.phrases, name, "1.", nullptr), i);
  }
  // A new name in a full table gets -1 and changes nothing, yet an existing name is still
  // redefined in its own slot.
  EXPECT_EQ(phrase_define(w.phrases, "Nouveau", "2.", nullptr), -1);
  EXPECT_EQ(w.phrases.phrase_count, kPhraseCapacity);
  EXPECT_EQ(phrase_find(w.phrases, "Nouveau"), -1);
  EXPECT_EQ(phrase_define(w.phrases, "Pdd", "3.", nullptr), 81);  // 'P' 'd' 'd': 3 + 26*3
  EXPECT_STREQ(w.phrases.phrases[81].body, "3.");
  for (int i = 0; i < kPhraseCapacity; ++i) {
    std::string name = "P" + std::string(1, 'a' + i % 26) + std::string(1, 'a' + i / 26);
    EXPECT_EQ(phrase_find(w.phrases, name), i) << name;
  }
}

}  // namespace zabo::testing
