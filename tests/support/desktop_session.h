// SPDX-License-Identifier: GPL-3.0-or-later
// A private desktop for the tests that talk to the session bus or the
// display: a dbus-daemon that activates no services, an Xvfb display, a
// default application for folders (open-folder) and for https links
// (open-url), and programs on PATH (nemo, dolphin, thunar, and those two)
// that only record how they were started. The stand-in
// services of tests/standins run as ChildProcess per test. Every process
// started here dies with the test process, whatever way it ends.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (a path) with standard input and output on pipes and
  // standard error to stderr_path, or inherited when that is empty.
  bool start(const std::vector<std::string>& argv, const std::string& stderr_path = "");
  // The next line of its output without the line feed; false at the end of
  // the output or after timeout_ms.
  bool read_line(std::string& line, int timeout_ms = 10000);
  bool write_line(const std::string& line);
  // SIGTERM, then SIGKILL if it has not gone after a few seconds; reaps it.
  void stop();
  bool running() const { return m_pid > 0; }
  pid_t pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  std::string m_pending;
};

struct DesktopSession {
  std::string root;  // private directory of the session
  std::string bus_address;
  std::string display;  // ":N"
  std::string standin_dir;
  std::string bin_dir;  // put first on PATH by enter()
  std::string data_home;
  std::string config_home;
  // The name the default application for folders shows.
  static constexpr const char* kFolderAppName = "Standin Files";
  std::string error;  // why the session could not be started; empty when it runs

  // Started on first use, once per process; standin_dir holds record_argv.
  static DesktopSession& get(const std::string& standin_dir);
  // Points the environment at this session: bus, display, XDG data and
  // configuration directories, PATH; clears what would send GTK or GIO to
  // the real desktop. GLib reads the XDG variables once, so call it before
  // the first GLib call of a test and after TempHome (which clears them).
  void enter() const;

  // Starts /usr/bin/python3 standin_dir/script with args and waits for its
  // "ready" line.
  bool start_standin(ChildProcess& process, const std::string& script, const std::vector<std::string>& args) const;
  // Stops a stand-in and waits until the bus has released the name it owned,
  // so the next test can take it.
  void stop_standin(ChildProcess& process, const std::string& bus_name) const;

  ChildProcess m_bus;
  ChildProcess m_xvfb;
};

// Runs the default GLib main context until done() holds; false after timeout_ms.
bool pump_until(const std::function<bool()>& done, int timeout_ms = 10000);
// Whether a connection on the session bus owns name.
bool bus_name_has_owner(const std::string& name);

// The files record_argv wrote into dir, each as the program's name followed by its arguments.
std::vector<std::vector<std::string>> read_argv_logs(const std::string& dir);
// Waits until dir holds at least count of them.
bool wait_for_argv_logs(const std::string& dir, size_t count, int timeout_ms = 10000);

// Base of the tests that run on the private desktop: enters the session and
// initialises GTK on it before each test.
class DesktopSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_session = &DesktopSession::get(BRELLVANE_SOURCE_DIR "/tests/standins");
    ASSERT_EQ(m_session->error, "");
    m_session->enter();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }

  DesktopSession* m_session = nullptr;
};
