// list, extract, add, delete and check; see member_commands.h. Every command goes through
// the archive engine's typed calls; this file only turns words into calls and prints.
#include "arc/member_commands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "arc/listing.h"
#include "arc/input_file.h"
#include "arc/report.h"
#include "storage/archive.h"

namespace kelmor::arc {
namespace {

// Each command takes the archive from the first word of the line, calls the engine and turns the
// outcome into output and an exit status: data goes to stdout, while failures go to stderr, mostly
// through report_status. The words are indexed without a look at their count, so that must be
// settled before a command runs. cmd_add finishes checking its options, name and body before it
// touches the archive. This limit bounds both the body cmd_add reads and the buffer cmd_extract
// allocates.
constexpr uint32_t kLargestBody = 16 * 1024 * 1024;

// The length is tested first, which keeps the indexing below in range. The letter and digits are
// looked for in the first six characters: A12345 passes, while Z12345 and A1234 do not.
bool valid_member_name(const std::string& name) {
  if (name.size() != 6 && name.size() != 12) return false;
  if (name[0] < 'A' || name[0] > 'Z' || name[0] == 'Z') return false;
  for (int i = 1; i < 6; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

bool parse_intervals(const std::string& v, Schedule& s, std::string& why) {
  // Set up front so that every early return carries the message; success clears it at the end. A
  // failure may leave some intervals already overwritten.
  why = "--intervals takes four numbers separated by commas";
  size_t start = 0;
  for (int k = 0; k < 4; ++k) {
    const size_t comma = v.find(',', start);
    const std::string part = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    uint64_t n = 0;
    if (!parse_number(part, 65535, n)) return false;
    s.intervals[k] = static_cast<uint16_t>(n);
    // A comma must follow each of the first three numbers and none the fourth: "1,2,3" fails at k
    // = 2, where no comma is left, and "1,2,3,4,5" at k = 3, where one still is.
    if ((comma == std::string::npos) != (k == 3)) return false;
    start = comma + 1;
  }
  why.clear();
  return true;
}

// --start, --frequency, --weekday, --end and --intervals; Once on day 0 by default, the
// weekday following the start unless given.
bool schedule_from_options(const CommandLine& line, Schedule& s, std::string& why) {
  s = Schedule{};
  s.frequency = 1;
  uint64_t n = 0;
  if (!number_option(line, "--start", 65535, n, why)) return false;
  s.start_day = static_cast<uint16_t>(n);
  // `n` carries the default into each number_option call, so it has to be set again before every
  // one; the limits passed keep the narrowing casts from losing bits.
  n = s.frequency;
  if (!number_option(line, "--frequency", 65535, n, why)) return false;
  s.frequency = static_cast<uint16_t>(n);
  // Taken from the start day just read, so --start must be handled before --weekday: day 10 gives
  // weekday 3.
  n = s.start_day % 7;
  if (!number_option(line, "--weekday", 6, n, why)) return false;
  s.start_weekday = static_cast<uint8_t>(n);
  n = 0;
  if (!number_option(line, "--end", 65535, n, why)) return false;
  s.end_day = static_cast<uint16_t>(n);
  if (const std::string* v = line.value("--intervals"); v && !parse_intervals(*v, s, why)) return false;
  return true;
}

}  // namespace

void report_gaps(const std::string& file, const ArchiveInspection& in) {
  for (const ArchiveGap& gap : in.gaps)
    std::fprintf(stderr, "kelmor-arc: %s: offset %llu: %s\n", file.c_str(),
                 static_cast<unsigned long long>(gap.offset), archive_gap_text(gap).c_str());
}

const KnownOption kMemberOptions[6] = {{"--intervals", true}, {"--start", true}, {"--frequency", true},
                                      {"--weekday", true},   {"--end", true},   {"--hint", true}};

int cmd_list(const CommandLine& line) {
  const std::string& file = line.words[0];
  ArchiveInspection in;
  const int status = archive_inspect(file.c_str(), in);
  if (status != kArchiveOk) return report_status(file, status, in.reason);
  std::string out;
  // An estimate to save reallocations, not a limit; longer lines just make the string grow.
  out.reserve(in.members.size() * 160 + 64);
  for (const ArchiveHeader& h : in.members) append_member_line(out, h);
  if (in.has_tail) append_tail_line(out, in.tail_offset, in.tail_length);
  if (!write_stdout(out)) return 1;
  // Damage before the end is named apart, and the exit status says so to scripts.
  report_gaps(file, in);
  // A damaged tail alone is listed but still exits with 0; gaps are what change the status.
  return in.gaps.empty() ? 0 : kArchiveDamaged;
}

int cmd_extract(const CommandLine& line) {
  const std::string& file = line.words[0];
  std::string why;
  uint64_t hint = 0;
  if (!number_option(line, "--hint", 0xFFFFFFFFull, hint, why)) return usage_error(why);
  ArchiveInspection in;
  // The member's size decides the buffer; the engine still checks it against the capacity.
  int status = archive_inspect(file.c_str(), in);
  if (status != kArchiveOk) return report_status(file, status, in.reason);
  uint32_t largest = 0;
  // The buffer is sized for the largest member of the archive, not the one asked for. Sizes above
  // the limit are passed over, so a wild header value cannot force a huge allocation: 100, 5000
  // and 20000000 give 5000 bytes.
  for (const ArchiveHeader& h : in.members)
    if (h.uncompressed_size > largest && h.uncompressed_size <= kLargestBody) largest = h.uncompressed_size;
  std::vector<uint8_t> buffer(largest);
  Schedule current;
  const ArchiveExtract x =
      archive_extract(file, line.words[1], static_cast<uint32_t>(hint), buffer, 0, current);
  // A damaged header is damage like a body that does not decode (exit status 3).
  if (x.status == kArchiveHeaderDamaged) return report_status(file, kArchiveDamaged, x.reason);
  if (x.status != kArchiveOk) return report_status(file, x.status, x.reason);
  // An empty body skips the write and still succeeds.
  if (x.size && std::fwrite(buffer.data(), 1, x.size, stdout) != x.size) {
    say("cannot write to standard output");
    return 1;
  }
  // Output may sit in the stdio buffer until now, so a full disk can first show here; success is
  // not claimed before the flush.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int cmd_add(const CommandLine& line) {
  const std::string& file = line.words[0];
  const std::string& name = line.words[1];
  std::string why;
  Schedule schedule;
  if (!schedule_from_options(line, schedule, why)) return usage_error(why);
  if (!valid_member_name(name))
    return usage_error("a member name is a letter (not Z) and five digits: " + name);
  std::string body;
  if (!read_input_file(line.words[2], kLargestBody, body, why)) return usage_error(why);
  // The span views `body` without copying it, and takes its length from the string, so zero bytes
  // inside the body count like the others.
  const ArchiveChange a =
      archive_add(file, name, std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()), schedule);
  // A refusal's reason says all that its screen notice says.
  if (!a.notice.empty() && a.status == kArchiveOk) say(a.notice);
  return report_status(file, a.status, a.reason);
}

int cmd_delete(const CommandLine& line) {
  const std::string& file = line.words[0];
  Schedule current;
  const ArchiveChange d = archive_delete(file, line.words[1], current);
  return report_status(file, d.status, d.reason);
}

int cmd_check(const CommandLine& line) {
  const std::string& file = line.words[0];
  ArchiveInspection in;
  const int status = archive_check(file.c_str(), in);
  // Damage is what this command is there to print, so that status goes on to the report; other
  // failures end here.
  if (status != kArchiveOk && status != kArchiveDamaged) return report_status(file, status, in.reason);
  size_t deleted = 0;
  for (const ArchiveHeader& h : in.members) deleted += h.deleted() ? 1 : 0;
  for (const ArchiveFinding& f : in.damage)
    std::fprintf(stderr, "kelmor-arc: %s: offset %llu: %s\n", printable(file).c_str(),
                 static_cast<unsigned long long>(f.offset), printable(f.text).c_str());
  std::printf("%s: %zu members (%zu live, %zu deleted), %s\n", printable(file).c_str(), in.members.size(),
              in.members.size() - deleted, deleted,
              in.damage.empty() ? "sound" : (std::to_string(in.damage.size()) + " damaged").c_str());
  // The exit status follows the findings printed above, not `status`.
  return in.damage.empty() ? 0 : kArchiveDamaged;
}

}  // namespace kelmor::arc
