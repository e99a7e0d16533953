// kelmor-arc's calendar and address book commands: export, import, agenda and sync,
// each in its own file (arc/*_command.cpp), on the exchange library. A kelmor-arc built
// without libical and belcard has them too, and they say so (arc/without_exchange.cpp).
#pragma once

#include "arc/command_line.h"

namespace kelmor::arc {

int cmd_export(const CommandLine& line);
int cmd_import(const CommandLine& line);
int cmd_agenda(const CommandLine& line);
int cmd_sync(const CommandLine& line);
// Their options are in the command table (arc_tool.cpp).

// The status when some items could not go in or out (refused, left out).
constexpr int kSomeItemsRefused = 6;

// False in a kelmor-arc built without the exchange library.
extern const bool kExchangeCommandsBuilt;

}  // namespace kelmor::arc
