#include "library/commands.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "library/parser.h"
#include "library/text_files.h"
#include "machine/phrase_table.h"
#include "temp_dir.h"
#include "world.h"

namespace zabo::testing {

namespace {

constexpr Value kMin = std::numeric_limits<Value>::min();
constexpr Value kMax = std::numeric_limits<Value>::max();
const std::string kDataDir = ZABO_SOURCE_DATADIR;

// Standard input from here on, as a fresh script.
void give_input(World& w, std::string text) {
  w.platform.input = std::move(text);
  w.platform.input_pos = 0;
}

void push_all(World& w, const std::vector<Value>& values) {
  for (Value v : values) w.m.s_stack[++w.m.s_depth] = v;
}

std::set<std::string> directory_listing(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct Definition {
  std::string name, body, comment;
};

std::vector<Definition> table_of(const World& w) {
  std::vector<Definition> out;
  for (int32_t i = 0; i < w.phrases.phrase_count; ++i) {
    const Phrase& p = w.phrases.phrases[i];
    out.push_back({p.name, p.body, p.comment});
  }
  return out;
}

bool operator==(const Definition& a, const Definition& b) {
  return a.name == b.name && a.body == b.body && a.comment == b.comment;
}
void PrintTo(const Definition& d, std::ostream* os) {
  *os << "{" << ::testing::PrintToString(d.name) << ", " << ::testing::PrintToString(d.body) << ", "
      << ::testing::PrintToString(d.comment) << "}";
}

std::string list_of(World& w) {
  World listing;
  for (const Definition& d : table_of(w)) {
    listing.define(d.name, d.body.c_str(), d.comment.c_str());
  }
  listing.platform.clear();
  listing.run("F");
  return listing.platform.output;
}

}  // namespace

TEST(LibrarySave, WritesPhraseLinesThenTheStackSection) {
  TempDir dir;
  World w;
  w.define("Un", "1.", "\"le premier\"");
  w.define("Carr\x82", "=*.");  // e acute in the machine's page
  w.define("Deux", "\t2\n+.", "\"\x85 la ligne\"");
  const Value char_a = char_value_of('A');
  push_all(w, {7, 0, -3, kMin, kMax, char_a, -1});
  library_save(w.ctx, "lib.txt");
  EXPECT_EQ(read_file("lib.txt"),
            "Un\t1.\t\"le premier\"\n"
            "Carr\xE9\t=*.\t\n"
            "Deux\t2\n+.\t\"\xE0 la ligne\"\n"
            "\n\xA7\t7 0 0 3 - 0 9223372036854775807 - 1 - 9223372036854775807 " +
                std::to_string(char_a) + " 0 1 -  ?\n");
  // Saving leaves the table in the machine's own page.
  EXPECT_STREQ(w.phrases.phrases[1].name, "Carr\x82");
  EXPECT_STREQ(w.phrases.phrases[2].comment, "\"\x85 la ligne\"");
  EXPECT_EQ(w.platform.output, list_of(w));
  EXPECT_EQ(directory_listing(dir.path), std::set<std::string>{"lib.txt"});
}

TEST(LibrarySave, EmptyTableAndStackMakeAnEmptyFile) {
  TempDir dir;
  World w;
  write_file("vieux.txt", "ancien contenu\n");
  library_save(w.ctx, "vieux.txt");
  EXPECT_EQ(read_file("vieux.txt"), "");
  EXPECT_EQ(w.platform.output, "\n");
  library_save(w.ctx, "");
  library_save(w.ctx, nullptr);
  EXPECT_EQ(w.platform.output, "\n");
  EXPECT_EQ(directory_listing(dir.path), std::set<std::string>{"vieux.txt"});
}

TEST(LibrarySave, FailureLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  std::filesystem::create_directories("dossier");
  write_file("dossier/dedans.txt", "x");
  write_file("vieux.txt", "Vieux\t1.\t\n");
  std::filesystem::create_symlink("absent.txt", "vide.txt");
  const auto before = directory_listing(dir.path);
  struct Case {
    const char* name;
    bool write_limit;
  };
  const Case cases[] = {
      {"absent/lib.txt", false},  // the directory does not exist
      {"dossier", false},         // the target is a directory
      {"vieux.txt", true},        // the disk refuses the bytes
      {"vide.txt", true},         // a link to no file, whose file cannot be written whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.define("Neuf", "2.");
    std::vector<Value> many(100000, 123456789);
    push_all(w, many);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    if (c.write_limit) {
      rlimit small = saved;
      small.rlim_cur = 4096;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    library_save(w.ctx, c.name);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
    EXPECT_EQ(w.platform.output, std::string("Ne peux ecrire dans ") + c.name + "\n");
    EXPECT_EQ(directory_listing(dir.path), before);
    EXPECT_EQ(directory_listing(dir.path / "dossier"), std::set<std::string>{"dedans.txt"});
    EXPECT_EQ(read_file("vieux.txt"), "Vieux\t1.\t\n");
  }
}

// A save killed part-way leaves its temporary file; the next save to the same target that goes
// through takes away those of processes that have ended, and nothing else.
TEST(LibrarySave, ClearsTheTemporariesThatKilledSavesLeft) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child);
  const std::string living = std::to_string(getppid());
  for (bool hard_link : {false, true}) {
    SCOPED_TRACE(hard_link ? "written in place" : "replaced by a rename");
    TempDir dir;
    write_file("lib.txt", "Vieux\t1.\t\n");
    if (hard_link) std::filesystem::create_hard_link("lib.txt", "lien.txt");
    const std::set<std::string> kept = {"lib.txt." + living + "-0.tmp",
                                        "autre.txt." + dead + "-0.tmp", "lib.txt." + dead + ".tmp",
                                        "lib.txt.bak"};
    for (const std::string& name : kept) write_file(name, "x");
    write_file("lib.txt." + dead + "-0.tmp", "Neuf\t2.\t\n");
    write_file("lib.txt." + dead + "-12.tmp", "Ne");
    World w;
    w.define("Neuf", "2.");
    library_save(w.ctx, "lib.txt");
    std::set<std::string> expected = kept;
    expected.insert("lib.txt");
    if (hard_link) expected.insert("lien.txt");
    EXPECT_EQ(directory_listing(dir.path), expected);
    EXPECT_EQ(read_file("lib.txt"), "Neuf\t2.\t\n");
  }
}

// The room a text needs is reserved before the first byte of a file written in place changes:
// a file that cannot grow to it keeps its old text, its links, and no copy stays beside it.
TEST(LibrarySave, AFileWrittenInPlaceThatCannotGrowKeepsItsOldText) {
  TempDir dir;
  write_file("lib.txt", "Vieux\t1.\t\n");
  std::filesystem::create_hard_link("lib.txt", "lien.txt");
  World w;
  w.define("Neuf", "2.");
  push_all(w, std::vector<Value>(100000, 123456789));
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 8192;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  library_save(w.ctx, "lib.txt");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);
  EXPECT_EQ(w.platform.output, "Ne peux ecrire dans lib.txt\n");
  EXPECT_EQ(read_file("lib.txt"), "Vieux\t1.\t\n");
  EXPECT_EQ(std::filesystem::hard_link_count("lien.txt"), 2u);
  EXPECT_EQ(directory_listing(dir.path), (std::set<std::string>{"lib.txt", "lien.txt"}));
}

TEST(SaveCommand, RefusesTheShippedLibraryAndCancelsOnEmptyAnswer) {
  TempDir dir;
  World w;
  w.define("Un", "1.");
  give_input(w, "zalib\nzalib.txt\n\n");
  w.run("S");
  EXPECT_EQ(w.platform.output,
            "Enregistrer dans : zalib est en lecture seule - Choisissez un autre nom..\n"
            "Enregistrer dans : zalib est en lecture seule - Choisissez un autre nom..\n"
            "Enregistrer dans : ");
  EXPECT_TRUE(directory_listing(dir.path).empty());
  w.platform.clear();
  give_input(w, "mienne\n");
  w.run("S");
  EXPECT_EQ(read_file("mienne.txt"), "Un\t1.\t\n");
  EXPECT_EQ(w.platform.output, "Enregistrer dans : " + list_of(w));
}

TEST(ProgramCommand, PromptsRemembersAndRunsTheTextAfterAReset) {
  TempDir dir;
  write_file("prog.txt", "Deux 2. 3 + !\r\n");
  World w;
  push_all(w, {9, 9});
  w.m.m_stack[0] = 1;
  w.m.m_depth = 1;
  give_input(w, "\n");
  w.run("P 4 !");
  // No name: nothing replaced the typed line, whose rest runs.
  EXPECT_EQ(w.platform.output, "Programme : 4 ");
  EXPECT_EQ(w.s(), (std::vector<Value>{9, 9, 4}));
  w.platform.clear();
  give_input(w, "prog\n");
  w.run("P 4 !");
  // Definitions in a program are not taken: the text runs as instructions after the reset.
  EXPECT_EQ(w.platform.output, "Programme : \nDeux 2. 3 + !\n\n\n5 ");
  EXPECT_EQ(w.s(), std::vector<Value>{5});
  EXPECT_EQ(w.m.m_depth, 0);
  EXPECT_EQ(w.phrases.phrase_count, 0);
  EXPECT_STREQ(w.m.program_name.data(), "prog.txt");
  EXPECT_EQ(w.m.program_buffer[0], kSectionMark);
  EXPECT_STREQ(w.m.program_buffer.data() + 1, "Deux 2. 3 + !\n");
  // The text register stays on the typed line.
  EXPECT_EQ(w.m.text_length, 5);
  w.platform.clear();
  give_input(w, "absent\n");
  w.run("P");
  EXPECT_EQ(w.platform.output, "Programme: (prog.txt) :** Je ne trouve pas : absent.txt\n");
  EXPECT_STREQ(w.m.program_name.data(), "absent.txt");
  w.platform.clear();
  give_input(w, "");  // end of input takes the default
  w.run("P");
  EXPECT_EQ(w.platform.output, "Programme: (absent.txt) :** Je ne trouve pas : absent.txt\n");
}

TEST(ProgramCommand, EmptyOrOversizedProgramsRunNothing) {
  TempDir dir;
  write_file("vide.txt", "");
  write_file("ff.txt",
             "\xFF"
             "1 2 3");
  write_file("gros.txt", std::string(kProgramTextLimit, '1'));
  write_file("juste.txt", std::string(kProgramTextLimit - 2, ' ') + "7");
  struct Case {
    const char* answer;
    std::string after_prompt;
    std::vector<Value> stack;
  };
  const Case cases[] = {
      {"vide\n", "", {4}},
      {"ff\n", "", {4}},
      {"gros\n", "Fichier gros.txt trop grand..\n", {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    World w;
    give_input(w, c.answer);
    w.run("4 P 5");
    EXPECT_EQ(w.platform.output, "Programme : " + c.after_prompt);
    // Nothing replaced the typed line, so its rest ran.
    std::vector<Value> expected = c.stack;
    expected.push_back(5);
    EXPECT_EQ(w.s(), expected);
  }
  World w;
  give_input(w, "juste\n");
  w.run("4 P 5");
  EXPECT_EQ(w.s(), std::vector<Value>{7});
  EXPECT_EQ(w.m.program_buffer[kProgramBufferSize - 1], 0);
}

TEST(LibraryCommand, SectionRunsAfterAResetWithTheTextRegisterOnIt) {
  TempDir dir;
  write_file("sect.txt", "rien ici\n\xA7 5 6 ?\n");
  World w;
  push_all(w, {1, 2});
  give_input(w, "sect\n");
  w.run("L 99");
  EXPECT_EQ(w.platform.output, "Librairie: (zalib) :\nS = {5 6 } \n");
  EXPECT_EQ(w.s(), (std::vector<Value>{5, 6}));
  EXPECT_STREQ(w.m.library_name.data(), "sect.txt");
  EXPECT_EQ(w.m.text_register, w.m.program_buffer.data());
  EXPECT_EQ(w.m.text_length, 8);
  EXPECT_STREQ(w.m.program_buffer.data(), "\xF5 5 6 ?\n");
}

TEST(LibraryCommand, NotFoundEmptyAndOversizedLibraries) {
  TempDir dir;
  write_file("vide.txt", "");
  std::string big = "Gros 1. \n\xA7";
  big += std::string(kProgramTextLimit, ' ');
  write_file("gros.txt", big);
  struct Case {
    const char* answer;
    std::string after_prompt;
    const char* remembered;
  };
  const Case cases[] = {
      {"absent\n", "** Je ne trouve pas : absent.txt\n", "absent.txt"},
      {"vide\n", "", "vide.txt"},
      {"gros\n", "Fichier gros.txt trop grand..\n", "gros.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    World w;
    give_input(w, c.answer);
    w.run("3 L 4");
    EXPECT_EQ(w.platform.output, "Librairie: (zalib) :" + c.after_prompt);
    EXPECT_EQ(w.s(), (std::vector<Value>{3, 4}));
    EXPECT_EQ(w.phrases.phrase_count, 0);
    EXPECT_STREQ(w.m.library_name.data(), c.remembered);
    EXPECT_STREQ(w.m.program_buffer.data(), "3 L 4");
  }
}

TEST(LibraryCommand, EnterLoadsTheShippedLibraryFromTheDataDirectory) {
  TempDir dir;
  World w;
  w.platform.data_dir = kDataDir;
  give_input(w, "\n");
  w.run("5 L 6");
  EXPECT_STREQ(w.m.library_name.data(), "zalib.txt");
  // The shipped library has no section: the stacks keep their values and the line goes on.
  EXPECT_EQ(w.s(), (std::vector<Value>{5, 6}));
  ASSERT_GE(w.phrases.phrase_count, 13);
  EXPECT_STREQ(w.phrases.phrases[0].name, "Puissance");
  EXPECT_EQ(w.platform.output, "Librairie: (zalib) :" + list_of(w));
  w.platform.clear();
  give_input(w, "\n");
  w.run("L");
  EXPECT_EQ(w.platform.output.rfind("Librairie: (zalib.txt) :", 0), 0u);
}

TEST(LibraryCommand, SavedLibraryLoadsBackWhole) {
  TempDir dir;
  World w;
  w.define("Carr\x82", "=*.", "\"au carr\x82\"");
  w.define("Pas", "0 1 - .");
  w.define("Boucle", "(1-\n).", "\"sur deux lignes\"");
  w.define("R\x82sum\x82", "\"ch\x83ne\" 2:.");
  // A CR before a line feed (a library written with CR CR LF leaves one) and a lone CR.
  w.define("Retour", "1\r\n2\r3.");
  // The y with diaeresis is 0xFF in the file, which ends a text when it is read: it is saved
  // as '?' so that what follows it still loads.
  w.define("Tr\x82ma", "\"\x98\" 4.");
  std::vector<Value> stack = {
      0, 1, -1, kMin, kMax, kMin + 1, char_value_of('z'), char_value_of(0xF5), -1234567890123};
  push_all(w, stack);
  library_save(w.ctx, "rond.txt");

  World back;
  back.define("Autre", "X.");
  give_input(back, "rond\n");
  back.run("L");
  std::vector<Definition> expected = table_of(w);
  expected.insert(expected.begin(), Definition{"Autre", "X.", ""});
  expected.back().body = "\"?\" 4.";
  EXPECT_EQ(table_of(back), expected);
  EXPECT_EQ(back.s(), stack);
  EXPECT_EQ(back.mstack(), std::vector<Value>{});
  std::ifstream saved("rond.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Retour\t1\r\r\n2\r3.\t\n"), std::string::npos);
}

// Tables that typed lines can build but whose fields the library format does not carry as they
// are: each saved library must load back whole, with the same phrases and stack. A section mark
// cannot be carried anywhere before the stack section, so it comes back as '?', and the save
// names the phrase.
TEST(LibraryCommand, EveryTableTypedAtThePromptLoadsBackAfterItsSave) {
  const std::string nested = std::string("Aa ") + [] {
    std::string groups;
    for (int i = 0; i < 130; ++i) groups += "1(";
    groups += "1";
    for (int i = 0; i < 130; ++i) groups += ")";
    return groups;
  }() + " .";
  std::string spaced = "Aa ";
  for (int i = 0; i < 140; ++i) spaced += "1 ";
  spaced += ".";
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<Definition> expected;  // empty: the table as typed
    const char* changed;               // the phrase the save names, or null
  };
  const Case cases[] = {
      {"a comment cut inside a parenthesis",
       {"Aa =*#=*+ . \"calcule la somme des carres de a et de b, puis la racine approchee "
        "(methode de Heron)\"",
        "Bb 2 ."},
       {},
       nullptr},
      {"a body cut inside groups", {nested, "Bb 2 ."}, {}, nullptr},
      {"a body cut outside groups", {spaced, "Bb 2 ."}, {}, nullptr},
      {"a body cut inside a string",
       {"Aa \"" + std::string(300, 'x') + "\" .", "Bb 2 ."},
       {},
       nullptr},
      {"a body of exactly 255 bytes",
       {"Aa " + std::string(253, ' ') + "1.", "Bb 2 ."},
       {},
       nullptr},
      {"a parenthesis before the name", {"(Aa 5) .", "Bb (2) ."}, {}, nullptr},
      {"a string with a parenthesis in a body", {"Aa \"(\" 1 . \")\"", "Bb 2 ."}, {}, nullptr},
      {"a section mark in a comment",
       {"Aa 1 . \"un \xF5 ici\"", "Bb 2 ."},
       {{"Aa", "1 .", "\"un ? ici\""}, {"Bb", "2 .", ""}},
       "Aa"},
      {"a section mark in a string of a body",
       {"Aa 1 .", "Bb \"\xF5\" 2 ."},
       {{"Aa", "1 .", ""}, {"Bb", "\"?\" 2 .", ""}},
       "Bb"},
      {"a section mark in a group", {"Cc (\xF5) ."}, {{"Cc", "(?) .", ""}}, "Cc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    World w;
    for (const std::string& line : c.lines) {
      w.load_line(line + "\n");
      ASSERT_TRUE(parens_balanced(w.ctx, w.m.program_buffer.data()));
      ASSERT_GT(parse_definitions(w.ctx, w.m.program_buffer.data()), 0);
    }
    const std::vector<Value> stack = {4, -5, 6};
    push_all(w, stack);
    w.platform.clear();
    library_save(w.ctx, "rond.txt");
    const std::string changed = c.changed
                                    ? std::string("Phrase ") + c.changed +
                                          " enregistree avec '?' a la place de '\xF5' ou '\x98'\n"
                                    : "";
    EXPECT_EQ(w.platform.output, changed + list_of(w));

    World back;
    give_input(back, "rond\n");
    back.run("L");
    EXPECT_EQ(back.platform.output.find("Verifier"), std::string::npos) << back.platform.output;
    EXPECT_EQ(back.platform.output.find("Il manque"), std::string::npos) << back.platform.output;
    EXPECT_EQ(table_of(back), c.expected.empty() ? table_of(w) : c.expected);
    EXPECT_EQ(back.s(), stack);
  }
}

// Loads read a file that is all UTF-8 as UTF-8: a library saved in the ANSI page whose bytes
// happen to make UTF-8 must still come back as it was.
TEST(LibraryCommand, ALibraryWhoseAnsiBytesMakeUtf8LoadsBackAsAnsi) {
  TempDir dir;
  World w;
  w.define("Aa", "1 .", "\"\xC7\xB8\"");  // A with tilde and the copyright sign: C3 A9 in ANSI
  library_save(w.ctx, "rond.txt");
  World back;
  give_input(back, "rond\n");
  back.run("L");
  EXPECT_EQ(table_of(back), table_of(w));
}

// The characters of the machine's page above ASCII, in a body's string and in a comment: a
// UTF-8 save keeps them all but the section sign; a Windows-1252 save names each phrase that it
// wrote with '?' and the characters it lost there.
TEST(LibraryCommand, SavesKeepOrNameEveryCharacterOfTheMachinesPage) {
  std::string all;
  for (int b = 0x80; b <= 0xFF; ++b) all.push_back(static_cast<char>(b));
  std::string without_section = all;
  without_section.erase(without_section.find('\xF5'), 1);
  struct Case {
    const char* what;
    FileEncoding encoding;
    std::string body, comment;
    std::string expected_body, expected_comment;  // empty: as saved
    std::string message;
  };
  const Case cases[] = {
      {"UTF-8 keeps them all", FileEncoding::kUtf8, "\"" + without_section + "\" 1 .",
       "\"" + without_section.substr(0x30, 0x30) + "\"", "", "", ""},
      {"UTF-8 writes the section sign as '?'", FileEncoding::kUtf8, "\"\xF5\xBA\" 1 .", "\"\x98\"",
       "\"?\xBA\" 1 .", "", "Phrase Aa enregistree avec '?' a la place de '\xF5' ou '\x98'\n"},
      {"Windows-1252 names the box characters, the dotless i and the square", FileEncoding::kAnsi,
       "\"\xBA\xD5\" 1 .", "\"\xFE\xBA\x82\"", "\"??\" 1 .", "\"??\x82\"",
       "Phrase Aa enregistree avec '?' a la place de '\xBA', '\xD5' ou '\xFE'\n"},
      {"Windows-1252 with one lost character and the section sign", FileEncoding::kAnsi,
       "\"\xF2\" 1 .", "\"\xF5\"", "\"?\" 1 .", "\"?\"",
       "Phrase Aa enregistree avec '?' a la place de '\xF2' ou '\xF5'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    World w;
    w.define("Aa", c.body.c_str(), c.comment.c_str());
    w.ctx.settings.save_encoding = c.encoding;
    library_save(w.ctx, "page.txt");
    EXPECT_EQ(w.platform.output, c.message + list_of(w));
    World back;
    give_input(back, "page\n");
    back.run("L");
    const std::vector<Definition> expected = {
        {"Aa", c.expected_body.empty() ? c.body : c.expected_body,
         c.expected_comment.empty() ? c.comment : c.expected_comment}};
    EXPECT_EQ(table_of(back), expected);
  }
}

TEST(LibraryCommand, StackOf100000ValuesLoadsBackWhole) {
  TempDir dir;
  // The top of a full stack is the hard case: a negative value there has no spare slot.
  for (Value top : {Value{42}, Value{-42}, kMin}) {
    SCOPED_TRACE(top);
    World w;
    std::vector<Value> stack;
    for (int i = 1; i < kStackCapacity; ++i) {
      stack.push_back(i % 3 == 0 ? -(Value{i} * 1000003) : Value{i} * 7919);
    }
    stack[500] = kMin;
    stack[99998] = kMin;
    stack.push_back(top);
    push_all(w, stack);
    library_save(w.ctx, "grand.txt");
    EXPECT_GT(std::filesystem::file_size("grand.txt"), 2 * kLoadStep);
    World back;
    give_input(back, "grand\n");
    back.run("L");
    EXPECT_EQ(back.m.stop_flag, 0);
    EXPECT_EQ(back.s(), stack);
    EXPECT_EQ(back.m.m_depth, 0);
    EXPECT_EQ(back.platform.output.find("Depassement"), std::string::npos);
  }
}

TEST(LibraryCommand, ReadsLibrariesWrittenWithCrLf) {
  TempDir dir;
  write_file("dos.txt",
             "Carre\t=*.\t\"au carr\xE9\"\r\n"
             "Double\t=\r\n+.\t\r\n"
             "\r\n\xA7\t3 Carre Double 0 4 - ?\r\n");
  World w;
  give_input(w, "dos\n");
  w.run("L");
  ASSERT_EQ(w.phrases.phrase_count, 2);
  EXPECT_STREQ(w.phrases.phrases[0].comment, "\"au carr\x82\"");
  EXPECT_STREQ(w.phrases.phrases[1].body, "=\n+.");
  EXPECT_EQ(w.s(), (std::vector<Value>{18, -4}));
  EXPECT_EQ(w.m.text_length, static_cast<int32_t>(std::strlen("\xF5\t3 Carre Double 0 4 - ?\n")));
}

TEST(HelpCommand, PagesTheShippedHelpFromAnyDirectory) {
  TempDir dir;
  World w;
  w.platform.data_dir = kDataDir;
  give_input(w, "\x1b");
  w.run("H");
  const std::string& out = w.platform.output;
  const std::string pause = std::string(56, ' ') + "./. (esc:stop)\n";
  std::size_t at = out.find(pause);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.begin() + at, '\n'), 59);
  EXPECT_EQ(out.substr(at + pause.size()), "\n");
  EXPECT_NE(out.find("ZABO++"), std::string::npos);
  // With the help missing, H says so and nothing else happens.
  World bare;
  bare.platform.data_dir = (dir.path / "nulle-part").string();
  bare.run("7 H");
  EXPECT_EQ(bare.platform.output, "** Je ne trouve pas : zahelp.txt\n");
  EXPECT_EQ(bare.s(), std::vector<Value>{7});
}

}  // namespace zabo::testing
