// export, import, agenda and sync in a kelmor-arc built without libical and belcard:
// each says so and ends with status 1, after the same check of its command line.
#include <string>

#include "arc/exchange_commands.h"
#include "arc/report.h"

namespace kelmor::arc {

namespace {

int not_built(const CommandLine& line) {
  say(line.command + " needs libical and belcard, and this kelmor-arc was built without them");
  return 1;
}

}  // namespace

const bool kExchangeCommandsBuilt = false;

int cmd_export(const CommandLine& line) { return not_built(line); }
int cmd_import(const CommandLine& line) { return not_built(line); }
int cmd_agenda(const CommandLine& line) { return not_built(line); }
int cmd_sync(const CommandLine& line) { return not_built(line); }

}  // namespace kelmor::arc
