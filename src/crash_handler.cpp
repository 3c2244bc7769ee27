// SPDX-License-Identifier: GPL-3.0-or-later

#include "crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "build_info.h"

extern char** environ;

namespace {

constexpr const char* APP_NAME = "Brellvane";
constexpr const char* APP_EMAIL = build_info::CONTACT_EMAIL;
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL, SIGTRAP};
constexpr int kMaxFrames = 32;
// Room for the handler, backtrace_symbols_fd and the dynamic loader's symbol
// lookup when the fault was a stack overflow.
constexpr size_t kAltStackSize = 64 * 1024;
// The dialog script appends the user's description to the report through
// this descriptor, so it writes into the very file the handler checked and
// never opens the path again.
constexpr int kReportFd = 3;
// A second thread that faults while the report is being written waits this
// long for the first to end the process, then ends it itself.
constexpr int kWaitSteps = 100;
constexpr long kWaitStepNs = 50'000'000;
constexpr size_t kLineMax = 512;

// Everything the handler writes or runs, built by install() so that the
// handler itself neither allocates nor reads the environment.
struct Prepared {
  std::string path;
  std::string head;    // title, version, Snap revision
  std::string tail;    // system, desktop, Snap, blank line, "Backtrace:"
  std::string script;  // the dialog; the mail subject arrives as $1
  std::string mail_subject_prefix;
  long utc_offset = 0;
};

// Set once by install() and never freed: the handler may run during exit.
Prepared* g_prepared = nullptr;
// Kernel thread id of the thread writing a report, 0 while none does.
std::atomic<pid_t> g_reporting{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

alignas(16) char g_alt_stack[kAltStackSize];

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

// A line built in a fixed buffer; what does not fit is cut off.
struct Line {
  char text[kLineMax];
  size_t size = 0;

  Line& add(const char* s, size_t n) {
    for (size_t i = 0; i < n && size < kLineMax; ++i) text[size++] = s[i];
    return *this;
  }
  Line& add(const char* s) { return add(s, std::strlen(s)); }
  Line& add(int value) {
    char digits[12];
    size_t n = 0;
    unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (value < 0) add("-", 1);
    while (n > 0) add(&digits[--n], 1);
    return *this;
  }
};

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void write_all(int fd, const std::string& s) { write_all(fd, s.data(), s.size()); }
void write_all(int fd, const Line& line) { write_all(fd, line.text, line.size); }

// The one percent-encoder, for the handler's fixed buffers and for strings
// alike: put(data, size) receives the encoding of s piece by piece.
template <class Put>
void percent_encode(const char* s, size_t n, Put&& put) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '/' || c == '_' || c == '~';
    if (unreserved) {
      put(s + i, 1);
    } else {
      const char escaped[3] = {'%', kHex[c >> 4], kHex[c & 15]};
      put(escaped, 3);
    }
  }
}

std::string build_head() {
  std::string head = std::string("=== ") + APP_NAME + " Crash Report ===\n";
  head += std::string("Version: ") + build_info::VERSION + " (Build " + build_info::BUILD + ")\n";
  const char* revision = std::getenv("SNAP_REVISION");
  if (revision && *revision) head += std::string("Snap revision: ") + revision + "\n";
  return head;
}

std::string build_tail() {
  std::string tail;
  struct utsname u {};
  if (uname(&u) == 0) tail += std::string("System: ") + u.sysname + " " + u.release + " " + u.machine + "\n";
  tail += "Desktop: " + env_or("XDG_CURRENT_DESKTOP", "unknown") + " (" + env_or("XDG_SESSION_TYPE", "unknown") + ")\n";
  const char* snap_version = std::getenv("SNAP_VERSION");
  tail += snap_version ? std::string("Snap: yes (v") + snap_version + ")\n" : std::string("Snap: no\n");
  tail += "\nBacktrace:\n";
  return tail;
}

struct DialogTexts {
  const char* title;
  const char* send;
  const char* cancel;
  const char* body;
};

std::string build_script(const std::string& report_path) {
  const DialogTexts texts = CrashHandler::isGerman()
                                ? DialogTexts{" - Können Sie beschreiben, wann der Fehler aufgetreten ist?",
                                              "Absturzbericht senden", "Nicht senden", "Bitte die Datei anhaengen: "}
                                : DialogTexts{" - Can you describe when the error occurred?", "Send crash report",
                                              "Don't send", "Please attach this file: "};
  const auto q = CrashHandler::shell_quote;
  std::string s;
  // zenity would read the text to show from standard input.
  s += "DESC=$(zenity --text-info --editable --title " + q(std::string(APP_NAME) + texts.title) +
       " --width=500 --height=250 --ok-label " + q(texts.send) + " --cancel-label " + q(texts.cancel) +
       " </dev/null 2>/dev/null) || exit 0\n";
  s += "printf '\\nUser description:\\n%s\\n' \"$DESC\" >&" + std::to_string(kReportFd) + "\n";
  // The body is encoded like the rest of the link: spaces are not allowed in a URI.
  s += "BODY=" + q(CrashHandler::url_escape(texts.body)) + "\n";
  s += "xdg-open " + q(std::string("mailto:") + APP_EMAIL + "?subject=") + "\"$1\"" + q("&body=") + "\"$BODY\"" +
       q(CrashHandler::url_escape(report_path)) + " 2>/dev/null\n";
  s += "exit 0\n";
  return s;
}

long current_utc_offset() {
  const time_t now = time(nullptr);
  struct tm local {};
  if (!localtime_r(&now, &local)) return 0;
  return local.tm_gmtoff;
}

void reset_to_default(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

pid_t current_thread_id() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void write_report(int fd, int sig, const char* time_text, const Prepared& p) {
  write_all(fd, p.head);
  write_all(fd, Line().add("Signal: ").add(CrashHandler::signalName(sig)).add(" (").add(sig).add(")\n"));
  write_all(fd, Line().add("Time: ").add(time_text).add("\n"));
  write_all(fd, p.tail);
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  backtrace_symbols_fd(frames, count, fd);
  write_all(fd, "\n=== End Report ===\n", 20);
}

// In the forked child: only calls that are safe after forking a threaded
// process, up to the exec of bash.
// AddressSanitizer's bookkeeping before a call that does not return takes
// its allocator's lock, which the faulting thread may hold: in the child of
// _Fork nobody would ever release it, so these stay uninstrumented.
#define BRELLVANE_NO_SANITIZE __attribute__((no_sanitize("address", "undefined")))

[[noreturn]] BRELLVANE_NO_SANITIZE void run_dialog(int report_fd, const Line& subject_url, const Prepared& p) {
  setsid();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  reset_to_default(SIGPIPE);
  if (report_fd == kReportFd) {
    fcntl(report_fd, F_SETFD, 0);
  } else if (dup2(report_fd, kReportFd) < 0) {
    _exit(0);
  }
  // A program started with standard output closed got the report there;
  // the dialog's programs must not write into it that way.
  if (report_fd < kReportFd) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != report_fd) dup2(null, report_fd);
  }
  // The window's descriptors and anything else of the program stay behind.
  if (syscall(SYS_close_range, kReportFd + 1, ~0u, 0) != 0) {
    for (int fd = kReportFd + 1; fd < 1024; ++fd) close(fd);
  }
  char subject[kLineMax + 1];
  std::memcpy(subject, subject_url.text, subject_url.size);
  subject[subject_url.size] = '\0';
  char arg0[] = "bash";
  char arg1[] = "-c";
  char* const argv[] = {arg0, arg1, const_cast<char*>(p.script.c_str()), arg0, subject, nullptr};
  // The display variables (DISPLAY, WAYLAND_DISPLAY, XAUTHORITY) travel in
  // the environment as it is; setting them again would allocate.
  execve("/bin/bash", argv, environ);
  _exit(0);
}

BRELLVANE_NO_SANITIZE void start_dialog(int report_fd, int sig, const char* time_text, const Prepared& p) {
  Line subject;
  subject.add(p.mail_subject_prefix.data(), p.mail_subject_prefix.size());
  Line plain;
  plain.add(CrashHandler::signalName(sig)).add(" - ").add(time_text);
  percent_encode(plain.text, plain.size, [&subject](const char* d, size_t n) { subject.add(d, n); });
  // _Fork, unlike fork, runs no fork handlers and takes none of the
  // allocator's locks, which the faulting thread may hold.
  const pid_t pid = _Fork();
  if (pid == 0) run_dialog(report_fd, subject, p);
}

BRELLVANE_NO_SANITIZE void crashHandler(int sig) {
  reset_to_default(sig);
  const pid_t self = current_thread_id();
  pid_t idle = 0;
  if (!g_reporting.compare_exchange_strong(idle, self)) {
    // Another report is under way. On this thread the handler itself
    // faulted; on another, that thread ends the process when it is done.
    if (idle != self) {
      const struct timespec step = {0, kWaitStepNs};
      for (int i = 0; i < kWaitSteps; ++i) nanosleep(&step, nullptr);
    }
    raise(sig);
    return;
  }
  const Prepared* p = g_prepared;
  const int fd = p ? CrashHandler::open_report(p->path.c_str()) : -1;
  if (fd >= 0) {
    char time_text[20];
    CrashHandler::format_time(time(nullptr), p->utc_offset, time_text);
    write_report(fd, sig, time_text, *p);
    start_dialog(fd, sig, time_text, *p);
    close(fd);
  }
  // The signal stays blocked until the handler returns; then its default
  // action ends the process. A fault re-executes and ends it the same way.
  raise(sig);
}

}  // namespace

void CrashHandler::install() {
  auto* p = new Prepared;
  p->path = crashFilePath();
  p->head = build_head();
  p->tail = build_tail();
  p->script = build_script(p->path);
  const std::string subject = std::string(APP_NAME) + " Crash: ";
  p->mail_subject_prefix = url_escape(subject);
  p->utc_offset = current_utc_offset();
  g_prepared = p;

  // The first call loads the unwinder, which allocates.
  void* frame[1];
  backtrace(frame, 1);

  // A stack overflow leaves no room for the handler on the faulting stack.
  stack_t stack {};
  stack.ss_sp = g_alt_stack;
  stack.ss_size = sizeof g_alt_stack;
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_handler = crashHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

const char* CrashHandler::signalName(int sig) {
  switch (sig) {
    case SIGILL: return "SIGILL (Illegal instruction)";
    case SIGTRAP: return "SIGTRAP (Trap — usually a fatal GLib/GTK error)";
    case SIGABRT: return "SIGABRT (Abort)";
    case SIGBUS: return "SIGBUS (Bus error)";
    case SIGFPE: return "SIGFPE (Floating point exception)";
    case SIGSEGV: return "SIGSEGV (Segmentation fault)";
    default: return "Unknown signal";
  }
}

std::string CrashHandler::crashFilePath() {
  // An empty value would put the report into the root directory.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return std::string(runtime && *runtime ? runtime : "/tmp") + "/Brellvane_crash.txt";
}

bool CrashHandler::isGerman() {
  for (const char* name : {"LANG", "LC_ALL", "LANGUAGE"}) {
    const char* v = std::getenv(name);
    if (v && std::strncmp(v, "de", 2) == 0) return true;
  }
  return false;
}

std::string CrashHandler::url_escape(std::string_view text) {
  std::string out;
  percent_encode(text.data(), text.size(), [&out](const char* d, size_t n) { out.append(d, n); });
  return out;
}

std::string CrashHandler::shell_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

void CrashHandler::format_time(time_t t, long utc_offset, char out[20]) {
  // Days to civil date, after Howard Hinnant's "chrono-Compatible Low-Level
  // Date Algorithms"; exact for the proleptic Gregorian calendar.
  const long long local = static_cast<long long>(t) + utc_offset;
  long long days = local / 86400;
  long long secs = local % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  if (year < 0) year = 0;
  if (year > 9999) year = 9999;
  const long long fields[] = {year, month, day, secs / 3600, secs / 60 % 60, secs % 60};
  static constexpr int kWidths[] = {4, 2, 2, 2, 2, 2};
  static constexpr char kSeparators[] = {'-', '-', ' ', ':', ':', '\0'};
  size_t at = 0;
  for (size_t i = 0; i < 6; ++i) {
    long long v = fields[i];
    for (int d = kWidths[i] - 1; d >= 0; --d) {
      out[at + static_cast<size_t>(d)] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    at += static_cast<size_t>(kWidths[i]);
    out[at++] = kSeparators[i];
  }
}

int CrashHandler::open_report(const char* path) {
  // O_NOFOLLOW refuses a planted link, O_NONBLOCK keeps a planted pipe from
  // blocking the open; no O_TRUNC, since the file is checked before it is
  // emptied.
  const int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  const bool safe = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
                    fchmod(fd, 0600) == 0 && ftruncate(fd, 0) == 0 && fcntl(fd, F_SETFL, 0) == 0;
  if (!safe) {
    close(fd);
    return -1;
  }
  return fd;
}
