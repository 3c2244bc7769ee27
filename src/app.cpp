// SPDX-License-Identifier: GPL-3.0-or-later

#include "app.h"

#include <algorithm>
#include <clocale>
#include <cstring>

#include "build_info.h"
#include "desktop_theme.h"
#include "format.h"
#include "i18n.h"
#include "settings.h"
#include "window_manager.h"

namespace {

// Without a stored geometry the window opens at its least size.
constexpr int DEFAULT_WIDTH = WindowManager::MIN_WIDTH;
constexpr int DEFAULT_HEIGHT = WindowManager::MIN_HEIGHT;
constexpr guint POLL_INTERVAL_MS = 120;

}  // namespace

int64_t CatState::total_size() const {
  int64_t total = 0;
  for (const Item& item : items)
    if (item.size > 0 && !item.kept) total += item.size;
  return total;
}

int64_t CatState::kept_size() const {
  int64_t total = 0;
  for (const Item& item : items)
    if (item.size > 0 && item.kept) total += item.size;
  return total;
}

int64_t CatState::reclaimable_size() const {
  int64_t total = 0;
  for (const Item& item : items)
    if (item.size > 0 && !item.kept && !item.left_to_its_tool()) total += item.size;
  return total;
}

App::App() = default;

App::~App() {
  if (m_follows_desktop) desktop_theme::unwatch();
  if (m_poll_source) g_source_remove(m_poll_source);
  end_worker();
  if (m_pango) g_object_unref(m_pango);
}

int App::run(int argc, char** argv) {
  // The window's class (X11) and app id (Wayland) name the desktop entry,
  // so that docks match the window to its launcher and icon. GTK would
  // capitalise the class; a --class of the user's own still wins.
  const bool class_given = std::any_of(argv, argv + argc, [](const char* arg) {
    return std::strncmp(arg, "--class", std::strlen("--class")) == 0;
  });
  g_set_prgname(build_info::APP_ID);
  const bool have_display = gtk_init_check(&argc, &argv);
  if (have_display && !class_given) gdk_set_program_class(build_info::APP_ID);
  setlocale(LC_NUMERIC, "C");
  SettingsStore::instance().load();
  const Settings& settings = SettingsStore::instance().get();
  I18n::instance().set_language(settings.language);
  if (!have_display) {
    // The command line works without one; say where it is.
    std::fprintf(stderr, "%s\n", tr("No display: use brellvane --list or --help for the command line"));
    return 1;
  }
  if (!settings.projects_root.empty()) catalog::set_projects_root(settings.projects_root);
  m_entry_order = entry_order_from_word(settings.entry_order).value_or(EntryOrder::Size);
  // While the kept folders are where the user left them: one renamed with
  // its project later is still known.
  resolve_kept_in_background();
  build_window();
  follow_desktop_theme();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cats = unscanned_categories(m_folder_answer_seconds);
  }
  start_scan();
  gtk_main();
  // The App may be gone before the default main context runs again.
  if (m_poll_source) g_source_remove(m_poll_source);
  m_poll_source = 0;
  return 0;
}

void App::build_window() {
  m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(m_window);
  gtk_window_set_title(window, "Brellvane");
  gtk_window_set_icon_name(window, build_info::APP_ID);
  // Launchers find the installed icon by that name; the window itself
  // carries the built-in copy, so it has an icon in a build tree too.
  if (GObjectPtr<GdkPixbuf> icon = decode_app_icon()) gtk_window_set_icon(window, icon.get());

  const WindowGeometry geo = WindowManager::instance().load();
  GdkGeometry hints = {};
  hints.min_width = WindowManager::MIN_WIDTH;
  hints.min_height = WindowManager::MIN_HEIGHT;
  if (geo.valid)
    gtk_window_set_default_size(window, geo.width, geo.height);
  else
    gtk_window_set_default_size(window, DEFAULT_WIDTH, DEFAULT_HEIGHT);
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (geo.valid && geo.maximized)
    gtk_window_maximize(window);
  else if (geo.valid && geo.has_position && position_on_a_monitor(geo.x, geo.y, geo.width, geo.height))
    gtk_window_move(window, geo.x, geo.y);
  else
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);

  m_canvas = create_canvas();
  gtk_widget_set_can_focus(m_canvas, TRUE);
  gtk_widget_add_events(m_canvas, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_KEY_PRESS_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK |
                                      GDK_SMOOTH_SCROLL_MASK);
  gtk_container_add(GTK_CONTAINER(m_window), m_canvas);

  g_signal_connect(m_canvas, "draw", G_CALLBACK(on_draw_cb), this);
  g_signal_connect(m_canvas, "button-press-event", G_CALLBACK(on_button_press_cb), this);
  g_signal_connect(m_canvas, "motion-notify-event", G_CALLBACK(on_motion_cb), this);
  g_signal_connect(m_canvas, "leave-notify-event", G_CALLBACK(on_leave_cb), this);
  g_signal_connect(m_canvas, "scroll-event", G_CALLBACK(on_scroll_cb), this);
  g_signal_connect(m_window, "key-press-event", G_CALLBACK(on_key_cb), this);
  g_signal_connect(m_window, "configure-event", G_CALLBACK(on_configure_cb), this);
  g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete_cb), this);
  g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy_cb), this);

  m_pango = gtk_widget_create_pango_context(m_canvas);
  gtk_widget_show_all(m_window);
  gtk_widget_grab_focus(m_canvas);
}

// True when some monitor's work area shows at least 120 by 60 pixels of the window, enough to grab
// it. On a 1920 by 1040 area at the origin, a window 1100 wide at x 1800 overlaps by 120 and
// passes; at x 1850 it overlaps by 70 and fails. A window wholly outside gives a negative overlap.
bool App::position_on_a_monitor(int x, int y, int w, int h) const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return false;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // A hand-edited geometry file may hold any int; the sums must not wrap.
    const int64_t vertical = std::min<int64_t>(int64_t{y} + h, int64_t{area.y} + area.height) -
                             std::max<int64_t>(y, area.y);
    const int64_t horizontal = std::min<int64_t>(int64_t{x} + w, int64_t{area.x} + area.width) -
                               std::max<int64_t>(x, area.x);
    if (vertical >= 60 && horizontal >= 120) return true;
  }
  return false;
}

void App::request_redraw() {
  // The flag stays set after this request, so the next poll tick queues one more frame.
  m_dirty.exchange(true);
  if (m_canvas) gtk_widget_queue_draw(m_canvas);
}

void App::on_poll() {
  collect_work_trees();
  if (!m_worker_running.load() && m_worker.joinable()) {
    m_worker.join();
    announce_worker_end();
    m_scanning = false;
    m_cleaning = false;
    m_dirty.store(true);
    show_failed_items_dialog();
    if (m_rescan_pending) {
      m_rescan_pending = false;
      start_scan();
    }
  }
  if (m_dirty.exchange(false) && m_canvas) gtk_widget_queue_draw(m_canvas);
}

void App::announce(const std::string& text, A11yLive live) {
  m_announcement.text = text;
  m_announcement.live = live;
  ++m_announcement.serial;
  request_redraw();
}

void App::announce_worker_end() {
  if (m_scanning) {
    // A scan cut short by a rescan or by Cancel found no total worth saying.
    if (m_cancel->load()) return;
    int64_t total = 0;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (const CatState& cat : m_cats) total += cat.total_size();
    }
    announce(I18n::instance().trf("Scan finished: %s found", fmt::bytes(total).c_str()), A11yLive::Polite);
    return;
  }
  if (!m_cleaning) return;
  std::string status;
  bool failed = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    status = m_status_message;
    failed = !m_failed_paths.empty();
  }
  if (!status.empty()) announce(status, failed ? A11yLive::Assertive : A11yLive::Polite);
}

void App::save_geometry() {
  if (!m_window) return;
  GtkWindow* window = GTK_WINDOW(m_window);
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(window, &x, &y);
  gtk_window_get_size(window, &width, &height);
  WindowManager::instance().save(x, y, width, height, m_maximized);
}

gboolean App::on_draw_cb(GtkWidget* widget, cairo_t* cr, gpointer self) {
  App* app = static_cast<App*>(self);
  GtkAllocation alloc;
  gtk_widget_get_allocation(widget, &alloc);
  app->m_width = alloc.width;
  app->m_height = alloc.height;
  app->m_cr = cr;
  at_c_edge("draw", [&] { app->draw_all(cr); });
  // GTK owns the context and it is valid only during this callback; the line is reached even when
  // drawing throws.
  app->m_cr = nullptr;
  at_c_edge("accessibility", [&] { app->publish_accessibility(); });
  return TRUE;
}

gboolean App::on_configure_cb(GtkWidget* widget, GdkEventConfigure*, gpointer self) {
  App* app = static_cast<App*>(self);
  if (GdkWindow* gdk_window = gtk_widget_get_window(widget))
    app->m_maximized = (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  // FALSE lets GTK's own configure handling run, which it needs to follow size changes.
  return FALSE;
}

gboolean App::on_button_press_cb(GtkWidget*, GdkEventButton* event, gpointer self) {
  // Double and triple presses arrive as extra events after single ones.
  if (event->type == GDK_BUTTON_PRESS)
    at_c_edge("click", [&] { static_cast<App*>(self)->on_click(event->x, event->y, event->button == 3); });
  return TRUE;
}

gboolean App::on_motion_cb(GtkWidget*, GdkEventMotion* event, gpointer self) {
  at_c_edge("motion", [&] { static_cast<App*>(self)->on_motion(event->x, event->y); });
  return TRUE;
}

gboolean App::on_leave_cb(GtkWidget*, GdkEventCrossing*, gpointer self) {
  App* app = static_cast<App*>(self);
  app->m_hover_act = Act::None;
  // Minus one lies outside every rectangle that starts at zero or beyond.
  app->m_mouse_x = -1.0;
  app->m_mouse_y = -1.0;
  at_c_edge("leave", [&] { app->request_redraw(); });
  return TRUE;
}

gboolean App::on_scroll_cb(GtkWidget*, GdkEventScroll* event, gpointer self) {
  at_c_edge("scroll", [&] { static_cast<App*>(self)->on_scroll(event->x, event->y, wheel_step(*event)); });
  return TRUE;
}

gboolean App::on_key_cb(GtkWidget*, GdkEventKey* event, gpointer self) {
  at_c_edge("key", [&] { static_cast<App*>(self)->on_key(event->keyval, static_cast<GdkModifierType>(event->state)); });
  // TRUE keeps GTK's default key handling, such as moving the focus with Tab, from acting as well.
  return TRUE;
}

void App::end_worker() {
  // Raised before cancel_scan, so a running clean can already see it while the worker is being
  // ended.
  m_quitting.store(true);
  cancel_scan();
}

gboolean App::on_delete_cb(GtkWidget* widget, GdkEvent*, gpointer self) {
  App* app = static_cast<App*>(self);
  at_c_edge("save geometry", [&] { app->save_geometry(); });
  // Off the screen before anything is waited for.
  gtk_widget_hide(widget);
  // The main loop does not turn while the worker is ended, so the hide request has to be pushed to
  // the display now.
  gdk_display_flush(gtk_widget_get_display(widget));
  at_c_edge("stop the worker", [&] { app->end_worker(); });
  gtk_main_quit();
  // FALSE lets GTK go on to destroy the window, which leads to on_destroy_cb.
  return FALSE;
}

// Sources already due in the pass that closed the window still run after it;
// they must find no widget rather than a freed one.
void App::on_destroy_cb(GtkWidget*, gpointer self) {
  App* app = static_cast<App*>(self);
  app->m_window = nullptr;
  app->m_canvas = nullptr;
}

void App::arm_poll() {
  // Without a window nothing would run the timer, and tests that drive an
  // App by hand call on_poll themselves.
  if (m_poll_source || !m_window) return;
  m_poll_source = g_timeout_add(POLL_INTERVAL_MS, on_poll_cb, this);
}

gboolean App::on_poll_cb(gpointer self) {
  App* app = static_cast<App*>(self);
  at_c_edge("poll", [&] { app->on_poll(); });
  // A rescan the tick started keeps it armed, and so does a question to
  // the work trees still out.
  if (app->m_worker.joinable() || app->m_work_tree_ask) return G_SOURCE_CONTINUE;
  app->m_poll_source = 0;
  return G_SOURCE_REMOVE;
}
