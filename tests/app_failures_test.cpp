// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says of what a clean could not do, drawn offscreen: the
// manual list's explanation and buttons chosen by what it holds, the copied
// command, entries left to their tools, "Safe ones" where nothing is Safe,
// and the figures while a scan runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app.h"
#include "format.h"
#include "i18n.h"
#include "offscreen.h"
#include "sample_model.h"

namespace {

using Act = App::Act;

const char* const SANDBOX_TEXT =
    "These are outside this app's reach — usually because it runs in a sandbox. Your file manager has full access: "
    "one click opens the location with the item selected.";
const char* const ADMIN_TEXT =
    "Another user's files: only an administrator can remove them. Copy the command and run it in a terminal.";
const char* const OTHER_TEXT = "Each card says what stopped the deletion; the button opens its location.";

// The words painted in the last frame, one long text.
std::string painted(const App& app) {
  std::string all;
  for (const App::PaintedText& p : app.m_painted_texts) all += p.text + "\n";
  return all;
}

// Whether the wrapped paragraph was painted: each of its words was.
bool shows_paragraph(const App& app, const std::string& paragraph) {
  const std::string all = painted(app);
  size_t start = 0;
  while (start < paragraph.size()) {
    size_t end = paragraph.find(' ', start);
    if (end == std::string::npos) end = paragraph.size();
    if (all.find(paragraph.substr(start, end - start)) == std::string::npos) return false;
    start = end + 1;
  }
  // The first words together: the paragraph itself, not its words elsewhere.
  return all.find(paragraph.substr(0, paragraph.find(' ', paragraph.find(' ') + 1))) != std::string::npos;
}

const App::A11yNode* find_node(const std::vector<App::A11yNode>& nodes, Act act, int index) {
  for (const App::A11yNode& n : nodes) {
    if (n.act == act && n.index == index && n.role != App::A11yRole::Label) return &n;
    if (const App::A11yNode* inner = find_node(n.children, act, index)) return inner;
  }
  return nullptr;
}

Item failed(const std::string& path, shell_ops::Cause cause, const std::string& reason,
            const std::string& command = "", const std::string& blocking = "") {
  Item item = sample_item(path, 2 << 20);
  item.set_extras().detail = reason;
  item.set_extras().failure.cause = cause;
  item.set_extras().failure.blocking = blocking;
  item.set_extras().fix_command = command;
  return item;
}

struct ManualCase {
  const char* what;
  std::vector<Item> manual;
  std::vector<const char*> said;      // explanations painted
  std::vector<const char*> not_said;  // explanations that must not be
};

TEST(AppFailures, TheManualListSaysWhatIsTrueOfWhatItHolds) {
  const Item sandboxed = failed("/home/dev/.cache/pip", shell_ops::Cause::Sandbox, "No access from inside this app");
  const Item root_owned =
      failed("/home/dev/.cache/go-build", shell_ops::Cause::NoPermission, "No permission: it belongs to root",
             "sudo rm -r -- '/home/dev/.cache/go-build'", "/home/dev/.cache/go-build/ro");
  const Item read_only = failed("/home/dev/code/app/node_modules", shell_ops::Cause::ReadOnlyFileSystem,
                                "Read-only file system");
  const std::vector<ManualCase> cases = {
      {"inside a sandbox", {sandboxed}, {SANDBOX_TEXT}, {ADMIN_TEXT, OTHER_TEXT}},
      {"another user's files", {root_owned}, {ADMIN_TEXT}, {SANDBOX_TEXT, OTHER_TEXT}},
      {"a read-only file system", {read_only}, {OTHER_TEXT}, {SANDBOX_TEXT, ADMIN_TEXT}},
      {"all three", {sandboxed, root_owned, read_only}, {SANDBOX_TEXT, ADMIN_TEXT, OTHER_TEXT}, {}},
  };
  for (const ManualCase& c : cases) {
    SCOPED_TRACE(c.what);
    App app;
    app.m_cats = realistic_model();
    app.m_selection = App::MANUAL_SELECTION;
    app.m_manual = c.manual;
    app.m_a11y_listening = true;
    const Frame frame = render_frame(app);
    for (const char* text : c.said) EXPECT_TRUE(shows_paragraph(app, text)) << text << "\n" << painted(app);
    for (const char* text : c.not_said) EXPECT_FALSE(shows_paragraph(app, text)) << text;
    // A command to copy where there is one; the file manager elsewhere.
    for (size_t i = 0; i < c.manual.size(); ++i) {
      const bool copies = !c.manual[i].extras().fix_command.empty();
      EXPECT_EQ(frame.find(Act::CopyCommand, static_cast<int>(i)) != nullptr, copies) << i;
      EXPECT_EQ(frame.find(Act::OpenManualItem, static_cast<int>(i)) != nullptr, !copies) << i;
    }
  }
}

TEST(AppFailures, AnotherUsersFilesShowWhereTheyStoppedTheDeletionAndCopyTheCommand) {
  App app;
  app.m_cats = realistic_model();
  app.m_selection = App::MANUAL_SELECTION;
  app.m_manual = {failed("/home/dev/.cache/pip", shell_ops::Cause::NoPermission, "No permission: it belongs to root",
                         "sudo rm -r -- '/home/dev/.cache/pip'", "/home/dev/.cache/pip/http/locked")};
  app.m_a11y_listening = true;
  const Frame frame = render_frame(app);
  const std::string all = painted(app);
  EXPECT_NE(all.find("Stopped at "), std::string::npos) << all;
  EXPECT_NE(all.find("pip/http/locked"), std::string::npos) << "the path that blocked, not the entry's";
  EXPECT_NE(all.find("sudo rm -r -- '"), std::string::npos) << "what is copied is shown";
  EXPECT_NE(all.find("Copy command"), std::string::npos);
  EXPECT_EQ(all.find("Show in file manager"), std::string::npos);

  const std::vector<App::A11yNode> tree = app.accessible_tree();
  const App::A11yNode* button = find_node(tree, Act::CopyCommand, 0);
  ASSERT_NE(button, nullptr);
  EXPECT_NE(button->description.find("sudo rm -r -- '/home/dev/.cache/pip'"), std::string::npos) << button->description;

  // Without a display there is no clipboard; the footer still says what was copied.
  app.activate(Act::CopyCommand, 0);
  EXPECT_EQ(app.m_status_message, "Copied: sudo rm -r -- '/home/dev/.cache/pip'");
  EXPECT_FALSE(app.m_status_failed);
}

// A container store's card names its tool's command from the start, its
// check box is faded, and an assistive technology finds it unavailable.
TEST(AppFailures, AStoreLeftToItsToolSaysSoOnItsCardAndCannotBeTicked) {
  App app;
  std::vector<Item> items = {sample_item("/home/dev/.local/share/containers/storage/overlay", 700 << 20, Risky),
                             sample_item("/home/dev/.local/share/containers/storage/volumes", 90 << 20, Risky)};
  for (Item& item : items) item.set_extras().tool_command = "podman system reset";
  app.m_cats = realistic_model();
  app.m_cats.push_back(sample_category("podmanStorage", Containers, "Podman", Box, items));
  app.m_cats.back().def.tool_command = "podman system reset";
  app.m_selection = "podmanStorage";
  app.m_a11y_listening = true;
  render_frame(app);
  EXPECT_NE(painted(app).find("Remove with: podman system reset"), std::string::npos) << painted(app);
  const std::vector<App::A11yNode> tree = app.accessible_tree();
  const App::A11yNode* card = find_node(tree, Act::ToggleItem, 0);
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->sensitive);
  EXPECT_NE(card->description.find("podman system reset"), std::string::npos) << card->description;

  app.activate(Act::ToggleItem, 0);
  std::lock_guard<std::mutex> lock(app.m_mutex);
  EXPECT_FALSE(app.m_cats.back().items[0].selected);
}

// "Safe ones" ticks nothing where no entry is Safe: it is drawn faded, takes
// no click and is an unavailable button; where one is, it is a live button.
TEST(AppFailures, SafeOnesIsUnavailableWhereNothingIsSafe) {
  struct Case {
    const char* what;
    SafetyLevel safety;
    bool available;
  };
  for (const Case& c : {Case{"caution only", Caution, false}, Case{"a safe entry", Safe, true}}) {
    SCOPED_TRACE(c.what);
    App app;
    app.m_cats = realistic_model();
    app.m_cats.push_back(sample_category("rustupToolchains", OtherLangs, "Rust toolchains", Box,
                                         {sample_item("/home/dev/.rustup/toolchains/1.70", 300 << 20, Caution),
                                          sample_item("/home/dev/.rustup/toolchains/1.75", 310 << 20, c.safety)}));
    app.m_selection = "rustupToolchains";
    app.m_a11y_listening = true;
    const Frame frame = render_frame(app);
    const App::HitTarget* drawn = frame.find(Act::SelectAllSafe);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->enabled, c.available);
    const std::vector<App::A11yNode> tree = app.accessible_tree();
    const App::A11yNode* button = find_node(tree, Act::SelectAllSafe, 0);
    ASSERT_NE(button, nullptr) << "an assistive technology finds the button either way";
    EXPECT_EQ(button->role, App::A11yRole::PushButton);
    EXPECT_EQ(button->sensitive, c.available);
  }
}

// While the scan runs the footer's and the overview's totals say they are
// not final; once it ends they do not.
TEST(AppFailures, TotalsSaySoFarWhileTheScanRuns) {
  for (const bool scanning : {true, false}) {
    SCOPED_TRACE(scanning);
    App app;
    app.m_cats = realistic_model();
    app.m_scanning = scanning;
    app.m_a11y_listening = true;
    render_frame(app);
    const std::string all = painted(app);
    EXPECT_EQ(all.find("found so far: ") != std::string::npos, scanning) << all;
    EXPECT_EQ(all.find("found in total: ") != std::string::npos, !scanning);
    EXPECT_EQ(all.find("Storage to reclaim so far") != std::string::npos, scanning);
  }
}

// A category whose entries are listed but none measured has no figure yet.
TEST(AppFailures, ACategoryWithNothingMeasuredReadsAnEllipsis) {
  App app;
  app.m_cats = realistic_model();
  Item unmeasured = sample_item("/home/dev/.gradle/caches/modules-2", -1);
  unmeasured.size_known = false;
  app.m_cats.push_back(sample_category("gradleSlow", Java, "Gradle", Box, {unmeasured}));
  std::lock_guard<std::mutex> lock(app.m_mutex);
  EXPECT_EQ(app.category_size_text(app.m_cats.back(), 0), "\u2026");
  EXPECT_EQ(app.category_size_text(app.m_cats.front(), app.m_cats.front().reclaimable_size()),
            fmt::bytes(app.m_cats.front().reclaimable_size()));
}

}  // namespace
