// The history of the lines typed at the prompt, kept in a file across sessions as a shell keeps
// its own: every session appends its lines, and the file is cut back to its last lines now and
// then, under a lock, from what all the sessions wrote.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace zabo {

inline constexpr int kHistoryMax = 1000;
// The file may hold this many lines more before it is cut back to kHistoryMax.
inline constexpr int kHistoryTrimSlack = 100;
// No more of the file's end than this is ever read, whatever the file has grown to.
inline constexpr std::size_t kHistoryReadMax = 1 << 20;

struct HistoryFile {
  std::string path;               // empty: the history lives only as long as the program
  std::deque<std::string> lines;  // the newest last, at most kHistoryMax, the bytes as typed
  int lines_in_file;              // how many the file holds as far as this session knows
  bool complained;                // one line on standard error at most, whatever fails
  bool refused;                   // the path is no regular file: never read nor written
};

// ZABO_HISTORY when set (empty turns the file off), else $XDG_STATE_HOME/zabo/history, else
// ~/.local/state/zabo/history.
std::string history_default_path();
// Reads the last kHistoryMax lines of the file's end into history.lines; a missing file is an
// empty one. What is not a regular file (a FIFO, a device) is left alone, with one line said.
void history_load(HistoryFile& history);
// Adds a line (no line feed) unless it is blank or repeats the line before; returns whether it
// was added. The file gets it at once, appended, so no way out of the program loses it and no
// other session's line is lost either.
bool history_add(HistoryFile& history, std::string_view line);
// A line as the line editor recalls it, in UTF-8: a byte that is no UTF-8 stands for the
// character of the machine's page that it is, as when it is typed.
std::string history_recall_form(std::string_view line);

}  // namespace zabo
