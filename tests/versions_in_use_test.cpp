// SPDX-License-Identifier: GPL-3.0-or-later
// Which versions a tool's files ask for, and where the walk for the
// projects' version files looks and where it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app.h"
#include "temp_home.h"
#include "versions_in_use.h"

namespace {

TEST(VersionsInUseTest, ASpecMatchesItsVersionExactlyOrAsAWholePrefix) {
  struct Case {
    const char* request;
    const char* version;
    int rank;
  };
  const Case cases[] = {
      {"20.11.1", "20.11.1", 2},
      {"v20.11.1", "20.11.1", 2},
      {"20.11.1", "v20.11.1", 2},
      {"20", "v20.11.1", 1},
      {"3.12", "3.12.8", 1},
      {"3.1", "3.12.8", 0},  // a prefix ends at a separator
      {"3.12", "cpython-3.12.8-linux-x86_64-gnu", 1},
      {"cpython@3.12", "cpython-3.12.8-linux-x86_64-gnu", 1},
      {"ruby-3.1.4", "3.1.4", 2},
      {"stable", "stable-x86_64-unknown-linux-gnu", 1},
      {"21.0.2-tem", "21.0.2-tem", 2},
      {"21", "21.0.2-tem", 1},
      {"21.0.2-tem", "21.0.2-zulu", 0},
      {"3.12", "pypy-3.10.14-linux-x86_64-gnu", 0},
      {"", "3.12.8", 0},
      {"lts/iron", "v20.11.1", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(in_use::match_rank(c.request, c.version), c.rank) << c.request << " / " << c.version;
}

// Flattens each pin to one string so that a case can list what it expects. The tool is left out
// when empty, and the source is added after " @" only when it differs from the "/src" handed to
// parse: a plain node pin reads "node 20.11.1", while a rustup override for another folder reads
// "1.70.0 @/home/ana/old". Pins stay in the order parse gives them, so the cases check that order
// too.
std::vector<std::string> pins_of(in_use::Format format, const std::string& content) {
  std::vector<std::string> out;
  for (const in_use::Pin& p : in_use::parse(format, content, "/src", "file"))
    out.push_back((p.tool.empty() ? "" : p.tool + " ") + p.request + (p.source == "/src" ? "" : " @" + p.source));
  return out;
}

TEST(VersionsInUseTest, EachFormatYieldsTheVersionsItNames) {
  using in_use::Format;
  struct Case {
    Format format;
    const char* content;
    std::vector<std::string> pins;
  };
  // Half of the table is about what must yield no pin: comments, "system", a tool with no version,
  // a line with no "=", keys outside [tools], an "engines" range, a runtime that is a number
  // rather than a string, and JSON that cannot be parsed. Tool names are brought to one spelling,
  // so "nodejs" comes out as "node" and "golang" as "go". For IntelliJ, a Python SDK, a language
  // level alone and a name cut off before its closing quote give nothing.
  const std::vector<Case> cases = {
      {Format::Words, "3.11.9\n3.12.1 # second\n\nsystem\n", {"3.11.9", "3.12.1"}},
      {Format::Words, "", {}},
      {Format::ToolVersions, "nodejs 20.11.1 18.19.0\n# ruby 3.3.0\ngolang 1.22.0\npython\n",
       {"node 20.11.1", "node 18.19.0", "go 1.22.0"}},
      {Format::KeyValue, "# sdk env\njava=21.0.2-tem\ngradle = 8.5\nbroken\n", {"java 21.0.2-tem", "gradle 8.5"}},
      {Format::MiseToml,
       "[env]\nnode = \"not a tool\"\n[tools]\nnode = \"20\"\n\"npm:prettier\" = \"3\"\npython = ['3.11', \"3.12\"]\n"
       "go = { version = \"1.22\", os = [\"linux\"] }\n[settings]\nruby = \"3\"\n",
       {"node 20", "npm:prettier 3", "python 3.11", "python 3.12", "go 1.22"}},
      {Format::VoltaPlatform, R"({"node":{"runtime":"20.11.1","npm":"10.2.4"}})", {"node 20.11.1"}},
      {Format::VoltaPlatform, "{not json", {}},
      {Format::PackageJson, R"({"name":"a","volta":{"node":"18.19.0","yarn":"1.22.19"}})", {"node 18.19.0"}},
      {Format::PackageJson, R"({"name":"a","engines":{"node":">=18"}})", {}},
      {Format::VoltaPlatform, R"({"node":{"runtime":20}})", {}},
      {Format::RustupSettings,
       "default_toolchain = \"stable-x86_64-unknown-linux-gnu\"\n[overrides]\n\"/home/ana/old\" = \"1.70.0\"\n",
       {"stable-x86_64-unknown-linux-gnu", "1.70.0 @/home/ana/old"}},
      {Format::IdeaProject,
       "<project version=\"4\">\n  <component name=\"Black\" sdkName=\"x\" />\n  <component "
       "name=\"ProjectRootManager\" version=\"2\" project-jdk-name=\"openjdk-21\" project-jdk-type=\"JavaSDK\" />",
       {"java openjdk-21"}},
      {Format::IdeaProject,
       "<component name=\"ProjectRootManager\" project-jdk-name=\"Python 3.12\" project-jdk-type=\"Python SDK\">",
       {}},
      {Format::IdeaProject, "<component name=\"ProjectRootManager\" version=\"2\" languageLevel=\"JDK_17\">", {}},
      {Format::IdeaProject, "<component name=\"ProjectRootManager\" project-jdk-name=\"corretto-17", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(pins_of(c.format, c.content), c.pins) << c.content;
}

// The walk reads the version files of the projects, not of what tools made
// inside them, nor of hidden folders, nor deeper than projects lie.
TEST(VersionsInUseTest, TheProjectWalkReadsProjectsAndLeavesToolFoldersAlone) {
  TempHome home;
  home.write("code/app/.nvmrc", "20\n");
  home.write("code/app/node_modules/dep/.nvmrc", "8\n");
  home.write("code/app/.venv/.python-version", "2.7\n");
  home.write(".config/tool/.python-version", "2.6\n");
  home.write("code/app/web/.tool-versions", "nodejs 18.19.0\n");
  home.write("a/b/c/d/.ruby-version", "3.2.2\n");    // four levels down: read
  home.write("a/b/c/d/e/.ruby-version", "2.0.0\n");  // five: not
  home.write("code/other/.python-version", std::string(100 * 1024, '3'));  // no version file is this big
  home.write(".python-version", "3.12\n");
  // A project named like a tool's output is one unless that tool's file lies beside it.
  home.write("code/site/.nvmrc", "22\n");
  home.write("code/docs/mkdocs.yml", "site_name: x\n");
  home.write("code/docs/site/.nvmrc", "16\n");
  // An IntelliJ project's JDK, in its hidden .idea folder; none in a tool's output.
  const char* misc = "<component name=\"ProjectRootManager\" project-jdk-name=\"temurin-21\">";
  home.write("code/app/.idea/misc.xml", misc);
  // The same content as the file above, so only its place under node_modules can keep it out of
  // the result.
  home.write("code/app/node_modules/dep/.idea/misc.xml", misc);
  std::vector<std::string> found;
  // The home's own path is cut from each source, since the expected list holds paths relative to
  // it.
  for (const in_use::Pin& p : in_use::find_project_pins(home.root(), nullptr))
    found.push_back(p.source.substr(home.root().size()) + " " + p.tool + (p.tool.empty() ? "" : " ") + p.request);
  // Sorting keeps the comparison independent of the order in which the walk visits folders.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"/.python-version 3.12", "/a/b/c/d/.ruby-version 3.2.2",
                                             "/code/app/.idea/misc.xml java temurin-21", "/code/app/.nvmrc 20",
                                             "/code/app/web/.tool-versions node 18.19.0",
                                             "/code/site/.nvmrc 22"}));
}

// A link that leads out of the tool's folder, or a file that is not one of
// the tool's, makes nothing in use.
TEST(VersionsInUseTest, OnlyTheToolsOwnFilesAndLinksCount) {
  TempHome home;
  const std::string folder = home.mkdir("tool/versions");
  home.mkdir("tool/versions/1.0.0");
  home.mkdir("tool/versions/2.0.0");
  home.mkdir("elsewhere/1.0.0");
  // The link's target ends in "1.0.0", the name of an installed version, so matching by name alone
  // would wrongly count it.
  home.symlink(home.path("elsewhere/1.0.0"), "tool/versions/old");
  // This asks for 2.0.0, which is installed, but the file's name is not among the project_files
  // given below, so it must not count.
  home.write("code/app/.nvmrc", "2.0.0\n");
  home.write("code/app/.ruby-version", "1.0.0\n");
  in_use::Sources sources;
  sources.tool = "tool";
  sources.project_files = {".ruby-version"};
  const std::vector<in_use::Version> versions = {{folder + "/1.0.0", "1.0.0"}, {folder + "/2.0.0", "2.0.0"}};
  // The result runs parallel to versions: why[0] answers for 1.0.0 and why[1] for 2.0.0.
  const std::vector<in_use::Reason> why =
      in_use::reasons(sources, folder, versions, in_use::find_project_pins(home.root(), nullptr));
  ASSERT_EQ(why.size(), 2u);
  // Kind Project with the .ruby-version path shows that the reason came from the project file and
  // not from the link.
  EXPECT_EQ(why[0].kind, in_use::Reason::Kind::Project);
  EXPECT_EQ(why[0].subject, home.path("code/app/.ruby-version"));
  EXPECT_FALSE(why[1].any()) << why[1].subject;
}

// However a version is kept, no bulk selection takes it.
TEST(VersionsInUseTest, AVersionInUseIsNeverTickedBySafeOnesNorOlderThan) {
  App app;
  CatState cat;
  // Category and items all start as Safe, so whatever the selections pass over is held back by the
  // two marking calls below.
  cat.def.safety = Safe;
  for (const char* name : {"1.0", "2.0", "3.0"}) {
    Item item;
    item.name = name;
    item.safety = Safe;
    cat.items.push_back(item);
  }
  // The reason is set by hand on 1.0, the oldest. With 3.0 kept as the newest, 2.0 is the only
  // entry left for a bulk selection to take.
  cat.items[0].set_extras().in_use = {in_use::Reason::Kind::Default, "tool"};
  mark_newest_per_product(cat.items);
  mark_in_use(cat.items);
  // Every entry is years old: "Older than…" would take all it may.
  for (Item& item : cat.items) item.modified = 1000000000;
  const time_t now = 2000000000;
  // The entries are 1,000,000,000 seconds old, about 31.7 years, so age rules none of them out and
  // the count of 1 is 2.0 alone.
  EXPECT_EQ(app.select_older_than(cat, 30, now), 1);
  EXPECT_FALSE(cat.items[0].selected);
  EXPECT_TRUE(cat.items[1].selected);
  EXPECT_FALSE(cat.items[2].selected);
  // Without this reset, the tick left on 2.0 would let the next checks pass even if
  // select_all_safe did nothing.
  app.select_none(cat);
  app.select_all_safe(cat);
  EXPECT_FALSE(cat.items[0].selected);
  EXPECT_TRUE(cat.items[1].selected);
  EXPECT_FALSE(cat.items[2].selected);
  EXPECT_FALSE(bulk_selectable(cat.items[0]));
  // The item was created Safe, so being in use also changes the level it carries, not just its
  // selection.
  EXPECT_EQ(cat.items[0].safety, Risky);
  EXPECT_EQ(keep_pill(cat.items[0]), "in use — keep");
  EXPECT_EQ(keep_pill(cat.items[2]), "newest — keep");
  EXPECT_EQ(keep_pill(cat.items[1]), "");
}

}  // namespace
