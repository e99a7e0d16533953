// A CalDAV and CardDAV server on loopback for the sync tests: Radicale with a storage
// folder, an htpasswd file (one user, plain password) and a configuration of its own,
// on a free port of 127.0.0.1, and vdirsyncer with a configuration of its own. Nothing
// is installed here; a missing program or a server that does not answer gives a reason
// to skip with.
#pragma once

#include <sys/types.h>

#include <string>

namespace kelmor::test {

class Radicale {
 public:
  // Everything goes below `folder`: radicale/ (config, users, storage, log).
  explicit Radicale(std::string folder);
  ~Radicale();  // stops the server
  bool start();
  void stop();
  const std::string& why_not() const { return why_not_; }
  int port() const { return port_; }
  std::string url() const;  // "http://127.0.0.1:PORT/kelmor/"
  static constexpr const char* kUser = "kelmor";
  static constexpr const char* kPassword = "loopback-only";

 private:
  std::string folder_;
  std::string why_not_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// Two pairs per kind against the one server: "<kind>" between the vdir KELMOR syncs
// with (local/<kind>/) and the server, and "<kind>_check" between the server and a fresh
// folder (check/<kind>/), which plays the second machine or the phone. The kinds are
// "events" (CalDAV, .ics) and "addresses" (CardDAV, .vcf).
class Vdirsyncer {
 public:
  Vdirsyncer(std::string folder, const Radicale& server);
  // The vdir of a pair: folder/local/events, folder/check/addresses, ...
  std::string vdir(const std::string& pair) const;
  // Discovers (creating the collection where it is missing) and syncs one pair; false
  // with the output in `log` when vdirsyncer fails.
  bool sync(const std::string& pair, std::string& log);

 private:
  std::string folder_;
  std::string config_;
};

}  // namespace kelmor::test
