// SPDX-License-Identifier: GPL-3.0-or-later
// The documentation against the program: the manual page describes each
// option `brellvane --help` lists, and no other, names each tool variable
// the catalog follows, and renders without a warning.
#include <glib.h>
#include <gtest/gtest.h>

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

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const char* envp[] = {"PATH=/usr/bin:/bin", "LANGUAGE=en", "LANG=C.UTF-8", nullptr};
  gchar *out = nullptr, *err = nullptr;
  gint wait_status = 0;
  GError* error = nullptr;
  Outcome result;
  if (!g_spawn_sync(nullptr, argv.data(), const_cast<char**>(envp), G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                    &wait_status, &error)) {
    ADD_FAILURE() << args[0] << ": " << error->message;
    g_error_free(error);
    return result;
  }
  result.out = out ? out : "";
  result.err = err ? err : "";
  g_free(out);
  g_free(err);
  result.status = g_spawn_check_wait_status(wait_status, nullptr) ? 0 : 1;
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

// The text of one "# SECTION" of the scdoc source, up to the next one.
std::string man_section(const std::string& name) {
  const std::string source = read_file(kManSource);
  const size_t start = source.find("\n# " + name + "\n");
  if (start == std::string::npos) return std::string();
  const size_t end = source.find("\n# ", start + 1);
  return source.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(ManualPage, DescribesEveryOptionOfTheHelpAndNoOther) {
  const std::set<std::string> in_help = help_options();
  ASSERT_GE(in_help.size(), 8u) << "the help lists the options";
  // An option's entry starts a line of OPTIONS with the option in bold.
  std::set<std::string> in_manual;
  std::istringstream lines(man_section("OPTIONS"));
  const std::regex entry(R"(^\*(--[a-z][a-z-]*)\*)");
  std::smatch m;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, m, entry)) in_manual.insert(m[1]);
  for (const std::string& option : in_help)
    EXPECT_TRUE(in_manual.count(option)) << option << " is in --help but has no entry under OPTIONS in " << kManSource;
  for (const std::string& option : in_manual)
    EXPECT_TRUE(in_help.count(option)) << option << " has an entry in " << kManSource << " but is not in --help";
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

}  // namespace
