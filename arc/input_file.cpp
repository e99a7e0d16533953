// Whole input files; see input_file.h.
#include "arc/input_file.h"

#include "platform/files.h"

namespace kelmor::arc {

// Both readers leave the reading and the size limit to file_read_whole and turn a failed result
// into one line of text in `why`; they print nothing themselves, so the caller decides how the
// message goes out.
bool read_input_file(const std::string& name, uint64_t limit, std::string& out, std::string& why) {
  const int rc = file_read_whole(name.c_str(), out, limit);
  if (rc == kFileOk) return true;
  if (rc == kFileTooLarge) why = name + " is too large";
  else if (rc == kFileIoError || rc == kFileShortRead) why = "cannot read " + name + ": " + last_file_error_reason();
  else why = "cannot open " + name + ": " + last_file_error_reason();
  return false;
}

bool read_state_text(const std::string& name, bool& present, std::string& text, std::string& why) {
  constexpr uint64_t kLargestState = 64ull * 1024 * 1024;
  present = file_exists(name.c_str());
  // An absent file is a success that leaves `text` untouched, so `present` must be looked at
  // before parsing.
  if (!present || file_read_whole(name.c_str(), text, kLargestState) == kFileOk) return true;
  why = "cannot read " + printable(name) + ": " + last_file_error_reason();
  return false;
}

}  // namespace kelmor::arc
