#include "linux/history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace zabo::testing {

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string numbered(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "ancienne " + std::to_string(i) + "\n";
  return text;
}

HistoryFile session(const std::string& path) {
  HistoryFile history{};
  history.path = path;
  history_load(history);
  return history;
}

// Adds lines until this session cuts the file back.
void add_until_trimmed(HistoryFile& history, const std::string& prefix) {
  for (int i = 0;; ++i) {
    ASSERT_LT(i, kHistoryMax + kHistoryTrimSlack) << "never cut back";
    history_add(history, prefix + std::to_string(i));
    if (history.lines_in_file == kHistoryMax) return;
  }
}

}  // namespace

TEST(History, TwoSessionsKeepEachOthersLinesThroughTheCut) {
  TempDir dir;
  write_file("hist", numbered(1, kHistoryMax));
  HistoryFile a = session("hist");
  HistoryFile b = session("hist");
  for (auto [who, line] : {std::pair{&a, "11 X"}, {&b, "22 X"}, {&a, "12 X"}, {&b, "23 X"}}) {
    EXPECT_TRUE(history_add(*who, line));
  }
  std::vector<std::string> lines = lines_of(read_file("hist"));
  ASSERT_EQ(lines.size(), kHistoryMax + 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{"11 X", "22 X", "12 X", "23 X"}));
  // The file grows past the limit for a while, then is cut back to the last lines of both.
  add_until_trimmed(a, "a");
  lines = lines_of(read_file("hist"));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kHistoryMax));
  EXPECT_EQ(lines.back(), "a" + std::to_string(kHistoryTrimSlack - 3));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "23 X"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "22 X"), lines.end());
  // The other session's next line goes after all of them.
  history_add(b, "24 X");
  EXPECT_EQ(lines_of(read_file("hist")).back(), "24 X");
}

TEST(History, LinksAreFollowedAndKeptThroughTheCut) {
  TempDir dir;
  write_file("cible", numbered(1, kHistoryMax));
  std::filesystem::create_symlink("cible", "par-lien");
  std::filesystem::create_hard_link("cible", "autre-nom");
  HistoryFile history = session("par-lien");
  add_until_trimmed(history, "n");
  EXPECT_TRUE(std::filesystem::is_symlink("par-lien"));
  EXPECT_EQ(std::filesystem::hard_link_count("cible"), 2u);
  const std::string text = read_file("cible");
  EXPECT_EQ(lines_of(text).size(), static_cast<std::size_t>(kHistoryMax));
  EXPECT_EQ(lines_of(text).back(), "n" + std::to_string(kHistoryTrimSlack - 1));
  EXPECT_EQ(read_file("autre-nom"), text);
}

// What is no regular file is never read as a history, never written and never replaced; one
// line on standard error says so.
TEST(History, WhatIsNoRegularFileIsLeftAlone) {
  TempDir dir;
  ASSERT_EQ(mkfifo("tube", 0600), 0);
  std::filesystem::create_directory("dossier");
  const bool device = mknod("nul", S_IFCHR | 0666, makedev(1, 3)) == 0;
  struct Case {
    const char* path;
    bool (*still)(const std::filesystem::path&);
  };
  const Case cases[] = {
      {"tube", [](const std::filesystem::path& p) { return std::filesystem::is_fifo(p); }},
      {"dossier", [](const std::filesystem::path& p) { return std::filesystem::is_directory(p); }},
      {"/dev/zero",
       [](const std::filesystem::path& p) { return std::filesystem::is_character_file(p); }},
      {device ? "nul" : "/dev/null",
       [](const std::filesystem::path& p) { return std::filesystem::is_character_file(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ::testing::internal::CaptureStderr();
    HistoryFile history = session(c.path);
    EXPECT_TRUE(history.lines.empty());
    if (c.path == std::string("nul") || c.path == std::string("tube")) {
      for (int i = 0; i < kHistoryMax + kHistoryTrimSlack; ++i) {
        history_add(history, "ligne " + std::to_string(i));
      }
      EXPECT_EQ(history.lines.size(), static_cast<std::size_t>(kHistoryMax));
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, std::string("zabo : historique ") + c.path +
                        " : pas un fichier ordinaire, ni lu ni ecrit\n");
    EXPECT_TRUE(c.still(c.path));
  }
}

TEST(History, OnlyTheEndOfALargeFileIsRead) {
  TempDir dir;
  // Three times the part that is read, in lines of 100 bytes.
  const std::string line(99, 'x');
  std::string text;
  for (std::size_t i = 0; text.size() < 3 * kHistoryReadMax; ++i) text += line + "\n";
  text += "la derniere\n";
  write_file("grand", text);
  HistoryFile history = session("grand");
  ASSERT_EQ(history.lines.size(), 2u);  // repeats of the line before are one entry
  EXPECT_EQ(history.lines.front(), line);
  EXPECT_EQ(history.lines.back(), "la derniere");
}

TEST(History, ALineThatIsNoUtf8IsRecalledAsTheBytesItWas) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xFF 2 !", "\xC2\xA0 2 !"},                  // 0xFF of the machine's page, typed alone
      {"caf\xC3\xA9 \x82", "caf\xC3\xA9 \xC3\xA9"},  // UTF-8 stays, a lone byte is its character
      {"\xE2\x82", "\xC3\x94\xC3\xA9"},              // a sequence cut short
      {"1 2 +", "1 2 +"},
  };
  for (const auto& [line, recalled] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(history_recall_form(line), recalled);
  }
}

}  // namespace zabo::testing
