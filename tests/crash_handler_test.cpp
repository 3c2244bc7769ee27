// SPDX-License-Identifier: GPL-3.0-or-later

#include "crash_handler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "temp_home.h"

namespace {

// Sanitizer builds start every process slowly; the normal build runs each
// crash the full number of times.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kRunDivisor = 5;
#else
constexpr int kRunDivisor = 1;
#endif

// The numbers are written out rather than taken from the signal macros, so this follows Linux
// numbering, where 7 is SIGBUS. 9 is a real signal and 0 is none, and both must give the fallback
// text.
TEST(CrashHandler, SignalNames) {
  const struct {
    int sig;
    const char* name;
  } cases[] = {
      {4, "SIGILL (Illegal instruction)"},
      {5, "SIGTRAP (Trap — usually a fatal GLib/GTK error)"},
      {6, "SIGABRT (Abort)"},
      {7, "SIGBUS (Bus error)"},
      {8, "SIGFPE (Floating point exception)"},
      {11, "SIGSEGV (Segmentation fault)"},
      {9, "Unknown signal"},
      {0, "Unknown signal"},
  };
  for (const auto& c : cases) EXPECT_STREQ(CrashHandler::signalName(c.sig), c.name) << c.sig;
}

// The slash passes through too, as the path case shows. Everything else is escaped byte by byte
// with upper-case hex digits, so a UTF-8 character gives several escapes: "ä" is the bytes C3 A4
// and becomes %C3%A4.
TEST(CrashHandler, UrlEscapeKeepsOnlyUnreservedBytes) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"Brellvane Crash: SIGSEGV (Segmentation fault) - 2026-12-21 01:02:03",
       "Brellvane%20Crash%3A%20SIGSEGV%20%28Segmentation%20fault%29%20-%202026-12-21%2001%3A02%3A03"},
      {"/run/user/1000/a_b.c~d-e", "/run/user/1000/a_b.c~d-e"},
      {"it's $(touch x)&y=1?#%", "it%27s%20%24%28touch%20x%29%26y%3D1%3F%23%25"},
      {"Trap — ä", "Trap%20%E2%80%94%20%C3%A4"},
      {"\n\t\x7f", "%0A%09%7F"},
  };
  for (const auto& c : cases) EXPECT_EQ(CrashHandler::url_escape(c.in), c.out) << c.in;
}

// What bash makes of the quoted text is the text itself, whatever it holds.
TEST(CrashHandler, ShellQuotedTextsReachBashUnchanged) {
  TempHome home;
  const std::string marker = home.path("ran");
  const std::string texts[] = {
      "",
      "Don't send",
      "'",
      "''",
      "it's $(touch " + marker + ") `touch " + marker + "` $HOME \\ \" ; | & * ?",
      "Können Sie beschreiben, wann der Fehler aufgetreten ist?",
      "line one\nline two",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::string out = home.path("out");
    // With printf %s and no newline the output file holds exactly the bytes bash passed on. The
    // output path itself is pasted in unquoted, so it must hold no spaces or shell characters.
    const std::string command = "printf %s " + CrashHandler::shell_quote(text) + " >" + out;
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit keeps the forked copy from running the rest of the
      // tests or the parent's exit handlers, and 127 then fails the status check below.
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(out), text);
  }
  EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a quoted text ran a command";
}

TEST(CrashHandler, ReportPathAndLanguageComeFromTheEnvironment) {
  TempHome home;
  set_env("XDG_RUNTIME_DIR", "/run/user/1000");
  EXPECT_EQ(CrashHandler::crashFilePath(), "/run/user/1000/Brellvane_crash.txt");
  set_env("XDG_RUNTIME_DIR", nullptr);
  EXPECT_EQ(CrashHandler::crashFilePath(), "/tmp/Brellvane_crash.txt");
  // An empty variable must count as unset; used as a directory it would put the report in the root
  // directory.
  set_env("XDG_RUNTIME_DIR", "");
  EXPECT_EQ(CrashHandler::crashFilePath(), "/tmp/Brellvane_crash.txt");

  // "de" at the start decides, in lower case only: "dE_DE" is not German. A German LC_ALL or
  // LANGUAGE wins over an English LANG, but in "fr:de" German is only the second choice and does
  // not count.
  const struct {
    const char* lang;
    const char* lc_all;
    const char* language;
    bool german;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},  {"de_DE.UTF-8", nullptr, nullptr, true},
      {"en_US.UTF-8", nullptr, "de", true}, {"en_US.UTF-8", "de_AT.UTF-8", nullptr, true},
      {"en_US.UTF-8", "C", "fr:de", false}, {"", "", "", false},
      {"dE_DE", nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    set_env("LANG", c.lang);
    set_env("LC_ALL", c.lc_all);
    set_env("LANGUAGE", c.language);
    EXPECT_EQ(CrashHandler::isGerman(), c.german)
        << (c.lang ? c.lang : "-") << " " << (c.lc_all ? c.lc_all : "-") << " " << (c.language ? c.language : "-");
  }
}

TEST(CrashHandler, FormatTimeMatchesTheCalendar) {
  // The times sit on edges: 951868799 is the last second of 2000-02-29, and 1704067199 and
  // 1704067200 lie on either side of the new year 2024.
  const time_t times[] = {0,          951782400 /* 2000-02-29 */, 951868799, 1704067199, 1704067200,
                          4102444800 /* 2100-01-01 */, 1798761599, 86399, 1709251200 /* 2024-03-01 */};
  // Seconds to add to UTC; 19800 is five and a half hours. Negative ones take time 0 before the
  // epoch: -18000 must give 1969-12-31 19:00:00, so the division into days has to round down.
  const long offsets[] = {0, 3600, -18000, 19800, 50400, -43200};
  for (time_t t : times) {
    for (long offset : offsets) {
      const time_t shifted = t + offset;
      struct tm tm {};
      ASSERT_NE(gmtime_r(&shifted, &tm), nullptr);
      char expected[32];
      strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &tm);
      // Exactly 19 characters, as in "2000-02-29 00:00:00", plus the terminating null.
      char got[20];
      CrashHandler::format_time(t, offset, got);
      EXPECT_STREQ(got, expected) << "t=" << t << " offset=" << offset;
    }
  }
}

class OpenReport : public ::testing::Test {
 protected:
  TempHome m_home;
  // Must stay declared after m_home, because members are initialized in order of declaration and
  // this one uses it.
  std::string m_report = m_home.path("Brellvane_crash.txt");

  // Opens the report and writes to it; true when that was allowed.
  bool write_report(const std::string& text) {
    const int fd = CrashHandler::open_report(m_report.c_str());
    if (fd < 0) return false;
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    return true;
  }
};

TEST_F(OpenReport, CreatesAPrivateFileOrEmptiesTheUsersOwn) {
  ASSERT_TRUE(write_report("first report, rather long\n"));
  struct stat st {};
  ASSERT_EQ(stat(m_report.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Loosens the mode so that the next open has to bring an existing file back to 0600. The second
  // text is shorter than the first, so any bytes left over from it would show.
  chmod(m_report.c_str(), 0644);
  ASSERT_TRUE(write_report("second\n"));
  EXPECT_EQ(read_file(m_report), "second\n");
  ASSERT_EQ(stat(m_report.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(OpenReport, RefusesWhatSomeoneElseCouldHavePlanted) {
  const std::string target = m_home.write("target", "keep me\n");
  const struct {
    const char* what;
    std::function<bool()> plant;
  } cases[] = {
      {"a link to a file", [&] { return symlink(target.c_str(), m_report.c_str()) == 0; }},
      {"a link to nowhere", [&] { return symlink(m_home.path("nowhere").c_str(), m_report.c_str()) == 0; }},
      {"a second name of a file", [&] { return link(target.c_str(), m_report.c_str()) == 0; }},
      {"a pipe nobody reads", [&] { return mkfifo(m_report.c_str(), 0666) == 0; }},
      {"a directory", [&] { return mkdir(m_report.c_str(), 0755) == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.plant());
    // For the pipe, a plain blocking open for writing would wait for a reader and hang here
    // instead of failing.
    EXPECT_FALSE(write_report("report\n"));
    EXPECT_EQ(read_file(target), "keep me\n");
    // Creating a file through the dangling link would make its target appear.
    EXPECT_NE(access(m_home.path("nowhere").c_str(), F_OK), 0);
    remove_tree(m_report);
    // Frees the name for the next case. unlink removes a link itself and leaves its target, but it
    // cannot remove a directory, hence the call before it.
    unlink(m_report.c_str());
  }
}

TEST_F(OpenReport, RefusesAFileAnotherUserOwns) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  m_home.write("Brellvane_crash.txt", "someone else's\n");
  // Permission bits alone do not stop root, so the refusal has to come from checking the owner.
  ASSERT_EQ(chown(m_report.c_str(), 54321, 54321), 0);
  EXPECT_FALSE(write_report("report\n"));
  EXPECT_EQ(read_file(m_report), "someone else's\n");
}

// The probe program crashes in the way its argument names; every run must end
// by the signal, promptly, with a complete report.
TEST(CrashHandler, EveryCrashEndsByItsSignalWithACompleteReport) {
  TempHome home;
  const std::string runtime = home.mkdir("run");
  const std::string bin = home.mkdir("bin");  // no zenity: the dialog ends at once
  const std::string report = runtime + "/Brellvane_crash.txt";
  const struct {
    const char* mode;
    int runs;
  } cases[] = {
      {"signal-in-allocator", 150},
      {"fault-while-allocating", 50},
      {"stack-overflow", 5},
  };
  for (const auto& c : cases) {
    // Integer division: 150, 50 and 5 runs become 30, 10 and 1 with a divisor of 5. A count below
    // 5 would skip its case silently in sanitizer builds.
    for (int run = 0; run < c.runs / kRunDivisor; ++run) {
      SCOPED_TRACE(std::string(c.mode) + " run " + std::to_string(run));
      // Without this, a run that wrote nothing could pass on the report of the run before.
      unlink(report.c_str());
      const pid_t pid = fork();
      if (pid == 0) {
        const struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        // Set in the child only, so the test process keeps its own environment. execl takes the
        // program's path as given and does not search the changed PATH.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("PATH", bin.c_str(), 1);
        execl(CRASH_PROBE, "crash_probe", c.mode, static_cast<char*>(nullptr));
        _exit(127);
      }
      int status = 0;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      pid_t done = 0;
      // waitpid with WNOHANG returns 0 while the child still runs, so done stays 0 only if the
      // deadline passes first.
      while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      if (done == 0) {
        kill(pid, SIGKILL);
        // Collects the killed child so that no zombie is left behind.
        waitpid(pid, &status, 0);
        FAIL() << "the crashed process hung";
      }
      // A probe that could not be started ends here too, with exit status 127.
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
      ASSERT_EQ(WTERMSIG(status), SIGSEGV);
      const std::string text = read_file(report);
      // rfind with position 0 can only match at the very start, which makes this a prefix test.
      ASSERT_EQ(text.rfind("=== Brellvane Crash Report ===\n", 0), 0u) << text;
      ASSERT_NE(text.find("Signal: SIGSEGV (Segmentation fault) (11)\n"), std::string::npos) << text;
      ASSERT_NE(text.find("\nBacktrace:\n"), std::string::npos) << text;
      // The footer must be the last thing in the file, so a report cut off midway fails even if
      // its earlier parts are there.
      ASSERT_TRUE(text.ends_with("\n\n=== End Report ===\n")) << text;
    }
  }
}

}  // namespace
