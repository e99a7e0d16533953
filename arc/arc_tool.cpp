// kelmor-arc's entry: the help text, the command table and the way a stop ends it. No
// screen handling: the engine's stops end up on stderr.
#include "arc/arc_tool.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "arc/command_line.h"
#include "arc/history_commands.h"
#include "arc/exchange_commands.h"
#include "arc/member_commands.h"
#include "arc/upkeep_commands.h"
#include "arc/report.h"
#include "platform/exit.h"

namespace kelmor {
namespace {

using namespace arc;

// Turns an argument vector into one command call and an exit status. dispatch answers a request
// for help, finds the row of kCommands by name, has the options checked against that row, checks
// the number of words and calls the row's function, whose return value becomes the status.
// arc_tool_main wraps this and turns an ExitRequest thrown anywhere below into a status as well. A
// new command needs a row, its options and its lines in kUsage; nothing ties the text to the
// table, so they must be changed together.
const char kUsage[] =
    "Usage: kelmor-arc COMMAND FILE [ARGUMENTS]\n"
    "Inspect, check and change KELMOR archives (event files C???????.CDB, CADDRESS.ADB).\n"
    "\n"
    "Commands:\n"
    "  list FILE                 one line per member: header offset, name, state, method,\n"
    "                            both sizes and the schedule fields; damage before the\n"
    "                            end is named on stderr (status 3)\n"
    "  extract FILE NAME         write the member's content to standard output\n"
    "      --hint OFFSET         read the header at OFFSET first (as the calendar does)\n"
    "  add FILE NAME BODYFILE    add BODYFILE as member NAME (a letter and five digits),\n"
    "                            replacing a live member of that name\n"
    "      --start DAY --frequency CODE --weekday N --end DAY\n"
    "      --intervals A,B,C,D   the schedule fields (DAY is a day number, 1 = 1 Jan 1900;\n"
    "                            the weekday defaults to DAY mod 7)\n"
    "  delete FILE NAME          mark the live members of that name deleted\n"
    "  check FILE                decode every member; report what is damaged and where\n"
    "  history FILE NAME         every version of account NAME (C00012, G00003), oldest\n"
    "                            first: offset, state, schedule, time and first line (events)\n"
    "                            or name and city (addresses)\n"
    "  restore FILE NAME         make the newest deleted version of NAME live again\n"
    "      --offset N            the version whose header is at N instead\n"
    "      --replace             mark the live member of that name deleted\n"
    "      --new                 add it under the next free account number instead\n"
    "  salvage FILE              write FILE anew from every sound member, deleted ones too;\n"
    "                            the old file is kept as FILE.BAK (or FILE.BAK.1, ...)\n"
    "  compact FILE              the same, keeping only the live members\n"
    "      --keep-history        keep the deleted versions as well\n"
    "\n"
    "Calendars and address books (FILE's name says which: an event file gives iCalendar,\n"
    "CADDRESS.ADB gives vCards):\n"
    "  export FILE               every live event as one iCalendar, or one vCard per live\n"
    "                            address, on standard output\n"
    "      -o OUT                into the file OUT instead\n"
    "      --vdir DIR            one file per item in DIR, named after its UID; writes only\n"
    "                            what changed and removes the files of KELMOR's own items\n"
    "                            that are gone\n"
    "  import FILE IN            add the new items of the .ics or .vcf file IN, change those\n"
    "  import FILE --vdir DIR    that changed; one line per item: added C00042, changed\n"
    "                            C00012, unchanged or refused: reason (a missing FILE is made)\n"
    "      --dry-run             report what it would do, change nothing\n"
    "      --strict              refuse text that does not fit instead of wrapping or cutting\n"
    "  agenda FILE               every occurrence from today for 7 days, by date and time:\n"
    "                            date, EventTime, rule and first description line\n"
    "      --from YYYY-MM-DD --days N\n"
    "      --tsv                 tab-separated: date, weekday, EventTime, clock, rule,\n"
    "                            member, first line\n"
    "  sync FILE --vdir DIR      two-way with the vdir DIR: its changes and deletions since\n"
    "                            the last sync into FILE, then FILE's out to DIR; where both\n"
    "                            changed, KELMOR's version stays and the other is added\n"
    "  --help                    show this text\n"
    "\n"
    "Exit status: 0 done; 1 usage error, failure, or a refused restore, salvage or\n"
    "compact; 2 no such member or account; 3 damaged (or something left out);\n"
    "4 read error; 5 archive in use; 6 some items refused or left out (export, import,\n"
    "sync); 44 archive cannot be opened.\n";

// Said after the text when the commands of the calendars are not in this build.
const char kWithoutExchange[] =
    "\n"
    "This kelmor-arc was built without libical and belcard: export, import, agenda and\n"
    "sync say so and end with status 1.\n";

// The flag says whether the next argument belongs to the option: --vdir takes one, --dry-run
// stands alone. The rows of kCommands view these arrays without owning them, so they must live as
// long as the table.
constexpr KnownOption kExportOptions[] = {{"-o", true}, {"--vdir", true}};
constexpr KnownOption kImportOptions[] = {{"--vdir", true}, {"--dry-run", false}, {"--strict", false}};
// Values are text at this point; agenda_range checks the date and the number of days when the
// command runs.
constexpr KnownOption kAgendaOptions[] = {{"--from", true}, {"--days", true}, {"--tsv", false}};
// A row can allow an option but not demand it: a sync without --vdir passes dispatch and reaches
// cmd_sync.
constexpr KnownOption kSyncOptions[] = {{"--vdir", true}};

// One row of the command table: what dispatch needs to check a command line before it calls `run`.
struct Command {
  const char* name;
  // Option values do not count as words. That is why import has 1 to 2: `import FILE IN` has two
  // words, `import FILE --vdir DIR` has one.
  size_t min_words, max_words;  // FILE and what follows it
  int (*run)(const CommandLine&);
  std::span<const KnownOption> options;
};

// The first row with a matching name wins, so names must differ. An empty option list makes
// anything that begins with "--" a usage error for that command.
const Command kCommands[] = {
    {"list", 1, 1, cmd_list, kMemberOptions},         {"check", 1, 1, cmd_check, kMemberOptions},
    {"extract", 2, 2, cmd_extract, kMemberOptions},   {"delete", 2, 2, cmd_delete, kMemberOptions},
    {"add", 3, 3, cmd_add, kMemberOptions},           {"history", 2, 2, cmd_history, {}},
    {"restore", 2, 2, cmd_restore, kRestoreOptions},  {"salvage", 1, 1, cmd_salvage, {}},
    {"compact", 1, 1, cmd_compact, kCompactOptions},  {"export", 1, 1, cmd_export, kExportOptions},
    {"import", 1, 2, cmd_import, kImportOptions},     {"agenda", 1, 1, cmd_agenda, kAgendaOptions},
    {"sync", 1, 1, cmd_sync, kSyncOptions},
};

// --help counts at any position, even after an unknown command or where an option's value would
// stand. The forms without two dashes count as the first argument alone, so a later word may still
// be "help".
bool wants_help(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 ||
        (i == 1 && (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "help") == 0)))
      return true;
  return false;
}

int dispatch(int argc, char** argv) {
  if (argc < 2) return usage_error("missing command");
  // Comes before the table lookup and the word count, so `list --help` prints the text and returns
  // 0 although FILE is absent.
  if (wants_help(argc, argv)) {
    std::fputs(kUsage, stdout);
    if (!kExchangeCommandsBuilt) std::fputs(kWithoutExchange, stdout);
    return 0;
  }
  // A std::string, so that the comparison with the table's C strings compares characters and not
  // pointers.
  const std::string name = argv[1];
  for (const Command& c : kCommands) {
    if (name != c.name) continue;
    CommandLine line;
    std::string why;
    // The row must be known before parsing, because it decides what an argument is: "-o" is an
    // option for export but a plain word for history.
    if (!parse_command_line(argc, argv, c.options, line, why)) return usage_error(why);
    // Checked after parsing, when options and their values have been taken out: `export FILE -o
    // OUT` leaves one word, which fits export's limits.
    if (line.words.size() < c.min_words || line.words.size() > c.max_words)
      return usage_error("wrong number of arguments for " + name);
    return c.run(line);
  }
  return usage_error("unknown command " + printable(name));
}

}  // namespace

// Expects the argument vector of main, with the program's name at index 0.
int arc_tool_main(int argc, char** argv) {
  int code = 0;
  try {
    // A stop inside a command arrives here as an exception, so the objects on the stack, such as
    // the archive session of cmd_agenda, are destroyed before the exit handlers run. Exceptions of
    // other types pass through.
    code = dispatch(argc, argv);
  } catch (const ExitRequest& e) {
    code = e.code;
    run_exit_handlers();
    report_stop_texts(take_stop_texts());
  }
  run_exit_handlers();
  return code;
}

}  // namespace kelmor
