// kelmor-arc's commands that write an archive anew: salvage and compact.
#pragma once

#include "arc/command_line.h"

namespace kelmor::arc {

int cmd_salvage(const CommandLine& line);
int cmd_compact(const CommandLine& line);

extern const KnownOption kCompactOptions[1];

}  // namespace kelmor::arc
