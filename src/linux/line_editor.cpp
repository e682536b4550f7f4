#include "linux/line_editor.h"

#include "platform/codepage.h"
#include "platform/utf8.h"

namespace zabo {

namespace {

constexpr char kLiteral = '\1';

}  // namespace

std::string prompt_for_editor(std::string_view prompt) {
  std::string shown;
  std::string literal;  // sequences waiting for the character they go with
  for (std::size_t i = 0; i < prompt.size();) {
    if (prompt[i] == kLiteral) {
      std::size_t close = prompt.find(kLiteral, i + 1);
      if (close == std::string_view::npos) close = prompt.size();
      literal.append(prompt.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    if (!literal.empty()) {
      shown += kLiteral + literal + kLiteral;
      literal.clear();
    }
    shown += prompt[i++];
  }
  // Sequences at the end of a prompt are in force already, as the prompt was written before
  // the line is edited; they are needed only where the editor's drawing of the prompt changed
  // what is in force since, by sequences of its own that end otherwise.
  if (literal.empty()) return shown;
  const std::size_t earlier_end = shown.rfind(kLiteral);
  if (earlier_end == std::string::npos) return shown;
  const std::size_t earlier_start = shown.rfind(kLiteral, earlier_end - 1);
  if (std::string_view(shown)
          .substr(earlier_start + 1, earlier_end - earlier_start - 1)
          .ends_with(literal)) {
    return shown;
  }
  // Then the last character, whole even in UTF-8, is drawn after them.
  std::size_t last = shown.size();
  while (last > 0) {
    --last;
    if ((static_cast<unsigned char>(shown[last]) & 0xC0) != 0x80) break;
  }
  if (last == shown.size()) return shown;  // nothing to go with: dropped as the editor would
  if (last > 0 && shown[last - 1] == kLiteral) {
    // The character carries sequences already: these join them.
    shown.insert(last - 1, literal);
  } else {
    shown.insert(last, kLiteral + literal + kLiteral);
  }
  return shown;
}

std::string visible_utf8(std::wstring_view text) {
  std::string shown;
  for (wchar_t c : text) {
    const auto code_point = static_cast<char32_t>(c);
    if (code_point < 0x20 || code_point == 0x7F) {
      shown += '^';
      shown += static_cast<char>(code_point ^ 0x40);
    } else if (code_point >= 0x80 && code_point < 0xA0) {
      shown += '?';
    } else {
      char encoded[kUtf8Max];
      shown.append(encoded, static_cast<std::size_t>(utf8_encode(code_point, encoded)));
    }
  }
  return shown;
}

std::string line_editor_status(std::string_view machine_text, bool colour) {
  std::wstring wide;
  for (char c : machine_text) {
    wide.push_back(static_cast<wchar_t>(cp850_to_unicode(static_cast<unsigned char>(c))));
  }
  std::string text = visible_utf8(wide);
  if (!colour || text.empty()) return text;
  // Dim, and back to normal intensity: the colour of the typed text stays. The editor draws a
  // sequence with the character after it, so a blank after the text carries the last one.
  return prompt_for_editor(std::string("\1\x1b[2m\1") + text + "\1\x1b[22m\1 ");
}

}  // namespace zabo

#ifdef ZABO_HAVE_LIBEDIT

#include <dirent.h>
#include <fcntl.h>
#include <histedit.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <vector>

#include "linux/history.h"
#include "platform/codepage.h"
#include "platform/utf8.h"

namespace zabo {

namespace {

// Ctrl-C reaches the program as a signal, never as a key; when the signal comes while a line
// is edited, the editor is handed the key that takes the cursor to the end of the line and
// then this one, bound to end the line as interrupted.
constexpr wchar_t kMoveToEnd = 0x05;
constexpr wchar_t kInterruptKey = 0x03;

// The editor keeps a screen's worth of cells for the window it is told of: a window of 65535 by
// 65535 would cost it gigabytes and many seconds. It is told of no more than this.
constexpr int kEditorMaxRows = 500;
constexpr int kEditorMaxColumns = 1000;

struct Editor {
  EditLine* el;
  // The editor learns the window's size from its input terminal. It is given one of its own,
  // a pseudo-terminal that only carries the size, clamped; the keys come from the program's own
  // input and the real terminal's mode is the program's (-1: none, the real one is used).
  int size_master;
  History* history;
  HistEvent event;
  InputState* in;
  HistoryFile file;
  std::string prompt;
  std::string right;
  LineKind kind;
  NameSource names;
  NameSource comments;
  const void* names_data;
  bool interrupt_key_next;
  bool interrupted;
};
Editor g_editor{};

// The editing keys are bound whatever the editor's defaults are, so that no key sequence of a
// usual terminal reaches the machine as bytes.
constexpr std::array<std::array<const char*, 2>, 42> kBindings{{
    {"^A", "ed-move-to-beg"},
    {"^E", "ed-move-to-end"},
    {"^B", "ed-prev-char"},
    {"^F", "ed-next-char"},
    {"^W", "ed-delete-prev-word"},
    {"^U", "vi-kill-line-prev"},
    {"^K", "ed-kill-line"},
    {"^L", "ed-clear-screen"},
    {"^R", "zabo-search"},
    {"^P", "ed-prev-history"},
    {"^N", "ed-next-history"},
    {"^I", "zabo-complete"},
    {"^D", "zabo-end-or-delete"},
    {"^C", "zabo-interrupted"},
    {"^?", "em-delete-prev-char"},
    {"^H", "em-delete-prev-char"},
    {"\\e[H", "ed-move-to-beg"},
    {"\\e[F", "ed-move-to-end"},
    {"\\eOH", "ed-move-to-beg"},
    {"\\eOF", "ed-move-to-end"},
    {"\\e[1~", "ed-move-to-beg"},
    {"\\e[4~", "ed-move-to-end"},
    {"\\e[7~", "ed-move-to-beg"},
    {"\\e[8~", "ed-move-to-end"},
    {"\\e[3~", "ed-delete-next-char"},
    {"\\e[2~", "ed-unassigned"},
    {"\\e[5~", "ed-unassigned"},
    {"\\e[6~", "ed-unassigned"},
    {"\\e[A", "ed-prev-history"},
    {"\\e[B", "ed-next-history"},
    {"\\e[C", "ed-next-char"},
    {"\\e[D", "ed-prev-char"},
    {"\\eOA", "ed-prev-history"},
    {"\\eOB", "ed-next-history"},
    {"\\eOC", "ed-next-char"},
    {"\\eOD", "ed-prev-char"},
    {"\\e[1;5C", "em-next-word"},
    {"\\e[1;5D", "ed-prev-word"},
    {"\\e[1;3C", "em-next-word"},
    {"\\e[1;3D", "ed-prev-word"},
    {"\\ef", "em-next-word"},
    {"\\eb", "ed-prev-word"},
}};

bool bound_sequence(std::string_view sequence) {
  for (const auto& binding : kBindings) {
    std::string_view keys = binding[0];
    if (keys.starts_with("\\e") && sequence.size() == keys.size() - 1 &&
        sequence.substr(1) == keys.substr(2)) {
      return true;
    }
  }
  return false;
}

char* prompt_text(EditLine*) {
  return g_editor.prompt.data();
}

char* right_text(EditLine*) {
  return g_editor.right.data();
}

// A key such as F5 or Shift-Up sends a sequence the editor has no binding for; it would take
// its first bytes as a key it cannot use and insert the rest as text. Such a sequence, when it
// has come whole, is dropped with a beep; the bound ones go through.
bool take_unknown_sequence(InputState& in) {
  const unsigned char* p = in.bytes.data() + in.start;
  std::size_t held = in.end - in.start;
  if (held < 3 || p[0] != 0x1B || (p[1] != '[' && p[1] != 'O')) return false;
  std::size_t end = 2;
  while (end < held && p[end] >= 0x20 && p[end] <= 0x3F) ++end;
  if (end == held || p[end] < 0x40 || p[end] > 0x7E) return false;
  ++end;
  std::string_view sequence(reinterpret_cast<const char*>(p), end);
  if (bound_sequence(sequence)) return false;
  input_take(in, end);
  std::fputc('\a', stdout);
  std::fflush(stdout);
  return true;
}

// Tells the editor the window's size, within its bounds.
void resize(EditLine* el) {
  Editor& e = g_editor;
  int rows = 0, columns = 0;
  if (e.size_master >= 0 && terminal_window_size(rows, columns)) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(std::min(rows, kEditorMaxRows));
    size.ws_col = static_cast<unsigned short>(std::min(columns, kEditorMaxColumns));
    ioctl(e.size_master, TIOCSWINSZ, &size);
  }
  if (el != nullptr) el_resize(el);
}

// The pseudo-terminal that tells the editor the window's size; the descriptor of its other end
// (the editor's input), or -1 when none can be had.
int open_size_terminal() {
  Editor& e = g_editor;
  e.size_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (e.size_master < 0) return -1;
  const char* name = nullptr;
  int slave = -1;
  if (grantpt(e.size_master) == 0 && unlockpt(e.size_master) == 0 &&
      (name = ptsname(e.size_master)) != nullptr) {
    slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  if (slave < 0) {
    close(e.size_master);
    e.size_master = -1;
    return -1;
  }
  resize(nullptr);
  return slave;
}

// The editor reads through the program's own input buffer, so that a signal while it waits
// is seen without a race and no typed byte is lost between lines.
int next_character(EditLine* el, wchar_t* out) {
  Editor& e = g_editor;
  if (e.interrupt_key_next) {
    e.interrupt_key_next = false;
    *out = kInterruptKey;
    return 1;
  }
  InputState& in = *e.in;
  for (;;) {
    if (take_unknown_sequence(in)) continue;
    std::size_t held = in.end - in.start;
    if (held > 0) {
      char32_t code_point;
      bool valid;
      int used = utf8_decode(in.bytes.data() + in.start, held, in.ended, code_point, valid);
      if (used > 0) {
        // A byte that is no UTF-8 is taken as the code page 850 character it stands for in
        // the machine, which is what the plain reads give the machine too.
        if (!valid) code_point = cp850_to_unicode(in.bytes[in.start]);
        input_take(in, static_cast<std::size_t>(used));
        *out = static_cast<wchar_t>(code_point);
        return 1;
      }
    } else if (in.ended) {
      return 0;
    }
    int added = input_fill(in, true);
    if (added == kInterrupted) {
      e.interrupt_key_next = true;
      *out = kMoveToEnd;
      return 1;
    }
    if (added == kWoken) {
      if (take_resized()) resize(el);
      if (take_continued()) el_set(el, EL_REFRESH);
      continue;
    }
    if (added == 0 && !in.ended) return 0;  // no room left: nothing more can come
  }
}

unsigned char end_interrupted(EditLine*, int) {
  g_editor.interrupted = true;
  return CC_NEWLINE;
}

// Ctrl-D ends the input on an empty line and deletes the character under the cursor otherwise.
unsigned char end_or_delete(EditLine* el, int) {
  const LineInfoW* line = el_wline(el);
  if (line->buffer == line->lastchar) return CC_EOF;
  if (line->cursor == line->lastchar) return CC_ERROR;
  el_cursor(el, 1);
  el_wdeletestr(el, 1);
  return CC_REFRESH;
}

std::wstring to_wide(std::string_view machine_bytes) {
  std::wstring wide;
  for (char c : machine_bytes) {
    wide.push_back(static_cast<wchar_t>(cp850_to_unicode(static_cast<unsigned char>(c))));
  }
  return wide;
}

std::string to_utf8(std::wstring_view wide) {
  std::string text;
  for (wchar_t c : wide) {
    char encoded[kUtf8Max];
    text.append(encoded, static_cast<std::size_t>(utf8_encode(static_cast<char32_t>(c), encoded)));
  }
  return text;
}

std::wstring from_utf8(std::string_view text) {
  std::wstring wide;
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t code_point;
    bool valid;
    int used = utf8_decode(reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i,
                           true, code_point, valid);
    wide.push_back(static_cast<wchar_t>(code_point));
    i += static_cast<std::size_t>(used);
  }
  return wide;
}

// A character of a phrase name: a letter, or any character the machine has above ASCII.
bool name_character(wchar_t c) {
  if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) return true;
  return c >= 0x80 && unicode_to_cp850(static_cast<char32_t>(c)) >= 0;
}

// The phrases whose names start as typed, each with its comment (empty when it has none).
std::vector<std::wstring> phrase_choices(std::wstring_view start,
                                         std::vector<std::wstring>* comments = nullptr) {
  std::vector<std::wstring> choices;
  if (g_editor.names == nullptr) return choices;
  for (int i = 0;; ++i) {
    std::string_view name = g_editor.names(g_editor.names_data, i);
    if (name.empty()) break;
    std::wstring wide = to_wide(name);
    if (!wide.starts_with(start)) continue;
    choices.push_back(wide + L" ");
    if (comments != nullptr) {
      std::string_view comment;
      if (g_editor.comments != nullptr) comment = g_editor.comments(g_editor.names_data, i);
      comments->push_back(to_wide(comment));
    }
  }
  return choices;
}

// Files whose names start as the answer does, in the folder it names, or else in the current
// directory and the data directory; folders end with '/' so that completion can go on in them.
std::vector<std::wstring> file_choices(std::wstring_view answer) {
  std::string typed = to_utf8(answer);
  std::size_t slash = typed.rfind('/');
  std::vector<std::string> folders;
  std::string folder_part, name_part = typed;
  if (slash != std::string::npos) {
    folder_part = typed.substr(0, slash + 1);
    name_part = typed.substr(slash + 1);
    folders.push_back(folder_part);
  } else {
    folders = {"./", find_data_directory() + "/"};
  }
  std::vector<std::wstring> choices;
  for (const std::string& folder : folders) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) continue;
    while (dirent* entry = readdir(dir)) {
      std::string_view name = entry->d_name;
      if (name == "." || name == ".." || !name.starts_with(name_part)) continue;
      if (name.starts_with('.') && !name_part.starts_with('.')) continue;
      std::string shown = folder_part + std::string(name);
      bool is_folder = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
        DIR* inner = opendir((folder + std::string(name)).c_str());
        is_folder = inner != nullptr;
        if (inner != nullptr) closedir(inner);
      }
      if (is_folder) shown += '/';
      std::wstring wide = from_utf8(shown);
      if (std::find(choices.begin(), choices.end(), wide) == choices.end()) {
        choices.push_back(wide);
      }
    }
    closedir(dir);
  }
  return choices;
}

void write_listing(EditLine* el, const std::string& text) {
  FILE* out = nullptr;
  el_get(el, EL_GETFP, 1, &out);
  if (out == nullptr) out = stdout;
  std::fputs(text.c_str(), out);
  std::fflush(out);
}

// The columns of the window, as the editor is told of them.
int window_columns() {
  int rows = 0, columns = 80;
  terminal_window_size(rows, columns);
  return std::clamp(columns, 1, kEditorMaxColumns);
}

// The columns a prompt takes: its characters but those of its escape sequences.
std::size_t prompt_width(std::string_view prompt) {
  std::size_t width = 0;
  bool literal = false;
  for (char c : prompt) {
    if (c == kLiteral) {
      literal = !literal;
    } else if (!literal && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++width;
    }
  }
  return width;
}

// Lists the choices in columns under the line; the editor then draws the line again below.
// Names are shown as the terminal may show them: a file name can hold any byte.
void list_choices(EditLine* el, std::vector<std::wstring>& choices, std::size_t shown_from) {
  std::sort(choices.begin(), choices.end());
  std::vector<std::string> shown;
  std::vector<std::size_t> widths;
  std::size_t widest = 0;
  for (const std::wstring& c : choices) {
    std::wstring visible;
    for (wchar_t w : std::wstring_view(c).substr(shown_from)) {
      visible += w < 0x20 || w == 0x7F ? std::wstring{L'^', static_cast<wchar_t>(w ^ 0x40)}
                                       : std::wstring(1, w);
    }
    shown.push_back(visible_utf8(visible));
    widths.push_back(visible.size());
    widest = std::max(widest, visible.size());
  }
  const auto columns = static_cast<std::size_t>(window_columns());
  std::size_t per_row = std::max<std::size_t>(1, columns / (widest + 2));
  std::string text = "\n";
  for (std::size_t i = 0; i < choices.size(); ++i) {
    text += shown[i];
    bool row_end = (i + 1) % per_row == 0 || i + 1 == choices.size();
    if (row_end) {
      text += '\n';
    } else {
      text.append(widest + 2 - widths[i], ' ');
    }
  }
  write_listing(el, text);
}

// Lists phrases one a line, each with the start of its comment, cut to the window.
void list_phrases(EditLine* el, std::vector<std::wstring>& choices,
                  std::vector<std::wstring>& comments) {
  std::vector<std::size_t> order(choices.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return choices[a] < choices[b]; });
  std::size_t widest = 0;
  for (const std::wstring& c : choices) widest = std::max(widest, c.size());
  const auto columns = static_cast<std::size_t>(window_columns());
  std::string text = "\n";
  for (std::size_t i : order) {
    std::wstring row = choices[i];
    if (!comments[i].empty()) {
      row.append(widest + 1 - row.size(), L' ');
      row += comments[i];
    }
    // The last column is left free, so that no terminal wraps the row.
    std::wstring visible;
    for (wchar_t w : row) {
      std::size_t width = w < 0x20 || w == 0x7F ? 2 : 1;
      if (visible.size() + width >= columns) break;
      visible += w;
    }
    while (!visible.empty() && visible.back() == L' ') visible.pop_back();
    text += visible_utf8(visible) + "\n";
  }
  write_listing(el, text);
}

// Puts text in place of the whole line, the cursor at its end.
void replace_line(EditLine* el, const std::wstring& text) {
  const LineInfoW* line = el_wline(el);
  el_cursor(el, static_cast<int>(line->lastchar - line->cursor));
  line = el_wline(el);
  el_wdeletestr(el, static_cast<int>(line->lastchar - line->buffer));
  if (!text.empty()) el_winsertstr(el, text.c_str());
}

// Ctrl-R: the most recent line of the history that holds what is typed, with a French label
// (the editor's own search has its label built in). Ctrl-R again finds an older one, Backspace
// takes back a typed character, Ctrl-G gives the line back as it was, and any other key (Enter,
// an arrow, Ctrl-C) leaves the search with the line found and then does what it does.
unsigned char search_history(EditLine* el, int) {
  Editor& e = g_editor;
  const LineInfoW* line = el_wline(el);
  const std::wstring original(line->buffer,
                              static_cast<std::size_t>(line->lastchar - line->buffer));
  const std::string prompt = e.prompt;
  std::vector<std::wstring> entries;  // the most recent first
  HistEvent event;
  for (int r = history(e.history, &event, H_FIRST); r != -1;
       r = history(e.history, &event, H_NEXT)) {
    entries.push_back(from_utf8(event.str));
  }
  // The row under the start of the prompt that the cursor stands on: the editor draws a line
  // again from its start only when told where that is.
  const auto columns = static_cast<std::size_t>(window_columns());
  auto row_of = [&](std::size_t characters) {
    return (prompt_width(e.prompt) + characters) / columns;
  };
  std::size_t cursor_row = row_of(static_cast<std::size_t>(line->cursor - line->buffer));
  auto redraw = [&](const std::wstring& text) {
    replace_line(el, text);
    std::string back = "\r\x1b[J";
    if (cursor_row > 0) back = "\x1b[" + std::to_string(cursor_row) + "A" + back;
    write_listing(el, back);
    el_set(el, EL_REFRESH);
    cursor_row = row_of(text.size());
  };
  std::wstring query;
  std::size_t found = entries.size();
  // Finds the query from entry start on; false when nothing holds it.
  auto find = [&](std::size_t start) {
    for (std::size_t i = start; i < entries.size(); ++i) {
      if (entries[i].find(query) != std::wstring::npos) {
        found = i;
        return true;
      }
    }
    return false;
  };
  auto show = [&](bool missed) {
    e.prompt = std::string(missed ? "recherche (rien) '" : "recherche '") + to_utf8(query) + "' : ";
    redraw(found < entries.size() ? entries[found] : original);
  };
  // Leaves the search with this line under the prompt of the line.
  auto leave = [&](const std::wstring& text) {
    e.prompt = prompt;
    redraw(text);
  };
  show(false);
  for (;;) {
    wchar_t key;
    const std::wstring& current = found < entries.size() ? entries[found] : original;
    if (el_wgetc(el, &key) <= 0) {
      leave(current);
      return CC_EOF;
    }
    if (key == kMoveToEnd && e.interrupt_key_next) continue;  // an interrupt comes next
    if (key == 0x07) {                                        // Ctrl-G
      leave(original);
      return CC_REFRESH;
    }
    if (key == 0x12) {  // Ctrl-R: an older line
      show(!find(found < entries.size() ? found + 1 : 0));
    } else if (key == 0x7F || key == 0x08) {
      if (!query.empty()) query.pop_back();
      found = entries.size();
      show(!query.empty() && !find(0));
    } else if (key >= 0x20) {
      query.push_back(key);
      show(!find(found < entries.size() ? found : 0));
    } else {
      // Enter and an interrupt too: the editor ends the line as it always does.
      leave(current);
      const wchar_t again[2] = {key, 0};
      el_wpush(el, again);
      return CC_REFRESH;
    }
  }
}

unsigned char complete(EditLine* el, int) {
  Editor& e = g_editor;
  const LineInfoW* line = el_wline(el);
  const wchar_t* start = line->buffer;
  std::vector<std::wstring> choices;
  std::vector<std::wstring> comments;
  if (e.kind == LineKind::kCommand) {
    start = line->cursor;
    while (start > line->buffer && name_character(start[-1])) --start;
    if (start == line->cursor) return CC_ERROR;
    choices = phrase_choices(std::wstring_view(start, line->cursor - start), &comments);
  } else if (e.kind == LineKind::kFileName) {
    while (start < line->cursor && *start == L' ') ++start;
    choices = file_choices(std::wstring_view(start, line->cursor - start));
  } else {
    return CC_ERROR;
  }
  if (choices.empty()) return CC_ERROR;
  std::size_t typed = static_cast<std::size_t>(line->cursor - start);
  // What every choice has in common beyond what is typed goes in at once.
  std::size_t common = choices[0].size();
  for (const std::wstring& c : choices) {
    std::size_t i = 0;
    while (i < common && i < c.size() && c[i] == choices[0][i]) ++i;
    common = i;
  }
  if (choices.size() == 1 || common > typed) {
    std::wstring insert = choices[0].substr(typed, common - typed);
    if (choices.size() > 1) {
      while (!insert.empty() && insert.back() == L' ') insert.pop_back();
    }
    if (!insert.empty()) el_winsertstr(el, insert.c_str());
    return CC_REFRESH;
  }
  // The folder part of a file name is the same for all; only the names are listed.
  std::size_t shown_from = 0;
  if (e.kind == LineKind::kFileName) {
    std::size_t slash = std::wstring_view(start, typed).rfind(L'/');
    if (slash != std::wstring_view::npos) shown_from = slash + 1;
  }
  if (e.kind == LineKind::kCommand) {
    list_phrases(el, choices, comments);
  } else {
    list_choices(el, choices, shown_from);
  }
  return CC_REDISPLAY;
}

// The editor works in wide characters and draws them in the locale's encoding: that must be
// UTF-8, the terminal's, whatever the environment says.
bool use_utf8_locale() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
    return true;
  }
  if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) return true;
  std::setlocale(LC_CTYPE, "C");
  return false;
}

}  // namespace

bool line_editor_built_in() {
  return true;
}

bool line_editor_start(InputState& in) {
  Editor& e = g_editor;
  if (!use_utf8_locale()) return false;
  // The history first: nothing that it takes may find the terminal's mode changed already.
  e.file.path = history_default_path();
  history_load(e.file);
  const int size_slave = open_size_terminal();
  std::FILE* size_input = size_slave >= 0 ? fdopen(size_slave, "r") : nullptr;
  if (size_input != nullptr) {
    e.el = el_init_fd("zabo", size_input, stdout, stderr, size_slave, STDOUT_FILENO, STDERR_FILENO);
  } else {
    if (size_slave >= 0) close(size_slave);
    if (e.size_master >= 0) close(e.size_master);
    e.size_master = -1;
    e.el = el_init("zabo", stdin, stdout, stderr);
  }
  if (e.el == nullptr) return false;
  e.in = &in;
  e.history = history_init();
  history(e.history, &e.event, H_SETSIZE, kHistoryMax);
  history(e.history, &e.event, H_SETUNIQUE, 1);
  // The editor gives the terminal back in this mode when a line is done: single keys without
  // echo, as between lines. Line mode, even for an instant, would let the terminal echo a key
  // typed then, or take Ctrl-U in it as its own line kill.
  el_set(e.el, EL_SETTY, "-x", "-icanon", "-echo", nullptr);
  el_set(e.el, EL_EDITOR, "emacs");
  el_set(e.el, EL_SIGNAL, 0);
  el_set(e.el, EL_PROMPT_ESC, prompt_text, kLiteral);
  el_set(e.el, EL_RPROMPT_ESC, right_text, kLiteral);
  el_set(e.el, EL_GETCFN, next_character);
  el_set(e.el, EL_HIST, history, e.history);
  el_set(e.el, EL_ADDFN, "zabo-complete", "complete a phrase or file name", complete);
  el_set(e.el, EL_ADDFN, "zabo-end-or-delete", "end of input or delete", end_or_delete);
  el_set(e.el, EL_ADDFN, "zabo-interrupted", "the line was interrupted", end_interrupted);
  el_set(e.el, EL_ADDFN, "zabo-search", "search the history", search_history);
  for (const auto& [keys, function] : kBindings) el_set(e.el, EL_BIND, keys, function, nullptr);

  for (const std::string& line : e.file.lines) {
    history(e.history, &e.event, H_ENTER, history_recall_form(line).c_str());
  }
  return true;
}

void line_editor_set_names(NameSource names, NameSource comments, const void* data) {
  g_editor.names = names;
  g_editor.comments = comments;
  g_editor.names_data = data;
}

int line_editor_read(const std::string& prompt, const std::string& right, LineKind kind,
                     std::string& line) {
  Editor& e = g_editor;
  e.prompt = prompt_for_editor(prompt);
  e.right = right;
  e.kind = kind;
  // What happened while no line was edited (a run stopped and continued, a window resized):
  // the line about to be drawn is drawn whole, at the size the window has now.
  if (take_resized()) resize(e.el);
  take_continued();
  e.interrupted = false;
  e.interrupt_key_next = false;
  int count = 0;
  const char* text = el_gets(e.el, &count);
  if (e.interrupted) return kInterrupted;
  if (text == nullptr || count <= 0) return kEndOfInput;
  line.assign(text, static_cast<std::size_t>(count));
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  if (kind == LineKind::kCommand) {
    std::string_view entry(line.data(), line.size() - 1);
    if (history_add(e.file, entry))
      history(e.history, &e.event, H_ENTER, std::string(entry).c_str());
  }
  return 1;
}

}  // namespace zabo

#else  // a build without libedit reads plain lines

namespace zabo {

bool line_editor_built_in() {
  return false;
}
bool line_editor_start(InputState&) {
  return false;
}
void line_editor_set_names(NameSource, NameSource, const void*) {}
int line_editor_read(const std::string&, const std::string&, LineKind, std::string&) {
  return kEndOfInput;
}

}  // namespace zabo

#endif
