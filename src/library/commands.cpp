#include "library/commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "io/bounded_copy.h"
#include "io/input.h"
#include "io/print.h"
#include "library/parser.h"
#include "library/phrase_list.h"
#include "library/text_files.h"
#include "machine/phrase_table.h"
#include "platform/codepage.h"
#include "platform/utf8.h"

namespace zabo {

namespace {

constexpr const char* kDefaultLibrary = "zalib";
constexpr const char* kHelpFile = "zahelp.txt";
constexpr char kAnsiSectionMark = '\xA7';

// The program buffer keeps its last byte NUL, so a text longer than this is not taken at all.
bool fits_program_buffer(Context& ctx, const char* name, std::size_t length) {
  if (length <= kProgramTextLimit) return true;
  print_format(ctx, "Fichier %s trop grand..\n", name);
  return false;
}

// A text that L or P hands to the read-run loop: it runs from the start of the program buffer
// in place of the rest of the typed line.
void start_program_buffer(Context& ctx, Position& cursor) {
  cursor = ctx.machine.program_buffer.data();
}

// Writes one field of a phrase line. Loading reads a CR LF pair as a line feed, so a CR that
// stands before a line feed in the text is written with one more CR: the pair then reads back
// as the CR and the line feed it was.
// A byte 0xFF (the y with diaeresis of the ANSI page) would end the file where it is read, and
// everything after it would be lost, so it is written as '?'.
bool write_field(std::FILE* file, const char* text) {
  for (const char* c = text; *c; ++c) {
    if (*c == '\n' && c > text && c[-1] == '\r' && std::fputc('\r', file) == EOF) return false;
    if (std::fputc(*c == '\xFF' ? '?' : *c, file) == EOF) return false;
  }
  return true;
}

// Writes the whole library to an open stream; false on the first failed write.
bool write_library(Context& ctx, std::FILE* file) {
  const PhraseTable& table = ctx.phrases;
  for (int32_t i = 0; i < table.phrase_count; ++i) {
    // Converted in copies, so the table in memory never holds anything but its own bytes.
    Phrase line = table.phrases[i];
    oem_to_ansi(line.name, std::strlen(line.name));
    oem_to_ansi(line.body, std::strlen(line.body));
    oem_to_ansi(line.comment, std::strlen(line.comment));
    // The format of a phrase line: name, tab, body, tab, comment, line feed.
    if (!write_field(file, line.name) || std::fputc('\t', file) == EOF ||
        !write_field(file, line.body) || std::fputc('\t', file) == EOF ||
        !write_field(file, line.comment) || std::fputc('\n', file) == EOF) {
      return false;
    }
  }
  const Machine& m = ctx.machine;
  if (m.s_depth <= 0) return true;
  if (std::fprintf(file, "\n%c\t", kAnsiSectionMark) < 0) return false;
  for (int32_t i = 1; i <= m.s_depth; ++i) {
    Value v = m.s_stack[i];
    // A negative value is rebuilt from two operands, one slot more than it ends up taking. In
    // the last slot of a full stack that slot does not exist, so the value below waits on M.
    const bool last_slot = v < 0 && i == kStackCapacity;
    if (last_slot && std::fputs("< ", file) < 0) return false;
    int written;
    if (v >= 0) {
      written = std::fprintf(file, "%" PRId64 " ", v);
    } else if (v == std::numeric_limits<Value>::min()) {
      // Its magnitude has no Value of its own; one less reads back and one more subtraction
      // brings the value home.
      written = std::fprintf(file, "0 %" PRId64 " - 1 - ", std::numeric_limits<Value>::max());
    } else {
      written = std::fprintf(file, "0 %" PRId64 " - ", -v);
    }
    if (written < 0) return false;
    if (last_slot && std::fputs("> # ", file) < 0) return false;
  }
  return std::fprintf(file, " ?\n") >= 0;
}

// The ANSI bytes of a library, passed on to the file underneath in UTF-8.
ssize_t write_ansi_as_utf8(void* cookie, const char* bytes, std::size_t size) {
  std::FILE* file = static_cast<std::FILE*>(cookie);
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    char utf8[kUtf8Max];
    const auto n = static_cast<std::size_t>(
        utf8_encode(byte < 0x80 ? byte : kCp1252Unicode[byte - 0x80], utf8));
    if (std::fwrite(utf8, 1, n, file) != n) return -1;
  }
  return static_cast<ssize_t>(size);
}

// The file underneath stays open: its owner flushes, syncs and closes it.
int keep_open(void*) {
  return 0;
}

// Writes the library in the encoding the user chose for saves. The library is first written in
// the ANSI page either way, so the rules for the file format hold in both.
bool write_library_encoded(Context& ctx, std::FILE* file) {
  if (save_encoding() != FileEncoding::kUtf8) return write_library(ctx, file);
  cookie_io_functions_t functions{};
  functions.write = write_ansi_as_utf8;
  functions.close = keep_open;
  std::FILE* utf8 = fopencookie(file, "w", functions);
  if (utf8 == nullptr) return false;
  bool written = write_library(ctx, utf8);
  return std::fclose(utf8) == 0 && written;
}

// A new file beside the target, so that the rename that replaces the target stays within one
// directory and either happens whole or not at all.
int create_temporary(const char* name, char* temporary, std::size_t capacity) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(temporary, capacity, "%s.%ld-%d.tmp", name, static_cast<long>(getpid()), attempt);
    int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

void command_load_library(Context& ctx, Position& cursor) {
  Machine& m = ctx.machine;
  if (m.library_name[0] == 0) copy_bounded(m.library_name, kDefaultLibrary);
  char answer[kFileNameBufferSize];
  prompt_file_name(ctx, "Librairie", m.library_name.data(), false, answer);
  if (answer[0] == 0) return;
  // Remembered before the search, so a name that is not found is still offered next time.
  copy_bounded(m.library_name, answer);
  LoadedText text = load_text_file(ctx, m.library_name.data(), FileMode::kLoad);
  if (text.data == nullptr) return;
  if (text.data[0] == 0) {
    release_text(text);
    return;
  }
  const char* section = std::strchr(text.data, kSectionMark);
  const std::size_t section_length = section != nullptr ? std::strlen(section) : 0;
  if (!fits_program_buffer(ctx, m.library_name.data(), section_length)) {
    release_text(text);
    return;
  }
  if (parens_balanced(ctx, text.data) != 0) parse_definitions(ctx, text.data);
  if (section != nullptr) {
    std::memcpy(m.program_buffer.data(), section, section_length + 1);
    start_program_buffer(ctx, cursor);
    m.text_register = m.program_buffer.data();
    m.text_length = static_cast<int32_t>(section_length);
  }
  release_text(text);
  phrase_list(ctx);
}

void command_load_program(Context& ctx, Position& cursor) {
  Machine& m = ctx.machine;
  char answer[kFileNameBufferSize];
  prompt_file_name(ctx, "Programme", m.program_name.data(), false, answer);
  if (answer[0] == 0) return;
  copy_bounded(m.program_name, answer);
  LoadedText text = load_text_file(ctx, m.program_name.data(), FileMode::kLoad);
  if (text.data == nullptr) return;
  const std::size_t length = std::strlen(text.data);
  if (length == 0 || !fits_program_buffer(ctx, m.program_name.data(), length + 1)) {
    release_text(text);
    return;
  }
  print(ctx, "\n");
  print(ctx, std::string_view(text.data, length));
  print(ctx, "\n\n");
  // The leading mark resets the machine before the program's first instruction.
  m.program_buffer[0] = kSectionMark;
  std::memcpy(m.program_buffer.data() + 1, text.data, length + 1);
  start_program_buffer(ctx, cursor);
  release_text(text);
}

void command_save(Context& ctx) {
  char answer[kFileNameBufferSize];
  prompt_file_name(ctx, "Enregistrer dans", nullptr, true, answer);
  if (answer[0] == 0) return;
  library_save(ctx, answer);
}

void command_help(Context& ctx) {
  load_text_file(ctx, kHelpFile, FileMode::kShow);
}

void library_save(Context& ctx, const char* name) {
  if (name == nullptr || name[0] == 0) return;
  char temporary[kNameFieldSize + 64];
  int fd = create_temporary(name, temporary, sizeof temporary);
  bool written = false;
  if (fd >= 0) {
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
      close(fd);
    } else {
      written = write_library_encoded(ctx, file);
      written = std::fflush(file) == 0 && written;
      written = fsync(fileno(file)) == 0 && written;
      written = std::fclose(file) == 0 && written;
      written = written && std::rename(temporary, name) == 0;
    }
    if (!written) std::remove(temporary);
  }
  if (!written) {
    print_format(ctx, "Ne peux ecrire dans %s\n", name);
    return;
  }
  phrase_list(ctx);
}

}  // namespace zabo
