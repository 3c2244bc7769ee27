// The application object: the one window and its drawing area, the scan and
// clean workers, the per-category results under one mutex, and the handlers
// that turn GTK events into commands. Everything the user sees is drawn by
// draw_all on any cairo context, so frames can be rendered without a display.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalog.h"
#include "theme.h"

// A rectangle in window pixels; edges count as inside.
struct RectF {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
  bool empty() const { return w <= 0 || h <= 0; }
};

struct Item {
  std::string path;  // display path; what deletion receives
  std::string name;
  std::string detail;
  time_t modified = 0;
  int64_t size = -1;  // -1: not measured yet
  bool size_known = false;
  SafetyLevel safety = Safe;
  bool keep_hint = false;
  bool selected = false;
};

struct CatState {
  CategoryDef def;
  std::vector<Item> items;
  bool scanning = false;
  bool did_scan = false;

  // Sum of the sizes above zero; unmeasured and empty entries add nothing.
  int64_t total_size() const;
};

class App {
 public:
  // The action vocabulary shared by drawing and input: every clickable thing
  // is a rectangle registered while a frame is painted (app_dialog.cpp).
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
  };
  struct HitTarget {
    RectF rect;
    Act act = Act::None;
    int index = 0;
  };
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

  // One sidebar group as shown: its visible categories, largest first.
  struct VisibleGroup {
    GroupKind group = Ides;
    std::vector<int> categories;  // indices into m_cats
    int64_t size = 0;
  };
  // m_selection of the list of entries to remove manually.
  static constexpr const char* MANUAL_SELECTION = "__manual__";

  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  int run(int argc, char** argv);

  void draw_all(cairo_t* cr);
  void request_redraw();
  void on_poll();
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
  std::vector<std::string> m_failed_paths;  // guarded by m_mutex
  bool m_failed_dialog_pending = false;     // guarded by m_mutex
  std::vector<Item> m_manual;               // guarded by m_mutex

  // Scan orchestration (app_scan.cpp): the scan thread lists and measures the
  // categories one after the other, each entry on one of a few size workers.
  void start_scan();
  void scan_worker();
  void scan_category(CatState& cat);  // cat is a private copy, not in m_cats
  // When not empty, scans cover only the categories with these ids.
  std::vector<std::string> m_scan_only;
  double m_list_seconds = 120.0;     // time limit of one category listing
  double m_measure_seconds = 45.0;   // time limit of measuring one entry
  std::atomic<int> m_size_workers_started{0};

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
  bool m_fm_editing = false;
  std::string m_fm_text;
  size_t m_fm_caret = 0;
  std::string m_fm_detected;
  bool m_fm_detected_valid = false;

  RectF m_r_toolbar, m_r_sidebar, m_r_content, m_r_footer;

  // Controller: results model, dialogs, cleaning and input.
  // Queries and selection commands over m_cats; callers hold m_mutex (app_model.cpp).
  std::vector<VisibleGroup> visible_groups() const;
  int64_t total_reclaimable() const;
  int64_t safe_reclaimable() const;
  int64_t selected_size() const;
  int selected_count() const;
  void select_all_safe(CatState& cat);
  void select_none(CatState& cat);
  CatState* current_category();
  const CatState* current_category() const;

  // The last registered target containing the point, or Act::None with index 0 (app_dialog.cpp).
  HitTarget target_at(double x, double y) const;
  void show_dialog(const std::string& title, const std::string& message, std::vector<DialogButton> buttons);

  // Cleaning (app_clean.cpp). confirm_clean, start_clean and reveal_or_explain
  // run on the main thread without m_mutex held; do_clean is the clean thread;
  // apply_deletion needs m_mutex held; show_failed_items_dialog is the poll
  // tick's part after a collected worker.
  void confirm_clean();
  void start_clean();
  void do_clean();
  void apply_deletion(const std::vector<std::string>& deleted);
  void reveal_or_explain(const std::string& path);
  void show_failed_items_dialog();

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

 private:
  void run_action(Act act, int index);
};

// Natural order: digit runs compare by value (1.9 < 1.10), other bytes as
// signed chars; used to find the newest of several version folders.
bool natural_less(const std::string& a, const std::string& b);
// One CatState per catalog category, in catalog order, none scanned yet.
std::vector<CatState> unscanned_categories();
// Lowers the calling worker thread (only it) to nice 10.
void be_nice();
// App::ltr for a given direction, for threads that must not read m_rtl.
std::string isolate_ltr(const std::string& s, bool rtl);
