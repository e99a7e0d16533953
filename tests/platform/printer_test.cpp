// The print command and the print files: what a stand-in lp receives (its arguments, the
// UTF-8 text, the form feed, its descriptors), the failures (missing, failing, dying and
// stalled commands) and the file opens that refuse links, FIFOs and folders.
#include "platform/printer.h"
#include "tests/support/scratch_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kelmor {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    g_printer = PrinterSettings{};
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    g_printer = PrinterSettings{};
  }

  // A stand-in print command named `name` in the test folder: runs `body` (sh), which
  // may use $OUT, the folder.
  std::string fake(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    std::ofstream out(path);
    out << "#!/bin/sh\nOUT='" << dir_ << "'\n" << body << "\n";
    out.close();
    ::chmod(path.c_str(), 0700);
    return path;
  }

  // The usual stand-in: records its arguments, one a line, and its input.
  std::string recorder(const std::string& name = "lp", int status = 0) {
    return fake(name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT/args\"\n"
                      "cat > \"$OUT/input\"\nexit " + std::to_string(status));
  }

  int print(const std::string& text) {
    PrinterJob job;
    if (const int s = printer_start(job); s != kPrinterOk) return s;
    int result = printer_write(job, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const uint8_t ff = 0x0C;
    const int w2 = printer_write(job, &ff, 1);
    const int end = printer_finish(job);
    if (result == 0) result = w2;
    if (result == 0) result = end;
    return result;
  }

  testing::ScratchFolder folder_{"printer"};
  const std::string& dir_ = folder_.path;
  std::string old_path_;
};

TEST(PrinterTextTest, SendsGlyphsAsUtf8AndKeepsThePrinterControls) {
  struct Case {
    std::string cp437;
    std::string utf8;
    const char* what;
  };
  const Case cases[] = {
      {"Plain text", "Plain text", "ASCII goes as itself"},
      {"Caf\x82", "Caf\xC3\xA9", "a letter above 127"},
      {"\xB3\xC4\xDA", "\xE2\x94\x82\xE2\x94\x80\xE2\x94\x8C", "box drawing"},
      {"a\r\nb\fc\td", "a\r\nb\fc\td", "CR, LF, FF and tab act on the printer"},
      {std::string("x\0y", 3), "x y", "a zero byte goes as a blank"},
      {"\x01\x0E", "\xE2\x98\xBA\xE2\x99\xAB", "other control bytes are glyphs in CP437 text"},
      {"\xFF", "\xC2\xA0", "the last byte"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printer_text(reinterpret_cast<const uint8_t*>(c.cp437.data()), c.cp437.size()), c.utf8)
        << c.what;
  }
}

TEST_F(PrinterTest, StandInGetsFixedArgumentsTheUtf8TextAndTheFormFeed) {
  g_printer.command = recorder();
  ASSERT_EQ(print("Caf\x82 \xB3 12:30\r\n"), kPrinterOk);
  EXPECT_EQ(slurp(dir_ + "/args"), "-s\n");
  EXPECT_EQ(slurp(dir_ + "/input"), "Caf\xC3\xA9 \xE2\x94\x82 12:30\r\n\f");
}

TEST_F(PrinterTest, FindsLpOnThePath) {
  recorder("lp");
  ::setenv("PATH", (dir_ + ":/usr/bin:/bin").c_str(), 1);
  g_printer.command = "lp";
  ASSERT_EQ(print("on PATH\r\n"), kPrinterOk);
  EXPECT_EQ(slurp(dir_ + "/input"), "on PATH\r\n\f");
}

TEST_F(PrinterTest, UserTextNeverReachesTheArguments) {
  g_printer.command = recorder();
  ASSERT_EQ(print("$(touch hacked) ; rm -rf / `id` \"quoted\"\r\n"), kPrinterOk);
  EXPECT_EQ(slurp(dir_ + "/args"), "-s\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/hacked"));
  EXPECT_FALSE(std::filesystem::exists("hacked"));
}

TEST_F(PrinterTest, AMissingCommandFailsToStart) {
  ::setenv("PATH", dir_.c_str(), 1);  // an empty folder
  g_printer.command = "lp";
  PrinterJob job;
  EXPECT_EQ(printer_start(job), kPrinterNotStarted);
  EXPECT_EQ(job.pid, -1);
  EXPECT_EQ(job.pipe_fd, -1);

  g_printer.command = dir_ + "/no-such-lp";
  EXPECT_EQ(printer_start(job), kPrinterNotStarted);
  // A file that cannot be executed is no printer either.
  const std::string plain = dir_ + "/plain";
  std::ofstream(plain) << "not a program\n";
  g_printer.command = plain;
  EXPECT_EQ(printer_start(job), kPrinterNotStarted);
}

TEST_F(PrinterTest, ANonZeroExitIsAFailureEvenWhenEveryByteWasTaken) {
  g_printer.command = recorder("lp", 3);
  EXPECT_EQ(print("text\r\n"), kPrinterExitFailed);
  EXPECT_EQ(slurp(dir_ + "/input"), "text\r\n\f");
}

TEST_F(PrinterTest, ACommandKilledByASignalIsAFailure) {
  g_printer.command = fake("lp", "cat > /dev/null\nkill -TERM $$");
  EXPECT_EQ(print("text\r\n"), kPrinterExitFailed);
}

TEST_F(PrinterTest, ACommandThatStopsReadingGivesAnErrorNotASignal) {
  // Exits at once; a text larger than the pipe can hold must then fail to write. With
  // SIGPIPE at its default in this test program, a raised signal would end the test.
  g_printer.command = fake("lp", "exit 0");
  const std::string big(1 << 20, 'x');
  PrinterJob job;
  ASSERT_EQ(printer_start(job), kPrinterOk);
  EXPECT_EQ(printer_write(job, reinterpret_cast<const uint8_t*>(big.data()), big.size()),
            kPrinterWriteFailed);
  const uint8_t ff = 0x0C;
  EXPECT_EQ(printer_write(job, &ff, 1), kPrinterWriteFailed);
  EXPECT_NE(printer_finish(job), kPrinterOk);
  EXPECT_EQ(job.pid, -1);
}

TEST_F(PrinterTest, AStalledCommandIsKilledWhenTheTimeRunsOut) {
  g_printer.command = fake("lp", "exec sleep 30");
  g_printer.timeout_ms = 300;
  const auto started = std::chrono::steady_clock::now();
  // Small enough for the pipe: the writes succeed and the wait for the exit runs out.
  EXPECT_EQ(print("never read\r\n"), kPrinterTimedOut);
  // And one that fills the pipe: the write itself gives up.
  const std::string big(1 << 20, 'x');
  EXPECT_NE(print(big), kPrinterOk);
  const auto took = std::chrono::steady_clock::now() - started;
  // A guard against hanging, far above the two 0.3 s limits.
  EXPECT_LT(took, std::chrono::seconds(20));
}

TEST_F(PrinterTest, TheCommandSeesOnlyItsInputAndNullOutput) {
  // A descriptor of ours without close-on-exec must not reach the command.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  g_printer.command = fake("lp", "cat > /dev/null\n"
                                 "o=$(readlink /proc/$$/fd/1); e=$(readlink /proc/$$/fd/2)\n"
                                 "if [ -e /proc/$$/fd/" + std::to_string(leaked) +
                                     " ]; then echo open; else echo closed; fi > \"$OUT/leak\"\n"
                                     "echo \"$o\" > \"$OUT/stdout\"; echo \"$e\" > \"$OUT/stderr\"\n"
                                     "echo 'request id is lp-1 (1 file)'");
  EXPECT_EQ(print("x"), kPrinterOk);
  ::close(leaked);
  EXPECT_EQ(slurp(dir_ + "/leak"), "closed\n");
  EXPECT_EQ(slurp(dir_ + "/stdout"), "/dev/null\n");
  EXPECT_EQ(slurp(dir_ + "/stderr"), "/dev/null\n");
}

TEST_F(PrinterTest, TheCommandGetsDefaultSignalsEvenWhenKelmorIgnoresSigpipe) {
  // The shell ignores SIGPIPE for the whole program; an ignored signal would be inherited
  // by lp and change how it ends.
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &old), 0);
  g_printer.command = fake("lp", "cat > /dev/null\n"
                                 "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > \"$OUT/ignored\"");
  const int result = print("x");
  ::sigaction(SIGPIPE, &old, nullptr);
  ASSERT_EQ(result, kPrinterOk);
  const unsigned long long ignored = std::stoull(slurp(dir_ + "/ignored"), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << std::hex << ignored;
}

// ---- Print files ----

mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(PrinterTest, PrintFilesAreCreatedOwnerOnlyTruncatedOrAppended) {
  const std::string name = dir_ + "/OUT.PRT";
  File f;
  ASSERT_EQ(print_file_create(name.c_str(), f), kFileOk);
  ASSERT_EQ(file_write(f, "first", 5), kFileOk);
  ASSERT_EQ(file_close(f), kFileOk);
  EXPECT_EQ(mode_of(name), 0600u);
  ASSERT_EQ(print_file_append(name.c_str(), f), kFileOk);
  ASSERT_EQ(file_write(f, "+more", 5), kFileOk);
  ASSERT_EQ(file_close(f), kFileOk);
  EXPECT_EQ(slurp(name), "first+more");
  ASSERT_EQ(print_file_create(name.c_str(), f), kFileOk);
  ASSERT_EQ(file_write(f, "new", 3), kFileOk);
  ASSERT_EQ(file_close(f), kFileOk);
  EXPECT_EQ(slurp(name), "new");

  // An existing file keeps its own mode.
  ::chmod(name.c_str(), 0644);
  ASSERT_EQ(print_file_append(name.c_str(), f), kFileOk);
  ASSERT_EQ(file_close(f), kFileOk);
  EXPECT_EQ(mode_of(name), 0644u);

  // Append creates a missing file, owner-only too.
  const std::string fresh = dir_ + "/FRESH.PRT";
  ASSERT_EQ(print_file_append(fresh.c_str(), f), kFileOk);
  ASSERT_EQ(file_close(f), kFileOk);
  EXPECT_EQ(mode_of(fresh), 0600u);
}

TEST_F(PrinterTest, PrintFilesRefuseLinksFifosFoldersAndEmptyNames) {
  const std::string target = dir_ + "/DATA.CDB";
  std::ofstream(target) << "precious";
  const std::string link = dir_ + "/LINK.PRT";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  const std::string fifo = dir_ + "/PIPE.PRT";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir_ + "/FOLDER.PRT";
  ASSERT_TRUE(std::filesystem::create_directory(folder));

  for (const std::string& name : {link, fifo, folder, std::string()}) {
    File f;
    EXPECT_NE(print_file_create(name.c_str(), f), kFileOk) << name;
    EXPECT_FALSE(f.is_open);
    EXPECT_NE(print_file_append(name.c_str(), f), kFileOk) << name;
    EXPECT_FALSE(f.is_open);
  }
  EXPECT_EQ(slurp(target), "precious");
}

}  // namespace
}  // namespace kelmor
