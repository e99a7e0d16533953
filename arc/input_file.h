// The files kelmor-arc reads whole (a body to add, a calendar or cards to import), with
// the message each failure gives.
#pragma once

#include <cstdint>
#include <string>

namespace kelmor::arc {

// False with `why` ("cannot open NAME", "NAME is too large", "cannot read NAME").
bool read_input_file(const std::string& name, uint64_t limit, std::string& out, std::string& why);

}  // namespace kelmor::arc
