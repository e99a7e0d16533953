// Radicale and vdirsyncer on loopback; see dav_support.h.
#include "tests/exchange/dav_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/exchange/exchange_support.h"

namespace kelmor::test {

namespace {

// A port the kernel hands out on 127.0.0.1, closed again for the server to take.
int free_loopback_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  // The zeroed sin_port asks bind for any free port; getsockname then writes the chosen one back
  // into `a`.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  // Stays 0 when bind or getsockname fails, which start() reports as no free port.
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// One connection attempt, closed at once: start() calls it repeatedly to learn when the server
// listens.
bool accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

}  // namespace

Radicale::Radicale(std::string folder) : folder_(std::move(folder) + "/radicale") {}

Radicale::~Radicale() { stop(); }

std::string Radicale::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + kUser + "/"; }

// The port is chosen first because the configuration written below carries it. Each failing path
// leaves its reason in why_not_ and no child running.
bool Radicale::start() {
  const std::string python = python_with({"radicale"});
  if (python.empty()) {
    why_not_ = "Radicale (python3-radicale) is not installed";
    return false;
  }
  std::filesystem::create_directories(folder_ + "/storage");
  port_ = free_loopback_port();
  if (port_ == 0) {
    why_not_ = "no free port on 127.0.0.1";
    return false;
  }
  // One htpasswd line, user:password, in clear to match "htpasswd_encryption = plain" in the
  // configuration.
  write_text(folder_ + "/users", std::string(kUser) + ":" + kPassword + "\n");
  write_text(folder_ + "/config", "[server]\nhosts = 127.0.0.1:" + std::to_string(port_) +
                                      "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + folder_ +
                                      "/users\nhtpasswd_encryption = plain\n[storage]\nfilesystem_folder = " +
                                      folder_ + "/storage\n[logging]\nlevel = warning\n");
  // Built before the fork, so that the child only opens the log, redirects and execs, using
  // pointers into these strings.
  const std::string config = folder_ + "/config", log = folder_ + "/log", home = "HOME=" + folder_;
  pid_ = ::fork();
  if (pid_ == 0) {
    // Standard output and error both go to the log, which is read back into why_not_ when the
    // start fails. O_TRUNC keeps an earlier start's output out of it.
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    // Replaces the whole environment: with HOME below the test's folder, the server does not look
    // in the user's home for its files.
    char* const env[] = {const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>(home.c_str()),
                         const_cast<char*>("LC_ALL=C.UTF-8"), nullptr};
    ::execle(python.c_str(), python.c_str(), "-m", "radicale", "--config", config.c_str(), nullptr, env);
    ::_exit(127);
  }
  if (pid_ < 0) {
    why_not_ = "fork failed";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    if (accepts(port_)) return true;
    int status = 0;
    // With WNOHANG, 0 means still running and the pid means ended and reaped. After that the pid
    // may belong to another process, so pid_ is cleared and stop() sends it nothing.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      why_not_ = "Radicale ended at start: " + read_text(log);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  why_not_ = "Radicale did not answer on port " + std::to_string(port_) + ": " + read_text(log);
  stop();
  return false;
}

// May be called repeatedly, and runs again from the destructor. The guard also matters for kill:
// pid 0 would signal the whole process group and -1 every process it may reach.
void Radicale::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Gives the server up to 100 * 20 ms = 2 s to end on SIGTERM; the loop stops as soon as waitpid
  // has reaped it.
  for (int k = 0; k < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Once the loop has reaped the child, waitpid gives -1 here, not 0, so SIGKILL goes only to a
  // server that is still running.
  if (::waitpid(pid_, &status, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

// The server must have been started before: url() goes into the configuration here, and its port
// is 0 until start() has chosen one. config_ is built from folder_, so folder_ has to stay
// declared first.
Vdirsyncer::Vdirsyncer(std::string folder, const Radicale& server)
    : folder_(std::move(folder) + "/vdirsyncer"), config_(folder_ + "/config") {
  std::filesystem::create_directories(folder_ + "/status");
  std::filesystem::create_directories(folder_ + "/local");
  std::filesystem::create_directories(folder_ + "/check");
  std::string c = "[general]\nstatus_path = \"" + folder_ + "/status/\"\n";
  for (const auto& [kind, dav, ext] : {std::tuple{"events", "caldav", ".ics"}, std::tuple{"addresses", "carddav", ".vcf"}}) {
    const std::string k = kind;
    c += "\n[storage " + k + "_remote]\ntype = \"" + dav + "\"\nurl = \"" + server.url() + "\"\nusername = \"" +
         Radicale::kUser + "\"\npassword = \"" + Radicale::kPassword + "\"\n";
    for (const char* side : {"local", "check"}) {
      // Both pairs of a kind share one remote: "events" joins events_folder to events_remote,
      // "events_check" joins events_check_folder to the same events_remote.
      const std::string pair = std::string(side) == "local" ? k : k + "_check";
      c += "\n[storage " + pair + "_folder]\ntype = \"filesystem\"\npath = \"" + folder_ + "/" + side + "/\"\nfileext = \"" +
           ext + "\"\n";
      // KELMOR's side is created by KELMOR and goes up; the check side comes down.
      c += "\n[pair " + pair + "]\na = \"" + pair + "_folder\"\nb = \"" + k + "_remote\"\ncollections = [\"" + k +
           "\"]\nconflict_resolution = \"a wins\"\n";
    }
  }
  write_text(config_, c);
}

std::string Vdirsyncer::vdir(const std::string& pair) const {
  // "events_check" loses its six-character suffix and gives check/events; "events" is itself six
  // characters long, fails the size test and gives local/events.
  const bool check = pair.size() > 6 && pair.substr(pair.size() - 6) == "_check";
  return folder_ + (check ? "/check/" : "/local/") + (check ? pair.substr(0, pair.size() - 6) : pair);
}

bool Vdirsyncer::sync(const std::string& pair, std::string& log) {
  const std::string vdirsyncer = "env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 HOME=" + quote(folder_) +
                                 " vdirsyncer -c " + quote(config_) + " ";
  int status = 0;
  // `yes` answers the questions discover asks before it creates a collection. The status of a
  // pipeline is that of its last command, so it is vdirsyncer's.
  log = run("yes | " + vdirsyncer + "discover " + pair + " 2>&1", &status);
  if (status != 0) return false;
  log += run(vdirsyncer + "sync " + pair + " 2>&1", &status);
  return status == 0;
}

}  // namespace kelmor::test
