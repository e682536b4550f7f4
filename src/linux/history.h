// The history of the lines typed at the prompt, kept in a file across sessions.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace zabo {

inline constexpr int kHistoryMax = 1000;

struct HistoryFile {
  std::string path;               // empty: the history lives only as long as the program
  std::deque<std::string> lines;  // the newest last, at most kHistoryMax
  int lines_in_file;              // how many the file holds, to know when to rewrite it
  bool complained;                // one line on standard error at most, whatever fails
};

// ZABO_HISTORY when set (empty turns the file off), else $XDG_STATE_HOME/zabo/history, else
// ~/.local/state/zabo/history.
std::string history_default_path();
// Reads the file's last kHistoryMax lines into history.lines; a missing file is an empty one.
void history_load(HistoryFile& history);
// Adds a line (UTF-8, no line feed) unless it is blank or repeats the line before; returns
// whether it was added. The file gets it at once, so no way out of the program loses it.
bool history_add(HistoryFile& history, std::string_view line);

}  // namespace zabo
