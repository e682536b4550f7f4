#include <gtest/gtest.h>

#include <string>

#include "library/text_files.h"
#include "platform/utf8_text.h"

namespace zabo::testing {

namespace {

// French words as a Windows-1252 editor writes them, and in UTF-8.
struct Word {
  const char* cp1252;
  const char* utf8;
};

constexpr Word kWords[] = {
    {"\xE9t\xE9", "été"},
    {"Carr\xE9", "Carré"},
    {"\xE9l\xE8ve", "élève"},
    {"o\xF9", "où"},
    {"gar\xE7on", "garçon"},
    {"No\xEBl", "Noël"},
    {"c\x9Cur", "cœur"},
    {"na\xEFve", "naïve"},
    {"\xC0 bient\xF4t", "À bientôt"},
    {"\xC9T\xC9", "ÉTÉ"},
    {"d\xE9j\xE0", "déjà"},
    {"\xC7"
     "a",
     "Ça"},
    {"\xAB citation \xBB", "« citation »"},
    {"prix 5\x80", "prix 5€"},
    {"\x8Cuvre", "Œuvre"},
    {"bo\xEEte", "boîte"},
    {"f\xFBt", "fût"},
    {"l\x92\xE9t\xE9", "l’été"},
    {"10\xB0 \x96 pr\xEAt", "10° – prêt"},
    {"Z\xE8le \xE0 l\x92\xE9"
     "cole",
     "Zèle à l’école"},
};

std::string to_machine(std::string text) {
  text.resize(file_text_to_machine(text.data(), text.size()));
  return text;
}

}  // namespace

TEST(FileEncoding, AWindows1252FrenchTextIsNeverTakenForUtf8) {
  for (const Word& w : kWords) {
    SCOPED_TRACE(w.utf8);
    const std::string ansi = w.cp1252;
    EXPECT_FALSE(text_is_utf8(ansi.data(), ansi.size()));
    const std::string utf8 = w.utf8;
    EXPECT_TRUE(text_is_utf8(utf8.data(), utf8.size()));
    // Both arrive in memory as the same bytes of the machine's code page.
    EXPECT_EQ(to_machine(utf8), to_machine(ansi));
  }
}

TEST(FileEncoding, DetectionCases) {
  const struct {
    const char* what;
    std::string text;
    bool utf8;
  } cases[] = {
      {"plain ASCII stays with the ANSI page", "Carre =*.\n", false},
      {"an empty text", "", false},
      {"one multi-byte character makes it UTF-8", "Carr\xC3\xA9 =*.\n", true},
      {"an overlong form is not UTF-8", "A\xC0\xAF", false},
      {"a surrogate is not UTF-8", "\xED\xA0\x80", false},
      {"a sequence cut at the end is not UTF-8", "Carr\xC3\xA9\xC3", false},
      {"one stray byte spoils a UTF-8 text", "\xC3\xA9t\xE9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text_is_utf8(c.text.data(), c.text.size()), c.utf8);
  }
}

TEST(FileEncoding, ConversionToTheMachinesBytes) {
  // The section sign is the section mark; what code page 850 lacks becomes '?'; a byte order
  // mark at the start is dropped.
  EXPECT_EQ(to_machine("\xC2\xA7 1 \xE2\x82\xAC"), "\xF5 1 ?");
  EXPECT_EQ(to_machine("\xEF\xBB\xBF"
                       "Carr\xC3\xA9"),
            "Carr\x82");
  EXPECT_EQ(to_machine("\xA7 Carr\xE9 \x80"), "\xF5 Carr\x82 ?");
}

}  // namespace zabo::testing
