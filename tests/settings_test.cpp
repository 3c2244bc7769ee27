// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "temp_home.h"

// Shown by gtest when a comparison fails.
void PrintTo(const Settings& s, std::ostream* os) {
  *os << "{" << s.language << " | " << s.theme << " | " << s.projects_root << " | " << s.file_manager_command << " | "
      << s.entry_order << "}";
}

namespace {

// Runs body in a child that dropped to nobody; the child's exit status is
// the body's result (0 for success).
int as_nobody(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = home.mkdir(".config/Brellvane");
    file = dir + "/settings.json";
    projects = home.mkdir("code");
    store().mutable_get() = Settings();
  }

  static SettingsStore& store() { return SettingsStore::instance(); }

  // A stored state that differs from the defaults in every field.
  Settings previous() const { return Settings{"de", "dark", projects, "nautilus --select %s", "age"}; }

  void write_previous() {
    store().mutable_get() = previous();
    ASSERT_TRUE(store().save());
    store().mutable_get() = Settings();
    store().load();
    ASSERT_EQ(store().get(), previous());
  }

  TempHome home;
  std::string dir, file, projects;
};

TEST_F(SettingsTest, MissingFileKeepsTheDefaults) {
  store().load();
  EXPECT_EQ(store().get(), Settings());
  EXPECT_EQ(store().get().language, "auto");
  EXPECT_EQ(store().get().theme, "light");
  EXPECT_EQ(store().path(), file);
}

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
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsTest, RoundTripKeepsEveryValueTheFileCanHold) {
  const std::string odd = home.mkdir("dir with spaces, a back\\slash, a\ttab and ünïcödé {x}: \"");
  const std::string carried = odd.substr(0, odd.size() - 1) + "\\";  // ends in a backslash
  ASSERT_EQ(::mkdir(carried.c_str(), 0755), 0);
  for (const Settings& s : {Settings{"zh_TW", "auto", carried, "thunar %s", "name"},
                            Settings{"auto", "light", "", "", "size"},
                            Settings{"ar", "dark", "/", "xdg-open 'the folder' --x=%s", "age"}}) {
    store().mutable_get() = s;
    ASSERT_TRUE(store().save());
    store().mutable_get() = Settings{"fr", "dark", projects, "x", "age"};
    store().load();
    const Settings expected{s.language, s.theme, s.projects_root.empty() ? projects : s.projects_root,
                            s.file_manager_command.empty() ? "x" : s.file_manager_command, s.entry_order};
    EXPECT_EQ(store().get(), expected);
  }
}

// A value the file cannot hold (a double quote or a line break) would read
// back as different settings or break the other keys: the previous stored
// value is written instead, and everything else is saved as usual.
TEST_F(SettingsTest, UnstorableValueKeepsThePreviousStoredValue) {
  write_previous();
  for (const std::string& bad : {home.mkdir("my \"quoted\" projects"), home.mkdir("two\nlines"),
                                 home.mkdir("cr\rhere")}) {
    store().mutable_get().projects_root = bad;
    store().mutable_get().theme = "light";
    ASSERT_TRUE(store().save());
    EXPECT_EQ(store().get().projects_root, bad) << "stays in effect for this run";
    const std::string text = read_file(file);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << text;
    store().mutable_get() = Settings();
    store().load();
    EXPECT_EQ(store().get(), (Settings{"de", "light", projects, "nautilus --select %s", "age"}));
  }
  store().mutable_get().language = "de\", \"theme\": \"auto";
  ASSERT_TRUE(store().save());
  store().mutable_get() = Settings();
  store().load();
  EXPECT_EQ(store().get(), (Settings{"de", "light", projects, "nautilus --select %s", "age"}));
}

TEST_F(SettingsTest, InvalidCommandIsSavedEmpty) {
  write_previous();
  store().mutable_get().file_manager_command = "nautilus \"%s\"";
  ASSERT_TRUE(store().save());
  EXPECT_NE(read_file(file).find("\"file_manager_command\": \"\",\n"), std::string::npos);
  store().mutable_get() = Settings();
  store().load();
  EXPECT_EQ(store().get().file_manager_command, "");
}

TEST_F(SettingsTest, DamagedAndHostileFilesKeepThePreviousValues) {
  const std::string linked = home.symlink(projects, "link-to-code");
  home.write("a-file", "x");
  home.mkdir("a-dir");
  const std::string cut = home.mkdir("cut\\");
  struct Case {
    const char* name;
    std::string content;
    Settings expected;
  };
  const Settings p = previous();
  auto with = [&](auto change) {
    Settings s = p;
    change(s);
    return s;
  };
  std::string junk;
  for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 7919 + 13) % 256));
  std::string huge = "{\"language\": \"fr\", \"theme\": \"auto\"" + std::string(100 * 1024, ' ') + "}";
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
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
    store().mutable_get() = p;
    store().load();
    EXPECT_EQ(store().get(), c.expected) << c.name;
  }
}

TEST_F(SettingsTest, FileThatIsADirectoryOrAPipe) {
  write_previous();
  ASSERT_EQ(::unlink(file.c_str()), 0);
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  store().load();  // must not block on the pipe
  EXPECT_EQ(store().get(), previous());
  ASSERT_EQ(::unlink(file.c_str()), 0);
  ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
  store().load();
  EXPECT_EQ(store().get(), previous());
  store().mutable_get().theme = "auto";
  EXPECT_FALSE(store().save());
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsTest, StaleTemporaryFileOrLinkIsReplacedNotFollowed) {
  const std::string target = home.write("elsewhere", "keep");
  home.symlink(target, ".config/Brellvane/settings.json.tmp");
  store().mutable_get() = previous();
  ASSERT_TRUE(store().save());
  EXPECT_EQ(read_file(target), "keep");
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});
  store().mutable_get() = Settings();
  store().load();
  EXPECT_EQ(store().get(), previous());
}

TEST_F(SettingsTest, UnwritableConfigurationDirectoryKeepsTheOldFile) {
  write_previous();
  const std::string before = read_file(file);
  // nobody may read everything but write nothing.
  ASSERT_EQ(::chmod(home.root().c_str(), 0755), 0);
  const int result = as_nobody([&] {
    SettingsStore& s = SettingsStore::instance();
    s.mutable_get() = Settings();
    s.load();
    if (!(s.get() == previous())) return 1;
    s.mutable_get().theme = "auto";
    if (s.save()) return 2;
    return 0;
  });
  ASSERT_NE(result, 100) << "could not drop privileges";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file(file), before);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsTest, ReadOnlyLoadReadsTheFileAndCreatesNoFolder) {
  write_previous();
  store().mutable_get() = Settings();
  store().load_read_only();
  EXPECT_EQ(store().get(), previous());

  remove_tree(home.path(".config"));
  store().mutable_get() = Settings();
  store().load_read_only();
  EXPECT_EQ(store().get(), Settings());
  EXPECT_NE(::access(home.path(".config").c_str(), F_OK), 0) << "neither the configuration folder nor its parent";
}

TEST(FileManagerCommand, Validation) {
  struct Case {
    std::string cmd;
    bool valid;
  };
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
