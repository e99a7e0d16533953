// kelmor-arc's messages; see report.h.
#include "arc/report.h"

#include <cstdio>

#include "storage/archive.h"

namespace kelmor::arc {
namespace {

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

int report_status(const std::string& file, int status, const std::string& reason) {
  if (status == kArchiveOk) return 0;
  const std::string why = reason.empty() ? status_text(status) : reason;
  std::fprintf(stderr, "kelmor-arc: %s: %s\n", printable(file).c_str(), printable(why).c_str());
  return status;
}

void say(const std::string& text) { std::fprintf(stderr, "kelmor-arc: %s\n", printable(text).c_str()); }

void report_stop_texts(const std::string& texts) {
  size_t start = 0;
  while (start < texts.size()) {
    size_t end = texts.find('\n', start);
    if (end == std::string::npos) end = texts.size();
    const std::string line = texts.substr(start, end - start);
    size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
    if (a != std::string::npos) say(line.substr(a, b - a + 1));
    start = end + 1;
  }
}

}  // namespace kelmor::arc
