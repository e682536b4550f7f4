#include "library/text_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "io/bounded_copy.h"
#include "io/colour.h"
#include "io/input.h"
#include "io/interrupt.h"
#include "io/print.h"
#include "machine/machine.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/utf8.h"
#include "platform/utf8_text.h"

namespace zabo {

namespace {

constexpr const char* kDefaultExtension = ".txt";
constexpr const char* kProtectedLibrary = "zalib.txt";
constexpr int kPageIndent = 56;
constexpr int32_t kPagerColour = kColourCyan;
constexpr int32_t kHelpQuoteColour = kColourGreen;
constexpr int32_t kRefusalQuoteColour = kColourCyan;

TextReallocator g_reallocator = nullptr;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

void* reallocate(void* old, std::size_t size) {
  return g_reallocator != nullptr ? g_reallocator(old, size) : std::realloc(old, size);
}

// Appends ".txt" to a name that has no '.' anywhere (a folder part counts), when it fits.
void complete_name(char* name, std::size_t capacity) {
  if (std::strchr(name, '.') != nullptr) return;
  std::size_t length = std::strlen(name);
  if (length + std::strlen(kDefaultExtension) + 1 > capacity) return;
  std::strcpy(name + length, kDefaultExtension);
}

// The name unchanged, then each directory of the search path: the current directory and the
// data directory that stands for the folder the shipped files live in. An interrupt while an
// open waits ends the search.
std::FILE* find_file(Context& ctx, const char* name, bool& interrupted) {
  const std::string local_name = file_system_name(name);
  interrupted = false;
  if (std::FILE* file = open_regular_file(local_name, interrupted)) return file;
  const std::string directories[] = {".", ctx.platform.data_directory()};
  for (const std::string& directory : directories) {
    if (interrupted) return nullptr;
    if (directory.empty()) continue;
    std::string path = directory;
    if (path.back() != '/') path += '/';
    path += local_name;
    if (std::FILE* file = open_regular_file(path, interrupted)) return file;
  }
  return nullptr;
}

// The next byte with a CR LF pair read as one line feed, or EOF. A lone CR is kept.
int read_byte(std::FILE* file) {
  int c = getc_unlocked(file);
  if (c != '\r') return c;
  int next = getc_unlocked(file);
  if (next == '\n') return '\n';
  if (next != EOF) std::ungetc(next, file);
  return '\r';
}

// Why a whole read gave no text.
enum class ReadFailure { kNone, kOutOfMemory, kTooLarge, kReadError, kInterrupted };

struct WholeRead {
  char* data;  // in the machine's code page and NUL-terminated, or null
  std::size_t length;
  ReadFailure failure;
};

// Reads the whole file, but never more than the program buffer could take: an endless source
// (a device, a FIFO that never ends) is refused as soon as the text can no longer fit. An
// interrupt during the read, or a failed read, leaves nothing of the file in use. With
// eof_byte, a 0xFF ends the text, as it does in the library and program formats.
WholeRead read_whole(Context& ctx, std::FILE* file, bool eof_byte) {
  const std::atomic<int32_t>& stop = ctx.machine.stop_flag;
  // An interrupt that came before the read (while the name was asked) is the run's affair and
  // stops it after this step; only one that comes during the read stops the read.
  const bool stopped_before = stop.load(std::memory_order_relaxed) != 0;
  std::size_t capacity = kLoadStep + kLoadSpare;
  char* data = static_cast<char*>(reallocate(nullptr, capacity));
  std::size_t length = 0;
  ReadFailure failure = data == nullptr ? ReadFailure::kOutOfMemory : ReadFailure::kNone;
  while (failure == ReadFailure::kNone) {
    if (!stopped_before && stop.load(std::memory_order_relaxed) != 0) {
      failure = ReadFailure::kInterrupted;
      break;
    }
    const int c = read_byte(file);
    if (c == EOF || (eof_byte && c == 0xFF)) break;
    if (length == kProgramTextLimit) {
      failure = ReadFailure::kTooLarge;
      break;
    }
    data[length++] = static_cast<char>(c);
    if (length % kLoadStep != 0) continue;
    capacity = length + kLoadStep + kLoadSpare;
    char* larger = static_cast<char*>(reallocate(data, capacity));
    if (larger == nullptr) {
      failure = ReadFailure::kOutOfMemory;
    } else {
      data = larger;
    }
  }
  if (failure == ReadFailure::kNone && std::ferror(file)) {
    // A read that a signal cut short is the interrupt's affair.
    failure = errno == EINTR ? ReadFailure::kInterrupted : ReadFailure::kReadError;
  }
  std::fclose(file);
  if (failure != ReadFailure::kNone) {
    std::free(data);
    return {nullptr, 0, failure};
  }
  length = file_text_to_machine(data, length);
  data[length] = 0;
  return {data, length, ReadFailure::kNone};
}

LoadedText load_whole(Context& ctx, const char* caller_name, std::FILE* file) {
  const WholeRead read = read_whole(ctx, file, true);
  switch (read.failure) {
    case ReadFailure::kNone:
      return {read.data, read.length};
    case ReadFailure::kOutOfMemory:
      print_format(ctx, "Fichier %s trop grand..\n", caller_name);
      // The real platform does not come back; a stand-in that does finds no file.
      ctx.platform.exit_program(255);
      return {nullptr};
    case ReadFailure::kTooLarge:
      print_format(ctx, "Fichier %s trop grand..\n", caller_name);
      return {nullptr};
    case ReadFailure::kReadError:
      print_format(ctx, "** Erreur de lecture : %s\n", caller_name);
      return {nullptr};
    case ReadFailure::kInterrupted:
      // The interrupt message follows when the run ends.
      return {nullptr};
  }
  return {nullptr};
}

// One line of at most kShowPieceMax bytes, its line feed included; the count read, 0 at the end.
int read_piece(std::FILE* file, char* piece) {
  int n = 0;
  for (int c; n < kShowPieceMax && (c = read_byte(file)) != EOF;) {
    piece[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  piece[n] = 0;
  return n;
}

enum class PageKey { kNextPage, kOneLine, kStop };

// The pause line, then one key. Through a pipe, Esc or the end of input stops and any other key
// goes on. In a window the pause line goes away again once the key is read, Enter shows one
// more line, q stops as Esc does, and Ctrl-C stops with the interrupt's message.
PageKey page_pause(Context& ctx, bool window) {
  const int32_t before = ctx.colours.current_colour;
  set_colour(ctx, kPagerColour);
  print(ctx, std::string(kPageIndent, ' '));
  print(ctx, window ? "./. (esc:stop)" : "./. (esc:stop)\n");
  set_colour(ctx, before);
  if (!window) {
    int key = console_read_key(ctx);
    return key == kEscapeKey || key == kEndOfInput ? PageKey::kStop : PageKey::kNextPage;
  }
  int key = ctx.platform.read_key();
  ctx.platform.erase_line();
  if (key == kInterrupted) {
    report_interrupts(ctx);
    return PageKey::kStop;
  }
  if (key == kEscapeKey || key == kEndOfInput || key == 'q' || key == 'Q') return PageKey::kStop;
  if (key == '\n' || key == '\r') return PageKey::kOneLine;
  return PageKey::kNextPage;
}

// The rows a line takes in a window of that many columns, as print_coloured shows it.
int rows_taken(std::string_view piece, int columns) {
  const bool quoted = piece.find('\'') != std::string_view::npos;
  int width = 0;
  for (char c : piece) {
    if (c == '\n' || c == '\r' || (quoted && c == '\'')) continue;
    ++width;
  }
  return width <= columns ? 1 : (width + columns - 1) / columns;
}

void show_file(Context& ctx, std::FILE* file) {
  char piece[kShowPieceMax + 1];
  // No key typed while the text is shown is echoed into it, not even one sent the moment the
  // pause line appears.
  ctx.platform.single_keys(true);
  int rows = 0, columns = 0;
  const bool window = ctx.platform.window_size(rows, columns);
  // In a window a page fills it but for the pause line; the first one leaves the command's line
  // on the screen as well.
  int room = rows - 2;
  int n = read_piece(file, piece);
  for (int line = 1; n > 0; n = read_piece(file, piece)) {
    if (window) {
      int need = rows_taken(std::string_view(piece, n), columns);
      if (need > room && room < rows - 1) {
        PageKey key = page_pause(ctx, true);
        if (key == PageKey::kStop) break;
        // The window may have been resized meanwhile.
        ctx.platform.window_size(rows, columns);
        room = key == PageKey::kOneLine ? need : std::max(rows - 1, need);
      }
      room -= need;
    } else if (line % kPageLines == 0 && page_pause(ctx, false) == PageKey::kStop) {
      break;
    }
    ++line;
    ansi_to_oem(piece, n);
    print_coloured(ctx, std::string_view(piece, strnlen(piece, n)), kHelpQuoteColour);
  }
  print(ctx, "\n");
  ctx.platform.single_keys(false);
  std::fclose(file);
}

}  // namespace

std::size_t file_text_to_machine(char* text, std::size_t length) {
  if (!text_is_utf8(text, length)) {
    ansi_to_oem(text, length);
    return length;
  }
  // Some editors start a UTF-8 file with a byte order mark; it is not part of the text.
  if (std::string_view(text, length).starts_with(kByteOrderMark)) {
    length -= kByteOrderMark.size();
    std::memmove(text, text + kByteOrderMark.size(), length);
  }
  return utf8_to_cp850_in_place(text, length);
}

LoadedText load_text_stream(Context& ctx, const char* name, std::FILE* file) {
  return load_whole(ctx, name, file);
}

LoadedText load_script_stream(Context& ctx, const char* name, std::FILE* file, bool& interrupted) {
  const WholeRead read = read_whole(ctx, file, false);
  interrupted = read.failure == ReadFailure::kInterrupted;
  switch (read.failure) {
    case ReadFailure::kNone:
      return {read.data, read.length};
    case ReadFailure::kOutOfMemory:
    case ReadFailure::kTooLarge:
      std::fprintf(stderr, "Fichier %s trop grand..\n", name);
      break;
    case ReadFailure::kReadError:
      std::fprintf(stderr, "** Erreur de lecture : %s\n", name);
      break;
    case ReadFailure::kInterrupted:
      break;
  }
  return {nullptr};
}

std::string file_system_name(std::string_view name) {
  std::string local;
  local.reserve(name.size());
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      local += c;
      continue;
    }
    char encoded[kUtf8Max];
    local.append(encoded, static_cast<std::size_t>(cp850_to_utf8(byte, encoded)));
  }
  return local;
}

void set_text_reallocator(TextReallocator reallocator) {
  g_reallocator = reallocator;
}

namespace {

// Whether an answer read into out came whole. A longer one is read to its line end and dropped,
// so that nothing of it is taken for the next command line; the line end alone after a full
// read still makes a whole answer.
bool answer_complete(Context& ctx, const char* out) {
  const std::size_t length = std::strlen(out);
  if (length < static_cast<std::size_t>(kFileNameAnswerLimit - 1) || out[length - 1] == '\n') {
    return true;
  }
  bool only_line_end = true;
  for (bool first = true;; first = false) {
    char rest[kFileNameAnswerLimit];
    const int n = console_read_line(ctx, rest, sizeof rest, LineKind::kFileName);
    if (n <= 0) return first;
    const std::string_view piece(rest, static_cast<std::size_t>(n));
    if (piece != "\n" && piece != "\r\n") only_line_end = false;
    if (piece.back() == '\n') return first && only_line_end;
  }
}

}  // namespace

void prompt_file_name(Context& ctx, const char* label, const char* default_name,
                      bool refuse_library, char* out) {
  const bool has_default = default_name != nullptr && default_name[0] != 0;
  for (;;) {
    out[0] = 0;
    if (has_default) {
      print_format(ctx, "%s: (%s) :", label, default_name);
    } else {
      print_format(ctx, "%s : ", label);
    }
    const int read = console_read_line(ctx, out, kFileNameAnswerLimit, LineKind::kFileName);
    if (read == kCancelled) {
      // Left at a terminal: no default either, nothing is loaded or written.
      out[0] = 0;
      return;
    }
    if (read == kEndOfInput) out[0] = 0;
    if (read > 0 && !answer_complete(ctx, out)) {
      print_format(ctx, "Nom de fichier trop long (%d caracteres au plus)\n",
                   kFileNameAnswerLimit - 1);
      out[0] = 0;
      return;
    }
    if (char* line_end = std::strchr(out, '\n')) {
      // A CR LF line end leaves its CR before the line feed; it is not part of the name.
      if (line_end > out && line_end[-1] == '\r') --line_end;
      *line_end = 0;
    }
    if (out[0] == 0) {
      if (!has_default) return;
      copy_bounded({out, kFileNameBufferSize}, default_name);
    }
    complete_name(out, kFileNameBufferSize);
    if (refuse_library && std::strcmp(out, kProtectedLibrary) == 0) {
      print_coloured(ctx, "'zalib' est en lecture seule - Choisissez un autre nom..\n",
                     kRefusalQuoteColour);
      continue;
    }
    return;
  }
}

LoadedText load_text_file(Context& ctx, const char* name, FileMode mode) {
  if (name == nullptr || name[0] == 0) {
    print(ctx, "** io::null file name\n");
    return {nullptr};
  }
  char working[kFileNameMax + 5];
  copy_bounded(working, name, kFileNameMax);
  complete_name(working, sizeof working);
  bool interrupted = false;
  std::FILE* file = find_file(ctx, working, interrupted);
  if (file == nullptr) {
    // An interrupted search found nothing to say: the interrupt message follows.
    if (interrupted) return {nullptr};
    print_format(ctx, "** Je ne trouve pas : %s\n", working);
    return {nullptr};
  }
  if (mode == FileMode::kLoad) return load_whole(ctx, name, file);
  show_file(ctx, file);
  return {nullptr};
}

void release_text(LoadedText& text) {
  std::free(text.data);
  text = {nullptr};
}

}  // namespace zabo
