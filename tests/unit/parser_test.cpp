/*
 * Checks how text is parsed into phrase definitions: a capitalised name, a body ending at a dot
 * outside groups and strings, and an optional quoted comment, each stored into a slot of the
 * phrase table. The return value counts every definition stored, replacements included. A section
 * mark outside groups stops the scan, and a dot must be followed by a blank for the next
 * definition to be seen. Separate tables test the helpers for bracket balance, comment reading,
 * name recognition and body ends. Each case uses a fresh World, so the table and output start
 * empty.
 */
#include "library/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "world.h"

namespace zabo::testing {

namespace {

// One expected table slot, compared as strings.
struct Stored {
  std::string name;
  std::string body;
  std::string comment;
};

// count is the return value of parse_definitions; table is the whole table afterwards, not just
// the new slots.
struct DefinitionCase {
  const char* what;
  std::string text;
  int32_t count;
  std::vector<Stored> table;  // the whole table afterwards, in slot order
  std::string output;
};

// Builds a capital followed by n-1 'a's, so letters('N', 4) is "Naaa". Callers pass n of at least
// 1.
std::string letters(char first, int n) {
  std::string s(1, first);
  s.append(n - 1, 'a');
  return s;
}

// The comment-then-resume case keeps only Ab. After the comment the scan restarts inside it, and
// its closing quote opens a string that swallows Cd 2. A quote inside a group is an ordinary byte,
// so the ')' closes the group early and the next quote hides the rest.
std::vector<DefinitionCase> definition_cases() {
  return {
      {"a call with numbers and no dot defines nothing", "Carre 3 4\n", 0, {}, ""},
      {"numbers before a name are skipped", "1 2 3 Carre =*.\n", 1, {{"Carre", "=*.", ""}}, ""},
      {"body right against the name", "Carre=*.", 1, {{"Carre", "=*.", ""}}, ""},
      {"leading white space of the body is dropped, inner kept",
       "Ab\n  1\n\t2 +.\n",
       1,
       {{"Ab", "1\n\t2 +.", ""}},
       ""},
      {"a dot inside a group does not end the body",
       "Ab (1.2) 3. 4",
       1,
       {{"Ab", "(1.2) 3.", ""}},
       ""},
      {"nested groups are matched", "Ab ((.).) 3.", 1, {{"Ab", "((.).) 3.", ""}}, ""},
      {"a ')' inside a string inside a group closes it; the quote after it opens a string",
       "Ab (\")\" 1.",
       0,
       {},
       ""},
      {"a string outside groups is skipped whole", "Ab \")\" 1.", 1, {{"Ab", "\")\" 1.", ""}}, ""},
      {"a dot inside a string does not end the body",
       "Ab \"x.y\" 1.",
       1,
       {{"Ab", "\"x.y\" 1.", ""}},
       ""},
      {"a '(' inside a string opens no group", "Ab \"(\" 1.", 1, {{"Ab", "\"(\" 1.", ""}}, ""},
      {"an unclosed string hides the rest", "Ab \"x. Cd 1.", 0, {}, ""},
      {"a string between definitions is skipped", "\"Ab 1.\" Cd 2.", 1, {{"Cd", "2.", ""}}, ""},
      {"no blank between two definitions keeps only the first",
       "Ab 1.Cd 2.",
       1,
       {{"Ab", "1.", ""}},
       ""},
      {"a blank between two definitions keeps both",
       "Ab 1. Cd 2.\n",
       2,
       {{"Ab", "1.", ""}, {"Cd", "2.", ""}},
       ""},
      {"a comment right after the dot is taken, then the parse resumes inside it",
       "Ab 1.\"com\" Cd 2. \"x\" Ef 3.",
       1,
       {{"Ab", "1.", "\"com\""}},
       ""},
      {"a comment after a blank",
       "Ab 1. \"un\" Cd 2.",
       2,
       {{"Ab", "1.", "\"un\""}, {"Cd", "2.", ""}},
       ""},
      {"a comment on the next line", "Ab 1.\n\"un\"\n", 1, {{"Ab", "1.", "\"un\""}}, ""},
      {"a later definition replaces an earlier one and both count",
       "Ab 1. Ab 2.\n",
       2,
       {{"Ab", "2.", ""}},
       ""},
      {"a section mark before any name", "\xF5 Ab 1.", 0, {}, ""},
      {"a section mark inside a body drops the definition", "Ab 1 \xF5 2.", 0, {}, ""},
      {"definitions before the section mark are kept",
       "Ab 1. \xF5 Cd 2.",
       1,
       {{"Ab", "1.", ""}},
       ""},
      {"a section mark inside a group does not count",
       "Ab (\xF5) 1.",
       1,
       {{"Ab", "(\xF5) 1.", ""}},
       ""},
      {"single capitals are instructions, not names", "F 1 L\nS 2. X1. Q.", 0, {}, ""},
      {"a capital then a capital is no name", "AB 1.", 0, {}, ""},
      {"accented letters belong to names",
       "R\x82sultat 1. P\x83t\x90 2.",
       2,
       {{"R\x82sultat", "1.", ""}, {"P\x83t\x90", "2.", ""}},
       ""},
      {"an accented capital does not start a name", "\x90t\x82 1.", 0, {}, ""},
      {"digits and underscore end a name", "Ab_c 1.", 1, {{"Ab", "_c 1.", ""}}, ""},
      {"70 name letters: a name of 64, the other 6 begin the body",
       letters('N', 70) + " 1.",
       1,
       {{letters('N', 64), "aaaaaa 1.", ""}},
       ""},
      {"a name ending the text", "Ab", 0, {}, ""},
      {"a definition without its dot is dropped", "Ab 1 2\n", 0, {}, ""},
      {"an empty text", "", 0, {}, ""},
      {"a group not closed before the end",
       "Xy 1. Ab (1 2.",
       1,
       {{"Xy", "1.", ""}},
       "Il manque un ')'\n"},
  };
}

}  // namespace

// The table size is asserted before the loop so the indexed slots exist.
TEST(ParseDefinitions, Cases) {
  for (const DefinitionCase& c : definition_cases()) {
    SCOPED_TRACE(c.what);
    World w;
    EXPECT_EQ(parse_definitions(w.ctx, c.text.c_str()), c.count);
    ASSERT_EQ(w.phrases.phrase_count, static_cast<int32_t>(c.table.size()));
    for (std::size_t i = 0; i < c.table.size(); ++i) {
      EXPECT_EQ(std::string(w.phrases.phrases[i].name), c.table[i].name);
      EXPECT_EQ(std::string(w.phrases.phrases[i].body), c.table[i].body);
      EXPECT_EQ(std::string(w.phrases.phrases[i].comment), c.table[i].comment);
    }
    EXPECT_EQ(w.platform.output, c.output);
  }
}

// A name at the 64-letter limit is stored whole. Defining it again replaces slot 0 in place, so
// the count stays 1 while the call still returns 1.
TEST(ParseDefinitions, NameOfSixtyFourLettersIsFoundAgain) {
  World w;
  std::string name = letters('L', 64);
  EXPECT_EQ(parse_definitions(w.ctx, (name + " 5.").c_str()), 1);
  EXPECT_EQ(phrase_find(w.phrases, name), 0);
  EXPECT_EQ(parse_definitions(w.ctx, (name + " 6.").c_str()), 1);
  EXPECT_EQ(w.phrases.phrase_count, 1);
  EXPECT_STREQ(w.phrases.phrases[0].body, "6.");
}

// 254 digits plus the dot make 255 bytes and fit. 255 digits plus the dot make 256 and are cut to
// 255, losing the dot, with a message; the definition still counts.
TEST(ParseDefinitions, LongBodyIsCutWithAMessage) {
  World w;
  std::string exact = "Ok " + std::string(254, '1') + ".";
  EXPECT_EQ(parse_definitions(w.ctx, exact.c_str()), 1);
  EXPECT_EQ(w.platform.output, "");
  EXPECT_EQ(std::string(w.phrases.phrases[0].body), std::string(254, '1') + ".");

  std::string one_more = "Plus " + std::string(255, '3') + ".";  // 256 bytes with its '.'
  EXPECT_EQ(parse_definitions(w.ctx, one_more.c_str()), 1);
  EXPECT_EQ(w.platform.output, "Phrase Plus coupee a 255 caracteres\n");
  EXPECT_EQ(std::string(w.phrases.phrases[1].body), std::string(255, '3'));
  // Output is cleared so the next comparison sees only the new message.
  w.platform.clear();

  // The leading newline and blank of the body are dropped before cutting. Scanning continues past
  // the cut body, so Court is found; the slots are 2 and 3 because the table keeps the earlier
  // two.
  std::string longer = "Long \n " + std::string(300, '2') + ". Court 1.";
  EXPECT_EQ(parse_definitions(w.ctx, longer.c_str()), 2);
  EXPECT_EQ(w.platform.output, "Phrase Long coupee a 255 caracteres\n");
  EXPECT_EQ(std::string(w.phrases.phrases[2].body), std::string(255, '2'));
  EXPECT_STREQ(w.phrases.phrases[3].body, "1.");
}

// Names are "P" plus base-26 letters, lowest first: i=0 gives "Pa", i=26 gives "Pab". All are
// distinct, valid names, enough to fill the table.
TEST(ParseDefinitions, FullTableRefusesNewNamesWithAMessage) {
  World w;
  std::string text;
  for (int i = 0; i < kPhraseCapacity; ++i) {
    text += "P";
    for (int k = i; k >= 0; k /= 26) {
      text += static_cast<char>('a' + k % 26);
      if (k < 26) break;
    }
    text += " 1. ";
  }
  ASSERT_EQ(parse_definitions(w.ctx, text.c_str()), kPhraseCapacity);
  ASSERT_EQ(w.phrases.phrase_count, kPhraseCapacity);
  EXPECT_EQ(w.platform.output, "");

  // Nouveau is refused with a message yet still counted. Pa already exists, so it is replaced in
  // slot 0 even though the table is full.
  EXPECT_EQ(parse_definitions(w.ctx, "Nouveau 2. Pa 3."), 2);
  EXPECT_EQ(w.platform.output, "Table des phrases pleine : Nouveau\n");
  EXPECT_EQ(w.phrases.phrase_count, kPhraseCapacity);
  EXPECT_EQ(phrase_find(w.phrases, "Nouveau"), -1);
  EXPECT_STREQ(w.phrases.phrases[0].body, "3.");
}

TEST(ParensBalanced, Cases) {
  struct Case {
    const char* text;
    int32_t result;
  };
  // Only the final balance matters: ")(" ends at zero and passes, while "))" fails. Quotes do not
  // hide parentheses here, and a section mark inside a group is ignored.
  const Case cases[] = {
      {"", 1},        {"1 2 +", 1},    {"(1)", 1}, {")(", 1},     {"(()", 0},
      {"\"(\" 1", 0}, {"Ab (.). ", 1}, {"))", 0},  {"(\xF5)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    World w;
    EXPECT_EQ(parens_balanced(w.ctx, c.text), c.result);
    EXPECT_EQ(w.platform.output, c.result ? "" : "Verifier les (..)\n");
  }
}

// Leading blanks, tabs and newlines are skipped. Anything other than a quote yields an empty
// comment. A comment is closed at the line end or the end of text, and cut to 77 inner characters,
// 79 with its quotes.
TEST(ReadComment, Cases) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {" x \"no\"", ""},
      {"\"abc\" rest", "\"abc\""},
      {" \n\t \"next line\"", "\"next line\""},
      {"\"cut at\nthe line end\"", "\"cut at\""},
      {"\"never closed", "\"never closed\""},
      {"\"\"", "\"\""},
      {"\"" + std::string(77, 'c') + "\"", "\"" + std::string(77, 'c') + "\""},
      {"\"" + std::string(78, 'e') + "\"", "\"" + std::string(77, 'e') + "\""},
      {"\"" + std::string(100, 'd') + "\"", "\"" + std::string(77, 'd') + "\""},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    char out[80];
    // Filling with 'z' makes a missing terminator or an overlong write show in the comparison.
    std::memset(out, 'z', sizeof out);
    read_comment(text.c_str(), out);
    EXPECT_EQ(std::string(out), expected);
  }
}

TEST(NameStartsAt, Cases) {
  struct Case {
    std::string text;
    bool name;
    int length;
  };
  // A name is a capital followed by at least one lowercase or accented letter. The length stops at
  // a digit or any other byte, and at 64 letters: "Ab\x97\x98" gives 3 and 65 letters give 64.
  const Case cases[] = {
      {"Ab", true, 2},
      {"Carre 1", true, 5},
      {"CarreBis.", true, 8},
      {"A\x82", true, 2},
      {"Ab\x97\x98", true, 3},
      {"AB", false, 0},
      {"A", false, 0},
      {"A1", false, 0},
      {"ab", false, 0},
      {"\x90t", false, 0},
      {"Ab9c", true, 2},
      {letters('N', 64), true, 64},
      {letters('N', 65), true, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int length = 0;
    EXPECT_EQ(name_starts_at(c.text.c_str(), length), c.name);
    if (c.name) {
      EXPECT_EQ(length, c.length);
    }
  }
}

// What a cut body needs after it so that the body scan ends where the body ends.
TEST(BodyEnd, Cases) {
  struct Case {
    const char* body;
    bool complete;
    bool in_string;
    int32_t open_groups;
  };
  // Each case gives what a cut body lacks: complete means a dot was reached outside groups and
  // strings. Inside a group a quote does not open a string, and inside a string a parenthesis does
  // not open a group.
  const Case cases[] = {
      {"1 2 +.", true, false, 0},
      {"(.) \".\" .", true, false, 0},
      {"1 2 +", false, false, 0},
      {"1 \"deux", false, true, 0},
      {"1(2(3)4", false, false, 1},
      {"((\")\"", false, false, 1},  // inside a group a quote is only a byte
      {"\"(\" 1", false, false, 0},  // inside a string a parenthesis is only a byte
      {"  ", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const BodyEnd end = body_end(c.body);
    EXPECT_EQ(end.complete, c.complete);
    EXPECT_EQ(end.in_string, c.in_string);
    EXPECT_EQ(end.open_groups, c.open_groups);
  }
}

}  // namespace zabo::testing
