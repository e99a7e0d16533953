// A day printed through a real CUPS server. The test starts its own cupsd (as root, in
// the foreground, with its own configuration, socket, spool, cache and logs in a fresh
// folder), adds a cups-pdf queue as that server's default, adds two events in KELMOR in
// tmux, prints the day with F9 and reads the PDFs back with pdftotext. It installs
// nothing: whatever is missing, or a server that will not start or print, skips the test
// with the reason. cups-pdf reads only /etc/cups/cups-pdf.conf; where a private mount
// namespace is allowed, a private copy is bound over it for cupsd alone, otherwise the
// PDFs are taken from that file's output folder and only the test's own are removed.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_support.h"

namespace {

using namespace kelmor_e2e;

constexpr const char kQueue[] = "kelmorpdf";
constexpr const char kPdfPpd[] = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr const char kPdfBackend[] = "/usr/lib/cups/backend/cups-pdf";
constexpr const char kPdfConf[] = "/etc/cups/cups-pdf.conf";

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return out.good();
}

// The programs live in sbin as often as in bin, and a test's PATH may lack sbin.
std::string find_program(const std::string& name) {
  std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
  dirs += ":/usr/sbin:/usr/bin:/sbin:/bin";
  std::stringstream s(dirs);
  for (std::string dir; std::getline(s, dir, ':');) {
    if (dir.empty()) continue;
    const std::string path = dir + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

std::string tail(const std::string& text, size_t bytes = 1500) {
  return text.size() <= bytes ? text : "..." + text.substr(text.size() - bytes);
}

// The PDFs of a folder, by name, with what tells a new or rewritten file from an old one.
using Listing = std::map<std::string, std::string>;

Listing list_pdfs(const std::string& folder) {
  Listing out;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".pdf") != 0) continue;
    struct stat st;
    if (::stat((folder + "/" + name).c_str(), &st) != 0) continue;
    out[name] = std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
                std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  ::closedir(d);
  return out;
}

std::vector<std::string> changed_since(const Listing& before, const Listing& now) {
  std::vector<std::string> names;
  for (const auto& [name, id] : now) {
    auto it = before.find(name);
    if (it == before.end() || it->second != id) names.push_back(name);
  }
  return names;
}

// A setting of cups-pdf's own configuration ("Key value"), with ${HOME} and ${USER} of
// the job's user (this test's) put in.
std::string system_pdf_setting(const std::string& key, std::string value) {
  std::ifstream in(kPdfConf);
  for (std::string line; std::getline(in, line);) {
    if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0) continue;
    if (line[key.size()] != ' ' && line[key.size()] != '\t') continue;
    value = line.substr(key.size() + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
      value.pop_back();
  }
  const passwd* pw = ::getpwuid(::geteuid());
  const std::string home = pw ? pw->pw_dir : "/root";
  const std::string user = pw ? pw->pw_name : "root";
  for (auto [name, with] : {std::pair<std::string, std::string>{"${HOME}", home}, {"${USER}", user}})
    for (size_t at; (at = value.find(name)) != std::string::npos;) value.replace(at, name.size(), with);
  return value;
}

// One cupsd of the test's own. Every failure leaves `why_not` saying what went wrong;
// the destructor always stops the server.
class PrivateCups {
 public:
  ~PrivateCups() {
    stop();
    // In cups-pdf's own folder only the files this test made go, and the folder if it made that.
    for (const std::string& f : ours_) std::remove(f.c_str());
    if (created_system_folder_) ::rmdir(pdf_folder_.c_str());
    if (!system_log_.empty()) std::remove(system_log_.c_str());
    if (!folder_.empty()) run("rm -rf '" + folder_ + "'");
  }

  std::string why_not;

  bool start() {
    if (::geteuid() != 0)
      return fail("cupsd has to run as root here, and the test runs as uid " + std::to_string(::geteuid()));
    std::string missing;
    for (const char* name : {"cupsd", "lpadmin", "lpstat", "lp", "pdftotext", "pdftocairo"}) {
      tools_[name] = find_program(name);
      if (tools_[name].empty()) missing += std::string(" ") + name;
    }
    for (const char* path : {kPdfBackend, kPdfPpd})
      if (!exists(path)) missing += std::string(" ") + path;
    if (!missing.empty())
      return fail("missing:" + missing + " (Debian packages cups, printer-driver-cups-pdf, poppler-utils)");

    char tmpl[] = "/tmp/kelmor-cups-XXXXXX";
    if (!::mkdtemp(tmpl)) return fail("cannot make a folder in /tmp");
    folder_ = tmpl;
    // Filters run as the lp user and must reach the spool and temporary folders below.
    ::chmod(folder_.c_str(), 0755);
    for (const char* sub : {"conf", "client", "cache", "spool", "log", "run", "tmp", "pdf", "pdf-spool"})
      ::mkdir((folder_ + "/" + sub).c_str(), 0755);
    ::chmod((folder_ + "/tmp").c_str(), 01777);
    socket_ = folder_ + "/run/cups.sock";

    const std::string conf = folder_ + "/conf/";
    bool written =
        write_text(conf + "cupsd.conf", "Listen " + socket_ +
                                            "\n"
                                            "LogLevel debug\n"
                                            "Browsing No\n"
                                            "WebInterface No\n"
                                            "ErrorPolicy abort-job\n"
                                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
    written = written && write_text(conf + "cups-files.conf", "CacheDir " + folder_ +
                                                                  "/cache\n"
                                                                  "ErrorLog " +
                                                                  folder_ +
                                                                  "/log/error_log\n"
                                                                  "AccessLog " +
                                                                  folder_ +
                                                                  "/log/access_log\n"
                                                                  "PageLog " +
                                                                  folder_ +
                                                                  "/log/page_log\n"
                                                                  "Printcap " +
                                                                  folder_ +
                                                                  "/run/printcap\n"
                                                                  "RequestRoot " +
                                                                  folder_ +
                                                                  "/spool\n"
                                                                  "StateDir " +
                                                                  folder_ +
                                                                  "/run\n"
                                                                  "TempDir " +
                                                                  folder_ +
                                                                  "/tmp\n"
                                                                  "ServerBin /usr/lib/cups\n"
                                                                  "DataDir /usr/share/cups\n"
                                                                  "SystemGroup root\n");
    // What KELMOR's lp reads instead of /etc/cups/client.conf and lpoptions.
    written = written && write_text(folder_ + "/client/client.conf", "ServerName " + socket_ + "\n");
    written = written && write_text(conf + "cups-pdf.conf", "Out " + folder_ +
                                                                "/pdf\n"
                                                                "AnonDirName " +
                                                                folder_ +
                                                                "/pdf\n"
                                                                "Spool " +
                                                                folder_ +
                                                                "/pdf-spool\n"
                                                                "Log " +
                                                                folder_ +
                                                                "/log\n"
                                                                "GSTmp " +
                                                                folder_ +
                                                                "/tmp\n"
                                                                "Grp lp\n");
    if (!written) return fail("cannot write the server's configuration in " + folder_);

    const std::string unshare = find_program("unshare");
    int status = -1;
    if (!unshare.empty())
      run(unshare + " --mount --propagation private sh -c 'mount --bind \"$1\" " + kPdfConf + "' sh " + conf +
              "cups-pdf.conf >/dev/null 2>&1",
          &status);
    system_folder_ = status != 0;
    pdf_folder_ =
        system_folder_ ? system_pdf_setting("Out", "/var/spool/cups-pdf/${USER}") : folder_ + "/pdf";
    created_system_folder_ = system_folder_ && !exists(pdf_folder_);
    // cups-pdf keeps a log per queue; one that this test's queue starts is this test's.
    if (system_folder_) {
      const std::string log = system_pdf_setting("Log", "/var/log/cups") + "/cups-pdf-" + kQueue + "_log";
      if (!exists(log)) system_log_ = log;
    }

    std::vector<std::string> args;
    if (!system_folder_)
      args = {unshare,
              "--mount",
              "--propagation",
              "private",
              "sh",
              "-c",
              std::string("mount --bind \"$1\" ") + kPdfConf + " && exec \"$2\" -f -c \"$3\" -s \"$4\"",
              "sh",
              conf + "cups-pdf.conf",
              tools_["cupsd"],
              conf + "cupsd.conf",
              conf + "cups-files.conf"};
    else
      args = {tools_["cupsd"], "-f", "-c", conf + "cupsd.conf", "-s", conf + "cups-files.conf"};
    if (!spawn(args)) return fail("cannot start " + tools_["cupsd"]);

    // Up when the scheduler answers on its socket.
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    for (;;) {
      int rc = -1;
      const std::string out = run(lpstat() + " -r 2>&1", &rc);
      if (rc == 0 && out.find("scheduler is running") != std::string::npos) break;
      int ws;
      if (::waitpid(pid_, &ws, WNOHANG) == pid_) {
        pid_ = -1;
        return fail("cupsd ended at once: " + tail(read_text(folder_ + "/cupsd.out")) + error_log(true));
      }
      if (Clock::now() > deadline)
        return fail("cupsd did not answer on " + socket_ + " within 15 s: " + error_log());
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // pdftocairo keeps the text extractable; the default renderer draws it as glyphs only.
    int rc = -1;
    const std::string added =
        run(tools_["lpadmin"] + " -h " + socket_ + " -p " + kQueue + " -E -v cups-pdf:/ -P " + kPdfPpd +
                " -o pdftops-renderer-default=pdftocairo 2>&1",
            &rc);
    if (rc != 0) return fail("lpadmin could not add the PDF queue: " + added);
    const std::string made_default =
        run(tools_["lpadmin"] + " -h " + socket_ + " -d " + kQueue + " 2>&1", &rc);
    if (rc != 0) return fail("lpadmin could not make the queue the default: " + made_default);
    const std::string shown = run(lpstat() + " -d 2>&1");
    if (shown.find(kQueue) == std::string::npos)
      return fail("the server's default is not the queue: " + shown);
    return true;
  }

  // A print that does not pass through KELMOR, so that a server unable to make a PDF
  // skips the test instead of blaming the program.
  bool control_print() {
    const Listing before = list_pdfs(pdf_folder_);
    int rc = -1;
    const std::string out = run(
        "printf 'control page\\n' | " + tools_["lp"] + " -h " + socket_ + " -t kelmor-control -s 2>&1", &rc);
    if (rc != 0) return fail("lp could not queue a control page: " + out);
    std::vector<std::string> made;
    if (!wait_for_pdfs(before, 1, 60000, made) || !pdf_text(made[0]).count("control page"))
      return fail("the server made no readable PDF of a control page in " + pdf_folder_ + ": " + error_log());
    return true;
  }

  // Waits until no job is left and `count` PDFs are new or rewritten since `before`.
  bool wait_for_pdfs(const Listing& before, size_t count, int timeout_ms, std::vector<std::string>& made) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      made = changed_since(before, list_pdfs(pdf_folder_));
      for (const std::string& name : made) ours_.insert(pdf_folder_ + "/" + name);
      int rc = -1;
      const std::string pending = run(lpstat() + " -o 2>/dev/null", &rc);
      if (rc == 0 && pending.empty() && made.size() >= count) return true;
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // pdftotext's text of one of the folder's PDFs, with the page layout kept.
  struct Text {
    std::string text;
    size_t count(const std::string& what) const {
      size_t n = 0;
      for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
      return n;
    }
  };
  Text pdf_text(const std::string& name) {
    return {run(tools_["pdftotext"] + " -layout " + Tmux::quote(pdf_folder_ + "/" + name) + " - 2>&1")};
  }

  std::string socket() const { return socket_; }
  std::string client_folder() const { return folder_ + "/client"; }
  std::string pdf_folder() const { return pdf_folder_; }
  bool private_pdf_folder() const { return !system_folder_; }
  // The server's log without the debug lines of its clients (errors, warnings and every
  // line of the jobs, whose filters say what failed), or with its errors alone.
  std::string error_log(bool errors_only = false) {
    std::stringstream in(read_text(folder_ + "/log/error_log"));
    std::string kept;
    for (std::string line; std::getline(in, line);) {
      const bool error = line.rfind("E ", 0) == 0;
      const bool job = line.rfind("D ", 0) != 0 || line.find("] [Job ") != std::string::npos;
      if (errors_only ? error : job) kept += line + "\n";
    }
    return tail(kept, 4000);
  }

 private:
  bool fail(const std::string& reason) {
    why_not = reason;
    return false;
  }

  std::string lpstat() { return tools_["lpstat"] + " -h " + socket_; }

  bool spawn(const std::vector<std::string>& args) {
    const std::string out = folder_ + "/cupsd.out";
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      // Its own process group, so that the stop takes the filters and backends too; and
      // it goes with the test if the test dies before it can stop it.
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      const int null = ::open("/dev/null", O_RDONLY);
      if (null >= 0) ::dup2(null, 0);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::setpgid(pid_, pid_);
    return true;
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    siginfo_t info;
    for (;;) {
      // WNOWAIT keeps the ended server unreaped, so its group id still names our group.
      info.si_pid = 0;
      if (::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid_) break;
      if (Clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Whatever of its group outlived it, and the server itself if it would not stop.
    ::kill(-pid_, SIGKILL);
    int ws;
    ::waitpid(pid_, &ws, 0);
    pid_ = -1;
  }

  std::map<std::string, std::string> tools_;
  std::string folder_, socket_, pdf_folder_;
  bool system_folder_ = false;
  bool created_system_folder_ = false;
  std::string system_log_;  // removed at the end when set
  std::set<std::string> ours_;
  pid_t pid_ = -1;
};

class PrintEndToEnd : public KelmorEndToEnd {
 protected:
  void SetUp() override {
    KelmorEndToEnd::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!cups_.start()) GTEST_SKIP() << "no private CUPS server: " << cups_.why_not;
    if (!cups_.control_print()) GTEST_SKIP() << "the private CUPS server cannot print: " << cups_.why_not;
    std::cout << "[ cups ] PDFs in " << cups_.pdf_folder()
              << (cups_.private_pdf_folder()
                      ? " (private copy of cups-pdf.conf)"
                      : " (cups-pdf's own output folder; only this test's files are removed)")
              << "\n";
  }

  // KELMOR with lp pointed at the private server; no lpoptions, client.conf or
  // destination variable of the machine's can send the job elsewhere.
  std::string printing_command() const {
    return "export CUPS_SERVER=" + Tmux::quote(cups_.socket()) +
           " CUPS_SERVERROOT=" + Tmux::quote(cups_.client_folder()) + " HOME=" + Tmux::quote(folder_) +
           "; unset LPDEST PRINTER; " + command();
  }

  // F6 in the month view: time, clock letter, lines, then Esc and "Once".
  void add_event(Tmux& t, const std::string& time, const std::string& clock,
                 const std::vector<std::string>& lines, int count_after) {
    t.keys("F6");
    ASSERT_TRUE(t.wait_for_text("* Event on ")) << t.screen();
    // The day as the form's title names it ("* Event on Wed 23 Dec 2026 *"), so that
    // the page's first line can be checked whatever today is.
    const std::string screen = t.screen();
    const size_t from = screen.find("* Event on ") + 11;
    date_ = screen.substr(from, screen.find(" *", from) - from);
    ASSERT_EQ(date_.size(), 15u) << screen;
    t.literal(time);
    t.literal(clock);
    for (const std::string& line : lines) {
      t.keys("Enter");
      t.literal(line);
    }
    ASSERT_TRUE(t.wait_for_text(lines.back())) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for_text("Same Date each year")) << t.screen();
    t.keys("Enter");  // Once, the menu's first choice
    ASSERT_TRUE(t.wait_for_text("  " + std::to_string(count_after) + " Scheduled events on this day"))
        << t.screen();
  }

  PrivateCups cups_;
  std::string date_;
};

TEST_F(PrintEndToEnd, DayPrintSendsEachEventAsItsOwnPdfToTheDefaultQueue) {
  // The pid tells this run's pages from any other run's in a shared output folder.
  const std::string ref = std::to_string(::getpid());
  const std::string first_line = "Harbour survey with Ada Fenwick, ref " + ref;
  const std::string second_line = "Invoice the ferry company, ref " + ref;

  Tmux t(folder_);
  ASSERT_TRUE(t.start(printing_command()));
  pass_first_setup(t);
  ASSERT_TRUE(t.wait_for_text("...Touch a key...")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
  t.keys("Enter");  // Calendar
  ASSERT_TRUE(t.wait_for_text("  0 Scheduled events on this day")) << t.screen();

  ASSERT_NO_FATAL_FAILURE(add_event(t, "10:30", "A", {first_line, "Bring the tide tables"}, 1));
  ASSERT_NO_FATAL_FAILURE(add_event(t, "02:15", "P", {second_line}, 2));
  const std::string date = date_;

  const Listing before = list_pdfs(cups_.pdf_folder());
  t.keys("F9");
  ASSERT_TRUE(t.wait_for_text("Printer ")) << t.screen();
  ASSERT_TRUE(t.wait_for_text("Append ")) << t.screen();
  t.keys("Enter");  // Printer
  // Both events go to lp without a second menu, then the month view is back.
  ASSERT_TRUE(t.wait_for([&] { return t.screen().find("Append ") == std::string::npos; }, 30000))
      << t.screen();
  ASSERT_EQ(t.screen().find("0106 - print failed"), std::string::npos) << t.screen();

  std::vector<std::string> made;
  ASSERT_TRUE(cups_.wait_for_pdfs(before, 2, 60000, made)) << made.size() << " PDFs\n"
                                                           << t.screen() << cups_.error_log();
  const std::string screen = t.screen();
  EXPECT_EQ(screen.find("0106 - print failed"), std::string::npos) << screen;
  EXPECT_NE(screen.find("  2 Scheduled events on this day"), std::string::npos) << screen;
  // In a shared folder another run's pages may land too; ours carry the reference.
  std::vector<PrivateCups::Text> pages;
  for (const std::string& name : made) {
    PrivateCups::Text page = cups_.pdf_text(name);
    if (page.count("ref " + ref)) pages.push_back(page);
  }
  if (cups_.private_pdf_folder()) {
    EXPECT_EQ(made.size(), 2u) << "one job per event";
  }
  ASSERT_EQ(pages.size(), 2u) << "one PDF per event";
  const PrivateCups::Text* morning = nullptr;
  const PrivateCups::Text* afternoon = nullptr;
  for (const PrivateCups::Text& page : pages) (page.count(first_line) ? morning : afternoon) = &page;
  ASSERT_NE(morning, nullptr);
  ASSERT_NE(afternoon, nullptr);
  ASSERT_NE(morning, afternoon);

  EXPECT_EQ(morning->count("* EventTime 10:30 AM on " + date + " *"), 1u) << morning->text;
  EXPECT_EQ(morning->count(first_line), 1u) << morning->text;
  EXPECT_EQ(morning->count("Bring the tide tables"), 1u) << morning->text;
  EXPECT_EQ(morning->count("Note:"), 1u) << morning->text;
  EXPECT_EQ(morning->count(second_line), 0u) << morning->text;
  // The page's lines in their order: the time line, the description, the note.
  const size_t time_at = morning->text.find("* EventTime"), line_at = morning->text.find(first_line),
               next_at = morning->text.find("Bring the tide tables"), note_at = morning->text.find("Note:");
  EXPECT_TRUE(time_at < line_at && line_at < next_at && next_at < note_at) << morning->text;

  EXPECT_EQ(afternoon->count("* EventTime 02:15 PM on " + date + " *"), 1u) << afternoon->text;
  EXPECT_EQ(afternoon->count(second_line), 1u) << afternoon->text;
  EXPECT_EQ(afternoon->count("Note:"), 1u) << afternoon->text;
  // The second page is laid out afresh: nothing of the first event is left on it.
  EXPECT_EQ(afternoon->count(first_line), 0u) << afternoon->text;
  EXPECT_EQ(afternoon->count("Bring the tide tables"), 0u) << afternoon->text;

  t.keys("Escape");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(ended(t));
  EXPECT_EQ(exit_line(), "EXIT=0\n");
}

}  // namespace
