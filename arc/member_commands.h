// kelmor-arc's commands on single members: list, extract, add, delete and check.
#pragma once

#include <string>

#include "arc/command_line.h"
#include "storage/archive.h"

namespace kelmor::arc {

int cmd_list(const CommandLine& line);
int cmd_extract(const CommandLine& line);
int cmd_add(const CommandLine& line);
int cmd_delete(const CommandLine& line);
int cmd_check(const CommandLine& line);

// Each gap of an inspection on stderr: "kelmor-arc: FILE: offset N: ...".
void report_gaps(const std::string& file, const ArchiveInspection& in);

// The options these commands take; every one of them accepts all of them.
extern const KnownOption kMemberOptions[6];

}  // namespace kelmor::arc
