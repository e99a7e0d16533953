// kelmor-arc's commands on the earlier versions of an account: history and restore.
#pragma once

#include "arc/command_line.h"

namespace kelmor::arc {

int cmd_history(const CommandLine& line);
int cmd_restore(const CommandLine& line);

extern const KnownOption kRestoreOptions[3];

}  // namespace kelmor::arc
