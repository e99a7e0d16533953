// The files kelmor-arc reads whole (a body to add, a calendar or cards to import), with
// the message each failure gives.
#pragma once

#include <cstdint>
#include <string>

#include "arc/report.h"

namespace kelmor::arc {

// False with `why` ("cannot open NAME", "NAME is too large", "cannot read NAME").
bool read_input_file(const std::string& name, uint64_t limit, std::string& out, std::string& why);

// A small state file kelmor-arc keeps (a UID map, a vdir state) into `out` through
// `parse(text, out, error)`; none at all leaves `out` empty. False with `why`
// ("cannot read NAME", "NAME: error").
bool read_state_text(const std::string& name, bool& present, std::string& text, std::string& why);
template <typename State, typename Parse>
bool load_state_file(const std::string& name, State& out, Parse parse, std::string& why) {
  out = State{};
  bool present = false;
  std::string text, error;
  if (!read_state_text(name, present, text, why)) return false;
  if (!present || parse(text, out, error)) return true;
  why = printable(name) + ": " + error;
  return false;
}

}  // namespace kelmor::arc
