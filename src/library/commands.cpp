#include "library/commands.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "io/bounded_copy.h"
#include "io/input.h"
#include "io/print.h"
#include "library/parser.h"
#include "library/phrase_list.h"
#include "library/text_files.h"
#include "machine/phrase_table.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "platform/utf8_text.h"

namespace zabo {

namespace {

constexpr const char* kDefaultLibrary = "zalib";
constexpr const char* kHelpFile = "zahelp.txt";
constexpr char kAnsiSectionMark = '\xA7';
constexpr const char* kNotUtf8Line = "\xB7\n";  // the middle dot of the ANSI page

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

// Bytes that no library file can carry: 0xFF (the y with diaeresis of the ANSI page) ends the
// text where it is read, and the section sign starts the instruction section wherever it
// stands, so that the saved stack would be lost. Both are written as '?'.
bool file_cannot_carry(char ansi) {
  return ansi == '\xFF' || ansi == kAnsiSectionMark;
}

// Writes one field of a phrase line and counts its parentheses. Loading reads a CR LF pair as a
// line feed, so a CR that stands before a line feed in the text is written with one more CR:
// the pair then reads back as the CR and the line feed it was.
bool write_field(std::FILE* file, const char* text, int64_t& parens) {
  for (const char* c = text; *c; ++c) {
    if (*c == '\n' && c > text && c[-1] == '\r' && std::fputc('\r', file) == EOF) return false;
    if (std::fputc(file_cannot_carry(*c) ? '?' : *c, file) == EOF) return false;
    parens += (*c == '(') - (*c == ')');
  }
  return true;
}

// A body cut at its limit has lost its '.', and may have stopped inside a string or a group:
// read back as it is, its definition would run on into the phrases after it, or to the end of
// the file. What closes it is written after it; the load cuts the body at the same limit
// again, so what comes back is the body as it is in memory.
bool write_body_end(std::FILE* file, const char* body, int64_t& parens) {
  const BodyEnd end = body_end(body);
  if (end.in_string && std::fputc('"', file) == EOF) return false;
  for (int32_t i = 0; i < end.open_groups; ++i) {
    if (std::fputc(')', file) == EOF) return false;
    --parens;
  }
  return end.complete || std::fputc('.', file) != EOF;
}

// The load refuses every definition of a file whose parentheses do not balance. A table can
// hold unbalanced ones (a comment cut inside a parenthesis, a ')' in a body typed after a '(');
// their count is balanced by a line of parentheses after the phrases, which the parser passes
// over as text between definitions.
bool write_balance(std::FILE* file, int64_t parens) {
  for (; parens > 0; --parens) {
    if (std::fputc(')', file) == EOF) return false;
  }
  for (; parens < 0; ++parens) {
    if (std::fputc('(', file) == EOF) return false;
  }
  return std::fputc('\n', file) != EOF;
}

// Writes the whole library to an open stream; false on the first failed write.
bool write_library(Context& ctx, std::FILE* file) {
  const PhraseTable& table = ctx.phrases;
  int64_t parens = 0;
  for (int32_t i = 0; i < table.phrase_count; ++i) {
    // Converted in copies, so the table in memory never holds anything but its own bytes.
    Phrase line = table.phrases[i];
    oem_to_ansi(line.name, std::strlen(line.name));
    oem_to_ansi(line.body, std::strlen(line.body));
    oem_to_ansi(line.comment, std::strlen(line.comment));
    // The format of a phrase line: name, tab, body, tab, comment, line feed.
    if (!write_field(file, line.name, parens) || std::fputc('\t', file) == EOF ||
        !write_field(file, line.body, parens) ||
        !write_body_end(file, table.phrases[i].body, parens) || std::fputc('\t', file) == EOF ||
        !write_field(file, line.comment, parens) || std::fputc('\n', file) == EOF) {
      return false;
    }
  }
  if (parens != 0 && !write_balance(file, parens)) return false;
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

// The ANSI bytes of a library in UTF-8.
std::string ansi_to_utf8(std::string_view ansi) {
  std::string utf8;
  utf8.reserve(ansi.size());
  for (const char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    char encoded[kUtf8Max];
    const int n = utf8_encode(byte < 0x80 ? byte : kCp1252Unicode[byte - 0x80], encoded);
    utf8.append(encoded, static_cast<std::size_t>(n));
  }
  return utf8;
}

// A phrase whose saved form differs from what the table holds.
bool saved_with_changes(const Phrase& p) {
  for (const char* field : {p.body, p.comment}) {
    for (const char* c = field; *c; ++c) {
      char ansi = *c;
      oem_to_ansi(&ansi, 1);
      if (file_cannot_carry(ansi)) return true;
    }
  }
  return false;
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
  // The whole text is made first, so nothing that fails while making it touches the target.
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&text, &size);
  bool written = memory != nullptr && write_library(ctx, memory) && std::fflush(memory) == 0;
  const bool utf8 = ctx.settings.save_encoding == FileEncoding::kUtf8;
  // A library in the ANSI page whose bytes all happen to make UTF-8 (a comment holding the two
  // letters whose ANSI bytes C3 A9 are the UTF-8 of one) would be read back as UTF-8. A line after
  // the phrases with a byte that UTF-8 cannot hold there keeps it in the ANSI page; the parser
  // passes over it as text between definitions. A library with a stack section never needs it:
  // its section sign alone is no UTF-8.
  if (written && !utf8 && text_is_utf8(text, size)) {
    written = std::fputs(kNotUtf8Line, memory) >= 0;
  }
  if (memory != nullptr) written = std::fclose(memory) == 0 && written;
  // The library is written in the ANSI page either way, so the rules of the file format hold
  // in both encodings.
  const std::string_view ansi(text, written ? size : 0);
  const std::string saved = utf8 ? ansi_to_utf8(ansi) : std::string();
  written =
      written && save_text(file_system_name(name), utf8 ? saved : ansi, ctx.machine.stop_flag);
  std::free(text);
  if (!written) {
    print_format(ctx, "Ne peux ecrire dans %s\n", name);
    return;
  }
  for (int32_t i = 0; i < ctx.phrases.phrase_count; ++i) {
    const Phrase& p = ctx.phrases.phrases[i];
    if (saved_with_changes(p)) {
      print_format(ctx, "Phrase %s enregistree avec '?' a la place de '\xF5' ou '\x98'\n", p.name);
    }
  }
  phrase_list(ctx);
}

}  // namespace zabo
