// SPDX-License-Identifier: GPL-3.0-or-later
// The documentation against the program: the manual page and the README
// describe each option `brellvane --help` lists, and no other; the manual
// page names each tool variable the catalog follows and renders without a
// warning; the README opens with what the program is and the two set-up
// commands, and every command line it shows for brellvane parses.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalog.h"
#include "temp_home.h"

namespace {

const std::string kProgram = std::string(BRELLVANE_BINARY_DIR) + "/brellvane";
const std::string kManSource = std::string(BRELLVANE_SOURCE_DIR) + "/data/brellvane.1.scd";
const std::string kManPage = std::string(BRELLVANE_BINARY_DIR) + "/generated/brellvane.1";
const std::string kReadme = std::string(BRELLVANE_SOURCE_DIR) + "/README.md";

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs args in English with HOME home (by default one that is not there),
// without a display, a session bus or any tool variable.
Outcome run(const std::vector<std::string>& args, const std::string& home = "/nonexistent") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LANGUAGE=en", "LANG=C.UTF-8", "HOME=" + home};
  // A sanitizer build's settings (suppressions, leak checks) go along.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  std::vector<char*> envp;
  for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  gchar *out = nullptr, *err = nullptr;
  gint wait_status = 0;
  GError* error = nullptr;
  Outcome result;
  if (!g_spawn_sync(nullptr, argv.data(), envp.data(), G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                    &wait_status, &error)) {
    ADD_FAILURE() << args[0] << ": " << error->message;
    g_error_free(error);
    return result;
  }
  result.out = out ? out : "";
  result.err = err ? err : "";
  g_free(out);
  g_free(err);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return result;
}

// The options of `brellvane --help`: the first word of each row that starts
// with "--" after the indent.
std::set<std::string> help_options() {
  const Outcome help = run({kProgram, "--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  std::set<std::string> options;
  std::istringstream lines(help.out);
  const std::regex row(R"(^\s+(--[a-z][a-z-]*))");
  std::smatch m;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, m, row)) options.insert(m[1]);
  return options;
}

// The text of the section headed by `heading` (a line of its own), up to
// the next heading of the same level.
std::string section(const std::string& text, const std::string& heading) {
  const size_t start = text.find("\n" + heading + "\n");
  if (start == std::string::npos) return std::string();
  const std::string level = "\n" + heading.substr(0, heading.find(' ') + 1);
  const size_t end = text.find(level, start + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string man_section(const std::string& name) { return section(read_file(kManSource), "# " + name); }

// The options that start a line of text, after the line's own prefix: the
// entries of a list of options.
std::set<std::string> options_starting_lines(const std::string& text, const std::string& prefix) {
  std::set<std::string> options;
  std::istringstream lines(text);
  const std::regex entry("^" + prefix + "(--[a-z][a-z-]*)");
  std::smatch m;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, m, entry)) options.insert(m[1]);
  return options;
}

void expect_same_options(const std::set<std::string>& in_help, const std::set<std::string>& documented,
                         const std::string& where) {
  for (const std::string& option : in_help)
    EXPECT_TRUE(documented.count(option)) << option << " is in --help but not in the option list of " << where;
  for (const std::string& option : documented)
    EXPECT_TRUE(in_help.count(option)) << option << " is in the option list of " << where << " but not in --help";
}

TEST(ManualPage, DescribesEveryOptionOfTheHelpAndNoOther) {
  const std::set<std::string> in_help = help_options();
  ASSERT_GE(in_help.size(), 8u) << "the help lists the options";
  // An option's entry starts a line of OPTIONS with the option in bold.
  expect_same_options(in_help, options_starting_lines(man_section("OPTIONS"), R"(\*)"), kManSource);
}

TEST(ManualPage, NamesEveryToolVariableTheCatalogFollows) {
  const std::string environment = man_section("ENVIRONMENT");
  ASSERT_FALSE(environment.empty());
  for (const char* variable : catalog::tool_variables())
    EXPECT_NE(environment.find(std::string("*") + variable + "*"), std::string::npos)
        << variable << " is not under ENVIRONMENT in " << kManSource;
}

TEST(ManualPage, RendersWithoutWarnings) {
  // -ww turns on every warning; -z formats without output.
  const Outcome groff = run({"/usr/bin/groff", "-ww", "-z", "-man", kManPage});
  EXPECT_EQ(groff.status, 0);
  EXPECT_EQ(groff.err, "");
  const std::string page = read_file(kManPage);
  EXPECT_NE(page.find(".SH EXIT STATUS"), std::string::npos);
  EXPECT_NE(page.find(".SH FILES"), std::string::npos);
  EXPECT_NE(page.find("Brellvane/settings.\\&json"), std::string::npos) << "roff writes a dot as .\\&";
  EXPECT_EQ(page.find('@'), std::string::npos) << "a value of the build was left unfilled";
}

TEST(Readme, OpensWithWhatItIsThenTheTwoSetUpCommands) {
  const std::string readme = read_file(kReadme);
  ASSERT_EQ(readme.rfind("# Brellvane\n\n", 0), 0u) << "the README begins with its title";
  const size_t sentence_end = readme.find("\n\n", 13);
  ASSERT_NE(sentence_end, std::string::npos);
  const std::string sentence = readme.substr(13, sentence_end - 13);
  EXPECT_EQ(sentence.back(), '.') << sentence;
  EXPECT_EQ(sentence.find(". "), std::string::npos) << "one sentence says what the program does: " << sentence;
  const std::regex commands(R"(^```sh\n\./scripts/run\.sh\s[^\n]*\n\./scripts/test\.sh\s[^\n]*\n```\n)");
  EXPECT_TRUE(std::regex_search(readme.substr(sentence_end + 2), commands))
      << "right after that sentence: a block with ./scripts/run.sh and ./scripts/test.sh, nothing else";
}

TEST(Readme, ListsEveryOptionOfTheHelpAndNoOther) {
  const std::string options = section(read_file(kReadme), "## Without a window");
  ASSERT_FALSE(options.empty());
  // The list: one item per option, starting with the option in backticks.
  expect_same_options(help_options(), options_starting_lines(options, "- `"), kReadme);
}

// The command lines for brellvane in the README's shell blocks, as far as
// the program sees them: without the comment, the pipe or the redirection.
std::vector<std::string> readme_command_lines() {
  std::vector<std::string> lines;
  std::istringstream text(read_file(kReadme));
  bool in_block = false;
  for (std::string line; std::getline(text, line);) {
    if (line.rfind("```", 0) == 0) {
      in_block = !in_block && line == "```sh";
      continue;
    }
    if (!in_block || line.rfind("brellvane ", 0) != 0) continue;
    for (const char* cut : {"  #", " |", " >"})
      if (const size_t at = line.find(cut); at != std::string::npos) line.erase(at);
    lines.push_back(line);
  }
  return lines;
}

TEST(Readme, EveryCommandLineForBrellvaneParses) {
  TempHome home;
  home.mkdir("code");
  const std::vector<std::string> lines = readme_command_lines();
  ASSERT_GE(lines.size(), 5u);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    gchar** words = nullptr;
    GError* error = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(line.c_str(), nullptr, &words, &error)) << error->message;
    std::vector<std::string> args;
    for (gchar** w = words; *w; ++w)
      args.push_back(std::string(*w).rfind("~/", 0) == 0 ? home.path(std::string(*w).substr(2)) : std::string(*w));
    g_strfreev(words);
    args[0] = kProgram;
    // What would change something runs as a dry run, or only parses.
    const auto has = [&](const char* option) { return std::find(args.begin(), args.end(), option) != args.end(); };
    if ((has("--delete") || has("--delete-safe")) && !has("--dry-run")) args.push_back("--dry-run");
    if (has("--keep") || has("--unkeep")) args.push_back("--help");
    const Outcome outcome = run(args, home.path(""));
    EXPECT_NE(outcome.status, 2) << outcome.err;
    EXPECT_NE(outcome.status, -1) << "the program did not exit normally";
    EXPECT_EQ(outcome.err.find("Unknown"), std::string::npos) << outcome.err;
  }
}

}  // namespace
