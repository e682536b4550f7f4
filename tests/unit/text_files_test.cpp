/*
 * Tests the text-file functions. prompt_file_name asks for a name with an optional default,
 * appends .txt and can refuse the library's own name. load_text_file looks the name up and either
 * returns the file in memory (kLoad), with line ends and code page converted, or pages it to the
 * output (kShow) and returns nothing; release_text frees what was loaded. set_text_reallocator
 * swaps the allocator the load grows its buffer with, so tests can record sizes, make allocation
 * fail or raise an interrupt in mid-read. File tests run in a TempDir, whose path is the current
 * directory while it lives.
 */
#include "library/text_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "world.h"

namespace zabo::testing {

namespace {

// Printed after the question when the answer names the library itself; the question is then asked
// again.
const std::string kRefusal = "zalib est en lecture seule - Choisissez un autre nom..\n";

std::string prompt(World& w, const char* label, const char* default_name, bool refuse) {
  char out[kFileNameBufferSize];
  // Filling the buffer with 'x' first means that an empty result proves prompt_file_name wrote its
  // own terminating NUL.
  std::memset(out, 'x', sizeof out);
  prompt_file_name(w.ctx, label, default_name, refuse, out);
  return out;
}

std::string load(World& w, const char* name) {
  LoadedText text = load_text_file(w.ctx, name, FileMode::kLoad);
  if (text.data == nullptr) return "<none>";
  std::string s(text.data);
  release_text(text);
  EXPECT_EQ(text.data, nullptr);
  return s;
}

}  // namespace

struct PromptCase {
  const char* label;
  const char* default_name;
  bool refuse;
  std::string input;
  std::string answer;
  std::string shown;       // everything printed, the refusal without its quotes
  std::size_t input_left;  // bytes of input not consumed
};

TEST(PromptFileName, AnswersDefaultsExtensionsAndRefusal) {
  // An empty answer, or the end of the input, takes the default plus .txt; with no default it
  // gives the empty name. .txt is added only when the answer has no dot anywhere, so "../dir/prog"
  // stays as typed while "dir/zalib" gets the extension. Only one line is read: "prog\nsuite\n"
  // leaves the 6 bytes of "suite\n".
  const PromptCase cases[] = {
      {"Librairie", "zalib", false, "\n", "zalib.txt", "Librairie: (zalib) :", 0},
      {"Librairie", "zalib", false, "", "zalib.txt", "Librairie: (zalib) :", 0},
      {"Librairie", "zalib.txt", false, "autre\n", "autre.txt", "Librairie: (zalib.txt) :", 0},
      {"Programme", nullptr, false, "\n", "", "Programme : ", 0},
      {"Programme", "", false, "", "", "Programme : ", 0},
      {"Programme", nullptr, false, "prog\nsuite\n", "prog.txt", "Programme : ", 6},
      {"Programme", nullptr, false, "prog.zab\n", "prog.zab", "Programme : ", 0},
      {"Programme", nullptr, false, "../dir/prog\n", "../dir/prog", "Programme : ", 0},
      {"Programme", nullptr, false, "a b\n", "a b.txt", "Programme : ", 0},
      // The CR of a CR LF line end is not part of the name; a CR elsewhere is.
      {"Programme", nullptr, false, "crlf\r\n", "crlf.txt", "Programme : ", 0},
      {"Programme", nullptr, false, "\r\n", "", "Programme : ", 0},
      {"Programme", nullptr, false, "a\rb\n", "a\rb.txt", "Programme : ", 0},
      {"Enregistrer dans", nullptr, true, "zalib\r\n\n", "",
       "Enregistrer dans : " + kRefusal + "Enregistrer dans : ", 0},
      {"Enregistrer dans", nullptr, true, "zalib\nmien\n", "mien.txt",
       "Enregistrer dans : " + kRefusal + "Enregistrer dans : ", 0},
      {"Enregistrer dans", nullptr, true, "zalib.txt\n\n", "",
       "Enregistrer dans : " + kRefusal + "Enregistrer dans : ", 0},
      {"Enregistrer dans", nullptr, true, "zalib", "",
       "Enregistrer dans : " + kRefusal + "Enregistrer dans : ", 0},
      {"Enregistrer dans", nullptr, true, "ZALIB\n", "ZALIB.txt", "Enregistrer dans : ", 0},
      {"Enregistrer dans", nullptr, true, "zalib.TXT\n", "zalib.TXT", "Enregistrer dans : ", 0},
      {"Enregistrer dans", nullptr, true, "dir/zalib\n", "dir/zalib.txt", "Enregistrer dans : ", 0},
      {"Enregistrer dans", nullptr, true, "./zalib.txt\n", "./zalib.txt", "Enregistrer dans : ", 0},
      {"Enregistrer dans", nullptr, true, "zalibx\n", "zalibx.txt", "Enregistrer dans : ", 0},
  };
  // Only exactly zalib or zalib.txt is refused; other case, a directory or an extra letter passes.
  // After a refusal, an empty answer or the end of the input gives the empty name, since these
  // rows have no default.
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.input);
    World w;
    w.platform.input = c.input;
    EXPECT_EQ(prompt(w, c.label, c.default_name, c.refuse), c.answer);
    EXPECT_EQ(w.platform.output, c.shown);
    EXPECT_EQ(w.platform.input.size() - w.platform.input_pos, c.input_left);
  }
}

// The scripted input is not echoed, so the first "zalib" in the output is the one inside the
// refusal message.
TEST(PromptFileName, RefusalShowsTheNameInCyanAndReturnsToTheOuterColour) {
  World w;
  w.platform.input = "zalib\nx\n";
  prompt(w, "Enregistrer dans", nullptr, true);
  const std::string& out = w.platform.output;
  std::size_t name = out.find("zalib");
  ASSERT_NE(name, std::string::npos);
  EXPECT_EQ(w.platform.colour_at(name), kColourCyan);
  EXPECT_EQ(w.platform.colour_at(out.find(" est")), kColourYellow);
  EXPECT_EQ(w.colours.current_colour, kColourYellow);
}

// The limit is 127 characters. Answers of 127, even ending in Q, are accepted, while 128 or more
// give the empty name and the message.
TEST(PromptFileName, AnAnswerLongerThan127IsReadWholeAndDropped) {
  const std::string too_long = "Nom de fichier trop long (127 caracteres au plus)\n";
  struct Case {
    std::string answer;
    std::string name;     // what the question gives
    std::string message;  // after the question
  } cases[] = {
      {std::string(127, 'a') + "\n", std::string(127, 'a') + ".txt", ""},
      {std::string(128, 'a') + "\n", "", too_long},
      {std::string(126, 'a') + "Q\n", std::string(126, 'a') + "Q.txt", ""},
      {std::string(127, 'a') + "Q\n", "", too_long},
      {std::string(300, 'a') + "\n", "", too_long},
      {std::string(127, 'a'), std::string(127, 'a') + ".txt", ""},  // the input's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.size());
    World w;
    const bool line_end = c.answer.back() == '\n';
    // A following command line is appended to answers that end in a newline. The check below shows
    // that the long answer is consumed exactly through its newline, which leaves that line unread.
    w.platform.input = c.answer + (line_end ? "7 !\n" : "");
    EXPECT_EQ(prompt(w, "Programme", nullptr, false), c.name);
    EXPECT_EQ(w.platform.output, "Programme : " + c.message);
    // Nothing of the answer is left for the next command line.
    if (line_end) {
      EXPECT_EQ(w.platform.input_pos, c.answer.size());
    }
  }
}

// The name is tried with .txt added, relative to the current directory, and then in the data
// directory. A directory named isdir.txt is passed over in favour of the data directory's file,
// and subdirectories and absolute paths both work.
TEST(LoadTextFile, SearchesTheNameThenTheCurrentThenTheDataDirectory) {
  TempDir dir;
  std::filesystem::create_directories("data");
  std::filesystem::create_directories("sub");
  write_file("both.txt", "current");
  write_file("data/both.txt", "data");
  write_file("data/only.txt", "only in data");
  write_file("sub/deep.txt", "deep");
  std::filesystem::create_directories("isdir.txt");
  write_file("data/isdir.txt", "a directory of that name is not a file");
  World w;
  w.platform.data_dir = (dir.path / "data").string();
  EXPECT_EQ(load(w, "both"), "current");
  EXPECT_EQ(load(w, "both.txt"), "current");
  EXPECT_EQ(load(w, "only"), "only in data");
  EXPECT_EQ(load(w, "sub/deep"), "deep");
  EXPECT_EQ(load(w, (dir.path / "sub/deep.txt").c_str()), "deep");
  EXPECT_EQ(load(w, "isdir"), "a directory of that name is not a file");
  EXPECT_EQ(w.platform.output, "");
  // A data directory written with its trailing slash is joined without a second one.
  w.platform.data_dir += "/";
  EXPECT_EQ(load(w, "only"), "only in data");
  EXPECT_EQ(load(w, "absent"), "<none>");
  // Because "../x.y/absent" holds a dot, no .txt is added, and the message shows the name as it
  // was searched.
  EXPECT_EQ(load(w, "../x.y/absent"), "<none>");
  EXPECT_EQ(w.platform.output,
            "** Je ne trouve pas : absent.txt\n** Je ne trouve pas : ../x.y/absent\n");
}

// A null or an empty name fails in both modes, with the same message and no data.
TEST(LoadTextFile, NullOrEmptyName) {
  World w;
  EXPECT_EQ(load(w, nullptr), "<none>");
  EXPECT_EQ(load(w, ""), "<none>");
  EXPECT_EQ(load_text_file(w.ctx, "", FileMode::kShow).data, nullptr);
  EXPECT_EQ(w.platform.output,
            "** io::null file name\n** io::null file name\n** io::null file name\n");
}

// Only a CR directly before an LF is dropped, so lone CRs stay. The byte 0xFF ends the text where
// it stands and drops everything after it, the whole file when it comes first.
TEST(LoadTextFile, LineEndsEndOfTextAndCodePages) {
  struct Case {
    std::string on_disk;
    std::string in_memory;
  };
  const Case cases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\nb\n"},
      {"lone\rcr\r", "lone\rcr\r"},
      {"\r\r\n\n\r", "\r\n\n\r"},
      {std::string("abc\xFF"
                   "def",
                   7),
       "abc"},
      {std::string("\xFF"
                   "abc",
                   4),
       ""},
      {"x\r\xFF", "x\r"},
      // The section sign and e acute of the files arrive as the section mark and the e acute
      // of the machine's own page; the euro sign has no place there.
      {"\xA7 Caf\xE9 \x80", "\xF5 Caf\x82 ?"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on_disk);
    write_file("f.txt", c.on_disk);
    World w;
    EXPECT_EQ(load(w, "f"), c.in_memory);
    EXPECT_EQ(w.platform.output, "");
  }
}

namespace {

// g_sizes records each size asked for, in order. Every request from the g_fail_from-th one on
// fails.
std::vector<std::size_t> g_sizes;
std::size_t g_fail_from = 0;  // the allocation of this number (1-based) fails; 0 never

void* watching_realloc(void* old, std::size_t size) {
  g_sizes.push_back(size);
  if (g_fail_from != 0 && g_sizes.size() >= g_fail_from) return nullptr;
  return std::realloc(old, size);
}

struct ReallocatorGuard {
  // The constructor clears the record and installs the hook, and the destructor uninstalls it.
  // This keeps a failed ASSERT from leaving watching_realloc in place for later tests.
  ReallocatorGuard(std::size_t fail_from) {
    g_sizes.clear();
    g_fail_from = fail_from;
    set_text_reallocator(watching_realloc);
  }
  ~ReallocatorGuard() { set_text_reallocator(nullptr); }
};

}  // namespace

// The buffer starts at 64004 bytes and grows by 64000 once the text reaches each multiple of
// 64000. So 63999 bytes fit the first size, 64000 already needs 128004, and 192000 needs four
// sizes.
TEST(LoadTextFile, BufferGrowsAtEveryMultipleOf64000) {
  struct Case {
    std::size_t bytes;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {
      {0, {64004}},
      {1, {64004}},
      {63999, {64004}},
      {64000, {64004, 128004}},
      {64001, {64004, 128004}},
      {128000, {64004, 128004, 192004}},
      {192000, {64004, 128004, 192004, 256004}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string content(c.bytes, 'z');
    // A letter every 997 bytes in a field of z lets memcmp catch a block that was copied to the
    // wrong place or copied twice.
    for (std::size_t i = 0; i < c.bytes; i += 997) content[i] = static_cast<char>('a' + i % 26);
    write_file("big.txt", content);
    World w;
    ReallocatorGuard guard(0);
    LoadedText text = load_text_file(w.ctx, "big", FileMode::kLoad);
    ASSERT_NE(text.data, nullptr);
    EXPECT_EQ(std::strlen(text.data), c.bytes);
    EXPECT_EQ(std::memcmp(text.data, content.data(), c.bytes), 0);
    EXPECT_EQ(text.data[c.bytes], 0);
    release_text(text);
    EXPECT_EQ(g_sizes, c.sizes);
  }
}

// 130000 bytes need the sizes 64004, 128004 and 192004. Failing at any of the three prints the
// message and asks to exit with 255. The recording platform returns from exit_program, so the load
// must still return null.
TEST(LoadTextFile, MemoryRunningOutEndsTheProgramWith255) {
  TempDir dir;
  write_file("big.txt", std::string(130000, 'q'));
  for (std::size_t fail_from : {1, 2, 3}) {
    SCOPED_TRACE(fail_from);
    World w;
    ReallocatorGuard guard(fail_from);
    LoadedText text = load_text_file(w.ctx, "big", FileMode::kLoad);
    EXPECT_EQ(text.data, nullptr);
    EXPECT_EQ(w.platform.output, "Fichier big trop grand..\n");
    EXPECT_TRUE(w.platform.exited);
    EXPECT_EQ(w.platform.exit_status, 255);
  }
}

namespace {

// Ctrl-C while the load grows its buffer, as if it came in the middle of a slow read.
void* interrupting_realloc(void* old, std::size_t size) {
  // A non-null old buffer means a growth rather than the first allocation, so the interrupt comes
  // after part of the file was read. 130000 bytes give two growths.
  if (old != nullptr) on_interrupt(kSigInt);
  return std::realloc(old, size);
}

}  // namespace

TEST(LoadTextFile, AnInterruptDuringTheReadUsesNothingOfTheFile) {
  TempDir dir;
  write_file("lent.txt", std::string(130000, 'q'));
  struct Case {
    const char* what;
    bool stopped_before;
    bool loaded;
  };
  const Case cases[] = {
      {"an interrupt during the read stops it", false, false},
      // One that came while the name was asked stops the run after the step, not the read.
      {"an interrupt from before the read", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    // With stop_flag already nonzero, the same interrupts still come during the growths, yet the
    // whole file loads.
    w.m.stop_flag = c.stopped_before ? kSigInt : 0;
    // The hook is set and reset by hand here. load checks only with EXPECT, which does not return,
    // so the reset below is reached.
    set_text_reallocator(interrupting_realloc);
    const std::string text = load(w, "lent");
    set_text_reallocator(nullptr);
    EXPECT_EQ(text, c.loaded ? std::string(130000, 'q') : "<none>");
    EXPECT_EQ(w.platform.output, "");
    EXPECT_NE(w.m.stop_flag, 0);
    report_interrupts(w.ctx);  // nothing is left pending for the next test
  }
}

namespace {

std::string numbered_lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "ligne " + std::to_string(i) + "\n";
  return s;
}

// The pause line is 56 spaces, then the prompt and a line feed. Its 15 characters from "./." on
// are used below to find where it ends.
const std::string kPause = std::string(56, ' ') + "./. (esc:stop)\n";

}  // namespace

TEST(ShowTextFile, PausesBeforeLines60And120) {
  TempDir dir;
  write_file("aide.txt", numbered_lines(1, 130));
  struct Case {
    std::string keys;
    std::string shown;
    std::size_t keys_left;
  };
  const Case cases[] = {
      {"ab",
       numbered_lines(1, 59) + kPause + numbered_lines(60, 119) + kPause +
           numbered_lines(120, 130) + "\n",
       0},
      {" \nrest",
       numbered_lines(1, 59) + kPause + numbered_lines(60, 119) + kPause +
           numbered_lines(120, 130) + "\n",
       4},
      {"\x1b"
       "more",
       numbered_lines(1, 59) + kPause + "\n", 4},
      {"a\x1b", numbered_lines(1, 59) + kPause + numbered_lines(60, 119) + kPause + "\n", 0},
      {"", numbered_lines(1, 59) + kPause + "\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    World w;
    w.platform.input = c.keys;
    LoadedText none = load_text_file(w.ctx, "aide", FileMode::kShow);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(w.platform.output, c.shown);
    EXPECT_EQ(w.platform.input.size() - w.platform.input_pos, c.keys_left);
  }
}

TEST(ShowTextFile, ColoursQuotedPartsAndThePauseLine) {
  TempDir dir;
  std::string text = "l'instruction '+' additionne\r\n";
  for (int i = 2; i <= 60; ++i) text += "x\r\n";
  write_file("aide.txt", text);
  World w;
  w.platform.input = "k";
  w.colours.default_colour = 13;  // the pause returns to the colour before it, not the default
  load_text_file(w.ctx, "aide", FileMode::kShow);
  const std::string& out = w.platform.output;
  // The quotes are not shown; the apostrophe toggles like any quote.
  ASSERT_EQ(out.substr(0, 28), "linstruction + additionne\nx\n");
  EXPECT_EQ(w.platform.colour_at(0), kColourYellow);
  // Text starts yellow and each quote toggles between yellow and green. The apostrophe turns
  // "instruction" green, the next quote brings "+" back to yellow, and the one after it turns
  // "additionne" green.
  EXPECT_EQ(w.platform.colour_at(1), kColourGreen);
  EXPECT_EQ(w.platform.colour_at(out.find('+')), kColourYellow);
  EXPECT_EQ(w.platform.colour_at(out.find("additionne")), kColourGreen);
  std::size_t pause = out.find("./.");
  ASSERT_NE(pause, std::string::npos);
  EXPECT_EQ(w.platform.colour_at(pause), kColourCyan);
  // pause + 15 is the first byte after the 15-character pause line.
  EXPECT_EQ(w.platform.colour_at(pause + 15), kColourYellow);
  EXPECT_EQ(out.substr(pause + 15), "x\n\n");
  EXPECT_EQ(w.colours.current_colour, kColourYellow);
}

TEST(ShowTextFile, LongLinesAreShownInPiecesThatCountAsLines) {
  TempDir dir;
  std::string long_line(2100, 'w');
  write_file("aide.txt", numbered_lines(1, 58) + long_line + "\nfin\n");
  World w;
  w.platform.input = "k";
  load_text_file(w.ctx, "aide", FileMode::kShow);
  // Pieces of 1022, 1022 and 57 bytes (the line feed included): lines 59, 60 and 61.
  EXPECT_EQ(w.platform.output, numbered_lines(1, 58) + std::string(1022, 'w') + kPause +
                                   std::string(1078, 'w') + "\nfin\n\n");
}

// In a window a page fills it but for the pause line, which goes away once its key is read.
TEST(ShowTextFile, InAWindowPagesByItsHeight) {
  TempDir dir;
  write_file("aide.txt", numbered_lines(1, 40));
  const std::string pause = std::string(56, ' ') + "./. (esc:stop)<erase>";
  struct Case {
    const char* what;
    std::string keys;
    std::string shown;
  };
  // With "\r\n ", the CR and the LF each show a single line and the space shows a full page. q,
  // Esc and the end of the input each stop the pager.
  const Case cases[] = {
      // 10 rows: the first page keeps the command's line (8 lines), every later one has 9.
      {"space and other keys", " x !",
       numbered_lines(1, 8) + pause + numbered_lines(9, 17) + pause + numbered_lines(18, 26) +
           pause + numbered_lines(27, 35) + pause + numbered_lines(36, 40) + "\n"},
      {"enter shows one more line", "\r\n ",
       numbered_lines(1, 8) + pause + numbered_lines(9, 9) + pause + numbered_lines(10, 10) +
           pause + numbered_lines(11, 19) + pause + "\n"},
      {"q stops", "q", numbered_lines(1, 8) + pause + "\n"},
      {"esc stops", "\x1b", numbered_lines(1, 8) + pause + "\n"},
      {"end of input stops", "", numbered_lines(1, 8) + pause + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    w.platform.window_rows = 10;
    w.platform.input = c.keys;
    load_text_file(w.ctx, "aide", FileMode::kShow);
    EXPECT_EQ(w.platform.output, c.shown);
    // Single-key mode is asked for once and given back once for the whole paging, not once per
    // pause.
    EXPECT_EQ(w.platform.single_keys_calls, (std::vector<bool>{true, false}));
  }
}

// Six numbered lines plus the two rows of the 50 letters fill the 8 rows of the first page, so the
// pause falls before "fin".
TEST(ShowTextFile, InAWindowLongLinesTakeTheRowsTheyWrapOnto) {
  TempDir dir;
  // 25 columns: 50 characters take two rows, the quotes none.
  std::string wide = "'" + std::string(50, 'w') + "'\n";
  write_file("aide.txt", numbered_lines(1, 6) + wide + "fin\n");
  World w;
  w.platform.window_rows = 10;
  w.platform.window_columns = 25;
  w.platform.input = " ";
  load_text_file(w.ctx, "aide", FileMode::kShow);
  const std::string pause = std::string(56, ' ') + "./. (esc:stop)<erase>";
  EXPECT_EQ(w.platform.output,
            numbered_lines(1, 6) + std::string(50, 'w') + "\n" + pause + "fin\n\n");
}

// The interrupt comes during the first pause's read: the pager prints the message and ends, and
// the stop flag holds kSigInt.
TEST(ShowTextFile, InAWindowCtrlCEndsThePagerWithTheMessage) {
  TempDir dir;
  write_file("aide.txt", numbered_lines(1, 40));
  World w;
  w.platform.window_rows = 10;
  w.platform.input = " ";
  w.platform.interrupt_next_reads = 1;
  load_text_file(w.ctx, "aide", FileMode::kShow);
  EXPECT_EQ(w.platform.output, numbered_lines(1, 8) + std::string(56, ' ') +
                                   "./. (esc:stop)<erase>Arret de la machine ...\n\n");
  EXPECT_EQ(w.m.stop_flag, kSigInt);
  EXPECT_EQ(w.platform.input_pos, 0u);  // the key is still there for the next read
  EXPECT_EQ(w.platform.single_keys_calls, (std::vector<bool>{true, false}));
}

// Through a pipe, single keys are asked for all the same: the platform knows whether that means
// anything, and an interrupt is reported while the pause goes on waiting.
TEST(ShowTextFile, ThroughAPipeAnInterruptKeepsThePauseWaiting) {
  TempDir dir;
  write_file("aide.txt", numbered_lines(1, 60));
  World w;
  w.platform.input = "k";
  w.platform.interrupt_next_reads = 1;
  load_text_file(w.ctx, "aide", FileMode::kShow);
  EXPECT_EQ(w.platform.output, numbered_lines(1, 59) + kPause + "Arret de la machine ...\n" +
                                   numbered_lines(60, 60) + "\n");
  EXPECT_EQ(w.platform.single_keys_calls, (std::vector<bool>{true, false}));
}

// An empty file shows only the closing line feed. A missing one prints the not-found message and
// nothing more.
TEST(ShowTextFile, EmptyOrMissingFile) {
  TempDir dir;
  write_file("vide.txt", "");
  World w;
  load_text_file(w.ctx, "vide", FileMode::kShow);
  load_text_file(w.ctx, "absent", FileMode::kShow);
  EXPECT_EQ(w.platform.output, "\n** Je ne trouve pas : absent.txt\n");
}

// Showing converts to the machine's code page just as loading does, then adds the closing line
// feed.
TEST(ShowTextFile, ConvertsToTheMachinesCodePage) {
  TempDir dir;
  write_file("aide.txt", "\xA7 \xE9t\xE9\n");
  World w;
  load_text_file(w.ctx, "aide", FileMode::kShow);
  EXPECT_EQ(w.platform.output, "\xF5 \x82t\x82\n\n");
}

}  // namespace zabo::testing
