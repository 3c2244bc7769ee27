// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "temp_home.h"

namespace {

using Clock = std::chrono::steady_clock;

bool write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  return static_cast<bool>(out);
}

// Only services that the tests start themselves: no service directories, so
// nothing on this machine (a real portal or file manager) is ever activated.
std::string bus_config(const std::string& root) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" + root + "/bus</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

// Builds the session in the order its parts depend on each other: directories, program links,
// desktop files and bus configuration, then the two daemons. Returns an empty text on success, or
// the reason of the first step that failed; later steps are then not tried.
std::string start_session(DesktopSession& s) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brellvane-desktop-XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
  if (!::mkdtemp(pattern.data())) return "mkdtemp failed";
  s.root = pattern;
  s.bin_dir = s.root + "/bin";
  s.data_home = s.root + "/data";
  s.config_home = s.root + "/config";
  for (const std::string& dir : {s.bin_dir, s.data_home, s.data_home + "/applications", s.config_home})
    if (::mkdir(dir.c_str(), 0755) != 0) return "cannot create " + dir;

  // The five names below all link to this one program.
  const std::string recorder = s.standin_dir + "/record_argv";
  for (const char* program : {"nemo", "dolphin", "thunar", "open-folder", "open-url"})
    if (::symlink(recorder.c_str(), (s.bin_dir + "/" + program).c_str()) != 0) return "cannot link " + recorder;

  // The path is quoted in Exec so that a space in the temporary directory does not split it; the
  // launcher replaces %u with the folder or link to open.
  const auto desktop_file = [&](const std::string& name, const std::string& program, const std::string& type) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=\"" + s.bin_dir + "/" + program +
           "\" %u\nMimeType=" + type + ";\nNoDisplay=true\n";
  };
  const std::string apps = s.data_home + "/applications/";
  if (!write_file(apps + "brellvane-standin-files.desktop",
                  desktop_file(DesktopSession::kFolderAppName, "open-folder", "inode/directory")) ||
      !write_file(apps + "brellvane-standin-browser.desktop",
                  desktop_file("Standin Browser", "open-url", "x-scheme-handler/https")) ||
      !write_file(s.config_home + "/mimeapps.list",
                  "[Default Applications]\ninode/directory=brellvane-standin-files.desktop\n"
                  "x-scheme-handler/https=brellvane-standin-browser.desktop\n") ||
      !write_file(s.root + "/bus.conf", bus_config(s.root)))
    return "cannot write the session files";

  // --nofork keeps the daemon itself as the direct child, so the stored pid is the one to signal
  // and reap. It prints its address on standard output, which is the pipe that read_line reads, so
  // the line both delivers the address and shows that the bus has come up.
  if (!s.m_bus.start({"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + s.root + "/bus.conf", "--print-address=1"},
                     s.root + "/dbus.log") ||
      !s.m_bus.read_line(s.bus_address))
    return "dbus-daemon did not start (see " + s.root + "/dbus.log)";

  std::string number;
  // With -displayfd, Xvfb picks a free display number itself and writes it to that descriptor,
  // here standard output, once it is ready. A line "99" becomes the display ":99". Parallel test
  // processes thus need not agree on numbers.
  if (!s.m_xvfb.start({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"},
                      s.root + "/xvfb.log") ||
      !s.m_xvfb.read_line(number))
    return "Xvfb did not start (see " + s.root + "/xvfb.log)";
  s.display = ":" + number;
  return "";
}

}  // namespace

// The parent keeps the write end of the child's input and the read end of its output. A true
// result means only that the fork worked: a program that cannot be executed ends with 127 and
// shows up as read_line returning false.
bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& stderr_path) {
  int in[2], out[2];
  // Close-on-exec keeps these ends out of other programs started later; a stray copy of a write
  // end would hide the end of the output from its reader. The copies dup2 makes on 0, 1 and 2 do
  // not carry the flag, so they survive execv.
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  const int err = stderr_path.empty() ? -1 : ::open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The argument array is built before the fork so that the child need not allocate: another
  // thread could have held the allocator's lock at that moment. The pointers refer into argv,
  // which outlives the call.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Dies with the test, even when the test is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, the death signal would never come; a changed
    // parent pid reveals that case.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    if (err >= 0) ::dup2(err, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (err >= 0) ::close(err);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    return false;
  }
  m_pid = pid;
  m_in = in[1];
  m_out = out[0];
  // Text left over from an earlier program must not be taken for the new one's first line.
  m_pending.clear();
  return true;
}

// Bytes read past the line feed stay in m_pending for the next call: a read of "ready\nab" returns
// "ready" and keeps "ab". A line already held there is returned even when the timeout is zero.
bool ChildProcess::read_line(std::string& line, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const size_t newline = m_pending.find('\n');
    if (newline != std::string::npos) {
      line = m_pending.substr(0, newline);
      m_pending.erase(0, newline + 1);
      return true;
    }
    // The remaining time is worked out anew each round, so output that trickles in without a line
    // feed cannot stretch the limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (m_out < 0 || left <= 0) return false;
    pollfd p{m_out, POLLIN, 0};
    // A timeout or an interrupting signal goes back to the top, where the deadline decides.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(m_out, buf, sizeof buf);
    if (n <= 0) return false;
    m_pending.append(buf, static_cast<size_t>(n));
  }
}

// Succeeds only when a single write takes the whole line, line feed included.
bool ChildProcess::write_line(const std::string& line) {
  const std::string text = line + "\n";
  return m_in >= 0 && ::write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ChildProcess::stop() {
  // The pipes are closed before the signal, so a program waiting for input sees its end. The
  // descriptors are reset to -1, which makes a second stop() harmless and lets read_line and
  // write_line return false.
  if (m_in >= 0) ::close(m_in);
  if (m_out >= 0) ::close(m_out);
  m_in = m_out = -1;
  // This guard matters beyond saving work: kill with a pid of -1 would signal every process the
  // user may signal.
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  // With WNOHANG, waitpid returns 0 while the child still runs and its pid once it is reaped, so
  // the loop ends as soon as the process is gone.
  while (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  m_pid = -1;
}

// The static is initialised once, so standin_dir counts only on the first call. Later calls return
// the same session, even one that failed to start, and its error then stops each test that checks
// it.
DesktopSession& DesktopSession::get(const std::string& standin_dir) {
  // Never destroyed: the daemons are left to die with the process (see
  // ChildProcess::start), since closing the bus under a live GDBus
  // connection makes GLib end the process with SIGTERM.
  static DesktopSession* session = [&] {
    auto* s = new DesktopSession;
    s->standin_dir = standin_dir;
    s->error = start_session(*s);
    // Only the directory is removed at exit. The handler reads the static session rather than the
    // local pointer, and by then the static has been set.
    std::atexit([] { remove_tree(session->root); });
    return s;
  }();
  return *session;
}

void DesktopSession::enter() const {
  set_env("DBUS_SESSION_BUS_ADDRESS", bus_address.c_str());
  set_env("DISPLAY", display.c_str());
  set_env("XDG_DATA_HOME", data_home.c_str());
  set_env("XDG_CONFIG_HOME", config_home.c_str());
  const char* path = std::getenv("PATH");
  const std::string search = bin_dir + ":" + (path ? path : "/usr/bin:/bin");
  // enter() runs before each test, so the prefix check keeps PATH from growing: "/usr/bin" becomes
  // bin_dir + ":/usr/bin" the first time and stays so afterwards.
  if (!path || std::strncmp(path, bin_dir.c_str(), bin_dir.size()) != 0) set_env("PATH", search.c_str());
  set_env("NO_AT_BRIDGE", "1");
  set_env("GDK_BACKEND", "x11");
  // The memory backend keeps settings changed by a test out of the user's own store.
  set_env("GSETTINGS_BACKEND", "memory");
  for (const char* name : {"WAYLAND_DISPLAY", "GTK_USE_PORTAL", "GIO_USE_PORTALS", "XDG_CURRENT_DESKTOP",
                           "DBUS_SYSTEM_BUS_ADDRESS", "GTK_THEME"})
    set_env(name, nullptr);
}

bool DesktopSession::start_standin(ChildProcess& process, const std::string& script,
                                   const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"/usr/bin/python3", standin_dir + "/" + script};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string line;
  return process.start(argv) && process.read_line(line) && line == "ready";
}

void DesktopSession::stop_standin(ChildProcess& process, const std::string& bus_name) const {
  process.stop();
  // The process has been reaped, but the bus notices the closed connection in its own time. The
  // wait ends after pump_until's default of ten seconds even if the name is still owned.
  pump_until([&] { return !bus_name_has_owner(bus_name); });
}

bool pump_until(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // done() is checked first, so a condition that already holds succeeds without running the main
  // context. The inner loop handles what is ready without blocking, and the short sleep keeps the
  // wait from spinning. Callbacks and done() run on the calling thread, so they need no locking
  // between them.
  while (!done()) {
    if (Clock::now() > deadline) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool bus_name_has_owner(const std::string& name) {
  // GLib hands out one shared connection per bus, so the unref below drops this call's reference
  // and leaves the connection open for other users. No connection, or no reply within 2000 ms,
  // counts as not owned.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name.c_str()),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  g_object_unref(bus);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  return owned;
}

std::vector<std::vector<std::string>> read_argv_logs(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      // The length test keeps size() - 5 from wrapping round on short names and leaves out a file
      // called just ".argv".
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".argv") == 0) files.push_back(dir + "/" + name);
    }
    ::closedir(d);
  }
  // readdir gives no set order; sorting by path makes the result repeatable.
  std::sort(files.begin(), files.end());
  std::vector<std::vector<std::string>> logs;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    std::vector<std::string> argv;
    std::string word;
    for (char c : content.str()) {
      // A zero byte ends a word, so spaces and line feeds inside arguments survive: "nemo", zero,
      // "/tmp/a b", zero gives two words. Two zero bytes in a row yield an empty argument.
      if (c == '\0') {
        argv.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    logs.push_back(argv);
  }
  return logs;
}

bool wait_for_argv_logs(const std::string& dir, size_t count, int timeout_ms) {
  // The directory is read afresh on each round, and more files than count also satisfy the wait.
  return pump_until([&] { return read_argv_logs(dir).size() >= count; }, timeout_ms);
}
