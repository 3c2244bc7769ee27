// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_session.h"
#include "settings.h"
#include "shell_ops.h"
#include "temp_home.h"

namespace {

using Argv = std::vector<std::string>;

constexpr char kFileManager[] = "org.freedesktop.FileManager1";

class ShellOpsTest : public DesktopSessionTest {
 protected:
  void SetUp() override {
    DesktopSessionTest::SetUp();
    // A failed ASSERT in the base class only leaves the base's SetUp, so this has to stop here
    // before using a session that may not be there.
    if (HasFatalFailure()) return;
    m_argv_dir = m_home.mkdir("argv");
    set_env("BRELLVANE_ARGV_LOG_DIR", m_argv_dir.c_str());
    m_calls_log = m_home.path("file-manager.log");
    // An empty command selects the file manager on the bus. The settings are shared by the whole
    // process, so a command set by an earlier test would otherwise still apply.
    set_command("");
    // A shell started by mistake would create its files here.
    ASSERT_EQ(::chdir(m_home.root().c_str()), 0);
  }
  void TearDown() override {
    // Also covers a test that ended early with its file manager still running, which would keep
    // the bus name for the next test.
    m_session->stop_standin(m_file_manager, kFileManager);
    // Leaves the temporary home before the fixture is destroyed along with it.
    ASSERT_EQ(::chdir("/"), 0);
  }

  void start_file_manager(const std::string& mode, const std::string& comm = "", const Argv& more = {}) {
    Argv args = {"--log", m_calls_log, "--mode", mode};
    if (!comm.empty()) args.insert(args.end(), {"--comm", comm});
    args.insert(args.end(), more.begin(), more.end());
    ASSERT_TRUE(m_session->start_standin(m_file_manager, "file_manager.py", args));
  }
  void stop_file_manager() { m_session->stop_standin(m_file_manager, kFileManager); }
  static void set_command(const std::string& command) {
    SettingsStore::instance().mutable_get().file_manager_command = command;
  }

  // The calls the file manager received, one "method TAB uris TAB startup id" each.
  std::vector<std::string> file_manager_calls() const {
    std::ifstream in(m_calls_log);
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
  }
  // The one program started since the last call, waiting for it to record itself.
  Argv started_program() const {
    // These are EXPECT checks because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(wait_for_argv_logs(m_argv_dir, 1));
    std::vector<Argv> logs = read_argv_logs(m_argv_dir);
    EXPECT_EQ(logs.size(), 1u);
    // Clears the records so the next call sees only new programs. The folder comes back under the
    // same path, since the environment variable still points there.
    remove_tree(m_argv_dir);
    ::mkdir(m_argv_dir.c_str(), 0755);
    return logs.empty() ? Argv{} : logs[0];
  }
  // Adds only the scheme, so the caller has to pass a path that is already percent-encoded, as
  // with "docs/a%20b.txt".
  std::string uri(const std::string& rel) const { return "file://" + m_home.path(rel); }

  TempHome m_home;
  ChildProcess m_file_manager;
  std::string m_argv_dir;
  std::string m_calls_log;
};

TEST_F(ShellOpsTest, FileManagerShowsFilesAsItemsAndFoldersAsFolders) {
  m_home.write("docs/a b.txt");
  m_home.mkdir("docs/sub");
  m_home.symlink(m_home.path("docs/sub"), "link-to-sub");
  m_home.symlink(m_home.path("docs/a b.txt"), "link-to-file");
  start_file_manager("answer");

  struct Case {
    const char* rel;
    std::string call;
  };
  // A link to a folder is shown as a folder, but under the link's own address and not its
  // target's. A missing file is still passed on as an item.
  const Case cases[] = {
      {"docs/a b.txt", "ShowItems\t" + uri("docs/a%20b.txt") + "\t"},
      {"docs/sub", "ShowFolders\t" + uri("docs/sub") + "\t"},
      {"link-to-sub", "ShowFolders\t" + uri("link-to-sub") + "\t"},
      {"link-to-file", "ShowItems\t" + uri("link-to-file") + "\t"},
      {"docs/missing.txt", "ShowItems\t" + uri("docs/missing.txt") + "\t"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rel);
    EXPECT_TRUE(shell_ops::reveal_in_file_manager(m_home.path(c.rel)));
    // The log keeps growing, so the expected list grows with it. Comparing all of it also catches
    // a path that was announced twice.
    expected.push_back(c.call);
    EXPECT_EQ(file_manager_calls(), expected);
  }
}

// With no owner of the bus name, a file, present or missing, opens the folder that holds it, and a
// folder opens itself.
TEST_F(ShellOpsTest, WithoutFileManagerTheUriHandlerOpensTheFolder) {
  m_home.write("docs/x.txt");
  m_home.mkdir("docs/sub");

  EXPECT_TRUE(shell_ops::reveal_in_file_manager(m_home.path("docs/x.txt")));
  EXPECT_EQ(started_program(), (Argv{"open-folder", m_home.path("docs")}));

  EXPECT_TRUE(shell_ops::reveal_in_file_manager(m_home.path("docs/missing.txt")));
  EXPECT_EQ(started_program(), (Argv{"open-folder", m_home.path("docs")}));

  EXPECT_TRUE(shell_ops::reveal_in_file_manager(m_home.path("docs/sub")));
  EXPECT_EQ(started_program(), (Argv{"open-folder", m_home.path("docs/sub")}));
}

TEST_F(ShellOpsTest, FailingOrSilentFileManagerFallsBackToTheUriHandler) {
  m_home.write("docs/x.txt");
  // The silent one answers after 5 s: a caller still waiting then (GDBus's
  // default is 25 s) would take that late reply and never fall back.
  for (const char* mode : {"fail", "silent"}) {
    SCOPED_TRACE(mode);
    start_file_manager(mode, "", std::string(mode) == "silent" ? Argv{"--answer-after", "5"} : Argv{});
    EXPECT_TRUE(shell_ops::reveal_in_file_manager(m_home.path("docs/x.txt")));
    // The file manager was asked exactly once before the fall-back, so the call was neither
    // skipped nor repeated.
    EXPECT_EQ(file_manager_calls(), (std::vector<std::string>{"ShowItems\t" + uri("docs/x.txt") + "\t"}));
    EXPECT_EQ(started_program(), (Argv{"open-folder", m_home.path("docs")}));
    stop_file_manager();
    // The second mode must start with an empty log, or the call from the first would be counted
    // again.
    std::remove(m_calls_log.c_str());
  }
}

TEST_F(ShellOpsTest, RelativeOrEmptyPathIsRefused) {
  start_file_manager("answer");
  // Tries both routes, the bus and a custom command, as each could let a relative path through on
  // its own.
  for (const std::string command : {"", "nemo %s"}) {
    set_command(command);
    for (const char* path : {"", "x.txt", "-rf", "docs/x.txt"}) {
      SCOPED_TRACE(command + " / " + path);
      EXPECT_FALSE(shell_ops::reveal_in_file_manager(path));
    }
  }
  EXPECT_TRUE(file_manager_calls().empty());
  EXPECT_TRUE(read_argv_logs(m_argv_dir).empty());
}

TEST_F(ShellOpsTest, CustomCommandGetsThePathAsOneArgument) {
  // Quotes, separators, substitutions, a "%s" and a leading dash: none may
  // change what runs or what it receives.
  const std::string path =
      m_home.write("it's \"a b\"; $(touch pwned) `touch pwned` | %s & x/--select -e $HOME\t*.txt");
  start_file_manager("answer");

  struct Case {
    const char* command;
    Argv argv;
  };
  // The command is split into words before the path is put in, so its blanks and quotes never
  // split an argument. Without %s the path goes last. In "nemo %s; touch pwned" the semicolon is
  // plain text that sticks to the path, and "touch" is just another argument. The %s inside the
  // path itself is not replaced again.
  const Case cases[] = {
      {"nemo %s", {"nemo", path}},
      {"dolphin --select %s %s", {"dolphin", "--select", path, path}},
      {"thunar", {"thunar", path}},
      {"  nemo   --no-desktop  ", {"nemo", "--no-desktop", path}},
      {"nemo --path=%s", {"nemo", "--path=" + path}},
      {"nemo '%s'", {"nemo", path}},
      {"nemo %s; touch pwned", {"nemo", path + ";", "touch", "pwned"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    set_command(c.command);
    EXPECT_TRUE(shell_ops::reveal_in_file_manager(path));
    EXPECT_EQ(started_program(), c.argv);
  }
  // A custom command takes the place of the bus call even though a file manager is running.
  EXPECT_TRUE(file_manager_calls().empty());
  // The working directory is the temporary home, so a "touch pwned" run by a shell would have left
  // its file here.
  EXPECT_NE(::access(m_home.path("pwned").c_str(), F_OK), 0);
}

TEST_F(ShellOpsTest, CustomCommandThatCannotStartFailsWithoutFallBack) {
  const std::string file = m_home.write("x.txt");
  // An executable entry: a placeholder in the program word would run it.
  const std::string program = m_home.symlink(m_session->standin_dir + "/record_argv", "tool");
  start_file_manager("answer");
  // A missing program, an open quote, nothing but blanks, and a placeholder in the program word.
  // Blanks are an error here, not the same as the empty command that selects the bus.
  for (const char* command : {"no-such-file-manager-here %s", "nemo 'unterminated", "   ", "%s", "%s --select",
                              "/opt/%s/nemo"}) {
    SCOPED_TRACE(command);
    set_command(command);
    EXPECT_FALSE(shell_ops::reveal_in_file_manager(file));
    EXPECT_FALSE(shell_ops::reveal_in_file_manager(program));
  }
  EXPECT_TRUE(file_manager_calls().empty());
  // The one program these commands could have started records itself.
  set_command("nemo");
  EXPECT_TRUE(shell_ops::reveal_in_file_manager(file));
  // Exactly one record is expected, so anything started by the commands above would show up here
  // as a second one.
  EXPECT_EQ(started_program(), (Argv{"nemo", file}));
}

TEST_F(ShellOpsTest, DetectPrefersTheRunningFileManagerOverTheDefaultApplication) {
  EXPECT_EQ(shell_ops::detect_file_manager(), DesktopSession::kFolderAppName);

  struct Case {
    const char* comm;
    const char* name;
  };
  // The name comes from the running process: the first letter is capitalised, trailing blanks go,
  // and a byte that is not UTF-8 becomes U+FFFD. That literal is split because "ca" would
  // otherwise be read as more hex digits.
  const Case cases[] = {
      {"nemo-desktop", "Nemo-desktop"},
      {"Dolphin", "Dolphin"},
      {"9fm ", "9fm"},
      {"\xff" "caja", "\xEF\xBF\xBD" "caja"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_file_manager("answer", c.comm);
    EXPECT_EQ(shell_ops::detect_file_manager(), c.name);
    stop_file_manager();
  }
  // With the file manager gone the default application is named again, so the earlier answer was
  // not remembered.
  EXPECT_EQ(shell_ops::detect_file_manager(), DesktopSession::kFolderAppName);
}

TEST_F(ShellOpsTest, OpenUrlHandsTheLinkOverUnchanged) {
  // The ampersand and the $( ) would be acted on by a shell, and the %20 would change if the link
  // were decoded or encoded again.
  const std::string url = "https://example.org/a%20b?q=1&r=$(touch pwned)";
  shell_ops::open_url(url);
  EXPECT_EQ(started_program(), (Argv{"open-url", url}));
}

// Plays the user in front of the folder chooser: once it is on screen, notes
// how it looks and accepts folder (or cancels when folder is empty).
struct ChooserUser {
  GtkWindow* parent = nullptr;
  std::string folder;
  std::string title;
  bool modal = false;
  bool transient_for_parent = false;
  // Set once the chooser has accepted the request, so later ticks wait for the result and do not
  // select again.
  bool selecting = false;

  // Runs from the main loop while pick_folder is waiting for its dialog, which is the only time
  // the test can act as the user.
  static gboolean on_tick(gpointer data) {
    auto* user = static_cast<ChooserUser*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
      if (!GTK_IS_FILE_CHOOSER_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
      GtkWindow* dialog = GTK_WINDOW(w->data);
      // A window without a title gives null, which a std::string must not be built from.
      user->title = gtk_window_get_title(dialog) ? gtk_window_get_title(dialog) : "";
      user->modal = gtk_window_get_modal(dialog);
      user->transient_for_parent = gtk_window_get_transient_for(dialog) == user->parent;
      if (user->folder.empty()) {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        continue;
      }
      // Selecting waits for the folder's listing: accept once it shows.
      gchar* selected = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
      // The name is null until something is selected. Accepting before it equals the wanted folder
      // would return another one.
      if (selected && user->folder == selected)
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
      else if (!user->selecting)
        user->selecting = gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dialog), user->folder.c_str());
      g_free(selected);
    }
    g_list_free(windows);
    // The timer keeps running until the test removes it by its id, so it must not end itself here.
    return G_SOURCE_CONTINUE;
  }
};

TEST_F(ShellOpsTest, FolderChooserGivesTheChosenFolderOrNothing) {
  const std::string folder = m_home.mkdir("projects/mine");
  GtkWidget* parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  for (const std::string& answer : {folder, std::string()}) {
    SCOPED_TRACE(answer.empty() ? "cancel" : "accept");
    ChooserUser user;
    user.parent = GTK_WINDOW(parent);
    user.folder = answer;
    // Has to be set up before pick_folder, which does not return until the dialog has been
    // answered.
    const guint source = g_timeout_add(20, ChooserUser::on_tick, &user);
    EXPECT_EQ(shell_ops::pick_folder(GTK_WINDOW(parent)), answer);
    // The timer holds a pointer to user, so it must be gone before user goes out of scope at the
    // end of this round.
    g_source_remove(source);
    // These values are only filled in when a tick finds the dialog, so they also show that one
    // really was on screen.
    EXPECT_EQ(user.title, "Choose folder");
    EXPECT_TRUE(user.modal);
    EXPECT_TRUE(user.transient_for_parent);
  }
  gtk_widget_destroy(parent);
}

}  // namespace
