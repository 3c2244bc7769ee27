// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings.h"
#include "strutil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_home.h"

// Shown by gtest when a comparison fails.
void PrintTo(const Settings& s, std::ostream* os) {
  *os << "{" << s.language << " | " << s.theme << " | " << s.projects_root << " | " << s.file_manager_command;
  // Each kept path gets its own label, so a failed comparison shows where one path ends and the
  // next begins, even when a path holds spaces.
  for (const std::string& path : s.kept) *os << " | kept " << path;
  *os << " | " << s.entry_order << "}";
}

namespace {

// Runs each test against a fresh temporary home, with the configuration and projects folders
// already made. The store is one object for the whole process, so tests pass state to it through
// mutable_get() and must not rely on what an earlier test left there.
class SettingsTest : public testing::Test {
 protected:
  // Only folders are created here. settings.json does not exist until a test saves, which is what
  // the missing-file test depends on.
  void SetUp() override {
    dir = home.mkdir(".config/Brellvane");
    file = dir + "/settings.json";
    projects = home.mkdir("code");
    // The store outlives the fixture, so without this reset the values of the previous test would
    // still be in memory.
    store().mutable_get() = Settings();
  }

  static SettingsStore& store() { return SettingsStore::instance(); }

  // A stored state that differs from the defaults in every field.
  Settings previous() const { return Settings{"de", "dark", projects, "nautilus --select %s", {}, "age"}; }

  // Leaves both the file and the memory holding previous(). Memory is set back to the defaults
  // between saving and loading, so the final comparison can only succeed if the values really came
  // from the file. It returns void because the ASSERT macros need that.
  void write_previous() {
    store().mutable_get() = previous();
    ASSERT_TRUE(store().save());
    store().mutable_get() = Settings();
    store().load();
    ASSERT_EQ(store().get(), previous());
  }

  // Declared before the paths that lie inside it, so it is constructed before them and destroyed
  // after them.
  TempHome home;
  std::string dir, file, projects;
};

// The folder is there but the file is not: loading must leave the values in memory alone.
TEST_F(SettingsTest, MissingFileKeepsTheDefaults) {
  store().load();
  EXPECT_EQ(store().get(), Settings());
  // The literal values pin the defaults. Comparing with Settings() alone would still pass if a
  // default changed.
  EXPECT_EQ(store().get().language, "auto");
  EXPECT_EQ(store().get().theme, "light");
  EXPECT_EQ(store().path(), file);
}

// Pins the exact bytes of the file: key order, indentation and final newline. The empty kept list
// gets no key, while "age" is written because it is not the default order.
TEST_F(SettingsTest, SavesTheFixedText) {
  store().mutable_get() = previous();
  ASSERT_TRUE(store().save());
  EXPECT_EQ(read_file(file),
            "{\n"
            "  \"language\": \"de\",\n"
            "  \"theme\": \"dark\",\n"
            "  \"projects_root\": \"" + projects + "\",\n"
            "  \"file_manager_command\": \"nautilus --select %s\",\n"
            "  \"entry_order\": \"age\"\n"
            "}\n");
  // The folder holds nothing else, so no temporary file is left behind by a successful save.
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});
  // In the default order the file is the one earlier versions wrote.
  store().mutable_get().entry_order = "size";
  ASSERT_TRUE(store().save());
  // The default order is shown by the missing key, not by writing "size".
  EXPECT_EQ(read_file(file).find("entry_order"), std::string::npos) << read_file(file);
}

TEST_F(SettingsTest, RoundTripKeepsEveryValueTheFileCanHold) {
  // The name ends in a double quote, which the file cannot hold. This folder only serves as the
  // base for the next name.
  const std::string odd = home.mkdir("dir with spaces, a back\\slash, a\ttab and ünïcödé {x}: \"");
  // Swaps the final quote for a backslash, so the stored text has a backslash directly before the
  // closing quote. A reader that took this pair as an escaped quote would run on into the next
  // key.
  const std::string carried = odd.substr(0, odd.size() - 1) + "\\";  // ends in a backslash
  // The folder has to exist, because loading refuses a projects folder that is missing.
  ASSERT_EQ(::mkdir(carried.c_str(), 0755), 0);
  for (const Settings& s : {Settings{"zh_TW", "auto", carried, "thunar %s", {}, "name"},
                            Settings{"auto", "light", "", "", {}, "size"},
                            Settings{"ar", "dark", home.root(), "xdg-open 'the folder' --x=%s", {}, "age"}}) {
    store().mutable_get() = s;
    ASSERT_TRUE(store().save());
    // Loads over other values, so a key that was skipped shows up as a leftover, such as "fr" for
    // the language.
    store().mutable_get() = Settings{"fr", "dark", projects, "x", {}, "size"};
    store().load();
    // An empty folder or command in the file does not replace what is in memory. The second case
    // stores both as empty, so after loading they are still the projects folder and "x" set just
    // above.
    const Settings expected{s.language, s.theme, s.projects_root.empty() ? projects : s.projects_root,
                            s.file_manager_command.empty() ? "x" : s.file_manager_command, {}, s.entry_order};
    EXPECT_EQ(store().get(), expected);
  }
}

// A value the file cannot hold (a double quote or a line break) would read
// back as different settings or break the other keys: the previous stored
// value is written instead, and everything else is saved as usual.
TEST_F(SettingsTest, UnstorableValueKeepsThePreviousStoredValue) {
  // There must be a stored value to fall back on, so a good file is written first.
  write_previous();
  // One folder for each character that cannot be stored: a double quote, a newline and a carriage
  // return. The folders exist, so only the character can be the reason for keeping the old value.
  for (const std::string& bad : {home.mkdir("my \"quoted\" projects"), home.mkdir("two\nlines"),
                                 home.mkdir("cr\rhere")}) {
    store().mutable_get().projects_root = bad;
    store().mutable_get().theme = "light";
    ASSERT_TRUE(store().save());
    EXPECT_EQ(store().get().projects_root, bad) << "stays in effect for this run";
    const std::string text = read_file(file);
    // Seven line breaks: one after the opening brace, one after each of the five keys and one
    // after the closing brace. A raw newline from the folder name would make it eight.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << text;
    store().mutable_get() = Settings();
    store().load();
    // The new theme was saved although the folder beside it was not, so one bad value does not
    // hold back the others.
    EXPECT_EQ(store().get(), (Settings{"de", "light", projects, "nautilus --select %s", {}, "age"}));
  }
  // Written as it stands, this would read as language "de" followed by a theme key of its own with
  // "auto". As the first of two equal keys counts, what matters is that the theme is still "light"
  // and the language is the stored one.
  store().mutable_get().language = "de\", \"theme\": \"auto";
  ASSERT_TRUE(store().save());
  store().mutable_get() = Settings();
  store().load();
  EXPECT_EQ(store().get(), (Settings{"de", "light", projects, "nautilus --select %s", {}, "age"}));
}

// A command that fails validation is written as empty, unlike a projects folder that cannot be
// stored, which keeps its previously stored value.
TEST_F(SettingsTest, InvalidCommandIsSavedEmpty) {
  write_previous();
  store().mutable_get().file_manager_command = "nautilus \"%s\"";
  ASSERT_TRUE(store().save());
  EXPECT_NE(read_file(file).find("\"file_manager_command\": \"\",\n"), std::string::npos);
  store().mutable_get() = Settings();
  store().load();
  // An empty command in the file leaves the value in memory, which here is the empty default.
  EXPECT_EQ(store().get().file_manager_command, "");
}

// Each case is loaded over the same known settings. A value that is refused leaves that one field
// as it was, and valid values in the same file still count.
TEST_F(SettingsTest, DamagedAndHostileFilesKeepThePreviousValues) {
  // A link to a folder is accepted as the projects folder, and the expected value is the link's
  // own path, not its target.
  const std::string linked = home.symlink(projects, "link-to-code");
  home.write("a-file", "x");
  home.mkdir("a-dir");
  // A real folder whose name ends in a backslash. In the matching case the value ends at the first
  // double quote even though a backslash precedes it, so the text gives exactly this path and the
  // rest is ignored.
  const std::string cut = home.mkdir("cut\\");
  struct Case {
    const char* name;
    std::string content;
    Settings expected;
  };
  const Settings p = previous();
  // Builds the expected result from the previous settings, so a case names only the fields that
  // its file should change.
  auto with = [&](auto change) {
    Settings s = p;
    change(s);
    return s;
  };
  std::string junk;
  // The same bytes on every run: the first is 13, the second (7919 + 13) % 256 = 252. As 7919 is
  // odd, each of the 256 byte values turns up 16 times, NUL, quotes and braces included.
  for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 7919 + 13) % 256));
  // Larger than any list of kept paths the program would write.
  std::string huge = "{\"language\": \"fr\", \"theme\": \"auto\"" + std::string(9 * 1024 * 1024, ' ') + "}";
  const std::vector<Case> cases = {
      {"empty", "", p},
      {"not json", "hello", p},
      {"theme in wrong case", "{\"theme\": \"Dark\"}", p},
      {"theme system", "{\"theme\": \"system\"}", p},
      {"theme light", "{\"theme\": \"light\"}", with([](Settings& s) { s.theme = "light"; })},
      {"unknown language", "{\"language\": \"xx\"}", p},
      {"language in wrong case", "{\"language\": \"DE\"}", p},
      {"empty language", "{\"language\": \"\"}", p},
      {"zh_TW", "{\"language\": \"zh_TW\"}", with([](Settings& s) { s.language = "zh_TW"; })},
      {"auto", "{\"language\": \"auto\"}", with([](Settings& s) { s.language = "auto"; })},
      {"relative projects folder", "{\"projects_root\": \"code\"}", p},
      {"missing projects folder", "{\"projects_root\": \"" + home.path("gone") + "\"}", p},
      {"projects folder is a file", "{\"projects_root\": \"" + home.path("a-file") + "\"}", p},
      {"projects folder /", "{\"projects_root\": \"/\"}", p},
      {"projects folder a system folder", "{\"projects_root\": \"/usr\"}", p},
      {"projects folder /tmp", "{\"projects_root\": \"/tmp\"}", p},
      {"projects folder above the home", "{\"projects_root\": \"" + su::parent_of(home.root()) + "\"}", p},
      {"projects folder through a link", "{\"projects_root\": \"" + linked + "\"}",
       with([&](Settings& s) { s.projects_root = linked; })},
      {"backslash and quote cut the value", "{\"projects_root\": \"" + cut + "\"more\"}",
       with([&](Settings& s) { s.projects_root = cut; })},
      {"command with a quote", "{\"file_manager_command\": \"a\\\"b\"}", p},
      {"command of blanks", "{\"file_manager_command\": \" \t \"}", p},
      {"empty command", "{\"file_manager_command\": \"\"}", p},
      {"command of 301 bytes", "{\"file_manager_command\": \"" + std::string(301, 'a') + "\"}", p},
      {"entry order in wrong case", "{\"entry_order\": \"Name\"}", p},
      {"entry order of another program", "{\"entry_order\": \"date\"}", p},
      {"entry order by name", "{\"entry_order\": \"name\"}", with([](Settings& s) { s.entry_order = "name"; })},
      {"value with a newline", "{\"theme\": \"da\nrk\"}", p},
      {"duplicated keys: the first counts", "{\"theme\": \"light\", \"theme\": \"auto\"}",
       with([](Settings& s) { s.theme = "light"; })},
      {"other order and spacing",
       "{\"file_manager_command\":\"thunar %s\"  ,\n\n\"theme\"   :   \"auto\",\"language\":\"fr\"}",
       with([](Settings& s) {
         // All three values are taken although the keys come in another order, with extra blanks
         // and empty lines, and no space after some colons.
         s.file_manager_command = "thunar %s";
         s.theme = "auto";
         s.language = "fr";
       })},
      {"key without colon", "{\"theme\" \"auto\"}", p},
      {"unterminated value", "{\"language\": \"fr", p},
      {"key as a value", "{\"language\": \"theme\", \"theme\": \"auto\"}",
       with([](Settings& s) { s.theme = "auto"; })},
      {"binary junk", junk, p},
      {"nul bytes", std::string("{\"theme\": \"li\0ght\"}", 20), p},
      // stat would see only the part before the NUL, an existing folder.
      {"projects folder cut by a nul", "{\"projects_root\": \"" + home.path("a-dir") + std::string(1, '\0') + "/x\"}", p},
      {"huge file", huge, p},
  };
  write_previous();
  for (const Case& c : cases) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the load below opens the file. Binary mode and truncation leave exactly the bytes of the
    // case.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
    // Put back for each case, or a value accepted from one file would carry over into the next
    // comparison.
    store().mutable_get() = p;
    store().load();
    EXPECT_EQ(store().get(), c.expected) << c.name;
  }
}

TEST_F(SettingsTest, FileThatIsADirectoryOrAPipe) {
  write_previous();
  // The path has to be free first, because mkfifo and mkdir fail on a name that exists.
  ASSERT_EQ(::unlink(file.c_str()), 0);
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  store().load();  // must not block on the pipe
  EXPECT_EQ(store().get(), previous());
  ASSERT_EQ(::unlink(file.c_str()), 0);
  ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
  store().load();
  EXPECT_EQ(store().get(), previous());
  store().mutable_get().theme = "auto";
  // A directory in the place of the file cannot be replaced, so the save must report failure. The
  // checks below make sure the directory is still there and that no temporary file was left next
  // to it.
  EXPECT_FALSE(store().save());
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsTest, StaleTemporaryFileOrLinkIsReplacedNotFollowed) {
  const std::string target = home.write("elsewhere", "keep");
  // The link sits under the name of the temporary file. Writing through it would overwrite the
  // target, whose content "keep" is checked after the save.
  home.symlink(target, ".config/Brellvane/settings.json.tmp");
  store().mutable_get() = previous();
  ASSERT_TRUE(store().save());
  EXPECT_EQ(read_file(target), "keep");
  // The link itself is gone too, and settings.json is the only entry left.
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});
  store().mutable_get() = Settings();
  store().load();
  EXPECT_EQ(store().get(), previous());
}

TEST_F(SettingsTest, UnwritableConfigurationDirectoryKeepsTheOldFile) {
  // nobody may read everything but write nothing.
  ASSERT_EQ(::chmod(home.root().c_str(), 0755), 0);
  // The file is written in the child, as root, before it becomes nobody: the
  // guard's time-limited checks of a save start threads, and this process
  // must have none when it forks.
  const ChildOutcome child = run_in_child([&]() -> std::string {
    SettingsStore& s = SettingsStore::instance();
    s.mutable_get() = previous();
    if (!s.save()) return "root could not save";
    const std::string before = read_file(file);
    if (!drop_to_nobody()) return "could not drop privileges";
    s.mutable_get() = Settings();
    s.load();
    // Shows that nobody can reach and read the file, so the failing save that follows is down to
    // writing and not to a folder it cannot enter.
    if (!(s.get() == previous())) return "nobody did not read the stored settings";
    s.mutable_get().theme = "auto";
    if (s.save()) return "nobody saved over them";
    // The prefix marks the only successful way out. The content after it lets the parent compare
    // the file with what it was before the failed save.
    return "kept:" + before;
  });
  ASSERT_TRUE(child.ok());
  ASSERT_EQ(child.output.rfind("kept:", 0), 0u) << child.output;
  // Skips the five characters of "kept:".
  EXPECT_EQ(read_file(file), child.output.substr(5));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});
}

// Covers both halves: with a file the values are read as by a normal load, and without one nothing
// appears on disk.
TEST_F(SettingsTest, ReadOnlyLoadReadsTheFileAndCreatesNoFolder) {
  write_previous();
  store().mutable_get() = Settings();
  store().load_read_only();
  EXPECT_EQ(store().get(), previous());

  // Removes the parent as well, so the last check can tell whether either folder was created
  // again.
  remove_tree(home.path(".config"));
  store().mutable_get() = Settings();
  store().load_read_only();
  EXPECT_EQ(store().get(), Settings());
  EXPECT_NE(::access(home.path(".config").c_str(), F_OK), 0) << "neither the configuration folder nor its parent";
}

TEST_F(SettingsTest, KeptPathsAreWrittenLastAndReadBackInOrder) {
  Settings s = previous();
  s.entry_order = Settings().entry_order;  // the default order, which is not written
  // The second path is full of characters that mean something in the list syntax: brackets, a
  // comma, braces and a colon. They must count as plain text inside the quotes.
  s.kept = {home.path("code/app/node_modules"), "/gone/since [then], {x}: y", home.path("code/tool")};
  store().mutable_get() = s;
  ASSERT_TRUE(store().save());
  // The list comes after every other key, one path to a line. Only when it is present does the
  // command line end in a comma.
  EXPECT_EQ(read_file(file),
            "{\n"
            "  \"language\": \"de\",\n"
            "  \"theme\": \"dark\",\n"
            "  \"projects_root\": \"" + projects + "\",\n"
            "  \"file_manager_command\": \"nautilus --select %s\",\n"
            "  \"kept\": [\n"
            "    \"" + s.kept[0] + "\",\n"
            "    \"/gone/since [then], {x}: y\",\n"
            "    \"" + s.kept[2] + "\"\n"
            "  ]\n"
            "}\n");
  store().mutable_get() = Settings();
  store().load();
  EXPECT_EQ(store().get(), s) << "a kept path that no longer exists stays";

  // Nothing kept any more: the file is the one earlier versions wrote.
  store().mutable_get().kept.clear();
  ASSERT_TRUE(store().save());
  const std::string text = read_file(file);
  // One line break fewer than with a stored entry order: the opening brace, four keys and the
  // closing brace.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
  EXPECT_EQ(text.find("kept"), std::string::npos);
  store().mutable_get() = Settings();
  store().load();
  Settings unkept = s;
  unkept.kept.clear();
  EXPECT_EQ(store().get(), unkept);
}

// The previous version reads each value by searching for its quoted key and
// takes the text between the next two quotes after the colon; it knows
// nothing of lists. A file with kept paths, even ones named like its keys,
// must give it the same four values as the file without them.
TEST_F(SettingsTest, AFileWithKeptPathsReadsTheSameInTheVersionBefore) {
  // Searching for "theme" with its quotes finds the key, and the value is the text between the
  // next two quotes. A missing key, colon or quote gives an empty string, because npos is passed
  // along from step to step.
  const auto previous_reader = [](const std::string& text, const std::string& key) {
    const size_t at = text.find("\"" + key + "\"");
    if (at == std::string::npos) return std::string();
    // The added 2 covers the quotes around the key, so the search starts right behind it.
    const size_t colon = text.find(':', at + key.size() + 2);
    const size_t open = colon == std::string::npos ? colon : text.find('"', colon);
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    return close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
  };
  Settings s = previous();
  const std::string without = SettingsStore::format(s);
  // "/theme" in quotes does not match, since a slash stands between the quote and the word. The
  // third path holds a complete quoted key and could match, which is why it must be left out.
  s.kept = {"/theme", "/language: x", "/a/\"projects_root\"", "/b/file_manager_command"};
  const std::string with = SettingsStore::format(s);
  ASSERT_NE(with.find("/language: x"), std::string::npos);
  EXPECT_EQ(with.find("projects_root\\\""), std::string::npos) << "a path with a quote is never written";
  for (const char* key : {"language", "theme", "projects_root", "file_manager_command"})
    EXPECT_EQ(previous_reader(with, key), previous_reader(without, key)) << key;
  EXPECT_LE(with.size(), size_t{64 * 1024}) << "a short list stays within what the version before reads";
}

TEST_F(SettingsTest, DamagedListsKeepWhatTheyStillHold) {
  // Neither path needs to exist: reading a list checks the form of a path, not the disk.
  const std::string a = home.path("a"), b = home.path("b");
  const std::vector<std::string> before = {"/was/kept"};
  struct Case {
    const char* name;
    std::string list;  // the text after "kept":
    std::vector<std::string> expected;
  };
  // A missing list or a value that is not a list keeps the earlier paths, while a list that was
  // opened replaces them, even with nothing. A path cut before its closing quote is dropped.
  // Slashes are tidied before duplicates are compared, so b with a trailing slash counts as b
  // again.
  const std::vector<Case> cases = {
      {"no list at all", "", before},
      {"not a list", " \"" + a + "\"", before},
      {"empty list", " []", {}},
      {"cut after a path", " [\"" + a + "\", \"" + b, {a}},
      {"cut without a bracket", " [\"" + a + "\", \"" + b + "\"", {a, b}},
      {"relative, dotted and empty paths", " [\"code\", \"/x/../etc\", \"/x/./y\", \"\", \"" + a + "\"]", {a}},
      {"doubled and trailing slashes", " [\"/" + a + "//\"]", {a}},
      {"duplicates once, first place", " [\"" + b + "\", \"" + a + "\", \"" + b + "/\"]", {b, a}},
      {"junk between the strings", " [ 12, null, \"" + a + "\" true ]", {a}},
      {"a bracket inside a path", " [\"/p]q\", \"" + a + "\"]", {"/p]q", a}},
  };
  for (const Case& c : cases) {
    Settings current;
    current.kept = before;
    // The closing brace is left out on purpose in every case, so the text always looks like a file
    // that was cut short.
    const std::string text = "{\"theme\": \"dark\"" + (c.list.empty() ? "" : ", \"kept\":" + c.list) + "\n";
    const Settings got = SettingsStore::parse(text, current);
    EXPECT_EQ(got.kept, c.expected) << c.name;
    // Damage in the list must not cost the values in front of it.
    EXPECT_EQ(got.theme, "dark") << c.name;
  }
}

// Each path has at least 27 characters, so the file is well over 64 KiB. The limit that rejects
// the huge file above must still let a list of this size through.
TEST_F(SettingsTest, TenThousandKeptPathsRoundTrip) {
  Settings s;
  for (int i = 0; i < 10000; ++i) s.kept.push_back(home.path("code/project-" + std::to_string(i) + "/node_modules"));
  store().mutable_get() = s;
  ASSERT_TRUE(store().save());
  store().mutable_get() = Settings();
  store().load();
  EXPECT_EQ(store().get().kept, s.kept);
}

// Works on a plain Settings value without the store or a file, so it needs no fixture.
TEST(KeptPaths, AddingAndRemoving) {
  Settings s;
  EXPECT_TRUE(settings_util::add_kept(s, "/a/b"));
  EXPECT_FALSE(settings_util::add_kept(s, "/a/b")) << "once";
  // A folder above a kept path is a separate entry: only an exact match counts as a duplicate.
  EXPECT_TRUE(settings_util::add_kept(s, "/a"));
  // Only absolute, tidy paths that the file can hold are taken. They are refused, not corrected,
  // unlike extra slashes in a list that is read from the file.
  for (const char* bad : {"", "a/b", "/a/b/", "/a//b", "/a/../b", "/a\"b", "/a\nb"})
    EXPECT_FALSE(settings_util::add_kept(s, bad)) << bad;
  EXPECT_EQ(s.kept, (std::vector<std::string>{"/a/b", "/a"}));
  // A path below a kept one is not itself in the list, so nothing is removed.
  EXPECT_FALSE(settings_util::remove_kept(s, "/a/b/c"));
  EXPECT_TRUE(settings_util::remove_kept(s, "/a/b"));
  EXPECT_EQ(s.kept, std::vector<std::string>{"/a"});
}

TEST(FileManagerCommand, Validation) {
  struct Case {
    // A std::string and not a C string, so the case with a NUL in the middle keeps all four of its
    // bytes.
    std::string cmd;
    bool valid;
  };
  // A command needs something other than blanks, at most 300 bytes, and no double quote, backslash
  // or control character. Non-ASCII letters are allowed, and so is a command without %s.
  const Case cases[] = {
      {"", false},
      {" ", false},
      {"\t\t", false},
      {" \t ", false},
      {std::string(301, 'a'), false},
      {std::string(300, 'a'), true},
      {"a", true},
      {"nautilus --select %s", true},
      {"nautilus \"%s\"", false},
      {"C:\\fm.exe", false},
      {"fm\n%s", false},
      {"fm\r", false},
      {"fm\x7f", false},
      {std::string("fm\0x", 4), false},
      {"dolphin --select %s ünï", true},
  };
  for (const Case& c : cases) EXPECT_EQ(settings_util::valid_file_manager_command(c.cmd), c.valid) << c.cmd;
}

}  // namespace
