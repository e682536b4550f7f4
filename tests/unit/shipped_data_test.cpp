// The help text and the standard library that ship with the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "machine/phrase_table.h"
#include "platform/codepage.h"
#include "world.h"
#include "temp_dir.h"

namespace zabo::testing {

namespace {

// The data directory comes from a macro the build must define, and these tests read the shipped
// files straight from it.
const std::string kDataDir = ZABO_SOURCE_DATADIR;

// Splits on line feeds. A last line without one is kept, a trailing one adds no empty line, and an
// empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Defines the library's phrases straight from its lines (name, tab, body, tab, comment), so
// that the phrases are tried on their own, whatever reads library files.
void define_library(World& w) {
  for (std::string line : lines_of(read_file(kDataDir + "/zalib.txt"))) {
    // The line is converted in place to the machine's code page, as the loader converts files, so
    // that the comparison with L in the last test holds.
    ansi_to_oem(line.data(), line.size());
    std::size_t tab1 = line.find('\t');
    // With no tab at all, tab1 + 1 wraps to 0 and the second search also yields npos, so any line
    // with fewer than two tabs fails the assertion below.
    std::size_t tab2 = line.find('\t', tab1 + 1);
    // A failing ASSERT returns from this helper only, so the calling test goes on with the phrases
    // defined up to that line.
    ASSERT_NE(tab2, std::string::npos) << line;
    std::string body = line.substr(tab1 + 1, tab2 - tab1 - 1);
    std::string comment = line.substr(tab2 + 1);
    // phrase_define gives -1 when it refuses, as it does for a new name in a full table.
    ASSERT_GE(phrase_define(w.phrases, line.substr(0, tab1), body.c_str(), comment.c_str()), 0);
  }
}

}  // namespace

TEST(ShippedData, HelpIsLongEnoughToPageAndItsQuotesPair) {
  std::string help = read_file(kDataDir + "/zahelp.txt");
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.find('\r'), std::string::npos);
  std::vector<std::string> lines = lines_of(help);
  EXPECT_GT(lines.size(), 120u);
  for (const std::string& line : lines) {
    // A stray apostrophe would colour the rest of the line.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\'') % 2, 0) << line;
    EXPECT_LE(line.size(), 80u) << line;
  }
  // Windows-1252 on disk: the section sign is its byte 0xA7, and no UTF-8 sequence is left.
  EXPECT_NE(help.find('\xA7'), std::string::npos);
  EXPECT_EQ(help.find("\xC3\xA9"), std::string::npos);
}

TEST(ShippedData, LibraryStartsWithPuissanceAndEveryPhraseHasAComment) {
  std::string lib = read_file(kDataDir + "/zalib.txt");
  EXPECT_EQ(lib.find('\r'), std::string::npos);
  EXPECT_EQ(lib.find('\xA7'), std::string::npos);  // no section: loading leaves the stacks alone
  World w;
  define_library(w);
  ASSERT_GE(w.phrases.phrase_count, 13);
  EXPECT_STREQ(w.phrases.phrases[0].name, "Puissance");
  for (int32_t i = 0; i < w.phrases.phrase_count; ++i) {
    const Phrase& p = w.phrases.phrases[i];
    SCOPED_TRACE(p.name);
    std::size_t comment = std::strlen(p.comment);
    // The comment must be quoted at both ends and be no longer than 79 bytes, the length the
    // phrase table keeps whole.
    EXPECT_GE(comment, 4u);
    EXPECT_LE(comment, 79u);
    EXPECT_EQ(p.comment[0], '"');
    EXPECT_EQ(p.comment[comment - 1], '"');
    std::size_t body = std::strlen(p.body);
    // Each body holds exactly one '.', and that '.' is its last byte.
    EXPECT_EQ(p.body[body - 1], '.');
    EXPECT_EQ(std::count(p.body, p.body + body, '.'), 1);
  }
}

// One call of a library phrase: the line to run, the S stack it should leave from the bottom up,
// and what it should print.
struct PhraseCase {
  const char* line;
  std::vector<Value> stack;
  std::string printed;
};

TEST(ShippedData, EveryLibraryPhraseComputesWhatItsCommentSays) {
  constexpr Value kMax = std::numeric_limits<Value>::max();
  // Literals are digits only, so negative arguments are built by subtracting from 0, as in "0 2 -
  // 3 Puissance". 2^62 and 20! (2432902008176640000) are the largest such results that fit the
  // signed 64-bit Value. Values below the operands, like the 9 of "9 3 4 Puissance", must stay in
  // place.
  const PhraseCase cases[] = {
      {"2 10 Puissance", {1024}, ""},
      {"3 0 Puissance", {1}, ""},
      {"0 0 Puissance", {1}, ""},
      {"7 1 Puissance", {7}, ""},
      {"0 2 - 3 Puissance", {-8}, ""},
      {"2 62 Puissance", {Value{1} << 62}, ""},
      {"9 3 4 Puissance", {9, 81}, ""},
      {"5 Carre", {25}, ""},
      {"0 4 - Carre", {16}, ""},
      {"3 Cube", {27}, ""},
      {"0 2 - Cube", {-8}, ""},
      {"5 Oppose", {-5}, ""},
      {"0 5 - Oppose", {5}, ""},
      {"0 9 - Absolu", {9}, ""},
      {"9 Absolu", {9}, ""},
      {"0 Absolu", {0}, ""},
      {"1 0 9 - Absolu", {1, 9}, ""},
      {"7 Signe", {1}, ""},
      {"0 Signe", {0}, ""},
      {"0 7 - Signe", {-1}, ""},
      {"4 4 7 - Signe", {4, -1}, ""},
      {"3 5 Minimum", {3}, ""},
      {"5 3 Minimum", {3}, ""},
      {"4 4 Minimum", {4}, ""},
      {"0 2 - 1 Minimum", {-2}, ""},
      {"9 8 7 Minimum", {9, 7}, ""},
      {"3 5 Maximum", {5}, ""},
      {"5 3 Maximum", {5}, ""},
      {"4 4 Maximum", {4}, ""},
      {"0 2 - 1 Maximum", {1}, ""},
      {"1 8 9 Maximum", {1, 9}, ""},
      {"5 Factorielle", {120}, ""},
      {"0 Factorielle", {1}, ""},
      {"1 Factorielle", {1}, ""},
      {"20 Factorielle", {2432902008176640000}, ""},
      {"0 3 - Factorielle", {1}, ""},
      {"10 Somme", {55}, ""},
      {"0 Somme", {0}, ""},
      {"12 18 Pgcd", {6}, ""},
      {"18 12 Pgcd", {6}, ""},
      {"0 12 - 18 Pgcd", {6}, ""},
      {"7 0 Pgcd", {7}, ""},
      {"0 7 Pgcd", {7}, ""},
      {"17 5 Pgcd", {1}, ""},
      {"4 6 Ppcm", {12}, ""},
      {"3 5 Ppcm", {15}, ""},
      {"6 6 Ppcm", {6}, ""},
      {"3 8 Moyenne", {5}, ""},
      {"0 3 - 0 8 - Moyenne", {-5}, ""},
      {"4 Pair", {1}, ""},
      {"7 Pair", {0}, ""},
      {"0 3 - Pair", {0}, ""},
      {"0 Pair", {1}, ""},
      {"1 2 Copie", {1, 2, 1}, ""},
      {"1 2 3 Rotation", {2, 3, 1}, ""},
      {"3 Decompte", {}, "3 2 1 "},
      {"0 Decompte", {}, ""},
      {"\"Bonjour\" 2 Message", {}, "Bonjour"},
      {"\"\" 2 Message", {}, ""},
      {"8 \"a b\" 4 Message", {8}, "a b"},
      // Without a closing quote the text register's end stops it.
      {"3 Message", {}, "Message"},
      {"99 Message", {}, ""},
      {"9223372036854775807 1 Minimum", {1}, ""},
      {"9223372036854775807 Absolu", {kMax}, ""},
  };
  for (const PhraseCase& c : cases) {
    SCOPED_TRACE(c.line);
    World w;
    define_library(w);
    // Output is cleared so that only what the run prints is compared.
    w.platform.clear();
    w.run(c.line);
    EXPECT_EQ(w.s(), c.stack);
    EXPECT_EQ(w.platform.output, c.printed);
    EXPECT_EQ(w.m.m_depth, 0);  // the phrases borrow M and give it back
    // Every phrase must also return from all its calls and close all its loops, and it must leave
    // no stop pending.
    EXPECT_EQ(w.m.call_depth, 0);
    EXPECT_EQ(w.m.loop_depth, 0);
    EXPECT_EQ(w.m.stop_flag, 0);
  }
}

// L with an empty answer takes the default library name. TempDir leaves the current directory
// empty, so the file is found only in the data directory. Every slot must then match what
// define_library builds from the same lines.
TEST(ShippedData, LoadingTheLibraryDefinesWhatItsLinesSay) {
  TempDir dir;
  World expected;
  define_library(expected);
  World w;
  w.platform.data_dir = kDataDir;
  w.platform.input = "\n";
  w.run("L");
  ASSERT_EQ(w.phrases.phrase_count, expected.phrases.phrase_count);
  for (int32_t i = 0; i < w.phrases.phrase_count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(w.phrases.phrases[i].name, expected.phrases.phrases[i].name);
    EXPECT_STREQ(w.phrases.phrases[i].body, expected.phrases.phrases[i].body);
    EXPECT_STREQ(w.phrases.phrases[i].comment, expected.phrases.phrases[i].comment);
  }
}

}  // namespace zabo::testing
