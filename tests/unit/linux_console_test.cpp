/*
 * Checks the Linux console layer in both directions. Typed UTF-8 becomes single code-page bytes,
 * and page bytes become UTF-8 again. Control bytes are shown in caret form on a terminal, and
 * console colour attributes are turned into SGR escape sequences. Prompts and status text are
 * prepared for the line editor, and a typed line is searched for the first character the page
 * cannot hold. Every test walks a table of cases under SCOPED_TRACE, so a failure names its case.
 */
#include "linux/linux_console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "linux/line_editor.h"
#include "platform/codepage.h"
#include "platform/utf8.h"
#include "platform/utf8_text.h"

namespace zabo {

namespace {

// What utf8_to_cp850 reports: how many input bytes it consumed and the page byte it produced.
struct Decoded {
  int used;
  int byte;
};

// Passes the string as unsigned bytes; ended tells the decoder no more input will follow. byte
// starts at 0 so it has a value even when nothing is consumed.
Decoded decode(const std::string& input, bool ended = true) {
  unsigned char byte = 0;
  int used = utf8_to_cp850(reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                           ended, byte);
  return {used, byte};
}

}  // namespace

TEST(Utf8Input, Cases) {
  struct Case {
    const char* what;
    std::string input;
    bool ended;
    int used;
    int byte;
  };
  // Invalid forms (overlong, surrogate, above U+10FFFF, a lone continuation byte, a lead followed
  // by a non-continuation) consume only the lead and return it raw. A valid character outside the
  // page consumes its whole sequence and yields '?'. With ended false, a valid but unfinished
  // sequence returns 0, meaning wait.
  const Case cases[] = {
      {"ASCII", "a", true, 1, 'a'},
      {"section sign", "\xC2\xA7", true, 2, 0xF5},
      {"small e acute", "\xC3\xA9z", true, 2, 0x82},
      {"capital E acute", "\xC3\x89", true, 2, 0x90},
      {"box drawing, three bytes", "\xE2\x96\x91", true, 3, 0xB0},
      {"euro sign is not in the page", "\xE2\x82\xAC", true, 3, '?'},
      {"four-byte character", "\xF0\x9F\x98\x80", true, 4, '?'},
      {"raw section mark byte", "\xF5 ", true, 1, 0xF5},
      {"lone continuation byte", "\x82", true, 1, 0x82},
      {"0xFF is never UTF-8", "\xFF", true, 1, 0xFF},
      {"overlong form", "\xC0\x80", true, 1, 0xC0},
      {"overlong three-byte form", "\xE0\x80\x80", true, 1, 0xE0},
      {"surrogate", "\xED\xA0\x80", true, 1, 0xED},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", true, 1, 0xF4},
      {"lead followed by ASCII", "\xC3z", true, 1, 0xC3},
      {"sequence cut by the end of input", "\xE2\x96", true, 1, 0xE2},
      {"sequence waiting for its last byte", "\xE2\x96", false, 0, 0xE2},
      {"lead alone, more may come", "\xC3", false, 0, 0xC3},
      {"bad second byte decides at once", "\xC3(", false, 1, 0xC3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Decoded d = decode(c.input, c.ended);
    EXPECT_EQ(d.used, c.used);
    // A used of 0 means the decoder is still waiting, so its byte is not compared.
    if (c.used > 0) {
      EXPECT_EQ(d.byte, c.byte);
    }
  }
}

TEST(Utf8, EveryByteOfThePageGoesOutAndComesBack) {
  // Byte 0 is skipped. The expected length follows the code point: below 0x80 one byte, below
  // 0x800 two, otherwise three. For example, 0x82 (e acute) takes 2.
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    char encoded[kUtf8Max];
    int n = cp850_to_utf8(static_cast<unsigned char>(b), encoded);
    EXPECT_EQ(n, b < 0x80 ? 1 : (cp850_to_unicode(static_cast<unsigned char>(b)) < 0x800 ? 2 : 3));
    // Decoding the encoded form must consume exactly n bytes and give back b, so each page byte
    // survives the round trip.
    Decoded d = decode(std::string(encoded, n));
    EXPECT_EQ(d.used, n);
    EXPECT_EQ(d.byte, b);
  }
}

TEST(ConsoleOutput, ControlBytesAreShownInCaretFormOnATerminal) {
  struct Case {
    const char* what;
    std::string machine;
    std::string terminal;  // what a terminal gets
  };
  // On a terminal only tab and line feed pass unchanged. Other control bytes become caret pairs:
  // ESC as ^[, BEL as ^G, CR as ^M, NUL as ^@, DEL as ^?. Page letters become UTF-8.
  const Case cases[] = {
      {"escape sequences", "\x1b]0;t\x07\x1b[8m", "^[]0;t^G^[[8m"},
      {"tab and line feed stay", "a\tb\n", "a\tb\n"},
      {"CR, NUL and DEL", std::string("\r\0\x7f", 3), "^M^@^?"},
      {"the page's own letters", "\x82\xF5", "\xC3\xA9\xC2\xA7"},
  };
  // One state is reused, so used, closed and show_controls are reset before each write; otherwise
  // earlier output would pile up.
  auto out = std::make_unique<OutputState>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool terminal : {true, false}) {
      out->used = 0;
      out->closed = false;
      out->show_controls = terminal;
      output_machine_text(*out, c.machine);
      std::string shown(out->bytes.data(), out->used);
      // The pipe form is compared only for cases without byte 0x82, so the page-letters case is
      // checked on a terminal alone.
      if (terminal) {
        EXPECT_EQ(shown, c.terminal);
      } else if (c.machine.find('\x82') == std::string::npos) {
        // Through a pipe the bytes pass as they are.
        EXPECT_EQ(shown, c.machine);
      }
    }
  }
}

TEST(Terminal, ConsoleAttributesBecomeSgrSequences) {
  // Read from the pairs: the low four bits select the foreground code and the high four the
  // background, with 49 when the high half is zero. For example, 0x1F gives 97 on 44.
  const std::pair<int32_t, const char*> cases[] = {
      {10, "\x1b[92;49m"}, {11, "\x1b[96;49m"},   {12, "\x1b[91;49m"},    {14, "\x1b[93;49m"},
      {15, "\x1b[97;49m"}, {1, "\x1b[34;49m"},    {4, "\x1b[31;49m"},     {7, "\x1b[37;49m"},
      {8, "\x1b[90;49m"},  {0x1F, "\x1b[97;44m"}, {0xC2, "\x1b[32;101m"}, {0x4E, "\x1b[93;41m"},
  };
  for (const auto& [attribute, sequence] : cases) {
    SCOPED_TRACE(attribute);
    char out[16];
    int n = sgr_for_attribute(attribute, out);
    EXPECT_EQ(std::string(out, n), sequence);
  }
}

}  // namespace zabo

namespace zabo::testing {

// Each non-printing sequence is wrapped in a pair of \1 bytes. A trailing sequence is moved before
// the last visible character, and a character in UTF-8 is moved whole. Adjacent sequences merge
// into one pair, and a trailing sequence equal to the leading one is dropped.
TEST(EditorPrompt, SequencesGoWithTheCharacterAfterThem) {
  const std::string green = "\x1b[92;49m", yellow = "\x1b[93;49m", cyan = "\x1b[96;49m";
  struct Case {
    const char* what;
    std::string row, prompt;
  } cases[] = {
      {"plain", ":- ", ":- "},
      {"a sequence at the end alone is in force already", ":- \1" + yellow + "\1", ":- "},
      {"side by side, joined", "\1" + yellow + "\1\1" + green + "\1:- \1" + yellow + "\1",
       "\1" + yellow + green + "\1:-\1" + yellow + "\1 "},
      {"three at the start", "\1" + cyan + "\1\1" + yellow + "\1\1" + green + "\1:- ",
       "\1" + cyan + yellow + green + "\1:- "},
      {"the last character already carries one",
       "\1" + green + "\1:\1" + cyan + "\1-\1" + yellow + "\1",
       "\1" + green + "\1:\1" + cyan + yellow + "\1-"},
      {"a last character in UTF-8 is moved whole", "\1" + green + "\1a\xC3\xA9\1" + yellow + "\1",
       "\1" + green + "\1a\1" + yellow + "\1\xC3\xA9"},
      {"sequences alone", "\1" + yellow + "\1", ""},
      {"the end sets what the start set", "\1" + yellow + "\1:- \1" + yellow + "\1",
       "\1" + yellow + "\1:- "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(prompt_for_editor(c.row), c.prompt);
  }
}

TEST(EditorText, ControlCharactersAreShownNeverObeyed) {
  // Wide text comes out as UTF-8 with control characters in caret form; 0x9B becomes '?' while e
  // acute becomes two bytes.
  EXPECT_EQ(visible_utf8(L"a\x1b[31mb"), "a^[[31mb");
  EXPECT_EQ(visible_utf8(L"x\ny\x7f\x07"), "x^Jy^?^G");
  EXPECT_EQ(visible_utf8(L"\x9b"
                         L"1m \x00e9"),
            "?1m \xC3\xA9");
  // The stacks beside the prompt: dim, back to normal with the blank after them.
  EXPECT_EQ(line_editor_status("S 1: 5", true), "\1\x1b[2m\1S 1: 5\1\x1b[22m\1 ");
  // With false the status is only made visible, with no dim sequences around it.
  EXPECT_EQ(line_editor_status("S 1: '\x1b'", false), "S 1: '^['");
}

TEST(TypedLine, TheFirstCharacterTheMachineCannotHold) {
  // 0 means every character fits the page; otherwise the result is the code point of the first one
  // that does not, so the emoji before the euro is reported.
  EXPECT_EQ(first_unknown_character("1 2 +\n"), 0u);
  EXPECT_EQ(first_unknown_character("Pr\xC3\xA9 \xC2\xA7\n"), 0u);  // é and § are in the page
  EXPECT_EQ(first_unknown_character("1 2 \xE2\x82\xAC\n"), U'\u20AC');
  EXPECT_EQ(first_unknown_character("\xF0\x9F\x98\x80 \xE2\x82\xAC"), U'\U0001F600');
}

}  // namespace zabo::testing
