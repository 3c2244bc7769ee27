// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool_removal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <sstream>

#include <glib.h>

#include "i18n.h"
#include "strutil.h"

// Prepares, checks and runs an external tool's command that removes a model, without a shell.
// ollama_command yields an argument list only when the server the tool would reach looks like the
// one that owns the models folder. ollama_confirms can then run the tool's "list" and compare name
// and digest with the manifest on disk. Both rely on run, which starts the child in its own
// process group and bounds it by a deadline and a stop flag. Names and manifest paths convert both
// ways through one parser, and failures come back as empty values or an Outcome.
extern char** environ;

namespace tool_removal {

namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";
// What is kept of a tool's output: its last words are all the user is shown.
constexpr size_t kOutputKept = 64 * 1024;
constexpr size_t kLineKept = 300;
// How long a tool may go on once the clean is asked to stop.
constexpr double kStopGraceSeconds = 1.0;
// How often the wait looks at the stop flag, and, once the tool's output has
// closed, whether it has ended.
constexpr int kPollMillis = 50;
constexpr int kReapMillis = 5;

// stat follows links, so a link to an executable file counts; a directory does not, though it may
// carry the execute bit.
bool is_executable_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Spelled out in ASCII so that the locale cannot widen the set.
bool alnum_or_underscore(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

enum class Part { Host, Namespace, Model, Tag };

// Lengths are in bytes. The first byte must be a letter, digit or underscore, which rules out
// "..", hidden names and a leading dash, and "/" is refused everywhere; a parsed name therefore
// keeps to its own level when ollama_manifest_of joins it into a path.
bool valid_part(Part kind, std::string_view s) {
  const size_t most = kind == Part::Host ? 350 : 80;
  if (s.empty() || s.size() > most || !alnum_or_underscore(s[0])) return false;
  for (const char c : s.substr(1)) {
    if (alnum_or_underscore(c) || c == '-') continue;
    if (c == '.' && kind != Part::Namespace) continue;
    if (c == ':' && kind == Part::Host) continue;
    return false;
  }
  return true;
}

// The defaults stand for the parts a short name leaves out: "m" means
// registry.ollama.ai/library/m:latest.
struct ModelName {
  std::string host = "registry.ollama.ai";
  std::string space = "library";
  std::string model;
  std::string tag = "latest";
};

// Fills out piece by piece, so after false it may hold a mixture and must be thrown away. The
// caller passes a fresh ModelName, as parts missing from the name keep what was there.
bool parse_model_name(std::string_view name, ModelName& out) {
  const size_t slash = name.rfind('/');
  const size_t colon = name.rfind(':');
  std::string_view rest = name;
  // A colon before the last slash belongs to a port: in "host:5000/me/m" it is no tag, and the tag
  // stays "latest".
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon > slash)) {
    out.tag = std::string(name.substr(colon + 1));
    rest = name.substr(0, colon);
    if (!valid_part(Part::Tag, out.tag)) return false;
  }
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Empty pieces are kept on purpose: "a//b" yields an empty middle part, which valid_part then
  // refuses.
  while (true) {
    const size_t end = rest.find('/', start);
    parts.push_back(rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (parts.size() > 3) return false;
  // Parts are assigned from the right: the last is the model, the one before it the namespace, and
  // only a third in front is a host.
  out.model = std::string(parts.back());
  if (!valid_part(Part::Model, out.model)) return false;
  if (parts.size() >= 2) {
    out.space = std::string(parts[parts.size() - 2]);
    if (!valid_part(Part::Namespace, out.space)) return false;
  }
  if (parts.size() == 3) {
    out.host = std::string(parts[0]);
    if (!valid_part(Part::Host, out.host)) return false;
  }
  return true;
}

// Closes a descriptor once, on every way out.
struct Fd {
  // -1 means nothing is owned.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct SpawnAttr {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnAttr() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnAttr() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  // A copy would destroy the same attributes twice.
  SpawnAttr(const SpawnAttr&) = delete;
  SpawnAttr& operator=(const SpawnAttr&) = delete;
};

// Whether the tool has ended, without reaping it: while it is not reaped its
// process id, and so its group's, cannot name another process.
bool has_ended(pid_t pid) {
  // Zeroed because waitid also returns 0 when the child is still running; si_pid then stays 0 and
  // the comparison fails.
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Ends what is left of the tool's group (a child it left behind, or the tool
// itself when it is given up) and reaps the tool.
int end_group(pid_t pid) {
  ::kill(-pid, SIGKILL);
  int status = 0;
  // Only an interrupted wait is repeated. A tool that had already ended before the kill keeps its
  // own exit status.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

std::string find_program(std::string_view program, const char* path_variable) {
  if (program.empty() || program.find('/') != std::string_view::npos) return {};
  // An unset and an empty variable both mean the default folders.
  const std::string folders = path_variable && *path_variable ? path_variable : kDefaultPath;
  size_t start = 0;
  // Runs up to and including size() so that the last folder is handled; start then becomes size()
  // + 1 and ends the loop.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    start = end + 1;
    // Skips empty and relative entries, which would make the result depend on the current folder.
    if (folder.empty() || folder[0] != '/') continue;
    const std::string candidate = su::join_path(folder, std::string(program));
    if (is_executable_file(candidate)) return candidate;
  }
  return {};
}

bool is_ollama_model_name(std::string_view name) {
  ModelName parsed;
  return parse_model_name(name, parsed);
}

std::string ollama_manifest_of(const std::string& models, std::string_view name) {
  ModelName n;
  if (!parse_model_name(name, n)) return {};
  return models + "/manifests/" + n.host + "/" + n.space + "/" + n.model + "/" + n.tag;
}

// Decides in two steps: the host setting must point at this machine, and if system_home exists as
// a folder, models must lie below it. Without that folder any models path is accepted.
bool ollama_serves(const std::string& models, const char* ollama_host, const std::string& system_home) {
  if (ollama_host && *ollama_host) {
    // "host", "host:port", "scheme://host:port/path", "[::1]:port".
    std::string_view host = ollama_host;
    if (const size_t scheme = host.find("://"); scheme != std::string_view::npos) host = host.substr(scheme + 3);
    host = host.substr(0, host.find('/'));
    if (!host.empty() && host[0] == '[') {
      // For "[::1]:80" the bracket closes at index 4, so three characters from index 1 give "::1".
      // Without a closing bracket the rest is taken as it is.
      host = host.substr(1, host.find(']') == std::string_view::npos ? std::string_view::npos : host.find(']') - 1);
    } else if (host.find(':') == host.rfind(':')) {
      // Reached with one colon or none, so the port is cut off; a bare "::1" has several colons
      // and stays whole.
      host = host.substr(0, host.find(':'));
    }
    // 127.x.y.z, but not a name that merely starts so (127.0.0.1.nip.io
    // is a server elsewhere).
    const bool loopback = host.size() > 4 && host.substr(0, 4) == "127." &&
                          host.find_first_not_of("0123456789.") == std::string_view::npos;
    // An empty host, as in ":80", and the wildcard addresses count as this machine.
    const bool here =
        host.empty() || host == "localhost" || host == "0.0.0.0" || host == "::" || host == "::1" || loopback;
    if (!here) return false;
  }
  struct stat st;
  const bool system_server = ::stat(system_home.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  // The added slash keeps a sibling such as "/x/home2" from passing as being below "/x/home".
  return !system_server || su::starts_with(models, system_home + "/");
}

// Splits at spaces and knows no quoting, so no argument can contain a space. An empty result means
// the command must not be run: another server, no words, or a program not found.
std::vector<std::string> ollama_command(const std::string& command, const std::string& models) {
  if (!ollama_serves(models, std::getenv("OLLAMA_HOST"), OLLAMA_SYSTEM_HOME)) return {};
  std::vector<std::string> argv;
  for (size_t start = 0; start < command.size();) {
    // min turns npos into the end of the string, so end + 1 below cannot wrap to 0; the test after
    // it drops the empty words between repeated spaces.
    const size_t end = std::min(command.find(' ', start), command.size());
    if (end > start) argv.push_back(command.substr(start, end - start));
    start = end + 1;
  }
  if (argv.empty()) return {};
  // run accepts only an absolute path, so the program is looked up here.
  argv[0] = find_program(argv[0], std::getenv("PATH"));
  if (argv[0].empty()) return {};
  return argv;
}

// The reverse of ollama_manifest_of, leaving out default parts to get the short form of the name.
std::string ollama_model_of(const std::string& models, const std::string& manifest) {
  const std::string below = models + "/manifests/";
  if (!su::starts_with(manifest, below)) return {};
  std::vector<std::string> parts;
  for (size_t start = below.size(); start <= manifest.size();) {
    const size_t end = std::min(manifest.find('/', start), manifest.size());
    parts.push_back(manifest.substr(start, end - start));
    start = end + 1;
  }
  // Exactly host, namespace, model and tag; a file higher or deeper in the tree is not a manifest.
  if (parts.size() != 4) return {};
  std::string name = parts[0] == "registry.ollama.ai" ? "" : parts[0] + "/";
  // The default namespace is dropped only along with the default host: "host/library/m/t" must
  // become "host/library/m:t", since "host/m:t" would read host as the namespace.
  if (!(parts[0] == "registry.ollama.ai" && parts[1] == "library")) name += parts[1] + "/";
  name += parts[2] + ":" + parts[3];
  // Round trip as proof: a name that does not parse, or that leads to another file, is given up as
  // empty.
  return ollama_manifest_of(models, name) == manifest ? name : std::string();
}

// For display only: the program loses its folder and arguments are not quoted, so the line cannot
// be split back reliably.
std::string command_line(const std::vector<std::string>& argv) {
  std::string line;
  for (size_t k = 0; k < argv.size(); ++k) line += k ? " " + argv[k] : su::basename_of(argv[k]);
  return line;
}

std::string reason(const Outcome& outcome, const std::string& tool) {
  I18n& i18n = I18n::instance();
  const std::string name = su::printable(tool);
  switch (outcome.kind) {
    case Outcome::Kind::NotStarted:
      return i18n.trf("%s could not be started", name.c_str());
    case Outcome::Kind::NoAnswer:
      return i18n.trf("%s did not answer in time", name.c_str());
    // Done shares the wording of Failed: the text says the entry was not removed, even if the tool
    // exited with 0.
    case Outcome::Kind::Done:
    case Outcome::Kind::Failed:
      break;
  }
  if (outcome.message.empty()) return i18n.trf("%s did not remove it", name.c_str());
  return i18n.trf("%s did not remove it: %s", name.c_str(), su::printable(outcome.message).c_str());
}

// Returns the first 12 hex digits of the SHA-256 of the file's exact bytes, the length
// ollama_lists insists on. A missing, empty, oversized or partly read file gives an empty id.
std::string ollama_manifest_id(const std::string& manifest) {
  constexpr size_t kLargestManifest = 1 << 20;
  const int fd = ::open(manifest.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat st;
  std::string bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      static_cast<size_t>(st.st_size) <= kLargestManifest) {
    bytes.resize(static_cast<size_t>(st.st_size));
    const ssize_t n = ::read(fd, bytes.data(), bytes.size());
    // A digest of part of the file would be a wrong id, so a short read counts as a failure.
    if (n != st.st_size) bytes.clear();
  }
  ::close(fd);
  if (bytes.empty()) return {};
  const std::unique_ptr<gchar, decltype(&g_free)> digest(
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size()),
      &g_free);
  return digest ? std::string(digest.get(), 12) : std::string();
}

// Looks at the first two words of each line and wants both to match, ignoring case. The name alone
// is not enough, as another store may hold a different model under it. A heading line needs no
// special case, since its second word would have to equal the id.
bool ollama_lists(std::string_view list_output, std::string_view model, std::string_view id) {
  if (model.empty() || id.size() != 12) return false;
  const auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             // tolower is undefined for negative values, hence the casts.
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  std::istringstream lines{std::string(list_output)};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, listed_id;
    if (words >> name >> listed_id && same(name, model) && same(listed_id, id)) return true;
  }
  return false;
}

// Expects a removal of three words, program, verb and model, and reuses the program for "list".
// Done is returned only if the tool lists that model with the manifest's id. The manifest must
// still be on disk, for without it the id is empty and the answer is Failed.
Outcome ollama_confirms(const std::vector<std::string>& removal, const std::string& manifest, double seconds,
                        const std::atomic<bool>* stop) {
  Outcome listing;
  if (removal.size() != 3) return listing;
  listing = run({removal[0], "list"}, seconds, stop);
  if (listing.kind != Outcome::Kind::Done) return listing;
  const std::string id = ollama_manifest_id(manifest);
  if (!id.empty() && ollama_lists(listing.output, removal[2], id)) return listing;
  return Outcome{Outcome::Kind::Failed, {}, {}};
}

// Trims trailing blanks and line ends first, so "a\nerror\r\n\n" gives "error". Only a newline
// starts a line; text redrawn after a carriage return stays part of it.
std::string last_line(std::string_view output) {
  size_t end = output.size();
  while (end > 0) {
    while (end > 0 && (output[end - 1] == '\n' || output[end - 1] == '\r' || output[end - 1] == ' ' ||
                       output[end - 1] == '\t'))
      --end;
    if (end == 0) break;
    const size_t begin = output.rfind('\n', end - 1);
    const size_t first = begin == std::string_view::npos ? 0 : begin + 1;
    std::string_view line = output.substr(first, end - first);
    // Keeps the end of a long line. The cut counts bytes and may split a character; reason passes
    // the text through printable, which escapes the stray bytes.
    if (line.size() > kLineKept) line = line.substr(line.size() - kLineKept);
    return std::string(line);
  }
  return {};
}

// Blocks until the tool ends, the deadline passes or the grace after a stop runs out. Once the
// tool has started, each way out goes through end_group, so neither a zombie nor a running member
// of its group stays behind.
Outcome run(const std::vector<std::string>& argv, double seconds, const std::atomic<bool>* stop) {
  Outcome outcome;
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return outcome;
  int pipe_fds[2];
  // Close-on-exec keeps the pipe out of children other threads may start meanwhile; the copies
  // made by dup2 below lose the flag and reach the tool.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return outcome;
  Fd read_end{pipe_fds[0]};
  Fd write_end{pipe_fds[1]};

  SpawnAttr spawn;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // The program's own signal dispositions and mask are no business of the tool.
  posix_spawnattr_setsigmask(&spawn.attr, &none);
  posix_spawnattr_setsigdefault(&spawn.attr, &all);
  // Group 0 makes the tool leader of a new group numbered by its own pid. end_group depends on
  // this: its kill then reaches the tool's children but not this program.
  posix_spawnattr_setpgroup(&spawn.attr, 0);
  posix_spawnattr_setflags(&spawn.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  // A tool that asks a question reads end of file instead of waiting for an answer.
  posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, write_end.fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&spawn.actions, write_end.fd, STDERR_FILENO);
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
  // Whatever else the window has open (its display connection, the session
  // bus) is not the tool's.
  posix_spawn_file_actions_addclosefrom_np(&spawn.actions, STDERR_FILENO + 1);
#endif

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The null pointer ends the list for posix_spawn. The other entries point into argv, which
  // outlives the call.
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0].c_str(), &spawn.actions, &spawn.attr, args.data(), environ) != 0) return outcome;
  ::close(write_end.fd);
  // The parent's copy had to go, or the read end would never report end of file. The -1 stops the
  // destructor from closing a number that may since have been reused.
  write_end.fd = -1;

  using Clock = std::chrono::steady_clock;
  const auto after = [](double s) { return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)); };
  auto deadline = Clock::now() + after(seconds);
  bool stopping = false;
  std::string output;
  bool open = true;
  while (true) {
    if (stop && !stopping && stop->load()) {
      stopping = true;
      // min only brings the end forward: with 30 seconds left it becomes 1, with 0.4 left it stays
      // 0.4.
      deadline = std::min(deadline, Clock::now() + after(kStopGraceSeconds));
    }
    // Closed output alone does not mean the tool has ended, so both are required here.
    if (!open && has_ended(pid)) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      end_group(pid);
      // Covers a stop as well as a timeout; output gathered so far survives only as its last line.
      outcome.kind = Outcome::Kind::NoAnswer;
      outcome.message = last_line(output);
      return outcome;
    }
    // Short waits let the loop notice the stop flag, and the remaining time caps them so that the
    // deadline is not overslept.
    const int wait = static_cast<int>(std::min<long long>(left, open ? kPollMillis : kReapMillis));
    if (!open) {
      ::poll(nullptr, 0, wait);
      continue;
    }
    pollfd p{read_end.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait);
    // Something the tool left behind may hold its output open after it ended.
    if (ready <= 0 && has_ended(pid)) break;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(read_end.fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // End of file or a read error: from here on the loop only waits for the tool to end.
    if (n <= 0) {
      open = false;
      continue;
    }
    output.append(buffer, static_cast<size_t>(n));
    // Drops the oldest bytes, so a talkative tool cannot grow the buffer without bound.
    if (output.size() > kOutputKept) output.erase(0, output.size() - kOutputKept);
  }
  const int status = end_group(pid);
  outcome.message = last_line(output);
  // Moved only after last_line has read it.
  outcome.output = std::move(output);
  // A tool ended by a signal has no exit code and counts as Failed.
  outcome.kind = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Kind::Done : Outcome::Kind::Failed;
  return outcome;
}

}  // namespace tool_removal
