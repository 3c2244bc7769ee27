// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line mode of the real program: listings whose totals agree with
// the window's scan, paths handed back from the JSON document, refusals,
// confirmation on a terminal, dry runs that leave the home as it was, and no
// display or session bus needed for any of it.
#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "ci.h"
#include "cli.h"
#include "format.h"
#include "git_repo.h"
#include "i18n.h"
#include "strutil.h"
#include "temp_home.h"
#include "tool_removal.h"

namespace {

const std::string kProgram = std::string(BRELLVANE_BINARY_DIR) + "/brellvane";
const std::string kScanHome = std::string(BRELLVANE_BINARY_DIR) + "/bench/scan_home";

struct Outcome {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

struct Input {
  bool terminal = false;        // standard input a pseudo-terminal rather than /dev/null
  std::string typed;            // what the user types on that terminal
  bool error_terminal = false;  // standard error that terminal rather than a pipe
  bool ordinary_user = false;   // run as the unprivileged user nobody, not as the test's user
};

// Runs a program with args in cwd (empty: the current one), standard input
// as given, and without any display or session bus in its environment.
Outcome run_program(const std::string& program, const std::vector<std::string>& args, const Input& input = {},
                const std::string& cwd = "") {
  Outcome run;
  int out_pipe[2], err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return run;
  int master = -1, slave = -1;
  const bool pty = input.terminal || input.error_terminal;
  if (pty && ::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = input.terminal ? slave : ::open("/dev/null", O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(input.error_terminal ? slave : err_pipe[1], STDERR_FILENO);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) ::unsetenv(name);
    ::setenv("LANGUAGE", "en", 1);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    if (input.ordinary_user && !drop_to_nobody()) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (pty) {
    ::close(slave);
    if (!input.typed.empty() && ::write(master, input.typed.data(), input.typed.size()) < 0) ADD_FAILURE();
  }
  // What the terminal shows is read from its master side; it reports an
  // error rather than the end once the program has closed it.
  const int err_source = input.error_terminal ? master : err_pipe[0];
  if (input.error_terminal) ::close(err_pipe[0]);
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_source, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        if (fds[i].fd != master) ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (pty) ::close(master);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

Outcome brellvane(const std::vector<std::string>& args, const Input& input = {}, const std::string& cwd = "") {
  return run_program(kProgram, args, input, cwd);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

constexpr uid_t kNobody = 65534;

// Files up to this size are compared by content too; larger ones (the
// synthetic home holds a 1 GiB sparse image) by size and times, which any
// write changes.
constexpr off_t kComparedContent = 1 << 20;

enum class DirTimes { Compared, Ignored };

// Everything about a tree that a deletion or a write would change: each
// entry's type, mode, owner and change time, for files their size,
// modification time and content, for links their target. With
// DirTimes::Ignored the times of directories are left out, for a tree from
// which entries were removed on purpose.
void describe_tree(const std::string& root, const std::string& rel, DirTimes dir_times,
                   std::map<std::string, std::string>& out) {
  const std::string path = rel.empty() ? root : root + "/" + rel;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  std::ostringstream d;
  d << std::oct << st.st_mode << std::dec << " " << st.st_uid << ":" << st.st_gid;
  if (!S_ISDIR(st.st_mode) || dir_times == DirTimes::Compared)
    d << " " << st.st_ctim.tv_sec << "." << st.st_ctim.tv_nsec << " " << st.st_mtim.tv_sec << "."
      << st.st_mtim.tv_nsec;
  if (S_ISREG(st.st_mode)) {
    d << " " << st.st_size;
    if (st.st_size <= kComparedContent) d << " " << read_file(path);
  } else if (S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    d << " -> " << std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
  }
  out[rel] = d.str();
  if (!S_ISDIR(st.st_mode)) return;
  for (const std::string& name : names_in(path))
    describe_tree(root, rel.empty() ? name : rel + "/" + name, dir_times, out);
}

std::map<std::string, std::string> snapshot(const std::string& root, DirTimes dir_times = DirTimes::Compared) {
  std::map<std::string, std::string> out;
  describe_tree(root, "", dir_times, out);
  return out;
}

std::string decode_base64(const std::string& text) {
  gsize length = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &length);
  std::string out(reinterpret_cast<const char*>(bytes), length);
  g_free(bytes);
  return out;
}

// Where the synthetic developer home generator lies beside the repository.
std::string make_tree_script() {
  for (const char* rel : {"/../shared/bench/make_tree.py", "/../../shared/bench/make_tree.py"}) {
    const std::string p = std::string(BRELLVANE_SOURCE_DIR) + rel;
    if (exists(p)) return p;
  }
  return std::string();
}

// Fills the (empty) home with a small synthetic developer home.
bool make_tree(const TempHome& home) {
  const std::string script = make_tree_script();
  if (script.empty()) return false;
  const Outcome run = run_program("/usr/bin/env", {"python3", script, home.root(), "--scale", "0.05", "--force"});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0;
}

// The size column of a listing line: its text before the first gap.
std::string size_column(const std::string& line) {
  const size_t begin = line.find_first_not_of(' ');
  if (begin == std::string::npos) return std::string();
  return line.substr(begin, line.find("  ", begin) - begin);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { I18n::instance().set_language("en"); }
  TempHome home;
};

// Per category id the entries and bytes, with "total" for the whole scan.
using Totals = std::map<std::string, std::pair<size_t, int64_t>>;

// What the benchmark prints from the App's scan of the current home.
Totals bench_totals() {
  Totals totals;
  const Outcome bench = run_program(kScanHome, {});
  EXPECT_EQ(bench.status, 0) << bench.err;
  for (const std::string& line : lines_of(bench.out)) {
    std::istringstream fields(line);
    std::string id;
    size_t entries = 0;
    int64_t bytes = 0;
    fields >> id >> entries >> bytes;
    totals[id] = {entries, bytes};
  }
  return totals;
}

TEST_F(CliTest, ListingTotalsEqualTheWindowScanOfTheSameHome) {
  if (!make_tree(home)) SKIP_OUTSIDE_CI("make_tree.py not found beside the repository");

  // A file system may still trim the blocks it reserved for files just
  // written, so the two listings are taken between two benchmark scans that
  // agree.
  Totals expected;
  Outcome json_run, text;
  for (int attempt = 0; attempt < 10; ++attempt) {
    ::sync();
    expected = bench_totals();
    json_run = brellvane({"--list", "--json"});
    text = brellvane({"--list"});
    if (bench_totals() == expected) break;
    ::sleep(1);
  }
  const int64_t expected_total = expected["total"].second;
  expected.erase("total");
  ASSERT_GT(expected_total, 0);
  ASSERT_GT(expected.size(), 10u);

  ASSERT_EQ(json_run.status, 0) << json_run.err;
  EXPECT_EQ(json_run.err, "") << "no progress display when standard error is not a terminal";
  const nlohmann::json doc = nlohmann::json::parse(json_run.out);  // throws on anything but valid JSON
  EXPECT_EQ(doc["total"].get<int64_t>(), expected_total);
  std::map<std::string, std::pair<size_t, int64_t>> listed;
  int64_t group_sum = 0;
  for (const auto& group : doc["groups"]) {
    int64_t category_sum = 0;
    for (const auto& cat : group["categories"]) {
      int64_t entry_sum = 0;
      for (const auto& entry : cat["entries"])
        if (!entry["size"].is_null() && entry["size"].get<int64_t>() > 0) entry_sum += entry["size"].get<int64_t>();
      EXPECT_EQ(cat["total"].get<int64_t>(), entry_sum) << cat["id"];
      listed[cat["id"].get<std::string>()] = {cat["entries"].size(), cat["total"].get<int64_t>()};
      category_sum += cat["total"].get<int64_t>();
    }
    EXPECT_EQ(group["total"].get<int64_t>(), category_sum) << group["id"];
    group_sum += group["total"].get<int64_t>();
  }
  EXPECT_EQ(group_sum, expected_total);
  EXPECT_EQ(listed, expected);

  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  std::map<std::string, std::string> category_sizes;
  std::string total_size;
  for (const std::string& line : lines_of(text.out)) {
    if (line.size() > 7 && line.compare(line.size() - 7, 7, "  total") == 0) total_size = size_column(line);
    const size_t open = line.rfind("  [");
    if (open != std::string::npos && line.back() == ']')
      category_sizes[line.substr(open + 3, line.size() - open - 4)] = size_column(line);
  }
  EXPECT_EQ(total_size, fmt::bytes(expected_total));
  ASSERT_EQ(category_sizes.size(), expected.size());
  for (const auto& [id, counts] : expected) EXPECT_EQ(category_sizes[id], fmt::bytes(counts.second)) << id;

  // On a terminal, standard error shows one line that is rewritten in place
  // and cleared at the end; the listing itself is the same.
  Input terminal;
  terminal.error_terminal = true;
  const Outcome shown = brellvane({"--list", "--json"}, terminal);
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(nlohmann::json::parse(shown.out)["total"], doc["total"]);
  EXPECT_NE(shown.err.find("\rScanning your system … "), std::string::npos) << shown.err;
  EXPECT_EQ(shown.err.find('\n'), std::string::npos) << "never more than one line";
  EXPECT_TRUE(shown.err.size() >= 4 && shown.err.compare(shown.err.size() - 4, 4, "\r\033[K") == 0) << shown.err;
}

// Names that a script must hand back byte for byte: a newline, a leading
// dash, invalid UTF-8 and spaces.
TEST_F(CliTest, PathsTakenFromTheJsonAreDeletedAndNothingElse) {
  const std::string odd_file = "-rf \n\xff spaced.log";
  const std::string odd_dir = "- dir \xfe\nname";
  home.write(".npm/_logs/" + odd_file, "log");
  home.write(".npm/_logs/" + odd_dir + "/inner.log", "inner");
  home.write(".npm/_logs/keep.log", "keep");
  home.write(".cache/pip/wheel", "data");
  const auto before = snapshot(home.root(), DirTimes::Ignored);

  const Outcome list = brellvane({"--list", "--json", "--category", "npmLogs"});
  ASSERT_EQ(list.status, 0) << list.err;
  const nlohmann::json doc = nlohmann::json::parse(list.out);
  std::vector<std::string> chosen;
  for (const auto& group : doc["groups"])
    for (const auto& cat : group["categories"]) {
      EXPECT_EQ(cat["id"], "npmLogs");
      for (const auto& entry : cat["entries"]) {
        const std::string path = decode_base64(entry["path_base64"].get<std::string>());
        if (entry["path"].is_null())
          EXPECT_FALSE(g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) << path;
        else
          EXPECT_EQ(entry["path"].get<std::string>(), path);
        if (path != home.path(".npm/_logs/keep.log")) chosen.push_back(path);
      }
    }
  ASSERT_EQ(chosen.size(), 2u);
  for (const std::string& name : {odd_file, odd_dir})
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), home.path(".npm/_logs/" + name)), chosen.end());

  // The text listing shows the same paths escaped, one entry per line.
  const Outcome text = brellvane({"--list", "--category", "npmLogs"});
  EXPECT_NE(text.out.find(su::printable(home.path(".npm/_logs/" + odd_file))), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find('\xff'), std::string::npos);

  std::vector<std::string> args = {"--delete", "--yes"};
  args.insert(args.end(), chosen.begin(), chosen.end());
  const Outcome del = brellvane(args);
  EXPECT_EQ(del.status, 0) << del.out << del.err;
  EXPECT_EQ(lines_of(del.out).size(), 3u) << del.out;  // one line per path and the space freed
  for (const std::string& path : chosen) EXPECT_FALSE(exists(path)) << path;

  auto expected = before;
  for (auto it = expected.begin(); it != expected.end();)
    it = it->first.rfind(".npm/_logs/-", 0) == 0 ? expected.erase(it) : std::next(it);
  EXPECT_EQ(snapshot(home.root(), DirTimes::Ignored), expected);
}

TEST_F(CliTest, ARelativePathWithALeadingDashIsTakenAfterTheDoubleDash) {
  home.write("work/-x/file", "x");
  home.write("work/other", "y");
  const Outcome refused = brellvane({"--delete", "--yes", "-x"}, {}, home.path("work"));
  EXPECT_EQ(refused.status, 2) << "an unknown option, not a path";
  EXPECT_TRUE(exists(home.path("work/-x/file")));

  const Outcome del = brellvane({"--delete", "--yes", "--", "-x"}, {}, home.path("work"));
  EXPECT_EQ(del.status, 0) << del.out << del.err;
  EXPECT_NE(del.out.find(home.path("work/-x")), std::string::npos) << "the absolute path is reported";
  EXPECT_FALSE(exists(home.path("work/-x")));
  EXPECT_TRUE(exists(home.path("work/other")));
}

// A mistyped path deletes nothing, and says so: not "Deleted", status 1. The
// other paths still go.
TEST_F(CliTest, APathThatNamesNothingIsReportedNotDeleted) {
  const std::string pip = home.write(".cache/pip/wheel", "data");
  const std::string typo = home.path(".cache/pipp");
  const Outcome run = brellvane({"--delete", "--yes", typo, pip});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("Nothing found  "), std::string::npos) << run.out;
  for (const std::string& line : lines_of(run.out)) {
    if (line.find(typo) != std::string::npos) {
      EXPECT_EQ(line.rfind("Nothing found", 0), 0u) << line;
    }
  }
  EXPECT_FALSE(exists(pip));

  const Outcome dry = brellvane({"--delete", "--dry-run", typo});
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(dry.out.rfind("Nothing found", 0), 0u) << dry.out;
}

// The home, a folder in /usr and a mount point, each in a private mount
// namespace, so that a guard that failed would only empty a stand-in.
TEST_F(CliTest, ProtectedPathsAreRefusedWithTheGuardsReasonAndStay) {
  struct Case {
    const char* what;
    std::string reason;
    std::function<std::string(std::string& path)> prepare;  // sets path; "" when ready
  };
  const std::vector<Case> cases = {
      {"the home", "Your home folder",
       [&](std::string& path) {
         home.write(".cache/pip/wheel", "data");
         path = home.root();
         return std::string();
       }},
      {"a folder in /usr", "A system folder",
       [&](std::string& path) {
         if (::mount("tmpfs", "/usr/local", "tmpfs", 0, "size=1m") != 0) return std::string("skip: no tmpfs on /usr/local");
         path = "/usr/local/victim";
         ::mkdir(path.c_str(), 0755);
         std::FILE* f = std::fopen((path + "/file").c_str(), "w");
         if (!f) return std::string("cannot write in /usr/local");
         std::fclose(f);
         return std::string();
       }},
      {"a mount point", "A mount point",
       [&](std::string& path) {
         path = home.mkdir(".cache/volume");
         if (::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=1m") != 0) return std::string("skip: no tmpfs");
         std::FILE* f = std::fopen((path + "/file").c_str(), "w");
         if (!f) return std::string("cannot write on the volume");
         std::fclose(f);
         return std::string();
       }},
  };
  for (const Case& c : cases) {
    const ChildOutcome outcome = run_in_child([&]() -> std::string {
      if (!enter_private_mount_namespace()) return "skip: no private mount namespace";
      std::string path;
      if (std::string problem = c.prepare(path); !problem.empty()) return problem;
      const auto before = snapshot(path);
      const Outcome run = brellvane({"--delete", "--yes", path});
      std::string faults;
      if (run.status != 1) faults += "exit status " + std::to_string(run.status) + "; ";
      if (run.out.find(c.reason + "  ") == std::string::npos ||
          run.out.find(path) == std::string::npos)
        faults += "no reason and path in: " + run.out + "; ";
      if (snapshot(path) != before) faults += "changed on disk; ";
      const Outcome dry = brellvane({"--delete", "--dry-run", path});
      if (dry.status != 1 || dry.out.find(c.reason) == std::string::npos) faults += "dry run: " + dry.out;
      return faults;
    });
    ASSERT_TRUE(outcome.ok()) << c.what;
    if (outcome.skipped()) {
      std::cout << c.what << ": " << outcome.output << "\n";
      continue;
    }
    EXPECT_EQ(outcome.output, "") << c.what;
  }
}

// Rootless container storage holds files of other user ids: deleting it here
// would stop half-way and leave a broken store, so a path that is the store,
// lies in it or holds it is refused with the tool's command, as the window's
// clean leaves it to the tool.
TEST_F(CliTest, ContainerStoresAreLeftToTheirToolsHoweverTheyAreNamed) {
  home.write(".local/share/containers/storage/overlay/3c5f/diff/etc/passwd", "root:x:0:0::/root:/bin/sh\n");
  home.write(".local/share/docker/volumes/cache/_data/blob", "data");
  const std::string pip = home.write(".cache/pip/wheel", "data");
  home.symlink(home.path(".local/share/containers"), "containers-link");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {".local/share/containers/storage", "Remove with: podman system reset"},
      {".local/share/containers/storage/overlay/3c5f", "Remove with: podman system reset"},
      {".local/share/containers", "Remove with: podman system reset"},
      {"containers-link/storage/overlay", "Remove with: podman system reset"},
      {".local/share/docker/volumes", "Remove with: docker system prune"},
  };
  const auto before = snapshot(home.path(".local/share"));
  for (const auto& [rel, reason] : cases) {
    SCOPED_TRACE(rel);
    const Outcome run = brellvane({"--delete", "--yes", home.path(rel), pip});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(reason + "  "), std::string::npos) << run.out;
    EXPECT_EQ(snapshot(home.path(".local/share")), before);
    const Outcome dry = brellvane({"--delete", "--dry-run", home.path(rel)});
    EXPECT_EQ(dry.status, 1);
    EXPECT_NE(dry.out.find(reason), std::string::npos) << dry.out;
  }
  EXPECT_FALSE(exists(home.path(".cache/pip/wheel"))) << "the rest of the paths went";
}

// An Ollama model named by its manifest is removed by Ollama where it is
// installed, at the space the model takes; when Ollama refuses, or is not
// installed, nothing is deleted and the command given names the model.
TEST_F(CliTest, AnOllamaModelIsRemovedByOllamaOrLeftToItByName) {
  if (::access(tool_removal::OLLAMA_SYSTEM_HOME, F_OK) == 0)
    GTEST_SKIP() << "a system-wide Ollama server on this machine: the models are left to it";
  const std::string weights = home.write(".ollama/models/blobs/sha256-aaaa", std::string(64 * 1024, 'w'));
  const std::string manifest = home.write(".ollama/models/manifests/registry.ollama.ai/library/llama3/latest",
                                          R"({"config":{"digest":"sha256:aaaa"},"layers":[]})");
  home.mkdir("bin");
  struct stat st;
  ASSERT_EQ(::stat(weights.c_str(), &st), 0);
  int64_t size = st.st_blocks * 512;
  ASSERT_EQ(::stat(manifest.c_str(), &st), 0);
  size += st.st_blocks * 512;
  const char* old_path = std::getenv("PATH");
  const std::string kept_path = old_path ? old_path : "";
  set_env("PATH", home.path("bin").c_str());
  auto install = [&](const std::string& script) {
    const std::string program = home.write("bin/ollama", "#!/bin/sh\nprintf '%s\\n' \"$*\" >>\"$HOME/ollama.log\"\n" + script);
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  };

  const auto before = snapshot(home.path(".ollama"));
  Outcome run = brellvane({"--delete", "--yes", manifest});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("Remove with: ollama rm llama3:latest  "), std::string::npos) << run.out;
  EXPECT_EQ(snapshot(home.path(".ollama")), before);

  install("echo 'Error: could not connect to ollama app, is it running?' >&2\nexit 1\n");
  run = brellvane({"--delete", "--yes", manifest});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("ollama did not remove it: Error: could not connect to ollama app, is it running? "
                         "(Remove with: ollama rm llama3:latest)"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(snapshot(home.path(".ollama")), before);

  // Ollama's listing names the model by the first twelve digits of its
  // manifest's SHA-256; only the model it holds with this manifest goes.
  const std::string listing = "if [ \"$1\" = list ]; then echo 'NAME ID SIZE MODIFIED'; "
                              "echo \"llama3:latest $(/usr/bin/sha256sum '" + manifest + "' | /usr/bin/cut -c1-12) 4 GB now\"; "
                              "exit 0; fi\n";
  install(listing + "/bin/rm \"$HOME/.ollama/models/manifests/registry.ollama.ai/library/llama3/latest\" "
          "\"$HOME/.ollama/models/blobs/sha256-aaaa\"\n");
  // Installed, Ollama removes a model the user names; none is Safe.
  run = brellvane({"--delete-safe", "ollamaModels", "--dry-run"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("Ollama: no entry is Safe to delete."), std::string::npos) << run.out;
  run = brellvane({"--delete", "--dry-run", manifest});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Would be deleted  " + fmt::bytes(size)), std::string::npos) << run.out;
  EXPECT_TRUE(exists(manifest));
  run = brellvane({"--delete", "--yes", manifest});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(fmt::bytes(size) + " freed"), std::string::npos) << run.out;
  EXPECT_FALSE(exists(manifest));
  EXPECT_FALSE(exists(weights));
  EXPECT_EQ(read_file(home.path("ollama.log")), "list\nlist\nrm llama3:latest\n");
  set_env("PATH", old_path ? kept_path.c_str() : nullptr);
}

// A manifest named through a link to another model's manifest is that
// link, not the model it leads to: Ollama is asked to remove the model the
// path names, never the other one.
TEST_F(CliTest, AManifestLinkedToAnotherModelNamesItsOwnModel) {
  if (::access(tool_removal::OLLAMA_SYSTEM_HOME, F_OK) == 0)
    GTEST_SKIP() << "a system-wide Ollama server on this machine: the models are left to it";
  const std::string library = ".ollama/models/manifests/registry.ollama.ai/library/";
  const std::string manifest = home.write(library + "llama3/latest", R"({"config":{"digest":"sha256:aaaa"},"layers":[]})");
  home.mkdir(library + "alias");
  home.symlink("../llama3/latest", library + "alias/latest");
  // The server holds both names with the one manifest; its removal refuses.
  const std::string program = home.write(
      "bin/ollama", "#!/bin/sh\nprintf '%s\\n' \"$*\" >>\"$HOME/ollama.log\"\n"
                    "if [ \"$1\" = list ]; then id=$(/usr/bin/sha256sum '" + manifest + "' | /usr/bin/cut -c1-12); "
                    "echo 'NAME ID SIZE MODIFIED'; echo \"llama3:latest $id 4 GB now\"; echo \"alias:latest $id 4 GB now\"; "
                    "exit 0; fi\nexit 1\n");
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  const char* old_path = std::getenv("PATH");
  const std::string kept_path = old_path ? old_path : "";
  set_env("PATH", home.path("bin").c_str());
  const Outcome run = brellvane({"--delete", "--yes", home.path(library + "alias/latest")});
  set_env("PATH", old_path ? kept_path.c_str() : nullptr);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("(Remove with: ollama rm alias:latest)"), std::string::npos) << run.out;
  EXPECT_EQ(read_file(home.path("ollama.log")), "list\nrm alias:latest\n");
  EXPECT_TRUE(exists(manifest));
}

TEST_F(CliTest, DryRunsLeaveTheHomeAsItWas) {
  if (!make_tree(home)) SKIP_OUTSIDE_CI("make_tree.py not found beside the repository");
  const auto before = snapshot(home.root());

  const Outcome paths = brellvane({"--delete", "--dry-run", home.path(".cache/pip"), home.root(), home.path("code")});
  EXPECT_EQ(paths.status, 1) << "the home is refused";
  const std::vector<std::string> lines = lines_of(paths.out);
  ASSERT_EQ(lines.size(), 4u) << paths.out;
  EXPECT_EQ(lines[0].rfind("Would be deleted", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("Your home folder", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("Would be deleted", 0), 0u) << lines[2];

  const Outcome safe = brellvane({"--delete-safe", "--dry-run", "pipCache", "npmCache", "goBuildCache"});
  EXPECT_EQ(safe.status, 0) << safe.out << safe.err;
  EXPECT_NE(safe.out.find(home.path(".cache/pip")), std::string::npos) << safe.out;
  EXPECT_NE(safe.out.find(home.path(".npm/_cacache")), std::string::npos) << safe.out;

  EXPECT_EQ(snapshot(home.root()), before);
  EXPECT_FALSE(exists(home.path(".config/Brellvane"))) << "not even the configuration directory";
}

TEST_F(CliTest, WithoutATerminalOrYesNothingIsDeleted) {
  home.write(".cache/pip/wheel", "data");
  const auto before = snapshot(home.root());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--delete", home.path(".cache/pip")}, {"--delete-safe", "pipCache"}}) {
    const Outcome run = brellvane(args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_NE(run.err.find("--yes"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(snapshot(home.root()), before);
}

TEST_F(CliTest, OnATerminalTheAnswerDecides) {
  home.write(".cache/pip/wheel", "data");
  const Outcome no = brellvane({"--delete", home.path(".cache/pip")}, {true, "n\n"});
  EXPECT_EQ(no.status, 1);
  EXPECT_NE(no.err.find("Delete permanently?"), std::string::npos) << no.err;
  EXPECT_NE(no.err.find(home.path(".cache/pip")), std::string::npos) << "the question lists what goes";
  EXPECT_TRUE(exists(home.path(".cache/pip/wheel")));

  const Outcome closed = brellvane({"--delete-safe", "pipCache"}, {true, "\x04"});
  EXPECT_EQ(closed.status, 1) << "the end of input is no";
  EXPECT_TRUE(exists(home.path(".cache/pip/wheel")));

  const Outcome yes = brellvane({"--delete-safe", "pipCache"}, {true, "y\n"});
  EXPECT_EQ(yes.status, 0) << yes.out << yes.err;
  EXPECT_FALSE(exists(home.path(".cache/pip")));
}

// What "Safe ones" would select: Safe entries of the named categories only,
// never one marked as the newest version to keep.
TEST_F(CliTest, DeleteSafeTakesTheSafeEntriesOfTheNamedCategories) {
  home.write(".cache/pip/wheel", "data");
  home.write(".cache/go-build/ab/cd", "data");
  home.write(".rustup/toolchains/1.70.0-x86_64-unknown-linux-gnu/bin/rustc", "old");
  home.write(".rustup/toolchains/1.75.0-x86_64-unknown-linux-gnu/bin/rustc", "new");
  const Outcome run = brellvane({"--delete-safe", "--yes", "pipCache", "rustupToolchains"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_FALSE(exists(home.path(".cache/pip")));
  EXPECT_TRUE(exists(home.path(".cache/go-build/ab/cd"))) << "a category not named";
  EXPECT_TRUE(exists(home.path(".rustup/toolchains/1.70.0-x86_64-unknown-linux-gnu/bin/rustc"))) << "Caution";
  EXPECT_TRUE(exists(home.path(".rustup/toolchains/1.75.0-x86_64-unknown-linux-gnu/bin/rustc"))) << "kept";

  // A category of the catalog that this home lacks is no error; one with
  // entries of which none is Safe says so, and nothing was done.
  const Outcome none_safe = brellvane({"--delete-safe", "--yes", "rustupToolchains", "npmLogs"});
  EXPECT_EQ(none_safe.status, 1) << none_safe.err;
  EXPECT_EQ(none_safe.out, "Rust toolchains: no entry is Safe to delete.\n");
  const Outcome nothing = brellvane({"--delete-safe", "--yes", "npmLogs"});
  EXPECT_EQ(nothing.status, 0) << nothing.err;
  EXPECT_EQ(nothing.out, "Nothing found\n");
}

// Deleting a link removes the link alone, and the plan says what that gives
// back: the link's own size, not its target's.
TEST_F(CliTest, ALinkToAFolderIsPlannedWithItsOwnSize) {
  home.write("big/data.bin", std::string(2 << 20, 'x'));
  const std::string link = home.symlink(home.path("big"), "link");
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  const Outcome run = brellvane({"--delete", "--dry-run", link});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(fmt::bytes(static_cast<int64_t>(st.st_blocks) * 512) + "  " + link), std::string::npos)
      << run.out;
  // Not the 2 MB behind it (the temporary folder's name may hold "MB").
  EXPECT_EQ(run.out.find(fmt::bytes(2 << 20)), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(" MB  "), std::string::npos) << run.out;
}

// A tool's variable that names the user's documents, or a link to the home,
// is not followed: "Safe ones" of its row take nothing there, and the
// listing says why the variable was passed over.
TEST_F(CliTest, AVariableNamingTheUsersOwnFoldersDeletesNothingThere) {
  home.write("Documents/taxes/2024.pdf", "return");
  home.write("Documents/letters/a.txt", "dear");
  home.write("code/app/main.c", "int main;");
  home.write(".pub-cache/hosted/pub.dev/http-1.0/lib.dart", "cache");
  home.symlink(home.root(), "homelink");
  for (const char* folder : {"Documents", "homelink"}) {
    SCOPED_TRACE(folder);
    const std::string value = home.path(folder);
    set_env("PUB_CACHE", value.c_str());
    const auto before = snapshot(home.path("Documents"));
    const Outcome listed = brellvane({"--list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("PUB_CACHE is ignored: " + value + " is not a folder of that tool's own"),
              std::string::npos)
        << listed.out;
    const Outcome json = brellvane({"--list", "--json"});
    const nlohmann::json document = nlohmann::json::parse(json.out);
    ASSERT_EQ(document["ignored_variables"].size(), 1u);
    EXPECT_EQ(document["ignored_variables"][0]["name"], "PUB_CACHE");
    EXPECT_EQ(document["ignored_variables"][0]["value"], value);
    const Outcome run = brellvane({"--delete-safe", "--yes", "pubCache"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(snapshot(home.path("Documents")), before);
    EXPECT_TRUE(exists(home.path("code/app/main.c")));
    set_env("PUB_CACHE", nullptr);
  }
  EXPECT_FALSE(exists(home.path(".pub-cache/hosted"))) << "the usual folder's entries are still offered";
}

// The same as an ordinary user, in a home that user owns, so that no missing
// right keeps anything: a tool's variable at the home, a well-known folder, a
// link to the home, a system folder or another tool's folder is passed over
// and said so; one at an ordinary folder without the tool's layout is taken,
// but its entries are not Safe. "Safe ones" of that row loses nothing of the
// user's either way.
TEST_F(CliTest, AVariableNamingProtectedFoldersDeletesNothingForAnOrdinaryUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "becoming nobody needs root";
  struct Case {
    std::string value;
    bool passed_over;
  };
  const Case cases[] = {
      {home.root(), true},  {home.path("Documents"), true}, {home.path("homelink"), true},
      {"/usr/share", true}, {home.path(".cargo"), true},    {home.path("dev/notes"), false},
  };
  home.write("Documents/taxes/2024.pdf", "return");
  home.write("code/app/main.c", "int main;");
  home.write(".cargo/registry/cache/index.crates.io/serde-1.0.crate", "crate");
  home.write("dev/notes/ideas/today.md", "plans");
  home.write("dev/notes/drafts/letter.md", "dear");
  home.symlink(home.root(), "homelink");
  const auto outside_the_usual_folder = [&] {
    auto tree = snapshot(home.root());
    std::erase_if(tree, [](const auto& entry) { return entry.first.starts_with(".pub-cache"); });
    return tree;
  };
  Input as_user;
  as_user.ordinary_user = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    home.write(".pub-cache/hosted/pub.dev/http-1.0/lib.dart", "cache");
    give_tree_to(home.root(), kNobody);
    const auto before = outside_the_usual_folder();
    set_env("PUB_CACHE", c.value.c_str());
    const Outcome listed = brellvane({"--list"}, as_user);
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.find("PUB_CACHE is ignored: " + c.value + " is not a folder of that tool's own") !=
                  std::string::npos,
              c.passed_over)
        << listed.out;
    const Outcome run = brellvane({"--delete-safe", "--yes", "pubCache"}, as_user);
    EXPECT_EQ(outside_the_usual_folder(), before) << run.out << run.err;
    if (c.passed_over) {
      // The user's rights sufficed: the usual folder's entry went.
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_FALSE(exists(home.path(".pub-cache/hosted")));
    } else {
      EXPECT_NE(listed.out.find("Caution  " + home.path("dev/notes/ideas")), std::string::npos) << listed.out;
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_EQ(run.out, "pub: no entry is Safe to delete.\n");
    }
    set_env("PUB_CACHE", nullptr);
  }
}

// Downloaded models under a group of their own, Node versions with the
// newest kept; the Hugging Face login token is no entry.
TEST_F(CliTest, ModelsAndVersionManagersListWithTheirGroupsLevelsAndKeepMarks) {
  home.write(".cache/huggingface/hub/models--bert-base-uncased/blobs/3d8a", "weights");
  home.write(".cache/huggingface/token", "hf_secret");
  home.write(".nvm/versions/node/v18.19.0/bin/node", "old");
  home.write(".nvm/versions/node/v20.11.1/bin/node", "new");
  const Outcome run = brellvane({"--json", "--category", "huggingfaceHub", "--category", "nvmVersions"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  std::vector<std::string> listed;
  for (const auto& group : doc["groups"])
    for (const auto& cat : group["categories"])
      for (const auto& entry : cat["entries"])
        listed.push_back(group["id"].get<std::string>() + " " + cat["id"].get<std::string>() + " " +
                         entry["name"].get<std::string>() + " " + entry["safety"].get<std::string>() +
                         (entry["keep"].get<bool>() ? " keep" : ""));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"javaScript nvmVersions v18.19.0 caution",
                                              "javaScript nvmVersions v20.11.1 risky keep",
                                              "models huggingfaceHub models--bert-base-uncased caution"}));
}

TEST_F(CliTest, CategoriesAndProjectsFolderLimitTheScan) {
  home.write(".cache/pip/wheel", "data");
  home.write("code/app/node_modules/left-pad/index.js", "x");
  home.write("elsewhere/tool/node_modules/right-pad/index.js", "x");
  const Outcome run = brellvane({"--json", "--category", "nodeModules", "--category=pipCache", "--projects",
                             home.path("elsewhere")});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  std::vector<std::string> ids, paths;
  for (const auto& group : doc["groups"])
    for (const auto& cat : group["categories"]) {
      ids.push_back(cat["id"]);
      for (const auto& entry : cat["entries"]) {
        paths.push_back(entry["path"]);
        // Only what the project search found by name carries a verdict.
        if (cat["id"] == "pipCache")
          EXPECT_EQ(entry["verdict"], "unchecked");
        else
          EXPECT_NE(entry["verdict"], "unchecked");
      }
    }
  std::sort(ids.begin(), ids.end());
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"nodeModules", "pipCache"}));
  EXPECT_EQ(paths, (std::vector<std::string>{home.path(".cache/pip"), home.path("elsewhere/tool/node_modules")}));

  const Outcome missing = brellvane({"--list", "--projects", home.path("no/such/folder")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("does not exist"), std::string::npos) << missing.err;

  // "/", a system folder or a folder holding the home would offer the
  // system's and other users' build folders as the user's own.
  for (const std::string& folder : {std::string("/"), std::string("/tmp"), std::string("/usr/share"),
                                    home.root() + "/.."}) {
    const Outcome refused = brellvane({"--list", "--projects", folder});
    EXPECT_EQ(refused.status, 2) << folder;
    EXPECT_NE(refused.err.find("cannot be the projects folder"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "") << folder;
  }
}

// Gives every entry of the tree at `root`, itself included, this
// modification time.
void date_tree(const std::string& root, time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  struct stat st;
  if (::lstat(root.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode))
    for (const std::string& name : names_in(root)) date_tree(root + "/" + name, when);
  ::utimensat(AT_FDCWD, root.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

constexpr time_t kDay = 86400;

// The paths of a deletion report whose status column reads `status`.
std::vector<std::string> reported(const std::string& out, const std::string& status, const std::string& root) {
  std::vector<std::string> paths;
  for (const std::string& line : lines_of(out)) {
    const size_t at = line.find(root);
    if (line.rfind(status, 0) == 0 && at != std::string::npos) paths.push_back(line.substr(at));
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Old and new, Safe and Caution, proven and unproven entries: "older than 90
// days" takes exactly the old Safe ones a tool is shown to have made, and
// the dry run names exactly what the real run then deletes.
TEST_F(CliTest, OlderThanTakesTheOldSafeProvenOnesAndTheDryRunIsTheRealRun) {
  const time_t now = ::time(nullptr);
  const time_t old = now - 200 * kDay;
  home.write(".cache/pip/http/ab/cd", "old cache");
  date_tree(home.path(".cache/pip"), old);
  home.write(".cache/go-build/ab/cd", "fresh cache");
  home.write(".rustup/toolchains/1.70.0-x86_64-unknown-linux-gnu/bin/rustc", "old, Caution");
  home.write(".rustup/toolchains/1.75.0-x86_64-unknown-linux-gnu/bin/rustc", "kept");
  date_tree(home.path(".rustup"), old);
  // A project left alone for 200 days, though npm rewrote its node_modules today.
  home.write("code/old-app/package.json", "{}");
  date_tree(home.path("code/old-app"), old);
  home.write("code/old-app/node_modules/.package-lock.json", "{}");
  // One worked on today.
  home.write("code/new-app/package.json", "{}");
  home.write("code/new-app/node_modules/.package-lock.json", "{}");
  // An old "out" with nothing to show a tool made it.
  home.write("code/site/index.html", "<p>");
  home.write("code/site/out/photo.jpg", "jpeg");
  date_tree(home.path("code/site"), old);

  const Outcome dry = brellvane({"--delete-safe", "all", "--older-than", "90", "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.out << dry.err;
  const std::vector<std::string> planned = reported(dry.out, "Would be deleted", home.root());
  EXPECT_EQ(planned, (std::vector<std::string>{home.path(".cache/pip"), home.path("code/old-app/node_modules")}))
      << dry.out;
  EXPECT_NE(dry.out.find("2 items"), std::string::npos) << dry.out;
  EXPECT_TRUE(exists(home.path(".cache/pip")));

  const Outcome real = brellvane({"--delete-safe", "all", "--older-than=90d", "--yes"});
  ASSERT_EQ(real.status, 0) << real.out << real.err;
  EXPECT_EQ(reported(real.out, "Deleted", home.root()), planned) << real.out;
  for (const std::string& path : planned) EXPECT_FALSE(exists(path)) << path;
  for (const char* kept : {".cache/go-build/ab/cd", ".rustup/toolchains/1.70.0-x86_64-unknown-linux-gnu",
                           "code/new-app/node_modules", "code/site/out/photo.jpg", "code/old-app/package.json"})
    EXPECT_TRUE(exists(home.path(kept))) << kept;

  // What is left is fresh or not Safe: a weekly run finds nothing to do, and
  // that is no failure.
  const Outcome again = brellvane({"--delete-safe", "all", "--older-than", "90", "--yes"});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(again.out, "Nothing Safe is unchanged for longer than 90 days.\n");
  EXPECT_TRUE(exists(home.path("code/new-app/node_modules")));
}

// The folders the project search found, under their projects: each
// project's total is the sum of its entries, the entries are those of the
// categories, none twice; deleting a project takes its Safe entries alone.
TEST_F(CliTest, ProjectsListWithTheirLeftoversAndDeleteTheirSafeOnes) {
  home.write("code/app/package.json", "{}");
  home.write("code/app/node_modules/.package-lock.json", "{}");
  home.write("code/app/node_modules/left-pad/index.js", std::string(20000, 'x'));
  home.write("code/app/packages/ui/package.json", "{}");
  home.write("code/app/packages/ui/node_modules/.package-lock.json", "{}");
  home.write("code/app/out/photo.jpg", "not made by a tool");  // Caution: stays
  home.write("code/py/pyproject.toml", "");
  home.write("code/py/.venv/pyvenv.cfg", "home = /usr/bin");
  home.write("code/wip/package.json", "{}");
  home.write("code/wip/.gitignore", "node_modules\n");
  git_commit_all(home.path("code/wip"));
  home.write("code/wip/notes.txt", "not committed");
  home.write("code/wip/node_modules/.package-lock.json", "{}");

  const Outcome listed = brellvane({"--list", "--json", "--by-project"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const nlohmann::json document = nlohmann::json::parse(listed.out);
  std::map<std::string, int64_t> in_categories;  // path -> size, from the categories
  for (const auto& group : document["groups"])
    for (const auto& category : group["categories"])
      for (const auto& entry : category["entries"])
        in_categories[entry["path"].get<std::string>()] = entry["size"].is_null() ? 0 : entry["size"].get<int64_t>();
  std::map<std::string, const nlohmann::json*> projects;
  std::set<std::string> seen;
  for (const auto& project : document["projects"]) {
    projects[project["path"].get<std::string>()] = &project;
    int64_t sum = 0;
    for (const auto& entry : project["entries"]) {
      const std::string path = entry["path"].get<std::string>();
      EXPECT_TRUE(seen.insert(path).second) << path << " in two projects";
      ASSERT_TRUE(in_categories.count(path)) << path;
      EXPECT_EQ(entry["size"].is_null() ? 0 : entry["size"].get<int64_t>(), in_categories[path]);
      sum += in_categories[path];
    }
    EXPECT_EQ(project["total"].get<int64_t>(), sum) << project["path"];
  }
  ASSERT_EQ(projects.size(), 4u) << listed.out;
  const nlohmann::json& app = *projects.at(home.path("code/app"));
  EXPECT_EQ(app["kinds"], (nlohmann::json{"node_modules", "out"}));
  EXPECT_EQ(app["dirty"], false);
  EXPECT_TRUE(projects.count(home.path("code/app/packages/ui")));
  EXPECT_EQ((*projects.at(home.path("code/wip")))["dirty"], true);
  EXPECT_EQ((*projects.at(home.path("code/py")))["kinds"], (nlohmann::json{".venv"}));

  const Outcome text = brellvane({"--list", "--by-project"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("wip  " + home.path("code/wip")), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("(uncommitted changes)"), std::string::npos) << text.out;

  // Relative, with a trailing slash: the same project. The repository with
  // work not committed is left whole, and one that is no project reported.
  const Outcome deleted = brellvane(
      {"--delete-safe", "--yes", "--project", "code/app/", "--project", home.path("code/wip"), "--project", "code"},
      {}, home.root());
  EXPECT_EQ(deleted.status, 1) << deleted.out << deleted.err;
  EXPECT_NE(deleted.err.find("uncommitted changes"), std::string::npos) << deleted.err;
  EXPECT_NE(deleted.err.find("No project with leftovers at code\n"), std::string::npos) << deleted.err;
  EXPECT_FALSE(exists(home.path("code/app/node_modules")));
  for (const char* stays : {"code/app/out/photo.jpg", "code/app/packages/ui/node_modules", "code/app/package.json",
                            "code/wip/node_modules", "code/py/.venv"})
    EXPECT_TRUE(exists(home.path(stays))) << stays;
}

TEST_F(CliTest, OlderThanTakesDaysWeeksMonthsAndYears) {
  const time_t now = ::time(nullptr);
  home.write("code/a/package.json", "{}");
  home.write("code/a/node_modules/.package-lock.json", "{}");
  date_tree(home.path("code/a"), now - 100 * kDay);
  home.write("code/b/package.json", "{}");
  home.write("code/b/node_modules/.package-lock.json", "{}");
  date_tree(home.path("code/b"), now - 200 * kDay);
  const struct {
    const char* value;
    std::vector<std::string> listed;
  } cases[] = {
      {"90", {"a/node_modules", "b/node_modules"}}, {"90d", {"a/node_modules", "b/node_modules"}},
      {"12w", {"a/node_modules", "b/node_modules"}}, {"6m", {"b/node_modules"}},
      {"150", {"b/node_modules"}}, {"1y", {}}, {"0", {"a/node_modules", "b/node_modules"}},
  };
  for (const auto& c : cases) {
    const Outcome run = brellvane({"--list", "--json", "--category", "nodeModules", "--older-than", c.value});
    ASSERT_EQ(run.status, 0) << c.value << run.err;
    std::vector<std::string> names;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    for (const auto& group : doc["groups"])
      for (const auto& cat : group["categories"])
        for (const auto& entry : cat["entries"]) names.push_back(entry["name"]);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.listed) << c.value;
  }
}

// --sort orders each category's entries; by age a project's own date counts,
// not its folder's.
TEST_F(CliTest, SortOrdersTheEntriesBySizeAgeOrName) {
  const time_t now = ::time(nullptr);
  const struct {
    const char* project;
    int worked_days_ago;
    size_t bytes;
  } projects[] = {{"beta", 30, 300000}, {"alpha", 400, 10}, {"gamma", 2, 90000}};
  for (const auto& p : projects) {
    home.write(std::string("code/") + p.project + "/package.json", "{}");
    date_tree(home.path(std::string("code/") + p.project), now - p.worked_days_ago * kDay);
    home.write(std::string("code/") + p.project + "/node_modules/x.js", std::string(p.bytes, 'x'));
  }
  const struct {
    const char* order;
    std::vector<std::string> names;
  } cases[] = {
      {"size", {"beta/node_modules", "gamma/node_modules", "alpha/node_modules"}},
      {"age", {"alpha/node_modules", "beta/node_modules", "gamma/node_modules"}},
      {"name", {"alpha/node_modules", "beta/node_modules", "gamma/node_modules"}},
  };
  for (const auto& c : cases) {
    const Outcome run = brellvane({"--list", "--json", "--category", "nodeModules", "--sort", c.order});
    ASSERT_EQ(run.status, 0) << c.order << run.err;
    std::vector<std::string> names;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    for (const auto& group : doc["groups"])
      for (const auto& cat : group["categories"])
        for (const auto& entry : cat["entries"]) {
          names.push_back(entry["name"]);
          EXPECT_TRUE(entry["activity"].is_number()) << entry.dump();
        }
    EXPECT_EQ(names, c.names) << c.order;
  }
  // Without --sort the text listing is largest first too, and names each
  // project's date.
  const Outcome text = brellvane({"--list", "--category", "nodeModules"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_LT(text.out.find("beta"), text.out.find("alpha")) << text.out;
  EXPECT_NE(text.out.find("(project last worked on 1 y ago)"), std::string::npos) << text.out;
}

// --keep and --unkeep edit the list the window keeps; a kept path is marked
// in the listing and refused by --delete and --delete-safe with the reason,
// and so are what lies inside it and what holds it, while the rest goes.
TEST_F(CliTest, KeptPathsAreMarkedRefusedAndEditedFromTheTerminal) {
  home.write(".cache/pip/wheels/w", "data");
  home.write(".cache/pip/http/h", "data");
  const std::string kept = home.mkdir("code/app/node_modules");
  home.write("code/app/node_modules/left-pad/index.js", "x");
  home.write("code/other/node_modules/right-pad/index.js", "x");
  const std::string settings = home.path(".config/Brellvane/settings.json");

  const Outcome keep = brellvane({"--keep", "code/app/node_modules/", "--", ".cache/pip/wheels"}, {}, home.root());
  EXPECT_EQ(keep.status, 0) << keep.err;
  EXPECT_EQ(keep.out, "Kept by you  " + kept + "\nKept by you  " + home.path(".cache/pip/wheels") + "\n");
  EXPECT_NE(read_file(settings).find("\"kept\": [\n    \"" + kept + "\",\n"), std::string::npos) << read_file(settings);
  const Outcome missing = brellvane({"--keep", home.path("no/such/thing")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Nothing found  " + home.path("no/such/thing") + "\n");

  const Outcome list = brellvane({"--json", "--category", "nodeModules", "--projects", home.path("code")});
  ASSERT_EQ(list.status, 0) << list.err;
  const nlohmann::json doc = nlohmann::json::parse(list.out);
  std::map<std::string, bool> marks;
  int64_t offered = 0, kept_size = 0;
  for (const auto& group : doc["groups"])
    for (const auto& cat : group["categories"])
      for (const auto& entry : cat["entries"]) {
        marks[entry["path"]] = entry["kept"];
        (entry["kept"].get<bool>() ? kept_size : offered) += entry["size"].get<int64_t>();
      }
  EXPECT_EQ(marks, (std::map<std::string, bool>{{kept, true}, {home.path("code/other/node_modules"), false}}));
  EXPECT_GT(kept_size, 0);
  EXPECT_EQ(doc["kept_total"].get<int64_t>(), kept_size);
  EXPECT_EQ(doc["total"].get<int64_t>(), offered) << "what is kept is not counted as what can be freed";
  EXPECT_EQ(doc["groups"][0]["categories"][0]["total"].get<int64_t>(), offered);
  const Outcome text = brellvane({"--list", "--category", "nodeModules", "--projects", home.path("code")});
  bool marked = false;
  for (const std::string& line : lines_of(text.out))
    if (line.find(kept) != std::string::npos) marked = line.find("(kept by you)") != std::string::npos;
  EXPECT_TRUE(marked) << text.out;
  EXPECT_NE(text.out.find("kept by you\n"), std::string::npos) << "the kept total: " << text.out;

  const Outcome inside = brellvane({"--delete", "--yes", kept + "/left-pad", home.path("code/app"),
                                    home.path("code/other/node_modules")});
  EXPECT_EQ(inside.status, 1);
  const auto status_of = [](const std::string& out, const std::string& path) {
    for (const std::string& line : lines_of(out))
      if (su::ends_with(line, "  " + path)) return line.substr(0, line.find("  "));
    return std::string("(not listed)");
  };
  EXPECT_EQ(status_of(inside.out, kept + "/left-pad"), "Kept by you") << inside.out;
  EXPECT_EQ(status_of(inside.out, home.path("code/app")), "Kept by you") << inside.out;
  EXPECT_EQ(status_of(inside.out, home.path("code/other/node_modules")), "Deleted") << inside.out;
  EXPECT_TRUE(exists(kept + "/left-pad/index.js"));
  EXPECT_FALSE(exists(home.path("code/other/node_modules")));

  // The pip cache holds a kept folder: "Safe ones" offers it, the guard refuses it.
  const Outcome safe = brellvane({"--delete-safe", "--yes", "pipCache"});
  EXPECT_EQ(safe.status, 1) << safe.out;
  EXPECT_EQ(status_of(safe.out, home.path(".cache/pip")), "Kept by you") << safe.out;
  EXPECT_TRUE(exists(home.path(".cache/pip/wheels/w")));

  const Outcome unkeep = brellvane({"--unkeep", kept});
  EXPECT_EQ(unkeep.status, 0) << unkeep.err;
  EXPECT_EQ(unkeep.out, "No longer kept  " + kept + "\n");
  EXPECT_EQ(read_file(settings).find(kept), std::string::npos);
  EXPECT_EQ(brellvane({"--unkeep", kept}).status, 1) << "not kept";
  const Outcome gone = brellvane({"--delete", "--yes", kept});
  EXPECT_EQ(gone.status, 0) << gone.out;
  EXPECT_FALSE(exists(kept));

  const Outcome usage = brellvane({"--keep", "--json", kept});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(brellvane({"--unkeep"}).status, 2);
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndTouchNothing) {
  home.write(".cache/pip/wheel", "data");
  const std::string pip = home.path(".cache/pip");
  const std::vector<std::vector<std::string>> cases = {
      {"--frobnicate"},
      {"--delete"},
      {"--delete-safe", "--yes"},
      {"--category"},
      {"--list", "--projects"},
      {"--list", "--delete", pip},
      {"--delete", "--delete-safe", pip},
      {"--json", "--delete", "--yes", pip},
      {"--delete", "--yes", "-r", pip},
      {"--yes"},
      {"--list", pip},
      {"-h"},
      {"--list", "--category", "noSuchCategory"},
      {"--category=pipcache"},
      {"--delete-safe", "--yes", "pipCache", "noSuchCategory"},
      {"--list", "--sort", "date"},
      {"--list", "--sort"},
      {"--delete", "--yes", "--sort", "age", pip},
      {"--delete-safe", "--yes", "--sort", "age", "pipCache"},
      {"--list", "--older-than", "ninety"},
      {"--list", "--older-than", "90x"},
      {"--list", "--older-than", "-5"},
      {"--list", "--older-than", "6mo"},
      {"--list", "--older-than", "1000y"},
      {"--delete", "--yes", "--older-than", "90", pip},
      {"--delete-safe", "--yes", "--by-project", "pipCache"},
      {"--list", "--project", pip},
      {"--delete-safe", "--yes", "--project", pip, "pipCache"},
      {"--delete-safe", "--yes", "--project"},
  };
  for (const auto& args : cases) {
    const Outcome run = brellvane(args);
    EXPECT_EQ(run.status, 2) << args[0] << " " << run.err;
    EXPECT_NE(run.err.find("Usage:"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(exists(home.path(".cache/pip/wheel")));
}

TEST_F(CliTest, HelpAndVersion) {
  const Outcome help = brellvane({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--list", "--json", "--category", "--projects", "--delete", "--delete-safe", "--yes",
                             "--dry-run", "--version", "--sort", "--older-than", "--delete-safe all"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  const Outcome version = brellvane({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Brellvane Version 1.1.0 (Build 1014)\n");
}

TEST_F(CliTest, MessagesFollowTheLanguageSetting) {
  home.write(".config/Brellvane/settings.json",
             "{\n  \"language\": \"de\",\n  \"theme\": \"light\",\n  \"projects_root\": \"\",\n"
             "  \"file_manager_command\": \"\"\n}\n");
  home.write(".cache/pip/wheel", "data");
  const Outcome run = brellvane({"--delete", "--dry-run", home.path(".cache/pip"), "/usr"});
  EXPECT_NE(run.out.find("Würde gelöscht"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Ein Systemordner"), std::string::npos) << run.out;
}

// Every run above has neither DISPLAY nor WAYLAND_DISPLAY nor a session bus;
// this one says so for both modes, with a deletion that really happens.
TEST_F(CliTest, BothModesNeedNoDisplayNorSessionBus) {
  home.write(".cache/pip/wheel", "data");
  const Outcome list = brellvane({"--list"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("pip cache"), std::string::npos) << list.out;
  const Outcome del = brellvane({"--delete", "--yes", home.path(".cache/pip")});
  EXPECT_EQ(del.status, 0) << del.err;
  EXPECT_FALSE(exists(home.path(".cache/pip")));
}

// What the command line answers, and with which status, where the window's
// clean would refuse or have nothing to do. Without a display the window
// itself points to the command line.
TEST_F(CliTest, RefusalsAndUnavailableWorkSayWhyWithTheirStatus) {
  home.write(".cache/pip/wheel", "data");
  home.write(".local/share/containers/storage/overlay/3c5f/diff/etc/passwd", "root:x:0:0::/root:/bin/sh\n");
  home.write(".local/share/containers/storage/volumes/db/_data/x", "x");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_begins;  // the first line of standard output begins so
    std::string err;         // standard error, when it matters
  };
  const std::vector<Case> cases = {
      {{"--delete", home.root(), "--dry-run"}, 1, "Your home folder", ""},
      {{"--delete", home.path(".cache"), "--dry-run"}, 1, "Your home folder", ""},
      {{"--delete", "/usr/share", "--dry-run"}, 1, "A system folder", ""},
      {{"--delete-safe", "podmanStorage", "--dry-run"}, 1,
       "Podman: left to its tool. Remove with: podman system reset", ""},
      {{"--delete-safe", "podmanStorage", "--yes"}, 1,
       "Podman: left to its tool. Remove with: podman system reset", ""},
      {{}, 1, "", "No display: use brellvane --list or --help for the command line\n"},
  };
  const auto before = snapshot(home.path(".local"));
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const Outcome run = brellvane(c.args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_EQ(run.out.rfind(c.out_begins, 0), 0u) << run.out;
    if (!c.err.empty()) {
      EXPECT_EQ(run.err, c.err);
    }
  }
  EXPECT_EQ(snapshot(home.path(".local")), before);
  EXPECT_TRUE(exists(home.path(".cache/pip/wheel")));
}

TEST(CliText, DisplayWidthCountsColumns) {
  EXPECT_EQ(cli::display_width("Safe"), 4u);
  EXPECT_EQ(cli::display_width("\xe5\xae\x89\xe5\x85\xa8"), 4u);  // two wide characters
  EXPECT_EQ(cli::display_width("e\xcc\x81"), 1u);                 // e and a combining accent
  EXPECT_EQ(cli::display_width(""), 0u);
}

}  // namespace
