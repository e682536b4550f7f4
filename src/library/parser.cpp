#include "library/parser.h"

#include <cstring>
#include <string_view>

#include "io/print.h"
#include "machine/char_class.h"
#include "machine/machine.h"
#include "machine/phrase_table.h"
#include "machine/text_scan.h"

namespace zabo {

namespace {

// A comment keeps at most this many characters between its two quotes.
constexpr int kCommentTextMax = 77;
constexpr int kCommentBufferSize = 80;

const char* skip_space(const char* p) {
  while (is_blank(*p)) ++p;
  return p;
}

// From an opening double quote to just after its closing one, or to the end of the text.
const char* skip_string(const char* p) {
  const char* close = std::strchr(p + 1, '"');
  return close ? close + 1 : p + std::strlen(p);
}

// Both skips the parser makes before it looks at a character: blanks, then one string.
const char* skip_space_and_string(const char* p) {
  p = skip_space(p);
  if (*p == '"') p = skip_string(p);
  return p;
}

// Stores one definition; the body runs from just after the name through its '.'.
void store_definition(Context& ctx, std::string_view name, const char* body, const char* dot,
                      const char* comment, bool typed) {
  body = skip_space(body);
  std::size_t length = static_cast<std::size_t>(dot - body) + 1;
  bool cut = length > static_cast<std::size_t>(kBodyMax);
  if (cut) length = kBodyMax;
  // The body lies inside the caller's text, so it is copied out to get its own terminator.
  char kept[kBodyMax + 1];
  std::memcpy(kept, body, length);
  kept[length] = 0;
  char name_text[kNameMax + 1];
  std::memcpy(name_text, name.data(), name.size());
  name_text[name.size()] = 0;

  const int32_t slot = phrase_define(ctx.phrases, name, kept, comment);
  if (slot >= 0) ctx.phrases.unsaved[slot] = typed ? 1 : 0;
  if (slot < 0) {
    print_format(ctx, "Table des phrases pleine : %s\n", name_text);
  } else if (cut) {
    // A cut body has lost its '.', so the user must hear of it before calling the phrase.
    print_format(ctx, "Phrase %s coupee a 255 caracteres\n", name_text);
  }
}

}  // namespace

BodyEnd body_end(const char* body) {
  // The same walk as the body scan of parse_definitions, which must agree with it.
  const char* p = body;
  for (;;) {
    p = skip_space(p);
    if (*p == '"') {
      const char* close = std::strchr(p + 1, '"');
      if (close == nullptr) return {false, true, 0};
      p = close + 1;
    }
    if (*p == 0 || *p == kSectionMark) return {false, false, 0};
    if (*p == '.') return {true, false, 0};
    if (*p == '(') {
      int32_t depth = 1;
      while (depth > 0) {
        ++p;
        if (*p == 0) return {false, false, depth};
        if (*p == '(') {
          ++depth;
        } else if (*p == ')') {
          --depth;
        }
      }
    }
    ++p;
    if (*p == 0) return {false, false, 0};
  }
}

int32_t parens_balanced(Context& ctx, const char* text) {
  int64_t sum = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '(') {
      ++sum;
    } else if (*p == ')') {
      --sum;
    }
  }
  if (sum == 0) return 1;
  print(ctx, "Verifier les (..)\n");
  return 0;
}

void read_comment(const char* text, char* out) {
  out[0] = 0;
  const char* p = skip_space(text);
  if (*p != '"') return;
  int n = 0;
  out[n++] = '"';
  ++p;
  for (int taken = 0; taken < kCommentTextMax && *p && *p != '"' && *p != '\n'; ++taken) {
    out[n++] = *p++;
  }
  out[n++] = '"';
  out[n] = 0;
}

int32_t parse_definitions(Context& ctx, const char* text, bool typed) {
  int32_t count = 0;
  const char* p = text;
  for (;;) {
    p = skip_space_and_string(p);
    if (*p == 0 || *p == kSectionMark) return count;

    int name_length = 0;
    if (!name_starts_at(p, name_length)) {
      // Whatever is not a definition between definitions is passed over one byte at a time.
      ++p;
      if (*p == 0) return count;
      continue;
    }
    std::string_view name(p, static_cast<std::size_t>(name_length));
    const char* body = p + name_length;
    p = body;
    if (*p == 0) return count;

    for (;;) {
      p = skip_space_and_string(p);
      // A definition cut short by the end or by the instruction section is dropped.
      if (*p == 0 || *p == kSectionMark) return count;
      if (*p == '.') break;
      if (*p == '(') {
        // Inside a group only the parentheses count: no strings, no '.', no section mark.
        p = closing_paren(p);
        if (p == nullptr) {
          print_format(ctx, "Il manque un '%c'\n", ')');
          return count;
        }
      }
      ++p;
      if (*p == 0) return count;
    }

    char comment[kCommentBufferSize];
    read_comment(p + 1, comment);
    ++count;
    store_definition(ctx, name, body, p, comment, typed);

    // The byte right after the '.' is passed over unseen, so a name written against the '.'
    // does not start a definition.
    if (p[1] == 0 || p[2] == 0) return count;
    p += 2;
  }
}

}  // namespace zabo
