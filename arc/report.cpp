// kelmor-arc's messages; see report.h.
#include "arc/report.h"

#include <cstdint>
#include <cstdio>

#include "storage/archive.h"

namespace kelmor::arc {
namespace {

// Failures end up here as one line on stderr, with file names and usage errors reduced to ASCII by
// printable and reasons passed through printable_utf8, which keeps well-formed text readable.
// report_status prefers the caller's reason, falls back on this table when it is empty, and hands
// the status back so that a command can return it directly. write_stdout sends its data
// unfiltered, so callers must have made it printable.
const char* status_text(int status) {
  switch (status) {
    case kArchiveNotFound: return "no live member of that name";
    case kArchiveDamaged: return "the member is damaged";
    case kArchiveReadError: return "read error";
    case kArchiveLocked: return "the archive is in use by another program";
    case kArchiveWriteFailed: return "cannot write";
    case kArchiveChanged: return "the member was changed meanwhile";
    case kArchiveNoAccount: return "no account number is left";
    default: return "failed";
  }
}

}  // namespace

int usage_error(const std::string& text) {
  std::fprintf(stderr, "kelmor-arc: %s\nTry 'kelmor-arc --help'.\n", printable(text).c_str());
  return 1;
}

std::string printable(std::string_view bytes) {
  std::string s;
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    s += (c >= 0x20 && c < 0x7F) ? ch : '.';
  }
  return s;
}

std::string printable_utf8(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (size_t k = 0; k < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c < 0x80) {
      s += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
      ++k;
      continue;
    }
    // The length of the sequence a lead byte starts, and its smallest code point.
    const size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    uint32_t point = length == 2 ? c & 0x1Fu : length == 3 ? c & 0x0Fu : c & 0x07u;
    // The length is compared with what is left before any further byte is read, so a sequence cut
    // off at the end of the text counts as broken.
    bool whole = length != 0 && k + length <= text.size();
    for (size_t j = 1; whole && j < length; ++j) {
      const unsigned char more = static_cast<unsigned char>(text[k + j]);
      whole = (more & 0xC0) == 0x80;
      // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      point = point << 6 | (more & 0x3Fu);
    }
    const uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // Refuses overlong forms and surrogates: E0 80 80 decodes to 0, below 0x800, and ED A0 80 to
    // 0xD800.
    whole = whole && point >= smallest && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
    if (!whole) {
      s += '.';
      // Just one byte is given up, so a good character right after a broken lead byte survives: E2
      // 41 shows as ".A".
      ++k;
      continue;
    }
    if (point <= 0x9F) s += '.';  // a C1 control
    else s.append(text.substr(k, length));
    k += length;
  }
  return s;
}

int report_status(const std::string& file, int status, const std::string& reason) {
  if (status == kArchiveOk) return 0;
  const std::string why = reason.empty() ? status_text(status) : reason;
  std::fprintf(stderr, "kelmor-arc: %s: %s\n", printable(file).c_str(), printable_utf8(why).c_str());
  return status;
}

bool write_stdout(const std::string& data) {
  // Empty data skips the write but is still flushed, so earlier buffered output is checked too.
  if ((!data.empty() && std::fwrite(data.data(), 1, data.size(), stdout) != data.size()) ||
      std::fflush(stdout) != 0) {
    say("cannot write to standard output");
    return false;
  }
  return true;
}

void say(const std::string& text) { std::fprintf(stderr, "kelmor-arc: %s\n", printable_utf8(text).c_str()); }

void report_stop_texts(const std::string& texts) {
  size_t start = 0;
  while (start < texts.size()) {
    size_t end = texts.find('\n', start);
    // The last line needs no newline; `start` then moves past the end and stops the loop.
    if (end == std::string::npos) end = texts.size();
    const std::string line = texts.substr(start, end - start);
    size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
    // Lines that are empty or all spaces print nothing, and others lose their outer spaces.
    if (a != std::string::npos) say(line.substr(a, b - a + 1));
    start = end + 1;
  }
}

}  // namespace kelmor::arc
