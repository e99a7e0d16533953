// kelmor-arc: list, extract, add, delete and check members of KELMOR archives from a
// shell. Every command goes through the archive engine; this file only parses the
// command line and prints. No screen handling: the engine's stops end up on stderr.
#include "storage/arc_tool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/files.h"
#include "storage/archive_engine.h"
#include "storage/storage_state.h"

namespace kelmor {
namespace {

// Runs one archive command per call: arc_tool_main calls dispatch, which splits the words from the
// options and hands them to one cmd_ function. Each of those fills an ArchiveRequest or asks for
// an inspection, and its return value becomes the exit code. Results go to stdout and messages to
// stderr, so extracted bytes can be piped. Part of the input travels through shared state, the
// schedule in g_schedule and the hint in g_storage, and must be set before archive_run. An engine
// stop arrives as an ExitRequest and is turned into messages and a code in arc_tool_main.
constexpr uint32_t kLargestBody = 16 * 1024 * 1024;

const char kUsage[] =
    "Usage: kelmor-arc COMMAND FILE [ARGUMENTS]\n"
    "Inspect, check and change KELMOR archives (event files C???????.CDB, CADDRESS.ADB).\n"
    "\n"
    "Commands:\n"
    "  list FILE                 one line per member: header offset, name, state, method,\n"
    "                            both sizes and the schedule fields\n"
    "  extract FILE NAME         write the member's content to standard output\n"
    "      --hint OFFSET         read the header at OFFSET first (as the calendar does)\n"
    "  add FILE NAME BODYFILE    add BODYFILE as member NAME (a letter and five digits),\n"
    "                            replacing a live member of that name\n"
    "      --start DAY --frequency CODE --weekday N --end DAY\n"
    "      --intervals A,B,C,D   the schedule fields (DAY is a day number, 1 = 1 Jan 1900;\n"
    "                            the weekday defaults to DAY mod 7)\n"
    "  delete FILE NAME          mark the live members of that name deleted\n"
    "  check FILE                decode every member; report what is damaged and where\n"
    "  --help                    show this text\n"
    "\n"
    "Exit status: 0 done; 1 usage error or failure; 2 no such member; 3 damaged;\n"
    "4 read error; 5 archive in use; 44 archive cannot be opened.\n";

// Returns 1 so that callers can print and leave in one return statement.
int usage_error(const std::string& text) {
  std::fprintf(stderr, "kelmor-arc: %s\nTry 'kelmor-arc --help'.\n", text.c_str());
  return 1;
}

// Bytes from a file header shown as text: anything unprintable becomes '.'.
std::string printable(const char* p, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    s += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
  }
  return s;
}

// Takes plain decimal digits only, with no sign or space. Ten digits at most keep n below 10^10,
// so the sum cannot overflow before it is compared with the limit. With limit 65535, "007" gives 7
// and "65536" fails. `out` is written only on success.
bool parse_number(const std::string& text, uint64_t limit, uint64_t& out) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n > limit) return false;
  out = n;
  return true;
}

bool valid_member_name(const std::string& name) {
  if (name.size() != 6 && name.size() != 12) return false;
  // The letter runs from A to Y: A12345 passes, Z12345 and a12345 do not.
  if (name[0] < 'A' || name[0] > 'Z' || name[0] == 'Z') return false;
  for (int i = 1; i < 6; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

const char* status_text(int status) {
  switch (status) {
    case kArchiveNotFound: return "no live member of that name";
    case kArchiveDamaged: return "the member is damaged";
    case kArchiveReadError: return "read error";
    case kArchiveLocked: return "the archive is in use by another program";
    default: return "failed";
  }
}

// Passes the status through as the exit code, so the kArchive values are visible to scripts. The
// engine's own last error is preferred to the general wording of status_text, which serves only
// when that text is empty.
int report_status(const std::string& file, int status) {
  if (status == kArchiveOk) return 0;
  std::string why = g_archive_last_error.empty() ? status_text(status) : g_archive_last_error;
  std::fprintf(stderr, "kelmor-arc: %s: %s\n", file.c_str(), why.c_str());
  return status;
}

void print_notice(const char* text) { std::fprintf(stderr, "kelmor-arc: %s\n", text); }

int cmd_list(const std::string& file) {
  ArchiveInspection in;
  int status = archive_inspect(file.c_str(), in);
  if (status != kArchiveOk) return report_status(file, status);
  for (const ArchiveHeader& h : in.members) {
    const Schedule& s = h.schedule;
    std::printf(
        "offset=%llu name=%s state=%s method=%s compressed=%u uncompressed=%u start=%u "
        "frequency=%u weekday=%u end=%u intervals=%u,%u,%u,%u\n",
        static_cast<unsigned long long>(h.offset), printable(h.name, kMemberNameLength).c_str(),
        h.deleted() ? "deleted" : "live", printable(h.method, 5).c_str(), h.compressed_size,
        h.uncompressed_size, s.start_day, s.frequency, s.start_weekday, s.end_day, s.intervals[0],
        s.intervals[1], s.intervals[2], s.intervals[3]);
  }
  // A damaged tail gets a line of its own after the members, and the listing still ends with 0;
  // `check` is the command that turns damage into an exit code.
  if (in.has_tail)
    std::printf("offset=%llu damaged-tail bytes=%llu\n",
                static_cast<unsigned long long>(in.tail_offset),
                static_cast<unsigned long long>(in.tail_length));
  return 0;
}

int cmd_extract(const std::string& file, const std::string& name, uint32_t hint) {
  ArchiveInspection in;
  // The member's size decides the buffer; the engine still checks it against the capacity.
  int status = archive_inspect(file.c_str(), in);
  if (status != kArchiveOk) return report_status(file, status);
  // The largest size among all members is used, whichever one was asked for. Sizes above
  // kLargestBody are passed over, so a nonsense size in a header cannot demand a huge buffer:
  // 1848, 620 and 40000000 give 1848.
  uint32_t largest = 0;
  for (const ArchiveHeader& h : in.members)
    if (h.uncompressed_size > largest && h.uncompressed_size <= kLargestBody) largest = h.uncompressed_size;
  std::vector<uint8_t> buffer(largest);
  ArchiveRequest r;
  r.command = "X";
  r.archive_name = file;
  r.member_names = {name};
  r.buffer = buffer.data();
  r.body_size = 0;
  r.capacity = largest;
  // The hint goes in through the shared storage state and has to be there before archive_run; it
  // is 0 when --hint was not given.
  g_storage.extract_hint = hint;
  status = archive_run(r);
  if (status != kArchiveOk) return report_status(file, status);
  // The engine moves r.buffer past the bytes it wrote, so the distance from the start of the
  // vector is the member's length.
  size_t n = static_cast<size_t>(r.buffer - buffer.data());
  if (n && std::fwrite(buffer.data(), 1, n, stdout) != n) {
    std::fprintf(stderr, "kelmor-arc: cannot write to standard output\n");
    return 1;
  }
  // fwrite may only have filled the stdio buffer; the flush brings out a late failure such as a
  // full disk.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

bool read_whole_file(const std::string& name, std::vector<uint8_t>& out, std::string& why) {
  File f;
  if (file_open_read(name.c_str(), f) != kFileOk) {
    why = "cannot open " + name;
    return false;
  }
  uint64_t size = file_size(f);
  // The size is tested before the resize, so an oversized file costs no memory.
  if (size > kLargestBody) {
    file_close(f);
    why = name + " is too large";
    return false;
  }
  out.resize(static_cast<size_t>(size));
  size_t got = 0;
  // An empty file skips the read and counts as success, giving an empty body.
  int rc = size ? file_read(f, out.data(), out.size(), got) : kFileOk;
  // Closed before rc is tested, so the handle is released on the failure path too.
  file_close(f);
  if (rc != kFileOk) {
    why = "cannot read " + name;
    return false;
  }
  return true;
}

int cmd_add(const std::string& file, const std::string& name, const std::string& body_file,
            const Schedule& schedule) {
  std::vector<uint8_t> body;
  std::string why;
  if (!read_whole_file(body_file, body, why)) return usage_error(why);
  ArchiveRequest r;
  r.command = "A";
  r.archive_name = file;
  r.member_names = {name};
  r.buffer = body.data();
  r.body_size = static_cast<uint32_t>(body.size());
  // The request is given no schedule of its own here; the fields from the command line reach the
  // engine through g_schedule.
  g_schedule = schedule;
  g_storage.new_archive = 0;
  return report_status(file, archive_run(r));
}

int cmd_delete(const std::string& file, const std::string& name) {
  ArchiveRequest r;
  r.command = "D";
  r.archive_name = file;
  r.member_names = {name};
  return report_status(file, archive_run(r));
}

int cmd_check(const std::string& file) {
  ArchiveInspection in;
  int status = archive_check(file.c_str(), in);
  // Damage is a result here, not a failure: the findings are still printed below. Any other bad
  // status ends the command at once.
  if (status != kArchiveOk && status != kArchiveDamaged) return report_status(file, status);
  size_t deleted = 0;
  for (const ArchiveHeader& h : in.members) deleted += h.deleted() ? 1 : 0;
  for (const ArchiveFinding& f : in.damage)
    std::fprintf(stderr, "kelmor-arc: %s: offset %llu: %s\n", file.c_str(),
                 static_cast<unsigned long long>(f.offset), f.text.c_str());
  std::printf("%s: %zu members (%zu live, %zu deleted), %s\n", file.c_str(), in.members.size(),
              in.members.size() - deleted, deleted,
              in.damage.empty() ? "sound" : (std::to_string(in.damage.size()) + " damaged").c_str());
  // The code follows the list of findings, so it agrees with the "sound" or "damaged" just
  // printed.
  return in.damage.empty() ? 0 : kArchiveDamaged;
}

// Parses --start etc. into `s`; the remaining words go to `words`.
bool parse_options(int argc, char** argv, std::vector<std::string>& words, Schedule& s,
                   uint32_t& hint, std::string& why) {
  bool weekday_given = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Only words starting with two dashes are options; "-x" or "-" is kept as an ordinary word,
    // and options may stand before, between or after the words.
    if (a.size() < 2 || a[0] != '-' || a[1] != '-') {
      words.push_back(a);
      continue;
    }
    // Names are checked before the value is fetched, so a mistyped last option is reported as
    // unknown and not as lacking a value.
    if (a != "--intervals" && a != "--start" && a != "--frequency" && a != "--weekday" &&
        a != "--end" && a != "--hint") {
      why = "unknown option " + a;
      return false;
    }
    if (i + 1 >= argc) {
      why = a + " needs a value";
      return false;
    }
    // The next word is the value whatever it looks like: `--start --end` fails with a bad value
    // for --start.
    std::string v = argv[++i];
    uint64_t n = 0;
    if (a == "--intervals") {
      size_t start = 0;
      // Exactly four parts are needed. "1,2,3" runs out of commas at k = 2 and is refused,
      // "1,2,3,4,5" still has one at k = 3 and is refused, and an empty part as in "1,,3,4" fails
      // in parse_number.
      for (int k = 0; k < 4; ++k) {
        size_t comma = v.find(',', start);
        std::string part = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!parse_number(part, 65535, n)) {
          why = "--intervals takes four numbers separated by commas";
          return false;
        }
        s.intervals[k] = static_cast<uint16_t>(n);
        if (comma == std::string::npos) {
          if (k != 3) {
            why = "--intervals takes four numbers separated by commas";
            return false;
          }
        } else {
          start = comma + 1;
          if (k == 3) {
            why = "--intervals takes four numbers separated by commas";
            return false;
          }
        }
      }
      continue;
    }
    uint64_t limit = a == "--weekday" ? 6 : a == "--hint" ? 0xFFFFFFFFull : 65535;
    if (!parse_number(v, limit, n)) {
      why = "bad value for " + a + ": " + v;
      return false;
    }
    if (a == "--start") {
      s.start_day = static_cast<uint16_t>(n);
    } else if (a == "--frequency") {
      s.frequency = static_cast<uint16_t>(n);
    } else if (a == "--weekday") {
      s.start_weekday = static_cast<uint8_t>(n);
      weekday_given = true;
    } else if (a == "--end") {
      s.end_day = static_cast<uint16_t>(n);
    } else if (a == "--hint") {
      hint = static_cast<uint32_t>(n);
    } else {
      why = "unknown option " + a;
      return false;
    }
  }
  // Done after the loop so that the order of options does not matter: `--start 100` alone gives
  // weekday 100 mod 7 = 2, while a given --weekday stands.
  if (!weekday_given) s.start_weekday = static_cast<uint8_t>(s.start_day % 7);
  return true;
}

int dispatch(int argc, char** argv) {
  if (argc < 2) return usage_error("missing command");
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::vector<std::string> words;
  Schedule schedule;
  schedule.frequency = 1;
  uint32_t hint = 0;
  std::string why;
  // Help is looked for before parse_options, which would refuse it as an unknown option. It wins
  // over everything else on the line.
  for (int i = 2; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  // All options are accepted with every command, but only `extract` uses the hint and only `add`
  // the schedule.
  if (!parse_options(argc, argv, words, schedule, hint, why)) return usage_error(why);
  auto want = [&](size_t n) { return words.size() == n; };
  if (command == "list" && want(1)) return cmd_list(words[0]);
  if (command == "check" && want(1)) return cmd_check(words[0]);
  if (command == "extract" && want(2)) return cmd_extract(words[0], words[1], hint);
  if (command == "delete" && want(2)) return cmd_delete(words[0], words[1]);
  if (command == "add" && want(3)) {
    if (!valid_member_name(words[1]))
      return usage_error("a member name is a letter (not Z) and five digits: " + words[1]);
    return cmd_add(words[0], words[1], words[2], schedule);
  }
  // A known command gets here only with the wrong number of words, which deserves a different
  // message from an unknown one.
  if (command == "list" || command == "check" || command == "extract" || command == "delete" ||
      command == "add")
    return usage_error("wrong number of arguments for " + command);
  return usage_error("unknown command " + command);
}

}  // namespace

int arc_tool_main(int argc, char** argv) {
  // Set before dispatch, so notices raised during a command go to stderr and stay out of extracted
  // data.
  g_archive_notice = print_notice;
  int code = 0;
  try {
    code = dispatch(argc, argv);
  } catch (const ExitRequest& e) {
    code = e.code;
    run_exit_handlers();
    std::string texts = take_stop_texts();
    size_t start = 0;
    // Prints the stop texts line by line, without the spaces that surround them. Blank lines are
    // dropped, and a last line without a newline is still printed: "  Disk full  \n\n Stop" gives
    // "Disk full" and "Stop".
    while (start < texts.size()) {
      size_t end = texts.find('\n', start);
      if (end == std::string::npos) end = texts.size();
      std::string line = texts.substr(start, end - start);
      size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
      if (a != std::string::npos) std::fprintf(stderr, "kelmor-arc: %s\n", line.substr(a, b - a + 1).c_str());
      start = end + 1;
    }
  }
  run_exit_handlers();
  return code;
}

}  // namespace kelmor
