// SPDX-License-Identifier: GPL-3.0-or-later
// The cleaning flow on real temporary trees, driven through the same calls
// a click makes: the footer's delete button, the confirmation dialog, the
// clean worker, the poll tick that collects it and the failed-items dialog.
#include <ftw.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "app.h"
#include "child_process.h"
#include "dead_mount.h"
#include "format.h"
#include "git_repo.h"
#include "i18n.h"
#include "keep_list.h"
#include "race.h"
#include "settings.h"
#include "temp_home.h"

namespace {

constexpr int64_t MB = 1024 * 1024;
constexpr uid_t NOBODY = 65534;

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

Item entry(const std::string& path, int64_t size, bool selected = true) {
  Item it;
  it.path = path;
  it.name = path.substr(path.rfind('/') + 1);
  it.set_extras().detail = "original detail";
  it.size = size;
  it.size_known = true;
  it.selected = selected;
  return it;
}

CatState category(const std::string& id, std::vector<Item> items) {
  CatState c;
  c.def.id = id;
  c.def.path = "/somewhere/" + id;
  c.items = std::move(items);
  c.did_scan = true;
  return c;
}

std::vector<std::string> paths_of(const App& app) {
  std::vector<std::string> out;
  for (const CatState& cat : app.m_cats)
    for (const Item& it : cat.items) out.push_back(it.path);
  return out;
}

// What a frame registers while the footer shows a selection.
void register_footer(App& app) {
  app.m_targets.clear();
  app.m_targets.push_back({RectF{900, 660, 180, 36}, App::Act::Clean, 0});
}

// What a frame registers while the dialog overlay is open: the backdrop,
// then one target per button.
void register_dialog(App& app) {
  app.m_targets.clear();
  app.m_targets.push_back({RectF{0, 0, 1100, 720}, App::Act::CloseOverlay, App::BACKDROP_INDEX});
  for (size_t i = 0; i < app.m_dialog_buttons.size(); ++i)
    app.m_targets.push_back({RectF{400.0f + 150.0f * i, 400, 140, 36}, App::Act::DialogButton, app.m_dialog_buttons[i].id});
}

void click_delete(App& app) {
  register_footer(app);
  app.on_click(950, 670, false);
}

void click_dialog_button(App& app, int id) {
  register_dialog(app);
  for (size_t i = 0; i < app.m_dialog_buttons.size(); ++i)
    if (app.m_dialog_buttons[i].id == id) {
      app.on_click(400 + 150.0 * i + 10, 410, false);
      return;
    }
  ADD_FAILURE() << "no dialog button " << id;
}

// Runs poll ticks until the worker has been collected.
void wait_for_worker(App& app) {
  while (app.m_worker.joinable()) {
    if (app.m_worker_running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    app.on_poll();
  }
}

void clean_selection(App& app) {
  click_delete(app);
  ASSERT_EQ(app.m_overlay, App::Overlay::Dialog);
  click_dialog_button(app, App::CMD_CLEAN_CONFIRM);
  wait_for_worker(app);
}

// The disk space the tree at root takes: every entry's allocated blocks, each
// file once however many links it has inside the tree.
int64_t allocated(const std::string& root) {
  static int64_t total;
  total = 0;
  nftw(
      root.c_str(),
      [](const char*, const struct stat* st, int, struct FTW*) {
        total += static_cast<int64_t>(st->st_blocks) * 512;
        return 0;
      },
      16, FTW_PHYS);
  return total;
}

// Runs body in a forked child that dropped to nobody, so that permissions
// refuse what root could do; returns what the body reported.
std::string run_as_nobody(const std::function<std::string()>& body) {
  const ChildOutcome outcome = run_in_child([&] { return drop_to_nobody() ? body() : "could not drop privileges"; });
  return outcome.ok() ? outcome.output : outcome.output + "\nchild did not exit cleanly";
}

class CleanTest : public ::testing::Test {
 protected:
  void SetUp() override { I18n::instance().set_language("en"); }
  TempHome home;
  App app;
};

TEST_F(CleanTest, ConfirmationNamesCountAndSizeAndNothingSelectedOpensNothing) {
  app.m_cats.push_back(category("c", {entry("/x/a", 1 * MB), entry("/x/b", 2 * MB), entry("/x/c", -1),
                                      entry("/x/d", 5 * MB, false)}));
  click_delete(app);
  EXPECT_EQ(app.m_overlay, App::Overlay::Dialog);
  EXPECT_EQ(app.m_dialog_title, "Delete permanently?");
  // What goes, the largest first, an unmeasured one without a size.
  EXPECT_EQ(app.m_dialog_message,
            "3 items · 3.00 MB\n\u2022 b  2.00 MB\n\u2022 a  1.00 MB\n\u2022 c\n\nThis cannot be undone. Caches and "
            "build folders are recreated by their tools; anything marked Risky is not.");
  ASSERT_EQ(app.m_dialog_buttons.size(), 2u);
  EXPECT_EQ(app.m_dialog_buttons[0].id, App::CMD_CLEAN_CONFIRM);
  EXPECT_EQ(app.m_dialog_buttons[0].label, "Delete permanently");
  EXPECT_TRUE(app.m_dialog_buttons[0].destructive);
  EXPECT_EQ(app.m_dialog_buttons[1].id, App::CMD_CANCEL);
  EXPECT_TRUE(app.m_dialog_buttons[1].cancel);

  App empty;
  empty.m_cats.push_back(category("c", {entry("/x/a", MB, false)}));
  click_delete(empty);
  EXPECT_EQ(empty.m_overlay, App::Overlay::None);
}

// An entry left to its tool may carry a tick from elsewhere (a settings
// file, an older version): the confirmation names what the clean deletes,
// and the clean deletes nothing else.
TEST_F(CleanTest, ConfirmationAndCleanTakeTheSameEntriesNeverOneLeftToItsTool) {
  const std::string going = home.mkdir("cache/going");
  const std::string tools = home.mkdir("cache/store");
  home.write("cache/going/f", std::string(4096, 'x'));
  home.write("cache/store/f", std::string(4096, 'x'));
  Item left = entry(tools, 2 * MB);
  left.set_extras().tool_command = "store prune";
  app.m_cats.push_back(category("c", {entry(going, 1 * MB), left}));
  click_delete(app);
  ASSERT_EQ(app.m_overlay, App::Overlay::Dialog);
  EXPECT_EQ(app.m_dialog_message.rfind("1 item · 1.00 MB\n\u2022 going  1.00 MB\n\n", 0), 0u) << app.m_dialog_message;
  click_dialog_button(app, App::CMD_CLEAN_CONFIRM);
  wait_for_worker(app);
  EXPECT_FALSE(std::filesystem::exists(going));
  EXPECT_TRUE(std::filesystem::exists(tools + "/f"));
}

TEST_F(CleanTest, ConfirmationNamesTheFiveLargestAndCountsTheRest) {
  std::vector<Item> items;
  for (int i = 1; i <= 8; ++i) items.push_back(entry("/x/e" + std::to_string(i), i * MB));
  app.m_cats.push_back(category("c", std::move(items)));
  click_delete(app);
  const std::string& message = app.m_dialog_message;
  EXPECT_EQ(message.substr(0, message.find("\n\n")),
            "8 items · 36.00 MB\n\u2022 e8  8.00 MB\n\u2022 e7  7.00 MB\n\u2022 e6  6.00 MB\n\u2022 e5  5.00 MB\n"
            "\u2022 e4  4.00 MB\nand 3 more");

  // In a right-to-left language names keep their own direction, sizes and the count stay left to right.
  I18n::instance().set_language("ar");
  app.m_rtl = true;
  click_delete(app);
  EXPECT_NE(app.m_dialog_message.find("\u2022 \u2068e8\u2069  \u20668.00 MB\u2069"), std::string::npos)
      << app.m_dialog_message;
  EXPECT_NE(app.m_dialog_message.find("\u20663\u2069"), std::string::npos);
}

TEST_F(CleanTest, ConfirmationTellsNamesThatReadAlikeByTheirFolder) {
  app.m_cats.push_back(category("c", {entry("/p/api/node_modules", 3 * MB), entry("/p/web/node_modules", 2 * MB),
                                      entry("/p/web/.venv", 1 * MB)}));
  click_delete(app);
  const std::string& message = app.m_dialog_message;
  EXPECT_EQ(message.substr(0, message.find("\n\n")),
            "3 items · 6.00 MB\n\u2022 api/node_modules  3.00 MB\n\u2022 web/node_modules  2.00 MB\n"
            "\u2022 .venv  1.00 MB");
}

TEST_F(CleanTest, CancelOrEscapeInTheConfirmationDeletesNothing) {
  const std::string a = home.write("cache/a/file");
  app.m_cats.push_back(category("c", {entry(home.path("cache/a"), MB)}));

  click_delete(app);
  click_dialog_button(app, App::CMD_CANCEL);
  EXPECT_EQ(app.m_overlay, App::Overlay::None);

  click_delete(app);
  app.on_key(GDK_KEY_Escape, GdkModifierType(0));
  EXPECT_EQ(app.m_overlay, App::Overlay::None);

  EXPECT_FALSE(app.m_worker.joinable());
  EXPECT_FALSE(app.m_cleaning);
  EXPECT_TRUE(exists(a));
  EXPECT_EQ(paths_of(app).size(), 1u);
}

TEST_F(CleanTest, SuccessfulCleanRemovesEntriesAndReportsTheSpaceFreed) {
  const std::string a = home.mkdir("cache/a");
  home.write("cache/a/deep/file", std::string(10000, 'x'));
  const std::string b = home.write("cache/b");
  const std::string kept = home.write("cache/kept");
  const std::string documents = home.mkdir("Documents");  // protected: skipped without a word
  app.m_cats.push_back(category("one", {entry(a, 2 * MB), entry(kept, 9 * MB, false), entry(b, -1)}));
  app.m_cats.push_back(category("two", {entry(documents, 4 * MB)}));
  const int64_t freed = allocated(a) + allocated(b);
  ASSERT_GT(freed, 0);

  clean_selection(app);

  EXPECT_FALSE(exists(a));
  EXPECT_FALSE(exists(b));
  EXPECT_TRUE(exists(kept));
  EXPECT_TRUE(exists(documents));
  EXPECT_EQ(paths_of(app), (std::vector<std::string>{kept, documents}));
  EXPECT_FALSE(app.m_cats[1].items[0].selected) << "what was selected and stays is unticked";
  EXPECT_EQ(app.m_cats[1].items[0].size, allocated(documents)) << "and shows what it takes now";
  EXPECT_EQ(app.m_status_message, fmt::bytes(freed) + " freed") << "what the disk gave back, not the sizes listed";
  EXPECT_FALSE(app.m_status_failed);
  EXPECT_FALSE(app.m_cleaning);
  EXPECT_EQ(app.m_overlay, App::Overlay::None) << "no failed-items dialog";
  EXPECT_TRUE(app.m_manual.empty());
  EXPECT_TRUE(app.m_failed_paths.empty());
}

TEST_F(CleanTest, RightToLeftIsolatesNumbersInTheDialogAndTheFooter) {
  const std::string a = home.write("cache/a");
  app.m_rtl = true;
  app.m_cats.push_back(category("c", {entry(a, 2 * MB)}));
  const int64_t freed = allocated(a);
  click_delete(app);
  EXPECT_EQ(app.m_dialog_message.substr(0, app.m_dialog_message.find('\n')),
            "\u20661\u2069 item · \u20662.00 MB\u2069");
  click_dialog_button(app, App::CMD_CLEAN_CONFIRM);
  wait_for_worker(app);
  EXPECT_EQ(app.m_status_message, "\u2066" + fmt::bytes(freed) + "\u2069 freed");
}

TEST_F(CleanTest, OnlyProtectedSelectedChangesNothing) {
  const std::string documents = home.mkdir("Documents");
  app.m_status_message = "earlier";
  app.m_cats.push_back(category("c", {entry(documents, MB), entry("/usr", MB)}));
  clean_selection(app);
  EXPECT_TRUE(exists(documents));
  EXPECT_EQ(paths_of(app).size(), 2u);
  EXPECT_EQ(app.m_status_message, "earlier");
  EXPECT_EQ(app.m_overlay, App::Overlay::None);
  EXPECT_FALSE(app.m_cleaning);
}

// A folder that holds something kept is refused below the interface, also
// when it was ticked before the keeping; the rest of the selection goes and
// nothing kept lands in the list for removal by hand.
TEST_F(CleanTest, AFolderHoldingAKeptOneStaysAndTheRestGoes) {
  const std::string project = home.mkdir("code/app");
  const std::string kept = home.write("code/app/node_modules/pkg/index.js");
  const std::string other = home.mkdir("code/other/node_modules");
  keep_list::set({home.path("code/app/node_modules")});
  app.m_cats.push_back(category("c", {entry(project, 2 * MB), entry(other, MB)}));
  clean_selection(app);
  EXPECT_TRUE(exists(kept));
  EXPECT_FALSE(exists(other));
  EXPECT_EQ(paths_of(app), std::vector<std::string>{project});
  EXPECT_TRUE(app.m_manual.empty());
  EXPECT_EQ(app.m_overlay, App::Overlay::None) << "no failed-items dialog";
  EXPECT_NE(app.m_status_message.find("freed"), std::string::npos) << app.m_status_message;

  // Only the holder ticked: nothing goes, and the footer says why.
  app.m_cats[0].items[0].selected = true;
  clean_selection(app);
  EXPECT_TRUE(exists(kept));
  EXPECT_EQ(app.m_status_message, "Kept by you");
  EXPECT_TRUE(app.m_manual.empty());
  keep_list::set({});
}

TEST_F(CleanTest, ConfirmingWhileAWorkerIsAttachedDoesNothing) {
  const std::string a = home.write("cache/a");
  app.m_cats.push_back(category("c", {entry(a, MB)}));
  click_delete(app);

  // A scan in progress holds the one worker slot.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  app.m_scanning = true;
  app.m_worker_running = true;
  app.m_worker = std::thread([&app = app, released] {
    released.wait();
    app.m_worker_running = false;
  });

  click_dialog_button(app, App::CMD_CLEAN_CONFIRM);
  EXPECT_EQ(app.m_overlay, App::Overlay::None);
  EXPECT_FALSE(app.m_cleaning);
  release.set_value();
  wait_for_worker(app);
  EXPECT_TRUE(exists(a));
  EXPECT_EQ(paths_of(app), (std::vector<std::string>{a}));
}

TEST_F(CleanTest, ACleanThatGetsNoThreadTouchesNothing) {
  const std::string a = home.write("cache/a");
  give_tree_to(home.root(), NOBODY);
  app.m_cats.push_back(category("c", {entry(a, MB)}));
  const std::string report = run_as_nobody([&] {
    const struct rlimit none = {0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) return std::string("setrlimit failed");
    clean_selection(app);
    std::ostringstream out;
    out << "cleaning " << app.m_cleaning << " worker " << app.m_worker.joinable() << " overlay "
        << static_cast<int>(app.m_overlay) << " entries " << paths_of(app).size();
    return out.str();
  });
  EXPECT_EQ(report, "cleaning 0 worker 0 overlay 0 entries 1");
  EXPECT_TRUE(exists(a));
}

TEST_F(CleanTest, RevealWithoutAFileManagerExplainsWithThePath) {
  SettingsStore::instance().mutable_get().file_manager_command = "/nonexistent/file-manager %s";
  app.reveal_or_explain("/home/ana/x");
  EXPECT_EQ(app.m_overlay, App::Overlay::Dialog);
  EXPECT_EQ(app.m_dialog_title, "Could not open the file manager");
  EXPECT_EQ(app.m_dialog_message, "No file manager answered. The folder is here:\n\n/home/ana/x");
  ASSERT_EQ(app.m_dialog_buttons.size(), 1u);
  EXPECT_EQ(app.m_dialog_buttons[0].label, "Close");
  EXPECT_TRUE(app.m_dialog_buttons[0].cancel);

  App answered;
  SettingsStore::instance().mutable_get().file_manager_command = "true";
  answered.reveal_or_explain("/home/ana/x");
  EXPECT_EQ(answered.m_overlay, App::Overlay::None);
}

TEST_F(CleanTest, RescanKeepsTheManualList) {
  home.mkdir(".gradle/caches/modules-2");
  app.m_manual.push_back(entry("/elsewhere/stuck", MB, false));
  app.m_manual[0].set_extras().detail = "No access from inside this app";
  app.m_status_message = "1.00 MB freed";
  app.on_key(GDK_KEY_F5, GdkModifierType(0));
  wait_for_worker(app);
  ASSERT_EQ(app.m_manual.size(), 1u);
  EXPECT_EQ(app.m_manual[0].path, "/elsewhere/stuck");
  EXPECT_EQ(app.m_manual[0].extras().detail, "No access from inside this app");
  EXPECT_EQ(app.m_status_message, "");
  EXPECT_FALSE(app.m_cats.empty());
}

TEST_F(CleanTest, ApplyDeletionRemovesEveryCopyAndKeepsOrderAndManualList) {
  app.m_cats.push_back(category("a", {entry("/p/1", 1), entry("/p/2", 1), entry("/p/3", 1)}));
  app.m_cats.push_back(category("b", {entry("/p/2", 1), entry("/p/4", 1)}));
  app.m_manual.push_back(entry("/p/2", 1, false));
  app.apply_deletion({"/p/2", "/p/4", "/p/missing"});
  EXPECT_EQ(paths_of(app), (std::vector<std::string>{"/p/1", "/p/3"}));
  ASSERT_EQ(app.m_manual.size(), 1u);
  app.apply_deletion({});
  EXPECT_EQ(paths_of(app).size(), 2u);
}

// The categories of the catalog built for this home, listed and measured as
// a scan does, every entry selected.
std::vector<CatState> scanned_and_selected(App& app, const TempHome& home, const std::vector<std::string>& ids) {
  catalog::set_projects_root(home.root());  // a folder of this home's own rebuilds the catalog for it
  std::vector<CatState> out;
  for (const std::string& id : ids)
    for (const CategoryDef& def : catalog::all()) {
      if (def.id != id) continue;
      CatState cat;
      cat.def = def;
      app.scan_category(cat);
      for (Item& item : cat.items) item.selected = true;
      cat.did_scan = true;
      out.push_back(std::move(cat));
    }
  return out;
}

// Everything below root by relative path, with owner and size: equal
// listings before and after mean nothing of the tree was touched.
std::string listing(const std::string& root) {
  static std::string* out;
  static size_t prefix;
  std::string text;
  out = &text;
  prefix = root.size();
  nftw(
      root.c_str(),
      [](const char* p, const struct stat* st, int, struct FTW*) {
        *out += std::string(p).substr(prefix) + " " + std::to_string(st->st_uid) + " " +
                std::to_string(st->st_mode & 07777) + " " + std::to_string(st->st_size) + "\n";
        return 0;
      },
      16, FTW_PHYS);
  return text;
}

// Rootless container storage holds files of the user's sub-UIDs. Its entries
// carry their tool's command from the scan on; a clean, run as the user,
// removes nothing of them even when they are marked selected, and lists
// none of them; the rest of the selection goes.
TEST_F(CleanTest, RootlessContainerStoresAreLeftToTheirOwnTools) {
  const std::string podman = ".local/share/containers/storage";
  home.write(podman + "/overlay/3c5f/diff/etc/passwd", "root:x:0:0::/root:/bin/sh\n");
  home.write(podman + "/overlay/3c5f/diff/home/app/notes", "mine");
  home.write(podman + "/overlay-images/images.json", "[]");
  home.write(podman + "/volumes/db/_data/pg_hba.conf", "local all all trust\n");
  home.write(".local/share/docker/overlay2/9a1e/diff/usr/bin/app", "elf");
  home.write(".local/share/docker/volumes/cache/_data/blob", "data");
  const std::string pip = home.write(".cache/pip/http/0/1/wheel", "w");
  give_tree_to(home.root(), NOBODY);
  // Made as root: what the containers' own users wrote, under sub-UIDs.
  for (const char* rel : {"/overlay/3c5f/diff/etc", "/overlay/3c5f/diff/etc/passwd", "/volumes/db/_data",
                          "/volumes/db/_data/pg_hba.conf"})
    ASSERT_EQ(lchown(home.path(podman + rel).c_str(), 100000, 100000), 0) << rel;
  ASSERT_EQ(lchown(home.path(".local/share/docker/overlay2/9a1e/diff/usr").c_str(), 100999, 100999), 0);
  const std::string podman_before = listing(home.path(podman));
  const std::string docker_before = listing(home.path(".local/share/docker"));

  // Scanned in the child as well: a process that forks once its walks have
  // started threads cannot start new ones in the child under every toolchain.
  const std::string report = run_as_nobody([&] {
    std::ostringstream out;
    app.m_cats = scanned_and_selected(app, home, {"podmanStorage", "dockerRootless", "pipCache"});
    out << "categories " << app.m_cats.size() << "\n";
    for (const CatState& cat : app.m_cats)
      for (const Item& item : cat.items)
        if (!item.extras().tool_command.empty()) out << "left to " << item.extras().tool_command << "\n";
    clean_selection(app);
    out << "manual " << app.m_manual.size() << "\n";
    for (const CatState& cat : app.m_cats) out << cat.def.id << " keeps " << cat.items.size() << "\n";
    out << "dialog " << static_cast<int>(app.m_overlay) << "\n";
    return out.str();
  });

  EXPECT_EQ(report,
            "categories 3\n"
            "left to podman system reset\n"
            "left to podman system reset\n"
            "left to podman system reset\n"
            "left to docker system prune\n"
            "left to docker system prune\n"
            "manual 0\n"
            "podmanStorage keeps 3\n"
            "dockerRootless keeps 2\n"
            "pipCache keeps 0\n"
            "dialog 0\n");
  EXPECT_EQ(listing(home.path(podman)), podman_before);
  EXPECT_EQ(listing(home.path(".local/share/docker")), docker_before);
  EXPECT_FALSE(exists(pip));
}

// An entry left to its tool cannot be ticked by a click, the keyboard or an
// assistive technology (all of which activate its card), nor by "Safe
// ones"; its size counts neither as storage to reclaim nor as safe.
TEST_F(CleanTest, ContainerStoresCannotBeTickedAndAreLeftOutOfTheTotals) {
  Item overlay = entry("/x/storage/overlay", 700 * MB, false);
  Item volumes = entry("/x/storage/volumes", 300 * MB, false);
  for (Item* item : {&overlay, &volumes}) item->set_extras().tool_command = "podman system reset";
  volumes.safety = Safe;
  CatState podman = category("podmanStorage", {overlay, volumes});
  podman.def.tool_command = "podman system reset";
  app.m_cats.push_back(podman);
  app.m_cats.push_back(category("pipCache", {entry("/x/pip", 2 * MB, false)}));
  app.m_selection = "podmanStorage";

  app.activate(App::Act::ToggleItem, 0);
  app.activate(App::Act::ToggleItem, 1);
  app.activate(App::Act::SelectAllSafe, 0);
  std::lock_guard<std::mutex> lock(app.m_mutex);
  EXPECT_EQ(app.selected_count(), 0);
  EXPECT_FALSE(app.has_safe_to_select(app.m_cats[0]));
  EXPECT_TRUE(app.has_safe_to_select(app.m_cats[1]));
  EXPECT_EQ(app.total_reclaimable(), 2 * MB);
  EXPECT_EQ(app.safe_reclaimable(), 2 * MB);
  EXPECT_EQ(app.left_to_tools(), 1000 * MB);
  app.sum_frame_totals();
  EXPECT_EQ(app.m_frame.total, 2 * MB);
  EXPECT_EQ(app.m_frame.safe, 2 * MB);
  EXPECT_EQ(app.m_frame.left_to_tools, 1000 * MB);
  EXPECT_EQ(app.category_size_text(app.m_cats[0], app.m_frame.size_of(0)), "1,000.00 MB left to its tool");
}

// The Hugging Face token lies in HF_HOME, beside the hub's folders. With
// the Xet cache moved to that folder itself, the row offers the folder
// whole: picked and cleaned, it stays with all it holds. A listing of the
// folder's entries never shows the token, and cleaning all it shows leaves
// the token alone.
TEST_F(CleanTest, TheSignInTokenStaysWhenTheFolderHoldingItIsCleaned) {
  const std::string hf = home.mkdir("ml/hf");
  const std::string token = home.write("ml/hf/token", "hf_secret");
  const std::string stored = home.write("ml/hf/stored_tokens", "[work]\nhf_token = hf_x\n");
  const std::string blob = home.write("ml/hf/hub/models--gpt2/blobs/3d8a", std::string(8192, 'b'));
  const std::string chunk = home.write("ml/hf/chunk-cache/aa/01", std::string(4096, 'c'));
  set_env("HF_HOME", hf.c_str());
  set_env("HF_XET_CACHE", hf.c_str());
  app.m_cats = scanned_and_selected(app, home, {"huggingfaceXet"});
  ASSERT_EQ(app.m_cats.size(), 1u);
  ASSERT_EQ(paths_of(app), std::vector<std::string>{hf});
  clean_selection(app);
  for (const std::string& path : {token, stored, blob, chunk}) EXPECT_TRUE(exists(path)) << path;
  EXPECT_EQ(paths_of(app), std::vector<std::string>{hf});
  EXPECT_TRUE(app.m_manual.empty());

  CatState entries = category("hfHome", {});
  entries.def.path = hf;
  entries.def.listing = ChildItems;
  app.scan_category(entries);
  for (Item& item : entries.items) item.selected = true;
  app.m_cats = {entries};
  std::vector<std::string> listed = paths_of(app);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{home.path("ml/hf/chunk-cache"), home.path("ml/hf/hub")}));
  clean_selection(app);
  EXPECT_TRUE(exists(token));
  EXPECT_TRUE(exists(stored));
  EXPECT_FALSE(exists(blob));
  EXPECT_FALSE(exists(chunk));
  EXPECT_TRUE(paths_of(app).empty());
}

// A pnpm-like store whose files are hard-linked into a project: cleaning the
// store reports the space it really gave back, not the size it was listed at.
TEST_F(CleanTest, ACleanOfALinkedStoreReportsOnlyWhatWasFreed) {
  const std::string store = home.mkdir(".local/share/pnpm/store");
  const std::string linked = home.write(".local/share/pnpm/store/v3/files/00/aaaa", std::string(200000, 'a'));
  home.write(".local/share/pnpm/store/v3/files/01/bbbb", std::string(50000, 'b'));
  const std::string in_project = home.mkdir("code/app/node_modules/.pnpm/a@1.0.0/node_modules/a") + "/index.js";
  ASSERT_EQ(link(linked.c_str(), in_project.c_str()), 0);
  struct stat st;
  ASSERT_EQ(lstat(linked.c_str(), &st), 0);
  const int64_t freed = allocated(store) - static_cast<int64_t>(st.st_blocks) * 512;

  app.m_cats = scanned_and_selected(app, home, {"pnpmStore"});
  ASSERT_EQ(app.m_cats.size(), 1u);
  ASSERT_EQ(app.m_cats[0].items.size(), 1u);
  EXPECT_EQ(app.m_cats[0].items[0].size, allocated(store)) << "listed at its whole size";
  clean_selection(app);
  EXPECT_FALSE(exists(store));
  EXPECT_EQ(read_file(in_project), std::string(200000, 'a'));
  EXPECT_EQ(app.m_status_message, fmt::bytes(freed) + " freed");
}

// Two of five deletions fail, for two different reasons, in a child that
// runs as nobody; a protected sixth entry is left out without a word. The
// same selection is then cleaned again.
TEST_F(CleanTest, FailedDeletionsLandOnceInTheManualListWithTheirReasons) {
  const std::string a = home.write("cache/a");
  const std::string b = home.mkdir("cache/b");
  home.write("cache/b/inner/file");
  const std::string c = home.write("cache/c");
  const std::string refused = home.mkdir("cache/refused");  // holds a read-only folder
  home.write("cache/refused/ro/file");
  home.write("cache/refused/loose");
  const std::string locked = home.mkdir("locked");  // the parent cannot be read
  const std::string unreachable = home.write("locked/d");
  const std::string documents = home.mkdir("Documents");
  give_tree_to(home.root(), NOBODY);
  ASSERT_EQ(lchown(home.path("cache/refused/ro").c_str(), 0, 0), 0);  // someone else's read-only folder
  ASSERT_EQ(chmod(home.path("cache/refused/ro").c_str(), 0555), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0333), 0);

  app.m_cats.push_back(category("one", {entry(a, MB), entry(b, MB), entry(refused, 3 * MB)}));
  app.m_cats.push_back(category("two", {entry(c, MB), entry(unreachable, MB), entry(documents, MB)}));

  const std::string report = run_as_nobody([&] {
    std::ostringstream out;
    clean_selection(app);
    for (const std::string& p : paths_of(app)) out << "left " << p << "\n";
    for (const Item& m : app.m_manual) out << "manual " << m.path << " | " << m.extras().detail << " | " << m.selected << "\n";
    out << "status " << app.m_status_message << "\n";
    out << "dialog " << app.m_dialog_title << " | " << app.m_dialog_message << "\n";
    for (const App::DialogButton& button : app.m_dialog_buttons) out << "button " << button.id << " " << button.label << "\n";

    for (const CatState& cat : app.m_cats)
      for (const Item& item : cat.items)
        if (item.path == refused) out << "refused measures " << (item.size == allocated(refused) ? "what is left" : "wrong") << "\n";
    for (const Item& m : app.m_manual)
      if (!m.extras().fix_command.empty()) out << "command " << m.extras().fix_command << "\n";

    // "Close", then the same entries once more.
    click_dialog_button(app, App::CMD_CANCEL);
    for (CatState& cat : app.m_cats)
      for (Item& item : cat.items) item.selected = item.path == refused || item.path == unreachable;
    clean_selection(app);
    out << "again manual " << app.m_manual.size() << "\n";
    out << "again dialog " << app.m_dialog_message << "\n";
    click_dialog_button(app, App::CMD_SHOW_MANUAL);
    out << "selection " << app.m_selection << " overlay " << static_cast<int>(app.m_overlay) << "\n";
    return out.str();
  });
  chmod(locked.c_str(), 0755);

  // Outside a sandbox the file manager is offered for nothing: it could do
  // no better. Root's folder needs an administrator; the user's own locked
  // folder is the user's to open up.
  const std::string explanation =
      "2 items could not be deleted here.\n"
      "Files of another user: only an administrator can remove them. The list has the command.\n"
      "The list says what stopped each one.";
  EXPECT_EQ(report, "left " + refused + "\n" +          //
                        "left " + unreachable + "\n" +  //
                        "left " + documents + "\n" +    //
                        "manual " + refused + " | No permission: it belongs to root | 0\n" +
                        "manual " + unreachable + " | No permission | 0\n" +
                        "status 24 KB freed, 16 KB could not be deleted\n" +
                        "dialog Could not delete everything | 24 KB freed, 16 KB could not be deleted\n" + explanation +
                        "\n" + "button 3 Show the list\n" + "button 0 Close\n" +
                        "refused measures what is left\n" +
                        "command sudo rm -r -- '" + refused + "'\n" +
                        "again manual 2\n" +
                        "again dialog 0 B freed, 16 KB could not be deleted\n" + explanation + "\n" +
                        "selection __manual__ overlay 0\n");
  EXPECT_FALSE(exists(a));
  EXPECT_FALSE(exists(b));
  EXPECT_FALSE(exists(c));
  EXPECT_FALSE(exists(home.path("cache/refused/loose"))) << "what could go, went";
  EXPECT_TRUE(exists(home.path("cache/refused/ro/file")));
  EXPECT_TRUE(exists(unreachable));
  EXPECT_TRUE(exists(documents));
}

// Files added to git after the scan proved a folder generated keep it: the
// clean reads the index again and lists the folder with the reason.
TEST_F(CleanTest, AFolderTrackedSinceTheScanIsKeptAndListedWithTheReason) {
  home.write("p/package.json", "{}");
  home.write("p/.gitignore", "dist/\nout/\n");
  home.write("p/dist/app.js");
  home.write("p/out/app.js");
  const std::string dist = home.path("p/dist");
  const std::string out = home.path("p/out");
  git_commit_all(home.path("p"));
  Item tracked_later = entry(dist, MB);
  Item still_ignored = entry(out, MB);
  tracked_later.verdict.state = still_ignored.verdict.state = provenance::State::Proven;
  app.m_cats.push_back(category("buildDirs", {tracked_later, still_ignored}));
  git(home.path("p"), "add -f dist/app.js");
  const std::string out_before = home.path("p/out-copy");
  ASSERT_EQ(system(("cp -a '" + out + "' '" + out_before + "'").c_str()), 0);

  clean_selection(app);
  EXPECT_TRUE(exists(home.path("p/dist/app.js")));
  EXPECT_FALSE(exists(out));
  EXPECT_EQ(paths_of(app), std::vector<std::string>{dist});
  ASSERT_EQ(app.m_manual.size(), 1u);
  EXPECT_EQ(app.m_manual[0].path, dist);
  EXPECT_EQ(app.m_manual[0].extras().detail, "Holds one file tracked by git");
  EXPECT_EQ(app.m_status_message, fmt::bytes(allocated(out_before)) + " freed, " + fmt::bytes(allocated(dist)) +
                                       " could not be deleted");
  EXPECT_TRUE(app.m_status_failed) << "the footer tells it as a failure";
  EXPECT_EQ(app.m_failed_paths, std::vector<std::string>{dist});
}

// Two of five deletions fail in a clean run as nobody: one entry's folder is
// exchanged with a link into a system tree after the selection was judged,
// while the clean is already removing the entry before it, so only the
// deletion's own guard can catch it; another lies in a folder nobody may
// search. /usr/local is a tmpfs stand-in in a private mount namespace, open
// to nobody, so that only the guard stands between the clean and its file.
TEST_F(CleanTest, AnEntryThatTurnsProtectedDuringTheCleanIsRefusedAndListedWithAPermissionFailure) {
  const std::string a = home.write("cache/a");
  const std::string c = home.write("cache/c/trigger");  // removing it is the moment of the exchange
  const std::string folder = home.mkdir("cache/p");
  const std::string turned = home.write("cache/p/target");
  const std::string b = home.write("cache/b");
  const std::string locked = home.mkdir("locked");
  const std::string unreachable = home.write("locked/d");
  const std::string link = home.symlink("/usr/local", "outside/p-link");
  give_tree_to(home.root(), NOBODY);
  ASSERT_EQ(chmod(home.root().c_str(), 0755), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0333), 0);

  const std::string cache_c = home.path("cache/c");
  app.m_cats.push_back(category("one", {entry(a, MB), entry(cache_c, MB), entry(turned, MB)}));
  app.m_cats.push_back(category("two", {entry(b, MB), entry(unreachable, MB)}));

  const std::string precious = "a system file that must survive";
  const ChildOutcome outcome = run_in_child([&]() -> std::string {
    if (!enter_private_mount_namespace()) return "skip: no private mount namespace here";
    if (mount("tmpfs", "/usr/local", "tmpfs", 0, "size=1m,mode=0777") != 0) return "skip: cannot mount over /usr/local";
    struct statfs fs;
    if (statfs("/usr/local", &fs) != 0 || fs.f_type != TMPFS_MAGIC) return "skip: /usr/local is not the stand-in";
    if (FILE* f = std::fopen("/usr/local/target", "wb")) {
      std::fwrite(precious.data(), 1, precious.size(), f);
      std::fclose(f);
    }
    if (!drop_to_nobody()) return "skip: cannot become nobody";
    auto swaps = std::make_shared<std::atomic<int>>(0);
    const bool held = hold_syscall({__NR_unlinkat}, "trigger", [=] {
      if (swaps->fetch_add(1) == 0 && !exchange(folder, link)) swaps->store(-100);
    });
    if (!held) return "skip: no seccomp user notification here";

    std::ostringstream out;
    clean_selection(app);
    out << "swaps " << swaps->load() << "\n";
    for (const std::string& p : paths_of(app)) out << "left " << p << "\n";
    for (const Item& m : app.m_manual) out << "manual " << m.path << " | " << m.extras().detail << "\n";
    out << "status " << app.m_status_message << "\n";
    out << "dialog " << app.m_dialog_message.substr(0, app.m_dialog_message.find('\n')) << "\n";
    out << "stand-in " << (read_file("/usr/local/target") == precious ? "intact" : "damaged") << "\n";
    return out.str();
  });
  chmod(locked.c_str(), 0755);
  ASSERT_TRUE(outcome.ok()) << "exit " << outcome.exit_code << " signal " << outcome.signal;
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "swaps 1\n"
                            "left " + turned + "\n" +
                            "left " + unreachable + "\n" +
                            "manual " + turned + " | A system folder\n" +
                            "manual " + unreachable + " | No permission\n" +
                            "status 16 KB freed, 8 KB could not be deleted\n"
                            "dialog 16 KB freed, 8 KB could not be deleted\n"
                            "stand-in intact\n");
  for (const std::string& gone : {a, cache_c, b}) EXPECT_FALSE(exists(gone)) << gone;
  EXPECT_TRUE(exists(unreachable));
}

// The folder holding a selected entry is renamed and replaced by a link to
// the user's documents while the clean removes the entry before it: the
// documents' entry of the same name stays, and the one checked is listed.
// As root, and as an ordinary user whose home it is, who may rename and
// delete all of it.
TEST_F(CleanTest, AFolderReplacedByALinkDuringTheCleanLeadsNowhere) {
  const std::string folder = home.path("cache/p");
  const std::string docs = home.path("docs");
  const std::string checked = home.path("cache/p/taxes");
  for (const bool as_user : {false, true}) {
    SCOPED_TRACE(as_user ? "as an ordinary user" : "as root");
    for (const char* rel : {"cache", "docs"}) remove_tree(home.path(rel));
    const std::string big = home.write("cache/big/trigger");  // removing it is the moment of the swap
    home.write("cache/p/taxes/2023.pdf", "kept");
    const std::string docs_taxes = home.write("docs/taxes/2024.pdf", "kept");
    if (as_user) give_tree_to(home.root(), NOBODY);
    app.m_cats.clear();
    app.m_cats.push_back(category("one", {entry(home.path("cache/big"), MB), entry(checked, MB)}));
    const ChildOutcome outcome = run_in_child([&]() -> std::string {
      if (as_user && !drop_to_nobody()) return "skip: cannot become nobody";
      auto swaps = std::make_shared<std::atomic<int>>(0);
      const bool held = hold_syscall({__NR_unlinkat}, "trigger", [=] {
        if (swaps->fetch_add(1) == 0 &&
            (::rename(folder.c_str(), (folder + "-old").c_str()) != 0 || ::symlink(docs.c_str(), folder.c_str()) != 0))
          swaps->store(-100);
      });
      if (!held) return "skip: no seccomp user notification here";
      std::ostringstream out;
      clean_selection(app);
      out << "swaps " << swaps->load() << "\n";
      for (const std::string& p : paths_of(app)) out << "left " << p << "\n";
      for (const Item& m : app.m_manual) out << "manual " << m.path << " | " << m.extras().detail << "\n";
      return out.str();
    });
    ASSERT_TRUE(outcome.ok()) << "exit " << outcome.exit_code << " signal " << outcome.signal;
    if (outcome.skipped()) GTEST_SKIP() << outcome.output;
    EXPECT_EQ(outcome.output, "swaps 1\nleft " + checked + "\nmanual " + checked +
                                  " | The folder changed since it was checked\n");
    EXPECT_EQ(read_file(docs_taxes), "kept");
    EXPECT_EQ(read_file(home.path("cache/p-old/taxes/2023.pdf")), "kept");
    EXPECT_FALSE(exists(big));
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A project's dependency folder with a network share mounted inside it,
// between two ordinary entries; the share has stopped answering.
class DeadMountCleanTest : public CleanTest {
 protected:
  void SetUp() override {
    CleanTest::SetUp();
    a = home.write("cache/a/file", std::string(30000, 'a'));
    modules = home.mkdir("code/app/node_modules");
    home.write("code/app/node_modules/pkg/index.js");
    c = home.write("cache/c", std::string(20000, 'c'));
    dead = std::make_unique<DeadMount>(modules + "/share");
    SKIP_UNLESS_MOUNTED(*dead);
    app.m_cats.push_back(category("one", {entry(home.path("cache/a"), MB), entry(modules, -1)}));
    app.m_cats.push_back(category("two", {entry(c, MB)}));
  }

  std::string a, modules, c;
  std::unique_ptr<DeadMount> dead;  // unmounted before the home goes
};

TEST_F(DeadMountCleanTest, TheCleanFinishesAndListsTheDeadEntryWithItsReason) {
  app.m_delete_seconds = 1.0;
  const int64_t freed = allocated(home.path("cache/a")) + allocated(c);
  const auto start = std::chrono::steady_clock::now();
  clean_selection(app);
  const double seconds = seconds_since(start);
  std::printf("clean of three entries, one dead, at a limit of 1 s: %.2f s\n", seconds);

  EXPECT_LT(seconds, 10.0);
  EXPECT_FALSE(exists(a));
  EXPECT_FALSE(exists(c));
  EXPECT_EQ(paths_of(app), std::vector<std::string>{modules});
  ASSERT_EQ(app.m_manual.size(), 1u);
  EXPECT_EQ(app.m_manual[0].path, modules);
  EXPECT_EQ(app.m_manual[0].extras().detail, "The location did not answer");
  // What lay before the share in the dependency folder went too, so at
  // least the two others were freed; of the dead entry no size is known.
  const std::string status = app.m_status_message;
  EXPECT_EQ(status.substr(status.find(" freed")), " freed, \u2026 could not be deleted") << status;
  EXPECT_GE(app.m_last_freed, freed);
  EXPECT_EQ(app.m_dialog_message.substr(app.m_dialog_message.find('\n') + 1, 33), "1 item could not be deleted here.");
  EXPECT_FALSE(app.m_cleaning);
}

// The entry lies on the dead share itself: already the guard's look at it
// waits, and that check has the same limit.
TEST_F(DeadMountCleanTest, AnEntryWhoseCheckBeforeDeletingHangsFailsTheSameWay) {
  app.m_delete_seconds = 1.0;
  app.m_cats[0].items[1] = entry(modules + "/share/lib", -1);
  clean_selection(app);
  EXPECT_FALSE(exists(a));
  EXPECT_FALSE(exists(c));
  ASSERT_EQ(app.m_manual.size(), 1u);
  EXPECT_EQ(app.m_manual[0].path, modules + "/share/lib");
  EXPECT_EQ(app.m_manual[0].extras().detail, "The location did not answer");
}

// The window closes while the clean waits on the share, at the limit a user
// has: the worker is collected at once, the App goes, and the deletion stuck
// in the kernel ends only once the share is aborted, touching nothing of
// the App. The entry after the dead one is left as it was.
TEST_F(DeadMountCleanTest, ClosingDuringTheCleanWaitsForNothing) {
  auto closing = std::make_unique<App>();
  closing->m_cats = std::move(app.m_cats);
  ASSERT_EQ(closing->m_delete_seconds, 45.0);
  // Should the close wait for the share after all, the share gives way in
  // the end and the test fails instead of hanging.
  std::promise<void> finished;
  std::thread safety_net([this, done = finished.get_future()] {
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) dead->abort();
  });
  click_delete(*closing);
  click_dialog_button(*closing, App::CMD_CLEAN_CONFIRM);
  for (int i = 0; i < 500 && exists(a); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(exists(a)) << "the clean did not start";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // now in the share

  const auto start = std::chrono::steady_clock::now();
  closing->end_worker();
  const double seconds = seconds_since(start);
  std::printf("closing during a clean stuck on a dead mount: %.3f s\n", seconds);
  EXPECT_LT(seconds, 5.0);
  EXPECT_FALSE(closing->m_worker.joinable());
  closing.reset();
  finished.set_value();
  safety_net.join();

  dead->abort();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the stuck deletion ends now
  EXPECT_TRUE(exists(c));
  EXPECT_TRUE(exists(modules));
}

// F5 or Control+r while a clean runs: the keys come back at once, the clean
// stays the one worker, and the scan starts when the clean is collected.
TEST_F(CleanTest, RescanDuringACleanWaitsForNothingAndFollowsTheClean) {
  home.mkdir(".gradle/caches/modules-2");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  app.m_cleaning = true;
  app.m_worker_running = true;
  app.m_worker = std::thread([&app = app, released] {
    released.wait();
    app.m_worker_running = false;
  });
  const std::thread::id clean = app.m_worker.get_id();
  // Ends the clean once the keys are checked, or, had a key waited for the
  // clean, after a while.
  std::promise<void> checked;
  std::thread safety_net([release = std::move(release), done = checked.get_future()]() mutable {
    done.wait_for(std::chrono::seconds(3));
    release.set_value();
  });

  app.on_key(GDK_KEY_F5, GdkModifierType(0));
  app.on_key(GDK_KEY_r, GDK_CONTROL_MASK);
  EXPECT_TRUE(app.m_worker_running) << "a key waited for the clean";
  EXPECT_TRUE(app.m_cleaning);
  EXPECT_FALSE(app.m_scanning);
  EXPECT_EQ(app.m_worker.get_id(), clean);
  app.on_poll();
  EXPECT_EQ(app.m_worker.get_id(), clean) << "no second worker while the clean runs";

  checked.set_value();
  safety_net.join();
  while (app.m_worker_running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  app.on_poll();
  EXPECT_FALSE(app.m_cleaning);
  EXPECT_TRUE(app.m_scanning) << "the rescan follows the clean";
  wait_for_worker(app);
  EXPECT_FALSE(app.m_scanning);
  EXPECT_TRUE(std::any_of(app.m_cats.begin(), app.m_cats.end(), [](const CatState& cat) {
    return cat.def.id == "gradleCaches" && cat.did_scan && cat.items.size() == 1;
  }));
}

}  // namespace
