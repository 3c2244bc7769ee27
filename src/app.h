// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: the one window and its drawing area, the scan and
// clean workers, the per-category results under one mutex, and the handlers
// that turn GTK events into commands. Everything the user sees is drawn by
// draw_all on any cairo context, so frames can be rendered without a display.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "activity.h"
#include "catalog.h"
#include "gobject_ptr.h"
#include "owned.h"
#include "projects.h"
#include "provenance.h"
#include "rare_fields.h"
#include "scan_pool.h"
#include "shell_ops.h"
#include "theme.h"

// A rectangle in window pixels; edges count as inside.
struct RectF {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
  bool empty() const { return w <= 0 || h <= 0; }
};
// The layout computes in doubles; a rectangle keeps floats.
inline RectF rect_of(double x, double y, double w, double h) {
  return RectF{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
}

// What only a few entries carry: the versions in use, the entries left to
// their tools, the ones a clean could not delete. Kept out of line, so that
// the thousands of plain entries a scan lists stay small.
struct ItemExtras {
  // Why a kept version is in use (Item::keep_hint).
  in_use::Reason in_use;
  // The virtual environments made on this version (or its own name, for an
  // entry that is one): deleting the version breaks them.
  std::vector<std::string> environments;
  // Non-empty for an entry that only its own tool may take apart: the
  // command that does it. Such an entry is never ticked, counted as space
  // to reclaim, nor deleted here.
  std::string tool_command;
  // Non-empty for an entry that its own tool removes when the user selects
  // it: the command, the tool's absolute path first, that the clean runs
  // (tool_removal.h) instead of deleting anything itself.
  std::vector<std::string> removal;
  // Entries of the manual list: why the deletion left it, and the command
  // that removes it where one can be given (empty: the file manager is
  // offered instead).
  shell_ops::Failure failure;
  std::string fix_command;
  // What the card's second line says instead of where the entry is: in the
  // manual list, why the deletion left it.
  std::string detail;
};


struct Item {
  std::string path;  // display path; what deletion receives
  std::string name;
  time_t modified = 0;
  int64_t size = -1;  // -1: not measured yet
  bool size_known = false;
  SafetyLevel safety = Safe;
  // Kept: the newest version of its product, or a version in use (then
  // extras().in_use says why). Never ticked by a bulk selection.
  bool keep_hint = false;
  // Covered by a path the user keeps (keep_list.h): listed, never ticked,
  // counted apart from what can be freed.
  bool kept = false;
  bool selected = false;
  // Found by the project search: its second line names its project folder.
  bool shows_its_folder = false;
  // Entries the project search found by name: whether a tool made them, and
  // the line that says why (provenance::describe). Unchecked for the rest.
  provenance::Verdict verdict;

  // Entries the project search found: when their project was last worked
  // on (activity.h); 0 when not known or not such an entry.
  time_t activity = 0;
  // The other entries, where the file system records access times: when a
  // file in it was last read; 0 when not known.
  time_t last_used = 0;

  RareFields<ItemExtras> more;

  // Reading the rare fields makes nothing; writing them makes their struct,
  // so write only what is set.
  const ItemExtras& extras() const { return more.get(); }
  ItemExtras& set_extras() { return more.make(); }

  bool left_to_its_tool() const { return !extras().tool_command.empty(); }
};

// The orders a category's entries are listed in: by size, largest first (the
// scan's own order); by age, oldest first; by name.
enum class EntryOrder : int { Size = 0, Age = 1, Name = 2 };
// The settings' and the command line's words for them: "size", "age", "name".
const char* entry_order_word(EntryOrder order);
std::optional<EntryOrder> entry_order_from_word(const std::string& word);
// The time an entry's age is judged by, for sorting and for "Older than":
// when its project was last worked on where that is known, else when it
// last changed or was last used, whichever is later; 0 when nothing is
// known.
time_t age_basis(const Item& item);
// Whether that age is known and more than `days` days before `now`.
bool older_than(const Item& item, int days, time_t now);
// Size: largest first, unmeasured last. Age: oldest first, those of unknown
// age last. Name: natural order. Ties keep the path order, so the result
// depends on nothing but the entries.
void sort_entries(std::vector<Item>& items, EntryOrder order);
// The rows of the page of projects in the same order: size by their total,
// age by when they were last worked on (unknown last), name by their name.
void sort_projects(std::vector<projects::Project>& rows, EntryOrder order);

struct CatState {
  CategoryDef def;
  std::vector<Item> items;
  bool scanning = false;
  bool did_scan = false;

  // Sum of the sizes above zero of the entries not kept; unmeasured and
  // empty entries add nothing.
  int64_t total_size() const;
  // The same without the entries left to their tools: what a clean can free.
  int64_t reclaimable_size() const;
  // The same over the kept entries.
  int64_t kept_size() const;
};

// Learns where the kept paths really lie on a thread of its own (keep_list.h).
void resolve_kept_in_background();

// Layout of the window, in pixels; every screen places its parts from these.
inline constexpr double TOOLBAR_H = 46;    // the toolbar band at the top
inline constexpr double SIDEBAR_W = 268;   // the sidebar at its widest
inline constexpr double FOOTER_H = 74;     // the footer band at the bottom
inline constexpr double ROW_H = 46;        // one sidebar entry
inline constexpr double GROUP_H = 26;      // one sidebar group header
inline constexpr double CARD_RADIUS = 16;  // overview cards and overlay panels
inline constexpr double PAD = 22;          // outer padding of the screens and the footer
inline constexpr double ITEM_H = 104;      // pitch of the entry cards: a 96-pixel card and a gap
inline constexpr double KEPT_ROW_H = 28;   // pitch of Settings' kept folders

class App {
 public:
  // The text roles; sizes, weights and families are in app_render.cpp.
  enum class Font : int {
    Body = 0,
    BodyBold = 1,
    Caption = 2,
    CaptionBold = 3,
    Title = 4,
    Hero = 5,
    Mono = 6,
    MonoBold = 7,
  };
  static constexpr int FONT_ROLES = 8;

  // The action vocabulary shared by drawing and input: every clickable thing
  // is a rectangle registered while a frame is painted (app_dialog.cpp).
  // The index of a target says which one: 0 for the single buttons and
  // entries; an index into m_cats for SelectCategory, TopConsumer and
  // RevealCategory; into m_manual for OpenManualItem; into the current
  // category's items for ToggleItem, KeepItem and KeepProject; into the
  // kept paths of the settings for UnkeepFolder; -1 for OlderThan on the
  // overview (every category), else the index into m_cats; the GroupKind for LegendEntry; the
  // command identifier for SettingsTheme, SettingsLang and DialogButton.
  enum class Act : int {
    None = 0,
    SelectOverview = 1,
    SelectCategory = 2,
    SelectManual = 3,
    OpenManualItem = 4,
    Rescan = 5,
    CancelScan = 6,
    AppMenu = 7,
    SettingsTheme = 8,
    OpenLanguage = 9,
    SettingsLang = 10,
    ChooseProjects = 11,
    ResetProjects = 12,
    EditFileManager = 13,
    ClearFileManager = 14,
    TestFileManager = 15,
    About = 16,
    LinkWebsite = 17,
    LinkContact = 18,
    ToggleItem = 19,
    SelectAllSafe = 20,
    SelectNone = 21,
    RevealItem = 22,
    RevealCategory = 23,
    Clean = 24,
    TopConsumer = 25,
    LegendEntry = 26,
    DialogButton = 27,
    MenuItem = 28,
    CloseOverlay = 29,
    KeepItem = 30,      // the card's keep control (index into the current category's items)
    KeepProject = 31,   // the card's "Keep this project" control (the same index)
    UnkeepFolder = 32,  // a folder's button in Settings' kept list (index into that list)
    SortEntries = 33,
    OlderThan = 34,
    CopyCommand = 35,   // a manual entry's "Copy command" (index into m_manual)
    SelectProjects = 36,  // the sidebar's "Projects" page
    ToggleProject = 37,   // a row of that page (index into m_projects.rows)
    KeepProjectRow = 38,  // that row's "Keep this project" or "Stop keeping" (the same index)
    OpenProject = 39,     // that row's control that shows its leftovers below it or hides them (the same index)
    ToggleProjectEntry = 40,  // a leftover shown below its project's row (index into m_projects.leftovers)
    RevealProjectEntry = 41,  // that leftover in the file manager: its right click (the same index)
  };
  // One past the last action. A new action takes this value, raises it by
  // one and gets its row in the action table.
  static constexpr int ACT_COUNT = 42;
  // What an assistive technology is told a node is (app_a11y.cpp).
  enum class A11yRole : int {
    PushButton,
    CheckBox,
    PageTab,
    RadioButton,
    Link,
    Entry,
    ListItem,
    Label,
    Dialog,
    Alert,   // a dialog that reports a failure
    Status,  // the live line that says what just happened
    List,    // the open category's entries or the manual rows, every one
  };
  // Everything the interface knows of an action, in one row of the table in
  // app_actions.cpp, ordered by value: the name accessibility ids and the
  // end-to-end target finder know it by, the role it is exposed with,
  // whether Tab stops on it, what a right click (and the menu key) on it
  // does instead, and what a click does. A handler takes m_mutex itself for
  // as long as it reads or changes the model. Main thread.
  struct ActionRow {
    Act act = Act::None;
    const char* name = "None";
    A11yRole role = A11yRole::PushButton;
    bool focusable = true;
    Act right_click = Act::None;  // None: a right click does what a click does
    void (*run)(App& app, int index) = nullptr;
  };
  // The row of an action; the row of None for a value the table lacks.
  static const ActionRow& action_row(Act act);
  // A disabled target is a control drawn faded: it takes no click, no
  // hover and no focus, and an assistive technology finds it unavailable.
  struct HitTarget {
    RectF rect;
    Act act = Act::None;
    int index = 0;
    bool enabled = true;
  };
  // The dimmed backdrop behind an open overlay is CloseOverlay with an index
  // of its own; the panels' close buttons are CloseOverlay 0. It is the way
  // out Escape gives, not a control.
  static constexpr int BACKDROP_INDEX = -1;
  static bool is_backdrop(const HitTarget& t) { return t.act == Act::CloseOverlay && t.index == BACKDROP_INDEX; }
  // Whether the pointer is on the target (act, index). Main thread.
  bool hovered(Act act, int index = 0) const { return m_hover_act == act && m_hover_index == index; }
  enum class Overlay : int { None = 0, Dialog = 1, About = 2, Settings = 3, Language = 4 };
  struct DialogButton {
    int id = 0;
    std::string label;  // already translated
    bool destructive = false;
    bool cancel = false;
  };
  static constexpr int CMD_CANCEL = 0;
  static constexpr int CMD_CLEAN_CONFIRM = 1;
  static constexpr int CMD_OPEN_FM = 2;
  static constexpr int CMD_SHOW_MANUAL = 3;
  static constexpr int CMD_THEME_AUTO = 100;
  static constexpr int CMD_THEME_LIGHT = 101;
  static constexpr int CMD_THEME_DARK = 102;
  static constexpr int CMD_LANG_AUTO = 200;
  static constexpr int CMD_LANG_FIRST = 201;
  // "Older than…": the first of the choices of OLDER_THAN_DAYS.
  static constexpr int CMD_OLDER_THAN_FIRST = 300;
  static constexpr int OLDER_THAN_DAYS[] = {30, 90, 180, 365};

  // One sidebar group as shown: its visible categories, largest first.
  struct VisibleGroup {
    GroupKind group = Ides;
    std::vector<int> categories;  // indices into m_cats
    int64_t size = 0;
  };
  // m_selection of the list of entries to remove manually.
  static constexpr const char* MANUAL_SELECTION = "__manual__";
  // m_selection of the page of projects.
  static constexpr const char* PROJECTS_SELECTION = "__projects__";

  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  int run(int argc, char** argv);

  void draw_all(cairo_t* cr);
  void request_redraw();
  // Joins a finished worker and turns a raised dirty flag into a draw. The
  // window's poll timer calls it only while a worker is started and not yet
  // joined (arm_poll); an idle window has no timer and never wakes.
  void on_poll();
  // Says what the worker that just ended did: a scan's total, a clean's
  // result. Main thread, after the join.
  void announce_worker_end();
  void arm_poll();
  bool poll_armed() const { return m_poll_source != 0; }
  void cancel_scan();
  void save_geometry();
  bool position_on_a_monitor(int x, int y, int w, int h) const;

  // Right-to-left support: the interface is laid out left to right and
  // mirrored as it is painted; numbers and paths inside right-to-left text
  // are isolated as left-to-right text. Follow m_rtl and m_width.
  bool rtl() const;
  RectF mirror(const RectF& r) const;
  double mirror_x(double x) const;
  std::string ltr(const std::string& s) const;
  // A name from disk in a right-to-left interface: isolated, in the
  // direction of its own first letter, so its slashes and escapes stay put.
  std::string own_direction(const std::string& name) const;

  // The drawing toolkit (app_render.cpp). Every operation takes logical,
  // left-to-right coordinates and mirrors them itself in a right-to-left
  // language; colours are #RRGGBB strings, and one that does not parse
  // draws nothing. Main thread, during a frame (m_cr set).
  // The layout of the whole text in the role's family, size and weight. It
  // is shared with the text cache: read it, draw it, never change it.
  GObjectPtr<PangoLayout> layout_for(const std::string& text, Font font);
  double measure_text(const std::string& text, Font font);
  double font_height(Font font);
  std::string truncate_to_width(const std::string& text, Font font, double max_width);
  std::string truncate_path_middle(const std::string& text, Font font, double max_width);
  // One string per laid-out line, breaking between words where it can.
  std::vector<std::string> wrap_text(const std::string& text, Font font, double max_width);
  // At most max_lines of the wrapped text, the last one cut with an
  // ellipsis when more would follow: for texts whose end carries the
  // meaning, which wrap before they are cut.
  std::vector<std::string> fit_lines(const std::string& text, Font font, double max_width, size_t max_lines);
  void fill_rgb(const RectF& r, const Rgb& color, double alpha = 1.0);
  void fill_rect(const RectF& r, const std::string& color, double alpha = 1.0);
  // Adds the path of r, already mirrored by the caller; the radius is capped
  // at half the smaller side.
  void round_rect_path(const RectF& r, double radius);
  void fill_round_rect(const RectF& r, double radius, const std::string& color, double alpha = 1.0);
  // From the top-left corner to the bottom-right one, in either direction.
  void fill_round_rect_gradient(const RectF& r, double radius, const std::string& from, const std::string& to,
                                double alpha = 1.0);
  // The palette's brand gradient: prominent buttons, the delete button, the hero card.
  void fill_brand(const RectF& r, double radius, double alpha = 1.0);
  void stroke_round_rect(const RectF& r, double radius, const std::string& color, double width = 1.0,
                         double alpha = 1.0);
  void draw_hairline(double y, double x0, double x1);
  // A track and a fill of the fraction; a non-zero fraction shows at least 5 pixels.
  void draw_bar(const RectF& r, double fraction, const std::string& color);
  // Labels return the drawn width, or 0 for an empty text. Text is placed at
  // the start edge, the end edge or the centre of r, vertically centred, and
  // is never shortened here: callers truncate first.
  double draw_label_rgb(const std::string& text, Font font, const RectF& r, const Rgb& color, double alpha = 1.0);
  double draw_label(const std::string& text, Font font, const RectF& r, const std::string& color,
                    double alpha = 1.0);
  double draw_label_right(const std::string& text, Font font, const RectF& r, const std::string& color,
                          double alpha = 1.0);
  double draw_label_center(const std::string& text, Font font, const RectF& r, const std::string& color,
                           double alpha = 1.0);
  // At the start edge with its baseline where a Latin text of the role,
  // centred in r, has its own: texts in scripts whose fonts stand taller
  // line up with their neighbours.
  double draw_label_on_baseline(const std::string& text, Font font, const RectF& r, const std::string& color);
  // Paints the text's layout at the start edge of r with its top at top.
  double paint_layout(const std::string& text, Font font, const RectF& r, const Rgb& color, double alpha, double top);
  // Controls return their logical rectangle for add_target.
  RectF draw_button(double x, double y, const std::string& label, bool prominent, bool enabled = true);
  // A rounded tag in a hue: its tint behind, its text in a shade of it that reads there.
  RectF draw_pill(double x, double y, const std::string& text, Font font, const std::string& hue);
  double pill_width(const std::string& text, Font font);
  // Registers the mirrored rectangle; see Act for what index means. Inside
  // a scrolled region only the part of r within the region's view is
  // registered, and nothing when none of it is.
  void add_target(const RectF& r, Act act, int index = 0, bool enabled = true);
  // A scrolled region while it is painted: paint and targets are clipped to
  // its view (within any region around it) until the object goes. Every
  // screen that scrolls draws through one, so nothing scrolled out of sight
  // can be clicked, whichever screen it belongs to.
  class ScrolledRegion {
   public:
    ScrolledRegion(App& app, const RectF& view);
    ~ScrolledRegion();
    ScrolledRegion(const ScrolledRegion&) = delete;
    ScrolledRegion& operator=(const ScrolledRegion&) = delete;

   private:
    App& m_app;
    std::optional<RectF> m_outer;
  };
  // The view of the innermost region being painted, logical; none outside one.
  std::optional<RectF> m_target_clip;

  // Line drawings (app_glyphs.cpp): they move with their rectangle in a
  // right-to-left language but are never flipped.
  void draw_glyph(Glyph glyph, const RectF& r, const Rgb& color);
  // A rounded gradient tile of the colour with the glyph in white.
  void draw_icon_chip(Glyph glyph, const RectF& r, const std::string& color);

  // One frame (app_render.cpp): the four regions, the chrome around the
  // content, the screen the selection names, then the open overlay.
  void compute_layout();
  void draw_toolbar();
  void draw_sidebar();
  void draw_content();
  void draw_footer();
  // After every frame: the target under a pointer that stayed put may have
  // changed (a scroll, a list that grew), and the hover moves to it.
  void follow_pointer();
  void draw_frame(cairo_t* cr);
  // Brings the content's and the sidebar's offsets back inside what the
  // frame just drew; true when one moved.
  bool keep_scroll_in_content();
  // The scroll indicator at the end edge of a view showing offset of height.
  void draw_scroll_thumb(const RectF& view, double offset, double height);
  // One sidebar entry: background, chip, title, subtitle, badge, target.
  struct SidebarEntry {
    double x = 0, y = 0, w = 0;
    Glyph glyph = Box;
    std::string chip_color;
    std::string title;
    Font title_font = Font::Body;
    std::string subtitle;
    double text_w = 0;  // room for title and subtitle, before a badge takes its part
    Act act = Act::None;
    int index = 0;
    bool selected = false;
    std::string selected_color;
    double selected_alpha = 0;
    std::string badge;  // empty: none
    std::string badge_color;
  };
  void draw_sidebar_entry(const SidebarEntry& entry);
  // A category's figure in the sidebar: what a clean can free, what is left
  // to its tool when that is all, or "…" while nothing of it is measured.
  std::string category_size_text(const CatState& cat, int64_t reclaimable) const;
  // The overview (app_render_overview.cpp).
  void draw_overview();
  void draw_hero_card(const RectF& card);
  double donut_card_height();
  void draw_donut(const RectF& card);
  void draw_top_consumers(const RectF& r, double& y);
  void draw_scanning_state(const RectF& r);
  void draw_empty_state(const RectF& r);
  // Category detail and manual list (app_render_detail.cpp): a fixed header
  // and a list of cards, of which only those in the list's view are drawn
  // and registered; m_content_height counts them all. Main thread; the
  // screens take m_mutex themselves.
  void draw_category_detail();
  // One entry card, drawn inside the list's scrolled region.
  // `toggle` is the action its click takes: ToggleItem in a category, where
  // the card also has its keep controls, or ToggleProjectEntry below a project.
  void draw_item_row(const Item& item, int index, const RectF& row, int64_t largest, const std::string& color,
                     Act toggle = Act::ToggleItem);
  // A card's check box at the start of `row`, ticked in the card's colour or
  // empty at `alpha` (faded where it cannot be ticked).
  void draw_check_box(const RectF& row, bool ticked, const std::string& color, double alpha = 1);
  // The controls at the end of the last line of the card at index, from the
  // end edge: keep it and, for an entry the project search found, keep its
  // project, while the pointer or the focus is on the card; or stop keeping
  // it. The caller holds m_mutex.
  struct KeepControl {
    std::string label;
    Act act = Act::KeepItem;
  };
  std::vector<KeepControl> keep_controls(const Item& item, int index) const;
  // The card's second line: the listing's detail, or else the path.
  std::string item_location_line(const Item& item) const;
  // A manual card's second line: where the deletion was stopped, when that
  // is not the entry itself, or else where the entry is.
  std::string manual_location_line(const Item& item) const;
  // The card's age line: when the entry's project was last worked on, where
  // that is known, and when the entry itself last changed.
  std::string item_age_line(const Item& item) const;
  void draw_manual_list();
  void draw_projects_page();
  // One project's card on that page, inside the list's scrolled region.
  void draw_project_row(const projects::Project& project, int index, const RectF& row, const std::string& color);
  // The page's list, one line per card: every project's row and, below an
  // open one, a card for each of its leftovers still listed. Tops are from
  // the list's top, unscrolled. Main thread, m_mutex held.
  struct ProjectLine {
    int row = 0;        // index into m_projects.rows
    int leftover = -1;  // index into m_projects.leftovers; -1 for the project's own row
    double top = 0;
    double height = 0;
    Act act() const { return leftover < 0 ? Act::ToggleProject : Act::ToggleProjectEntry; }
    int index() const { return leftover < 0 ? row : leftover; }
  };
  std::vector<ProjectLine> layout_project_lines();
  std::vector<ProjectLine> m_project_lines;  // as the last frame of the page laid them out
  // The folders of the projects whose leftovers show below their rows; by
  // path, so that a project stays open across a new sort or grouping. Main
  // thread.
  std::set<std::string> m_open_projects;
  // The arrows on the page: from the focused line to the next one, scrolled
  // whole into view. Main thread.
  void step_project_lines(const HitTarget& focused, int step);

  // Overlays (app_render_overlays.cpp): drawn last while m_overlay is not
  // None; they replace every target below with the backdrop's CloseOverlay.
  void draw_overlay();
  void draw_dialog();
  void draw_about();
  void draw_settings();
  void draw_language();
  // A centred panel at most max_width wide, shrunk to the window less a margin.
  RectF draw_panel(double max_width, double height);
  RectF draw_closing_button(const RectF& r, const std::string& label);
  void draw_panel_close_button(const RectF& panel, double top);
  void draw_about_icon(const RectF& r);
  void draw_theme_options(double x, double y);
  void draw_command_field(double x, double y, double cw);
  void draw_language_field(double x, double y, double cw);
  // Settings' kept folders, each with a button to stop keeping it, in view
  // and scrolled within it; left and cw are the panel's content column.
  void draw_kept_list(const RectF& view, double left, double cw, const std::vector<std::string>& kept);
  // A kept path as the list shows it within max_width: the home as "~",
  // shortened at its start.
  std::string kept_path_line(const std::string& path, double max_width);
  // The part of the open overlay that scrolls when it holds more than the
  // window has room for (the language cells, a long dialog message): its
  // view, the height of all it holds and how far it is scrolled. It starts
  // at the top whenever another overlay opens. Main thread.
  struct OverlayScroll {
    Overlay overlay = Overlay::None;  // the overlay the offset belongs to
    RectF view;                       // logical; empty while nothing scrolls
    double offset = 0;
    double height = 0;
  };
  OverlayScroll m_overlay_scroll;
  // Publishes the height of the scrolled part in view and keeps the offset
  // within it; returns the offset to draw with.
  double overlay_scroll_for(const RectF& view, double height);
  // The About panel's icon, decoded and scaled on its first showing.
  struct AboutIcon {
    GObjectPtr<GdkPixbuf> scaled;
    bool tried = false;
  };
  AboutIcon m_about_icon;  // main thread

  // Pango layouts and fitted texts of recent frames, main thread only. A
  // layout is keyed by everything Pango is given for it: role (family, size,
  // weight), text and wrap width; a fitted text by role, text, width and
  // fit mode. Families and the base direction follow the language and the
  // rest comes from m_pango, so the cache empties when the language, the
  // context or the context's serial changes: a frame drawn from the cache
  // is the frame drawn without it.
  struct TextCache {
    enum class Fit : int { End = 0, Middle = 1, Wrap = 2 };
    struct LayoutKey {
      Font font = Font::Body;
      int wrap_width = -1;  // Pango units; -1 for no wrapping
      std::string text;
      bool operator==(const LayoutKey&) const = default;
    };
    struct LayoutEntry {
      GObjectPtr<PangoLayout> layout;
      int width = 0, height = 0;  // pixels
      uint64_t used = 0;          // frame that last used it
    };
    struct FitKey {
      Font font = Font::Body;
      Fit fit = Fit::End;
      double max_width = 0;
      std::string text;
      bool operator==(const FitKey&) const = default;
    };
    struct FitEntry {
      std::vector<std::string> lines;
      uint64_t used = 0;
    };
    struct KeyHash {
      size_t operator()(const LayoutKey& key) const;
      size_t operator()(const FitKey& key) const;
    };
    std::unordered_map<LayoutKey, LayoutEntry, KeyHash> layouts;
    std::unordered_map<FitKey, FitEntry, KeyHash> fits;
    FontDescriptionPtr fonts[FONT_ROLES];
    PangoContext* context = nullptr;
    guint serial = 0;
    std::string language;
    uint64_t frame = 0;
  };
  TextCache m_text_cache;

  // Sums over the model, taken once per frame under m_mutex by draw_all so
  // that no part of the frame walks every entry again. Main thread only.
  struct FrameTotals {
    std::vector<int64_t> category_size;  // CatState::total_size, by index into m_cats
    std::vector<int> category_selected;  // selected entries, by index into m_cats
    int64_t total = 0;                   // total_reclaimable
    int64_t safe = 0;                    // safe_reclaimable
    int64_t left_to_tools = 0;           // left_to_tools
    int64_t kept = 0;                    // kept_total
    int64_t selected_size = 0;
    int selected_count = 0;
    int64_t size_of(size_t category) const { return category < category_size.size() ? category_size[category] : 0; }
    int selected_in(size_t category) const {
      return category < category_selected.size() ? category_selected[category] : 0;
    }
  };
  FrameTotals m_frame;
  void sum_frame_totals();  // needs m_mutex held

  // Light or dark colours (app_theme.cpp). apply_theme decides from the theme
  // setting and the desktop, installs m_palette, tells GTK and asks for a
  // redraw; follow_desktop_theme applies it now and after every change of
  // the desktop's colour scheme.
  void apply_theme();
  void follow_desktop_theme();
  Palette m_palette = Palette::light();
  // GTK's prefer-dark flag as the desktop set it, before apply_theme first
  // wrote its own choice into it.
  std::optional<bool> m_desktop_prefer_dark;
  // The desktop's changes reach this App until its destructor.
  bool m_follows_desktop = false;

 private:
  void build_window();

  static gboolean on_draw_cb(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean on_configure_cb(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean on_button_press_cb(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean on_motion_cb(GtkWidget* widget, GdkEventMotion* event, gpointer self);
  static gboolean on_leave_cb(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
  static gboolean on_scroll_cb(GtkWidget* widget, GdkEventScroll* event, gpointer self);
  static gboolean on_key_cb(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean on_delete_cb(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_destroy_cb(GtkWidget* widget, gpointer self);
  static gboolean on_poll_cb(gpointer self);
  guint m_poll_source = 0;  // the armed poll timer, or 0; main thread only

 public:
  GtkWidget* m_window = nullptr;
  GtkWidget* m_canvas = nullptr;
  cairo_t* m_cr = nullptr;
  PangoContext* m_pango = nullptr;
  double m_width = 0;
  double m_height = 0;
  bool m_maximized = false;
  bool m_dark = false;
  bool m_rtl = false;

  std::vector<CatState> m_cats;  // guarded by m_mutex
  // How every category's entries are ordered; guarded by m_mutex, as the
  // scan thread sorts each category it stores by it.
  EntryOrder m_entry_order = EntryOrder::Size;
  // The detail's sort control: the next order, every category re-sorted and
  // the choice saved. Main thread, m_mutex held.
  void set_entry_order(EntryOrder order);
  std::string m_selection;
  bool m_scanning = false;
  bool m_cleaning = false;
  std::thread m_worker;
  // Shared with every walk a scan starts, so that walks abandoned after a
  // time-out can still read it after the App is gone.
  std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> m_worker_running{false};
  std::mutex m_mutex;
  std::atomic<bool> m_dirty{true};
  std::string m_status_message;            // guarded by m_mutex
  bool m_status_failed = false;            // the message tells of a failure; guarded by m_mutex
  std::vector<std::string> m_failed_paths;  // guarded by m_mutex
  bool m_failed_dialog_pending = false;     // guarded by m_mutex
  std::vector<Item> m_manual;               // guarded by m_mutex
  int64_t m_last_freed = 0;                 // space the last clean gave back; guarded by m_mutex

  // Scan orchestration (app_scan.cpp): the scan thread hands every category
  // to one pool of walkers (scan_pool.h) and stores each category as soon as
  // it is complete.
  void start_scan();
  void scan_worker(scanner::ScanOptions options);  // m_scan_options with the scan's own caches
  void scan_category(CatState& cat);  // cat is a private copy, not in m_cats
  // When not empty, scans cover only the categories with these ids.
  std::vector<std::string> m_scan_only;
  double m_folder_answer_seconds = FOLDER_ANSWER_SECONDS;  // the catalog's folders, all together
  // How the scans run: their time limits and workers (0: sized from the
  // processors the process may use), and the count of entries whose
  // measurement has ended (in time or not), which every start_scan
  // replaces. Every pool a scan starts works from a copy, to which
  // start_scan adds the repositories read and when each project folder was
  // last worked on: those live as long as the scan's pool and the walks it
  // abandons, not until the next scan. Main thread.
  scanner::ScanOptions m_scan_options{
      .nice = WORKER_NICE, .settled = std::make_shared<std::atomic<int>>(0), .repos = nullptr, .pins = nullptr,
      .activity = nullptr};
  static constexpr int WORKER_NICE = 10;  // of the scan, size and clean threads
  // Off only to measure what judging the entries found by name costs
  // (bench/scan_home --no-verdicts); the entries then stay unchecked.
  bool m_judge_found = true;
  // Off only to measure what dating the projects costs (bench/scan_home
  // --no-activity); the entries then carry no project activity.
  bool m_date_projects = true;
  // Off only to measure what gathering the entries under their projects
  // costs (bench/scan_home --no-projects); the page of projects stays empty.
  bool m_group_projects = true;

  double m_scroll = 0;
  double m_content_height = 0;
  double m_sidebar_scroll = 0;
  double m_sidebar_height = 0;
  double m_mouse_x = -1.0;
  double m_mouse_y = -1.0;
  int m_hover_index = 0;
  int m_highlight_group = -1;

  std::string m_dialog_title;
  std::string m_dialog_message;
  bool m_dialog_alert = false;
  bool m_fm_editing = false;
  std::string m_fm_text;
  size_t m_fm_caret = 0;
  std::string m_fm_detected;
  bool m_fm_detected_valid = false;

  RectF m_r_toolbar, m_r_sidebar, m_r_content, m_r_footer;

  // Controller: results model, dialogs, cleaning and input.
  // Queries and selection commands over m_cats; callers hold m_mutex (app_model.cpp).
  std::vector<VisibleGroup> visible_groups() const;
  // The same from category totals already summed, by index into m_cats.
  std::vector<VisibleGroup> visible_groups(const std::vector<int64_t>& totals) const;
  // What a clean can free: entries left to their tools count in neither,
  // only in left_to_tools.
  int64_t total_reclaimable() const;
  int64_t safe_reclaimable() const;
  int64_t left_to_tools() const;
  // Whether "Safe ones" would tick anything in the category.
  bool has_safe_to_select(const CatState& cat) const;
  // What the kept entries take, shown apart from what can be freed.
  int64_t kept_total() const;
  int64_t selected_size() const;
  int selected_count() const;
  // The one rule of what may be ticked: by hand, by "Safe ones" and by any
  // other bulk selection. A kept entry never is, nor one left to its tool.
  static bool tickable(const Item& item) { return !item.kept && !item.left_to_its_tool(); }
  // What "Safe ones" ticks: tickable, Safe, not the newest version kept,
  // and for an entry found by name, shown to be a tool's output.
  static bool offered_as_safe(const Item& item);
  void select_all_safe(CatState& cat);
  // Ticks what select_all_safe would tick and whose age (age_basis) is known
  // and older than `days` days before `now`; returns how many it ticked.
  int select_older_than(CatState& cat, int days, time_t now);
  // "Older than…": the choice of days for one category (an index into
  // m_cats) or, with -1, for every category. Main thread.
  void ask_older_than(int category);
  int m_older_than_scope = -1;  // the category the open choice is for; -1 every one
  void select_none(CatState& cat);
  // The project search's entries gathered under their projects; callers
  // hold m_mutex. Reads the disk (manifests, git's state with `repos`).
  struct ProjectRows {
    std::vector<projects::Leftover> leftovers;
    std::vector<std::pair<size_t, size_t>> where;  // (index into m_cats, index into its items) of each leftover
    // The projects folder of each category's leftovers, by index into
    // m_cats, until they are grouped.
    std::vector<std::string> roots;
    std::vector<projects::Project> rows;
  };
  ProjectRows group_projects(provenance::RepoCache* repos) const;
  // The two halves of group_projects: the entries, copied under m_mutex,
  // and their grouping, which reads the disk and needs no lock.
  ProjectRows project_leftovers() const;
  static void group_leftovers(ProjectRows& grouped, provenance::RepoCache* repos);
  // Groups the entries for the page of projects, after a scan or a clean;
  // on the worker thread, without m_mutex held. `repos` (null: a fresh
  // cache) serves the work trees asked later for the rows in view.
  // The grouping reads the disk on a detached thread of its own, so that a
  // folder that stopped answering holds only that thread: after
  // PROJECT_GROUPING_SECONDS, or once `cancel` is raised, the page keeps
  // what it had. Returns whether the grouping arrived.
  bool regroup_projects(std::shared_ptr<provenance::RepoCache> repos,
                        std::shared_ptr<const std::atomic<bool>> cancel = nullptr);
  static constexpr double PROJECT_GROUPING_SECONDS = 30.0;
  // Whether the rows' repositories hold uncommitted work is read for the
  // rows the page shows, not for every project at the end of a scan: on a
  // thread of its own, a few rows at a time, the answers applied by
  // collect_work_trees. A row not answered within m_work_tree_seconds is
  // taken for one git cannot read. Main thread; ask_work_trees with
  // m_mutex held.
  struct WorkTreeAsk {
    std::vector<std::string> folders;  // the rows' display paths; read-only once asked
    std::mutex m;
    std::vector<projects::WorkTree> states;  // one per folder once done; guarded by m
    bool done = false;                       // guarded by m
  };
  void ask_work_trees(std::vector<std::string> folders);
  // Applies the answers that arrived, or gives up on them; true while an
  // ask is still out.
  bool collect_work_trees();
  std::shared_ptr<WorkTreeAsk> m_work_tree_ask;
  std::chrono::steady_clock::time_point m_work_tree_asked;
  double m_work_tree_seconds = PROJECT_GROUPING_SECONDS;
  // The repositories the asks read: the last scan's; guarded by m_mutex.
  std::shared_ptr<provenance::RepoCache> m_work_tree_repos;
  // The entry a project's leftover stands for, found again by its path
  // (the lists may have changed since the grouping); null when gone.
  Item* project_item(size_t leftover);
  // What a row says of its work tree: uncommitted changes, or that git
  // cannot read it; empty for the others. Translated.
  static std::string work_tree_note(const projects::Project& project);
  // Whether every entry of the project that "Safe ones" would tick is ticked.
  bool project_ticked(const projects::Project& project) const;
  ProjectRows m_projects;  // guarded by m_mutex
  // Ticks the project's entries that "Safe ones" would tick; none of a
  // project with uncommitted work, or whose work tree cannot be read.
  // Returns how many it ticked. Callers hold m_mutex.
  int select_project(const ProjectRows& grouped, const projects::Project& project);
  // After the keep-list changed: every row's total counts again what is not
  // kept, what is kept is shown apart, and the rows are sorted again, the
  // keyboard focus staying on the project it was on. Main thread, m_mutex held.
  void recount_projects();
  // The rows' entries found again where a new sort of the categories put
  // them. m_mutex held.
  void relocate_project_entries();
  // Keeps the path (the entry's own, or its project folder) or stops keeping
  // it: the settings are saved, the guard refuses or allows it from now on,
  // and every entry it covers is marked at once. Main thread, without
  // m_mutex held.
  void set_kept(const std::string& path, bool keep);
  // The folder "Keep this project" keeps for an entry the project search
  // found: the one holding it, if that lies inside the projects folder;
  // empty for every other entry.
  static std::string project_folder_of(const CatState& cat, const Item& item);
  // Marks every entry by the current keep list and unticks the kept ones;
  // needs m_mutex held.
  void mark_kept();
  CatState* current_category();
  const CatState* current_category() const;

  // The last registered target containing the point, or Act::None with index 0 (app_dialog.cpp).
  HitTarget target_at(double x, double y) const;
  // An alert reports a failure: a screen reader speaks it at once.
  void show_dialog(const std::string& title, const std::string& message, std::vector<DialogButton> buttons,
                   bool alert = false);

  // Cleaning (app_clean.cpp). confirm_clean, start_clean and reveal_or_explain
  // run on the main thread without m_mutex held; do_clean is the clean thread;
  // apply_deletion needs m_mutex held; show_failed_items_dialog is the poll
  // tick's part after a collected worker.
  void confirm_clean();
  // What a clean deletes, as the confirmation names it and the clean thread
  // takes it: every selected entry but those left to their tools, in model
  // order. Needs m_mutex held; the pointers live as long as it is.
  std::vector<const Item*> selected_for_clean() const;
  void start_clean();
  void do_clean();
  void apply_deletion(const std::vector<std::string>& deleted);
  void reveal_or_explain(const std::string& path);
  // The desktop's clipboard through GTK; nothing without a display. Main thread.
  void copy_to_clipboard(const std::string& text);
  void show_failed_items_dialog();
  // What kinds of failure the manual list holds, of all its entries or of
  // those with these paths; m_mutex held.
  // How many entries of each kind.
  struct ManualKinds {
    int sandbox = 0;        // the sandbox was in the way: the file manager can do it
    int administrator = 0;  // another user's files: an administrator's command
    int tool = 0;           // a store left to its own tool: the tool's command
    int other = 0;          // anything else: the card says what stopped it
  };
  ManualKinds manual_kinds(const std::vector<std::string>& paths = {}) const;

  // Input (app_input.cpp), main thread. on_scroll applies a wheel step that
  // wheel_step derived from the event.
  void on_click(double x, double y, bool right_button);
  void on_motion(double x, double y);
  void on_key(guint keyval, GdkModifierType state);
  void on_scroll(double x, double y, double step);
  static double wheel_step(const GdkEventScroll& event);
  void overlay_back();
  void fm_begin_edit();
  void fm_commit();
  bool fm_key(guint keyval, GdkModifierType state);
  // Inserts the first line of a pasted text at the caret, without the
  // characters the command may not hold.
  void fm_paste(const std::string& clipboard);

  std::vector<HitTarget> m_targets;  // registered by the last frame, in paint order
  Act m_hover_act = Act::None;
  Overlay m_overlay = Overlay::None;
  std::vector<DialogButton> m_dialog_buttons;
  bool m_clean_rtl = false;  // m_rtl when the clean started; read by the clean thread
  // How long deleting one entry, and each check just before, may go without
  // an answer from the disk.
  double m_delete_seconds = shell_ops::DELETE_SECONDS;
  // Raised when the window closes: a running clean starts no further entry
  // and ends the one in hand while that keeps moving, so that closing waits
  // at most a second on a disk that does not answer.
  std::atomic<bool> m_quitting{false};
  // A rescan asked for during a clean; the poll tick that collects the clean
  // starts it. Main thread.
  bool m_rescan_pending = false;
  // F5, Control+r and a new projects folder: a scan now, or once a running
  // clean is collected, so that the interface never waits for one.
  void request_scan();
  // Closing: the scan is cancelled, a clean stops after its entry in hand,
  // and the worker is joined; nothing it waits for is waited out.
  void end_worker();

  // Keyboard focus (app_focus.cpp). The focus names a target by action and
  // index, so it follows the target across frames that rebuild the list,
  // and falls back to the nearest focusable target when its own is gone.
  // Tab and Shift+Tab step through the focusable targets in reading order,
  // scrolling a view on to reach its controls not yet drawn and scrolling
  // the one they reach whole into view; Space and Return do what a click
  // does, the arrow keys move within the sidebar and the entry list. Main
  // thread.
  struct TargetKey {
    Act act = Act::None;
    int index = 0;
    bool operator==(const TargetKey&) const = default;
  };
  // A Tab that scrolled a view to reach controls not yet drawn: the next
  // frame focuses the first (last) control of that view after (before) the
  // place the focus had, in the view's own coordinates.
  struct TabPending {
    int step = 0;     // +1 Tab, -1 Shift+Tab
    int view = 0;     // which scrolled view (app_focus.cpp)
    long row = 0;     // the place, as the reading order ranks it
    double start_edge = 0;
  };
  // The focused target as add_target last saw it, before the clip of its view.
  struct FocusDrawn {
    TargetKey key;
    RectF whole;
  };
  // The list of the last detail or manual screen drawn: its view and rows.
  struct EntryList {
    RectF view;
    int count = 0;
    double pitch = ITEM_H;  // from one card's top to the next one's
    double first_top = 0;   // of the first card, scrolled
  };
  // Everything the focus knows, on the main thread only. Keys and clicks
  // move it; the frames settle it: draw_focus_ring, the last step of every
  // frame, finds the focused target among the frame's targets (or the
  // nearest one, when it is gone), finishes a pending Tab or arrow step and
  // hands the focus to and back from an overlay; add_target records where
  // it was drawn and the list screens record their list.
  struct Focus {
    std::optional<TargetKey> key;
    RectF rect;            // where the focused target was last drawn
    bool ring = false;     // shown once the keyboard moves the focus; a click hides it
    int pending_step = 0;  // a sidebar step waiting for the scrolled frame: -1 up, +1 down
    std::optional<TabPending> tab_pending;
    bool reveal = false;   // the keyboard moved the focus: scroll it whole into view
    FocusDrawn drawn;
    bool key_activated = false;  // since the last frame: its targets may be gone
    Overlay overlay = Overlay::None;  // the overlay the focus last settled in
    std::optional<TargetKey> before_overlay;
    EntryList list;
  };
  Focus m_focus;
  static bool focusable(Act act);
  // The focusable targets of the last frame in reading order: by region,
  // then by row, then from the start edge of the language.
  std::vector<HitTarget> focus_order() const;
  const HitTarget* focused_target() const;
  void move_focus(int step);
  // Gives the focus to a target of this frame, as the keyboard does.
  void focus_on(const HitTarget& target);
  // Ends a Tab that scrolled a view, once the frame shows what it revealed.
  void settle_tab();
  // Scrolls the focused target whole into the view that holds it.
  void reveal_focus(const HitTarget& focused);
  // Settles the focus on this frame's targets and paints its ring; the
  // last step of every frame.
  void draw_focus_ring();
  // Tab, Shift+Tab, Space, Return, the arrows in a list and the menu key;
  // false for keys it leaves to on_key.
  bool focus_key(guint keyval, GdkModifierType state);
  void focus_on_click(const HitTarget& hit);
  // What a click on the target does; also the action an assistive
  // technology invokes.
  void activate(Act act, int index);

  // Accessibility (app_a11y_tree.cpp builds what is exposed, app_a11y.cpp
  // publishes it through ATK). Nothing is recorded or built until an
  // assistive technology asks for the canvas's children.
  // How a screen reader is to speak a change of a node: not at all, when it
  // is done speaking, or at once.
  enum class A11yLive : int { Off, Polite, Assertive };
  // What a screen reader is to say once: the end of a scan or a clean, or
  // a failure. Every announce() is one announcement, even of the same
  // words; hovering and redrawing announce nothing. Main thread.
  struct Announcement {
    std::string text;
    A11yLive live = A11yLive::Off;
    int serial = 0;
  };
  Announcement m_announcement;
  void announce(const std::string& text, A11yLive live);
  static constexpr int STATUS_NODE = -100;  // the status node's index, beside Act::None
  static constexpr int LIST_KEY = -1000;    // a list's index, less its category's and its order's
  static constexpr int LIST_ORDERS = 4;     // room for every EntryOrder in a list's key
  // An alert is keyed apart from a dialog of the same overlay: its role
  // differs, so it is a new object for the screen reader.
  static constexpr int ALERT_KEY_OFFSET = 10;
  struct A11yNode {
    // Key: the target's action and index; labels use Act::None and their
    // place among the labels, a dialog its overlay.
    Act act = Act::None;
    int index = 0;
    A11yRole role = A11yRole::Label;
    std::string name, description;
    std::string text;  // an entry's contents
    RectF rect;        // window pixels, as drawn
    bool checkable = false, checked = false;
    bool selectable = false, selected = false;
    bool sensitive = true, focusable = false, has_popup = false;
    Act secondary = Act::None;  // the right click's action, when it differs
    Act keep = Act::None;       // an entry's keep control, also while it is not shown
    // A project's row and its control that shows its leftovers: whether they
    // show, and the action that shows or hides them.
    bool expandable = false, expanded = false;
    Act expand = Act::None;
    A11yLive live = A11yLive::Off;
    int serial = 0;  // of the announcement a status node speaks
    int caret = -1;  // an entry's caret in characters while it is edited
    bool shown = true;  // false: a list's entry out of view, made on demand
    Act items = Act::None;  // a list's: the action of its entries
    int total = 0;          // a list's: all its entries, drawn or not
    std::vector<A11yNode> children;
  };
  struct PaintedText {
    RectF rect;
    std::string text;
    bool on_overlay = false;  // painted by an open overlay, above the screen
  };
  bool m_a11y_listening = false;  // an assistive technology asked; texts are recorded
  std::vector<PaintedText> m_painted_texts;  // of the last frame, while listening
  void note_painted_text(const RectF& r, const std::string& text);
  // Blocks whose texts are read together, one block after another (a hero
  // card's text, each of its stat boxes): on screen, of the last frame.
  std::vector<RectF> m_reading_groups;
  void note_reading_group(const RectF& r);
  std::vector<A11yNode> accessible_tree();
 private:
  void describe_entry(A11yNode& node, const CatState* cat);
  // What an entry's card says, as its check box: name, tick, and the rest.
  void describe_item(A11yNode& node, const Item& item);

 public:
  // The list the screen's entries belong to, with its whole count, or none:
  // its node's children are the entries drawn in this frame, and an entry
  // out of view is made by accessible_entry when a client asks for it.
  std::optional<A11yNode> accessible_list();
  // The entry at index of the list whose entries are `items`; a manual
  // row's control copies its command, when it has one.
  A11yNode accessible_entry(Act items, int index);
  // Whether a node of this action is an entry of the list of `items`.
  static bool in_accessible_list(Act items, Act act) {
    return act == items || (items == Act::OpenManualItem && act == Act::CopyCommand);
  }
  // Scrolls the list so that its entry at index shows whole; an assistive
  // technology acts on entries out of view too.
  void bring_entry_into_view(Act act, int index);
  // The drawing area whose accessible exposes the tree (main thread).
  GtkWidget* create_canvas();
  // After every frame on screen: compares the tree with what was published
  // and signals what changed.
  void publish_accessibility();

 private:
  void run_action(Act act, int index);
};

// Runs the body of a GTK callback. An exception (std::bad_alloc while
// building a string, say) must not unwind through GTK's C frames: it stops
// here with a warning on standard error and the program carries on.
template <typename Body>
void at_c_edge(const char* what, Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    g_warning("%s: %s", what, e.what());
  } catch (...) {
    g_warning("%s: unknown exception", what);
  }
}

// Natural order: digit runs compare by value (1.9 < 1.10), other bytes as
// signed chars; used to find the newest of several version folders.
bool natural_less(const std::string& a, const std::string& b);
// Marks the newest entry of each product (catalog::product_key of the names)
// as the one to keep: Risky, with the keep hint. Judged by name alone, so it
// runs before anything is measured; of names equal in natural order the
// first stays.
// Entries below tool folders ("IDEA-U/ch-1/241.1") are products of their
// folder, so each tool and each channel keeps its own newest; by_minor keeps
// the newest of every minor version (catalog::product_key).
void mark_newest_per_product(std::vector<Item>& items, bool by_minor = false);
// Marks the entries in use (their in_use reason) as kept: Risky, with the
// keep hint.
void mark_in_use(std::vector<Item>& items);
// Entries named after another one with the suffix (Toolbox's
// "241.1.plugins" beside "241.1") belong to it: rated and kept as it is.
// One whose build is gone stays as listed.
void follow_builds(std::vector<Item>& items, const std::string& suffix);
// Whether "Safe ones", "Older than…" and --delete-safe may tick the entry:
// never one that is kept, as the newest version, as one in use or by the
// user's keep-list.
bool bulk_selectable(const Item& item);
// The pill of a kept entry ("newest — keep", "in use — keep"), translated;
// empty for the others.
std::string keep_pill(const Item& item);
// Why a kept entry is in use ("the default of sdkman", "used by
// ~/code/app/.python-version"), translated, with the name or path isolated
// as left-to-right text when rtl; empty when it is not in use.
std::string in_use_text(const Item& item, bool rtl = false);
// The environments an entry holds ("environments inside: shop, blog"), or
// that it is one, translated; empty for the others.
std::string environments_text(const Item& item, bool rtl = false);
// What the card says of a kept or Risky version: why it is in use and the
// environments it holds, joined; empty when neither applies.
std::string version_note(const Item& item, bool rtl = false);
// Marks the most recently modified entry as the one to keep, for folders
// named by hashes; of entries modified at the same second the first stays.
void mark_most_recent(std::vector<Item>& items);
// One CatState per catalog category, in catalog order, none scanned yet.
std::vector<CatState> unscanned_categories(double answer_seconds = FOLDER_ANSWER_SECONDS);
// Lowers the calling worker thread (only it) to nice 10.
void be_nice();
// Whether a w x h box centred at (x, y), relative to a ring chart's centre
// (y downwards, angles clockwise from the x axis as cairo draws them), lies
// wholly inside the slice from angle a0 to a1 between radii inner and outer.
bool fits_in_slice(double a0, double a1, double inner, double outer, double x, double y, double w, double h);
// Where on the middle radius of that slice a w x h label fits, as an angle:
// the middle of the slice when it fits there, else the nearest place that
// holds it; none when nowhere does.
std::optional<double> slice_label_angle(double a0, double a1, double inner, double outer, double w, double h);
// The overview's legend share in whole percent, rounded half away from zero.
int legend_percent(int64_t size, int64_t total);
// Indices of the categories with a non-zero total, largest first, at most limit.
std::vector<int> ranked_categories(const std::vector<int64_t>& totals, size_t limit);
// App::ltr for a given direction, for threads that must not read m_rtl.
std::string isolate_ltr(const std::string& s, bool rtl);
// Every word of a text that is code (%s, ~/.cache, node_modules, C/C++)
// isolated as left-to-right text, so that a right-to-left paragraph keeps
// its characters in order; sentence punctuation around it stays outside.
// The labels apply it to every text they draw in a right-to-left language.
std::string isolate_code_tokens(const std::string& text);
// The rows [begin, end) of a list that show in a view: rows row_height high
// every pitch pixels, the first with its top at first_top; a row touching
// the view's top or bottom edge counts as shown.
struct RowSpan {
  int begin = 0;
  int end = 0;
};
RowSpan visible_rows(double first_top, double row_height, double pitch, int count, double view_top,
                     double view_bottom);
// The first byte of the command field's text to show so that the caret stays
// in view: the text before the caret, from there, is at most room wide.
// Always the start of a character, never past the caret.
size_t fm_scroll_start(const std::string& text, size_t caret, double room,
                       const std::function<double(const std::string&)>& width);
// The application icon built into the program, 128 x 128; null when it does
// not decode. Main thread.
GObjectPtr<GdkPixbuf> decode_app_icon();
