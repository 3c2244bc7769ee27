// SPDX-License-Identifier: GPL-3.0-or-later
// Running a tool's own removal command: which names reach Ollama's command
// line, where the tool is found, and what the caller learns when the tool
// succeeds, refuses, cannot start or never ends.
#include "tool_removal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "temp_home.h"

namespace {

TEST(ToolRemovalTest, OnlyNamesOllamaReadsAsAModelReachItsCommandLine) {
  struct Case {
    const char* name;
    const char* manifest;  // below the store; empty when the name is refused
  };
  const Case cases[] = {
      {"llama3", "manifests/registry.ollama.ai/library/llama3/latest"},
      {"llama3:latest", "manifests/registry.ollama.ai/library/llama3/latest"},
      {"llama3.2:1b-instruct-q4_K_M", "manifests/registry.ollama.ai/library/llama3.2/1b-instruct-q4_K_M"},
      {"ana/assistant:q4", "manifests/registry.ollama.ai/ana/assistant/q4"},
      {"hf.co/bartowski/Llama-3.2-1B-GGUF:Q4_K_M", "manifests/hf.co/bartowski/Llama-3.2-1B-GGUF/Q4_K_M"},
      {"localhost:5000/team/model:v1", "manifests/localhost:5000/team/model/v1"},
      {"-rf:latest", ""},
      {"--help", ""},
      {"model:-x", ""},
      {"a b:latest", ""},
      {"a;rm -rf ~:latest", ""},
      {"../etc:latest", ""},
      {"ana/../x:latest", ""},
      {"ana.b/model:latest", ""},
      {"one/two/three/four:latest", ""},
      {"model:", ""},
      {":latest", ""},
      {"", ""},
      {"model:tag\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool valid = *c.manifest != '\0';
    EXPECT_EQ(tool_removal::is_ollama_model_name(c.name), valid);
    EXPECT_EQ(tool_removal::ollama_manifest_of("/h/.ollama/models", c.name),
              valid ? std::string("/h/.ollama/models/") + c.manifest : std::string());
  }
  EXPECT_TRUE(tool_removal::is_ollama_model_name(std::string(80, 'm') + ":" + std::string(80, 't')));
  EXPECT_FALSE(tool_removal::is_ollama_model_name(std::string(81, 'm')));
  EXPECT_FALSE(tool_removal::is_ollama_model_name("m:" + std::string(81, 't')));
}

// `ollama rm` is run only where it acts on the store listed: a server on
// this machine, and no system-wide server that may answer for another store.
TEST(ToolRemovalTest, OllamaIsAskedOnlyWhenItServesTheStoreListed) {
  TempHome home;
  const std::string models = home.path(".ollama/models");
  const std::string no_system = home.path("no-such-folder");
  const std::string system = home.mkdir("usr/share/ollama");
  struct Case {
    const char* host;  // OLLAMA_HOST, null when unset
    bool system_server;
    bool asked;
  };
  const Case cases[] = {
      {nullptr, false, true},
      {"", false, true},
      {"127.0.0.1:11434", false, true},
      {"http://localhost:11434", false, true},
      {"0.0.0.0", false, true},
      {"[::1]:11434", false, true},
      {"gpu-box.lan:11434", false, false},
      {"https://ollama.example.com", false, false},
      {"10.0.0.7", false, false},
      {"127.0.0.1.nip.io:11434", false, false},
      {"http://127.attacker.example", false, false},
      {"127.1.2.3", false, true},
      {"[2001:db8::1]:11434", false, false},
      {nullptr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host ? c.host : "(unset)") + (c.system_server ? " with a system server" : ""));
    EXPECT_EQ(tool_removal::ollama_serves(models, c.host, c.system_server ? system : no_system), c.asked);
  }
  EXPECT_TRUE(tool_removal::ollama_serves(system + "/.ollama/models", nullptr, system)) << "the system server's own";
}

class ToolRemovalRunTest : public ::testing::Test {
 protected:
  std::string program(const std::string& name, const std::string& script) {
    const std::string path = home.write("bin/" + name, "#!/bin/sh\n" + script);
    EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
    return path;
  }
  TempHome home;
};

TEST_F(ToolRemovalRunTest, TheToolIsFoundInTheAbsoluteFoldersOfPathOnly) {
  const std::string tool = program("tool", "exit 0\n");
  home.write("plain/tool", "not executable");
  home.mkdir("folder/tool");
  const std::string bin = home.path("bin");
  EXPECT_EQ(tool_removal::find_program("tool", (home.path("plain") + ":" + home.path("folder") + ":" + bin).c_str()),
            tool);
  EXPECT_EQ(tool_removal::find_program("tool", "bin:."), "") << "relative folders are passed over";
  EXPECT_EQ(tool_removal::find_program("tool", home.path("plain").c_str()), "");
  EXPECT_EQ(tool_removal::find_program("bin/tool", home.root().c_str()), "") << "a name, not a path";
  const std::string sh = tool_removal::find_program("sh", "");
  EXPECT_TRUE(sh == "/usr/bin/sh" || sh == "/bin/sh") << sh << ": an empty PATH is the usual one";
}

// The tool's status decides, its last words are kept for the user, and the
// arguments arrive as given, none read by a shell.
TEST_F(ToolRemovalRunTest, TheOutcomeIsTheToolsStatusWithItsLastWords) {
  const std::string args = home.path("args");
  const std::string ok = program("ok", "printf '%s|' \"$@\" >\"" + args + "\"\necho 'deleted it'\n");
  const std::string refuses = program("refuses", "echo 'pulling manifest'\necho 'Error: not found  ' >&2\n\nexit 3\n");
  const std::string crashes = program("crashes", "kill -SEGV $$\n");

  tool_removal::Outcome o = tool_removal::run({ok, "rm", "a b;$(touch x)", "*"}, 30);
  EXPECT_EQ(o.kind, tool_removal::Outcome::Kind::Done);
  EXPECT_EQ(o.message, "deleted it");
  EXPECT_EQ(read_file(args), "rm|a b;$(touch x)|*|");

  o = tool_removal::run({refuses, "rm", "x"}, 30);
  EXPECT_EQ(o.kind, tool_removal::Outcome::Kind::Failed);
  EXPECT_EQ(o.message, "Error: not found");

  o = tool_removal::run({crashes}, 30);
  EXPECT_EQ(o.kind, tool_removal::Outcome::Kind::Failed);

  o = tool_removal::run({home.path("bin/missing"), "rm", "x"}, 30);
  EXPECT_EQ(o.kind, tool_removal::Outcome::Kind::NotStarted);
  o = tool_removal::run({"ollama", "rm", "x"}, 30);
  EXPECT_EQ(o.kind, tool_removal::Outcome::Kind::NotStarted) << "only an absolute path is run";
}

// A descriptor the program left inheritable (as a library may) does not
// reach the tool.
TEST_F(ToolRemovalRunTest, TheToolGetsNoneOfTheProgramsOtherDescriptors) {
  const int fd = ::open(home.write("open-file").c_str(), O_RDONLY);
  ASSERT_GE(fd, 3);
  const std::string probe =
      program("probe", "if [ -e /proc/$$/fd/" + std::to_string(fd) + " ]; then echo inherited; else echo closed; fi\n");
  const tool_removal::Outcome o = tool_removal::run({probe}, 30);
  ::close(fd);
  EXPECT_EQ(o.kind, tool_removal::Outcome::Kind::Done);
  EXPECT_EQ(o.message, "closed");
}

// Whether the process has ended: gone, or a zombie no one has reaped yet.
bool has_ended(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  return paren == std::string::npos || stat.compare(paren, 3, ") Z") == 0;
}

// A tool that never ends is ended once its time is up, or, with whatever it
// started, soon after the caller asks to stop; one that ends while
// something it started still holds its output is not waited for.
TEST_F(ToolRemovalRunTest, AToolThatDoesNotEndIsEndedWithWhatItStarted) {
  const std::string never = program("never", "exec sleep 600\n");
  EXPECT_EQ(tool_removal::run({never}, 1).kind, tool_removal::Outcome::Kind::NoAnswer);

  const std::string pid_file = home.path("pid");
  const std::string hangs = program("hangs", "echo waiting\nsleep 600 &\necho $! >\"" + pid_file + ".tmp\"\nmv \"" +
                                                 pid_file + ".tmp\" \"" + pid_file + "\"\nwait\n");
  std::atomic<bool> stop{false};
  std::thread raise([&] {
    while (read_file(pid_file).empty()) std::this_thread::yield();
    stop = true;
  });
  const tool_removal::Outcome o = tool_removal::run({hangs}, 600, &stop);
  raise.join();
  EXPECT_EQ(o.kind, tool_removal::Outcome::Kind::NoAnswer);
  EXPECT_EQ(o.message, "waiting");
  const pid_t sleeper = static_cast<pid_t>(std::stol(read_file(pid_file)));
  while (!has_ended(sleeper)) std::this_thread::yield();

  const std::string leaves = program("leaves", "sleep 600 &\nexit 0\n");
  EXPECT_EQ(tool_removal::run({leaves}, 600).kind, tool_removal::Outcome::Kind::Done);
}

// `ollama list` names a model by the first twelve digits of its manifest's
// SHA-256; the removal goes ahead only where the server lists the very
// manifest the window showed under that name.
TEST(ToolRemovalTest, OllamasListingConfirmsTheManifestOfTheModelNamed) {
  TempHome home;
  const std::string manifest = home.write("m/latest", "{}");  // SHA-256 44136fa355b3…
  EXPECT_EQ(tool_removal::ollama_manifest_id(manifest), "44136fa355b3");
  EXPECT_EQ(tool_removal::ollama_manifest_id(home.path("m/missing")), "");
  EXPECT_EQ(tool_removal::ollama_manifest_id(home.mkdir("m/folder")), "");

  const std::string listing =
      "NAME                 ID              SIZE      MODIFIED\n"
      "llama3:latest        44136fa355b3    4.7 GB    2 days ago\n"
      "ana/assistant:q4     365c0bd3c000    1.1 GB    3 weeks ago\n";
  struct Case {
    const char* model;
    const char* id;
    bool listed;
  };
  const Case cases[] = {
      {"llama3:latest", "44136fa355b3", true},
      {"Llama3:Latest", "44136FA355B3", true},  // Ollama's names and IDs ignore case
      {"llama3:latest", "365c0bd3c000", false},  // another copy under the name
      {"ana/assistant:q4", "44136fa355b3", false},
      {"mistral:latest", "44136fa355b3", false},  // not held at all
      {"NAME", "ID", false},                      // the header is no model
      {"llama3:latest", "44136fa355b", false},    // eleven digits
      {"", "44136fa355b3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.id);
    EXPECT_EQ(tool_removal::ollama_lists(listing, c.model, c.id), c.listed);
  }
  EXPECT_FALSE(tool_removal::ollama_lists("", "llama3:latest", "44136fa355b3"));
}

TEST(ToolRemovalLastLineTest, TheLastNonEmptyLineWithoutTrailingBlanks) {
  EXPECT_EQ(tool_removal::last_line(""), "");
  EXPECT_EQ(tool_removal::last_line("\n \r\n"), "");
  EXPECT_EQ(tool_removal::last_line("one\ntwo\r\n\n"), "two");
  EXPECT_EQ(tool_removal::last_line("only"), "only");
  EXPECT_EQ(tool_removal::last_line(std::string(400, 'x') + "END\n"), std::string(297, 'x') + "END");
}

}  // namespace
