// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is given, on frames drawn offscreen: names from the
// file system are painted and put into the accessibility tree as valid
// UTF-8 on one line, in the escaped form, on the entry list, the manual list
// and the settings overlay; an open overlay's controls are named from the
// overlay alone; what ends is announced once; the command field's caret.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app.h"
#include "catalog.h"
#include "i18n.h"
#include "offscreen.h"
#include "sample_model.h"
#include "settings.h"
#include "strutil.h"

namespace {

using Act = App::Act;

// Folder names a project tree may hold, with the form they are shown in.
struct HostileName {
  std::string raw;
  std::string shown;
};

const std::vector<HostileName>& hostile_names() {
  static const std::vector<HostileName> names = {
      {"caf\xe9-site", "caf\\xe9-site"},
      {"weird\nproject", "weird\\nproject"},
      {"tab\tbed", "tab\\tbed"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"c1\xc2\x9b", "c1\\xc2\\x9b"},
      {"invoice\xe2\x80\xae" "fdp", "invoice\\xe2\\x80\\xae" "fdp"},
      {"closes\xe2\x81\xa9isolate", "closes\\xe2\\x81\\xa9isolate"},
      {"line\xe2\x80\xa8" "break", "line\\xe2\\x80\\xa8" "break"},
      {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80"},
      {std::string(250, 'n') + "\xff", std::string(250, 'n') + "\\xff"},
  };
  return names;
}

std::string project_path(const HostileName& name) { return "/home/dev/code/" + name.raw + "/node_modules"; }

std::vector<Item> hostile_items() {
  std::vector<Item> items;
  int64_t size = int64_t{900} << 20;
  for (const HostileName& name : hostile_names()) {
    Item item = sample_item(project_path(name), size);
    item.name = name.raw + "/node_modules";
    // Listings of files and versions put the path in the card's second line.
    if (items.size() % 2 == 1) item.set_extras().detail = item.path;
    items.push_back(std::move(item));
    size /= 2;
  }
  return items;
}

// A text ATK, D-Bus and Pango take, and one that keeps to one line.
void expect_shown_safely(const std::string& text, const std::string& where) {
  EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
      << where << ": " << testing::PrintToString(text);
  for (unsigned char c : text) EXPECT_FALSE(c < 0x20 || c == 0x7f) << where << ": " << testing::PrintToString(text);
}

void expect_tree_safe(const std::vector<App::A11yNode>& nodes) {
  for (const App::A11yNode& n : nodes) {
    expect_shown_safely(n.name, "name");
    expect_shown_safely(n.description, "description");
    expect_shown_safely(n.text, "text");
    expect_tree_safe(n.children);
  }
}

const App::A11yNode* find_node(const std::vector<App::A11yNode>& nodes, Act act, int index) {
  for (const App::A11yNode& n : nodes) {
    if (n.act == act && n.index == index && n.role != App::A11yRole::Label) return &n;
    if (const App::A11yNode* inner = find_node(n.children, act, index)) return inner;
  }
  return nullptr;
}
const App::A11yNode* find_node(std::vector<App::A11yNode>&& nodes, Act act, int index) = delete;

bool painted(const App& app, const std::string& part) {
  for (const App::PaintedText& p : app.m_painted_texts)
    if (p.text.find(part) != std::string::npos) return true;
  return false;
}

class ScreenReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsStore::instance().mutable_get() = Settings{};
    app.m_cats = realistic_model();
    app.m_cats.push_back(
        sample_category("hostileProjects", Projects, "node_modules", Folder, hostile_items()));
    app.m_a11y_listening = true;
  }
  // Tall enough for every card at once.
  void frame() { render_frame(app, FrameSetup{1100, 2200, "en", false}); }
  void expect_frame_safe() {
    for (const App::PaintedText& p : app.m_painted_texts) expect_shown_safely(p.text, "painted");
    expect_tree_safe(app.accessible_tree());
  }

  App app;
};

TEST_F(ScreenReaderTest, EntriesArePaintedAndNamedInTheEscapedForm) {
  app.m_selection = "hostileProjects";
  frame();
  expect_frame_safe();
  const std::vector<App::A11yNode> tree = app.accessible_tree();
  for (size_t i = 0; i < hostile_names().size(); ++i) {
    const HostileName& name = hostile_names()[i];
    SCOPED_TRACE(name.shown);
    const App::A11yNode* node = find_node(tree, Act::ToggleItem, static_cast<int>(i));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, name.shown + "/node_modules");
    EXPECT_NE(node->description.find("/home/dev/code/" + name.shown + "/node_modules"), std::string::npos)
        << node->description;
  }
  EXPECT_TRUE(painted(app, "caf\\xe9-site/node_modules"));
  EXPECT_TRUE(painted(app, "weird\\nproject/node_modules"));

  // In a right-to-left interface a name keeps its own direction: the
  // backslash it begins with is not carried to its end.
  render_frame(app, FrameSetup{1100, 2200, "ar", false});
  expect_frame_safe();
  EXPECT_TRUE(painted(app, "\u2068\\x1b[31mred/node_modules\u2069"));
}

TEST_F(ScreenReaderTest, TheManualListAndTheSettingsShowTheSameForm) {
  app.m_manual = hostile_items();
  app.m_manual[0].set_extras().detail = "Permission denied";
  app.m_selection = App::MANUAL_SELECTION;
  frame();
  expect_frame_safe();
  const std::vector<App::A11yNode> tree = app.accessible_tree();
  const App::A11yNode* first = find_node(tree, Act::OpenManualItem, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->description.find("caf\\xe9-site/node_modules"), std::string::npos) << first->description;
  EXPECT_TRUE(painted(app, "weird\\nproject/node_modules"));

  catalog::set_projects_root("/home/dev/caf\xe9\nprojects");
  app.m_overlay = App::Overlay::Settings;
  frame();
  expect_frame_safe();
  EXPECT_TRUE(painted(app, "/home/dev/caf\\xe9\\nprojects"));
}

// An open overlay's controls are named from the overlay alone: never from
// the screen it covers, whatever that screen is.
TEST_F(ScreenReaderTest, OverlayControlsTakeNoTextFromTheScreenBelow) {
  app.m_manual = sample_manual_items();
  const std::vector<std::string> screens = {"", "hostileProjects", App::MANUAL_SELECTION, "gradleCaches"};
  const App::Overlay overlays[] = {App::Overlay::Settings, App::Overlay::Language};
  for (const std::string& screen : screens)
    for (App::Overlay overlay : overlays) {
      SCOPED_TRACE("screen '" + screen + "', overlay " + std::to_string(static_cast<int>(overlay)));
      app.m_selection = screen;
      app.m_overlay = overlay;
      frame();
      std::set<std::string> above, below_only;
      for (const App::PaintedText& p : app.m_painted_texts)
        if (p.on_overlay) above.insert(p.text);
      for (const App::PaintedText& p : app.m_painted_texts)
        if (!p.on_overlay && !above.count(p.text)) below_only.insert(p.text);
      ASSERT_GT(below_only.size(), 5u);
      const std::vector<App::A11yNode> tree = app.accessible_tree();
      ASSERT_EQ(tree.size(), 1u);
      int controls = 0;
      for (const App::A11yNode& n : tree[0].children) {
        if (n.role == App::A11yRole::Label) {
          EXPECT_TRUE(above.count(n.name)) << n.name;
          continue;
        }
        ++controls;
        const std::string id = std::to_string(static_cast<int>(n.act)) + ":" + std::to_string(n.index);
        EXPECT_FALSE(n.name.empty()) << id;
        EXPECT_FALSE(below_only.count(n.name)) << id << " is named " << n.name;
        for (const std::string& hidden : below_only)
          EXPECT_EQ(n.description.find(hidden), std::string::npos) << id << " is described as " << n.description;
      }
      EXPECT_GT(controls, overlay == App::Overlay::Language ? 40 : 5);
    }
}

const App::A11yNode* status_of(const std::vector<App::A11yNode>& tree) {
  for (const App::A11yNode& n : tree)
    if (n.role == App::A11yRole::Status) return &n;
  return nullptr;
}
// A node found in a tree built for the call would be gone before it is read.
const App::A11yNode* status_of(std::vector<App::A11yNode>&& tree) = delete;

// The end of a scan and of a clean are announced once each, a failure at
// once; hovering announces nothing.
TEST_F(ScreenReaderTest, TheStatusNodeAnnouncesWhatEndedOncePerChange) {
  frame();
  const std::vector<App::A11yNode> before = app.accessible_tree();
  const App::A11yNode* idle = status_of(before);
  ASSERT_NE(idle, nullptr);
  EXPECT_TRUE(idle->name.empty());

  app.m_scanning = true;
  app.announce_worker_end();
  frame();
  std::vector<App::A11yNode> tree = app.accessible_tree();
  const App::A11yNode* scanned = status_of(tree);
  ASSERT_NE(scanned, nullptr);
  EXPECT_EQ(scanned->name.rfind("Scan finished: ", 0), 0u) << scanned->name;
  EXPECT_NE(scanned->name.find(" found"), std::string::npos) << scanned->name;
  EXPECT_EQ(scanned->live, App::A11yLive::Polite);
  const int serial = scanned->serial;

  // Ten hover redraws over the toolbar's buttons.
  for (int i = 0; i < 10; ++i) {
    app.on_motion(i % 2 ? 1000 : 900, 20);
    frame();
  }
  const std::vector<App::A11yNode> hovered = app.accessible_tree();
  ASSERT_NE(status_of(hovered), nullptr);
  EXPECT_EQ(status_of(hovered)->serial, serial);

  // A scan cut short says nothing; a clean says its result, a failed one at once.
  app.m_cancel->store(true);
  app.announce_worker_end();
  EXPECT_EQ(app.m_announcement.serial, serial);
  app.m_scanning = false;
  app.m_cleaning = true;
  app.m_status_message = "396 KB freed";
  app.announce_worker_end();
  EXPECT_EQ(app.m_announcement.serial, serial + 1);
  EXPECT_EQ(app.m_announcement.live, App::A11yLive::Polite);
  app.m_failed_paths = {"/home/dev/code/app/node_modules"};
  app.announce_worker_end();
  EXPECT_EQ(app.m_announcement.serial, serial + 2) << "the same words again are a new announcement";
  EXPECT_EQ(app.m_announcement.live, App::A11yLive::Assertive);
}

TEST_F(ScreenReaderTest, AFailureDialogIsAnAlertAndAQuestionADialog) {
  for (const bool alert : {false, true}) {
    app.show_dialog("Title", "Message", {{App::CMD_CANCEL, "Close", false, true}}, alert);
    frame();
    const std::vector<App::A11yNode> tree = app.accessible_tree();
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].role, alert ? App::A11yRole::Alert : App::A11yRole::Dialog);
    EXPECT_EQ(tree[0].live, alert ? App::A11yLive::Assertive : App::A11yLive::Off);
    EXPECT_EQ(tree[0].name, "Title");
  }
}

TEST_F(ScreenReaderTest, TheCommandFieldReportsItsCaretInCharacters) {
  app.m_overlay = App::Overlay::Settings;
  app.m_fm_text = "n\xc3\xa9mo %s";
  app.m_fm_caret = 3;  // after "n" and the two bytes of the accent
  frame();
  const std::vector<App::A11yNode> shown = app.accessible_tree();
  const App::A11yNode* idle = find_node(shown, Act::EditFileManager, 0);
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->caret, -1) << "no caret while the field is not edited";
  app.m_fm_editing = true;
  frame();
  const std::vector<App::A11yNode> edited = app.accessible_tree();
  const App::A11yNode* editing = find_node(edited, Act::EditFileManager, 0);
  ASSERT_NE(editing, nullptr);
  EXPECT_EQ(editing->caret, 2);
  EXPECT_EQ(editing->text, app.m_fm_text);
}

// The overview reads the hero's total and its lines first, then each stat
// box, value and caption together, as they are grouped on screen.
TEST_F(ScreenReaderTest, TheHeroIsReadBeforeItsStatBoxesAndEachBoxInOnePiece) {
  for (const std::string language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    render_frame(app, FrameSetup{1100, 720, language, false});
    std::vector<std::string> labels;
    for (const App::A11yNode& n : app.accessible_tree())
      if (n.role == App::A11yRole::Label) labels.push_back(n.name);
    const auto at = [&](const std::string& text) {
      return std::find(labels.begin(), labels.end(), text) - labels.begin();
    };
    const long heading = at(tr("Storage to reclaim")), line = at(tr("of developer leftovers found on this machine"));
    const long safe = at(tr("safe to delete"));
    const long selected = at(trn("selected", "selected", app.m_frame.selected_count));
    ASSERT_LT(line, static_cast<long>(labels.size()));
    ASSERT_LT(selected, static_cast<long>(labels.size())) << testing::PrintToString(labels);
    EXPECT_EQ(line, heading + 2) << "the heading, the total, the line";
    EXPECT_GT(safe, line);
    EXPECT_EQ(selected, safe + 2) << "a box's value and caption, then the next box";
  }
}

// A list's entries out of view are described as the model has them and as
// they are once drawn, and an action on one scrolls it whole into view.
TEST(LongListTest, AnEntryOutOfViewIsReachedAndBroughtIntoView) {
  struct Case {
    const char* what;
    Act act;      // the list's entries
    Act far_act;  // the control of entries 0 and 1500
    std::function<void(App&)> prepare;
  } cases[] = {
      {"category", Act::ToggleItem, Act::ToggleItem,
       [](App& app) {
         app.m_cats = realistic_model();
         app.m_cats.push_back(long_list_category(2000));
         app.m_selection = app.m_cats.back().def.id;
       }},
      {"manual list", Act::OpenManualItem, Act::CopyCommand,
       [](App& app) {
         for (int i = 0; i < 2000; ++i) {
           Item item = sample_item("/home/dev/.var/app/org.example.App" + std::to_string(i) + "/cache", 4096 + i);
           item.name = "App" + std::to_string(i) + " cache";
           // Every other row's control copies a command instead.
           if (i % 2 == 0) item.set_extras().fix_command = "flatpak run --command=rm org.example.App" + std::to_string(i);
           app.m_manual.push_back(std::move(item));
         }
         app.m_selection = App::MANUAL_SELECTION;
       }},
  };
  constexpr int far = 1500;
  const FrameSetup setup{1100, 720, "en", false};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    App app;
    c.prepare(app);
    app.m_a11y_listening = true;
    render_frame(app, setup);
    const std::optional<App::A11yNode> list = app.accessible_list();
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->items, c.act);
    EXPECT_EQ(list->total, 2000);
    EXPECT_FALSE(list->name.empty());
    {
      const std::vector<App::A11yNode> tree = app.accessible_tree();
      EXPECT_NE(find_node(tree, c.far_act, 0), nullptr) << "the first entry is drawn";
      EXPECT_EQ(find_node(tree, c.far_act, far), nullptr) << "entry " << far << " is not";
    }
    const App::A11yNode made = app.accessible_entry(c.act, far);
    EXPECT_EQ(made.act, c.far_act);
    EXPECT_FALSE(made.shown);
    EXPECT_GT(made.rect.y, app.m_height) << "it lies below the window";

    app.bring_entry_into_view(c.far_act, far);
    render_frame(app, setup);
    const std::vector<App::A11yNode> tree = app.accessible_tree();
    const App::A11yNode* drawn = find_node(tree, c.far_act, far);
    ASSERT_NE(drawn, nullptr) << "scrolled into view";
    const RectF view = app.m_focus.list.view;
    EXPECT_GE(drawn->rect.y, view.y);
    EXPECT_LE(drawn->rect.y + drawn->rect.h, view.y + view.h + 0.5);
    // What the client was told before it was drawn is what the frame says.
    EXPECT_EQ(made.name, drawn->name);
    EXPECT_EQ(made.description, drawn->description);
    EXPECT_EQ(made.checked, drawn->checked);
    EXPECT_EQ(made.role, drawn->role);
    EXPECT_EQ(made.secondary, drawn->secondary);
    EXPECT_EQ(made.keep, drawn->keep);
    EXPECT_TRUE(drawn->shown);
  }
}

// No list on the overview, nor under an overlay, whose controls are all there is.
TEST(LongListTest, OnlyAListScreenWithoutAnOverlayHasAList) {
  App app;
  app.m_cats = realistic_model();
  app.m_a11y_listening = true;
  render_frame(app, FrameSetup{1100, 720, "en", false});
  EXPECT_FALSE(app.accessible_list().has_value());
  app.m_selection = app.m_cats.front().def.id;
  render_frame(app, FrameSetup{1100, 720, "en", false});
  EXPECT_TRUE(app.accessible_list().has_value());
  app.m_overlay = App::Overlay::About;
  render_frame(app, FrameSetup{1100, 720, "en", false});
  EXPECT_FALSE(app.accessible_list().has_value());
}

// A client's entries out of view are made once and kept by their list: the
// list is another one for another category and for another order, whose
// entries are others at the same places.
TEST(LongListTest, EachCategoryAndOrderIsAListOfItsOwn) {
  App app;
  app.m_cats = realistic_model();
  app.m_a11y_listening = true;
  std::set<int> keys;
  int lists = 0;
  for (const CatState& cat : app.m_cats) {
    app.m_selection = cat.def.id;
    for (const EntryOrder order : {EntryOrder::Size, EntryOrder::Age, EntryOrder::Name}) {
      app.set_entry_order(order);
      const std::optional<App::A11yNode> list = app.accessible_list();
      ASSERT_TRUE(list.has_value());
      keys.insert(list->index);
      ++lists;
      EXPECT_LT(list->index, App::STATUS_NODE) << "apart from the status node's key";
    }
  }
  EXPECT_EQ(static_cast<int>(keys.size()), lists);
  app.m_selection = App::MANUAL_SELECTION;
  ASSERT_TRUE(app.accessible_list().has_value());
  EXPECT_EQ(keys.count(app.accessible_list()->index), 0u);
}

}  // namespace
