// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli.h"

#include <glib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app.h"
#include "build_info.h"
#include "deletion_guard.h"
#include "deletion_guard.h"
#include "format.h"
#include "i18n.h"
#include "keep_list.h"
#include "provenance.h"
#include "scanner.h"
#include "settings.h"
#include "shell_ops.h"
#include "strutil.h"
#include "tool_removal.h"

namespace cli {
namespace {

// Exit statuses. A deletion that was refused, declined or partly unsuccessful ends with 1; wrong
// arguments, or a --projects folder that is no directory, end with 2.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr const char* PROGRAM = "brellvane";
// The window's limit for measuring one entry, for paths given to --delete.
constexpr double MEASURE_SECONDS = 45.0;
// The worker is checked every 20 ms but the line redrawn at most every 100 ms, so about one poll
// in five draws and the end of a scan is still noticed quickly.
constexpr auto SCAN_POLL = std::chrono::milliseconds(20);
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(100);
// fgets stores at most 255 characters of the answer, plus the terminator.
constexpr size_t ANSWER_BYTES = 256;
constexpr const char* COLUMN_GAP = "  ";
constexpr const char* LEVEL_INDENT = "  ";

// Language-neutral names of the groups and safety levels in the JSON document.
constexpr const char* kGroupIds[] = {"ides",       "android", "java",       "javaScript", "python",   "models",
                                     "otherLangs", "native",  "containers", "embedded",   "projects", "logs"};
constexpr const char* kSafetyIds[] = {"safe", "caution", "risky"};
// The form of the JSON document, as data/brellvane-list.schema.json describes
// it. Fields are only ever added under one number; it goes up when a field
// changes its meaning or goes away.
constexpr int JSON_SCHEMA = 1;
// Indexed by provenance::State.
// Indexed by in_use::Reason::Kind; None is written as null.
constexpr const char* kInUseIds[] = {"", "default", "link", "project", "shared"};
// Indexed by provenance::State.
constexpr const char* kVerdictIds[] = {"unchecked", "pending", "proven", "unproven", "vetoed", "unknown"};
// A group added to the enum without a name here stops the build instead of reading past the table
// in print_json.
static_assert(std::size(kGroupIds) == _Count);

enum class Mode { Unchosen, List, Delete, DeleteSafe, Keep, Unkeep, ListCategories, Help, Version };

struct Options {
  Mode mode = Mode::Unchosen;
  const char* mode_option = nullptr;  // the option that chose the mode
  bool json = false;
  bool yes = false;
  bool dry_run = false;
  std::vector<std::string> categories;
  std::string projects;
  bool has_projects = false;
  EntryOrder order = EntryOrder::Size;
  const char* order_option = nullptr;       // set when --sort was given
  std::optional<int> older_than_days;       // --older-than
  bool by_project = false;                  // --by-project
  std::vector<std::string> project_paths;   // --project, for --delete-safe
  std::vector<std::string> operands;  // paths of --delete, ids of --delete-safe
};

// The operand of --delete-safe that stands for every category.
constexpr const char* ALL_CATEGORIES = "all";
constexpr int MAX_DAYS = 36500;

// "90", "90d", "12w", "6m" (months of 30 days) or "1y" (365 days); nullopt
// for anything else or more than a century.
std::optional<int> days_from(const std::string& text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 6 || text.size() > digits + 1) return std::nullopt;
  int factor = 1;
  if (text.size() == digits + 1) {
    switch (text.back()) {
      case 'd':
        factor = 1;
        break;
      case 'w':
        factor = 7;
        break;
      case 'm':
        factor = 30;
        break;
      case 'y':
        factor = 365;
        break;
      default:
        return std::nullopt;
    }
  }
  const long days = std::stol(text.substr(0, digits)) * factor;
  if (days > MAX_DAYS) return std::nullopt;
  return static_cast<int>(days);
}

// A wrong command line. Its presence in parse's error parameter, not the returned Options, tells
// run to stop.
struct UsageError {
  std::string message;  // translated
};

// Writes by length and never treats the text as a format, so a % in a path comes out unchanged.
void write_out(FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

// Counts terminal columns, not bytes: "é" takes two bytes but one column, so padding it to 3 adds
// two spaces. Text already wide enough is returned uncut.
std::string pad_right(const std::string& text, size_t width) {
  const size_t w = display_width(text);
  return w >= width ? text : text + std::string(width - w, ' ');
}

std::string pad_left(const std::string& text, size_t width) {
  const size_t w = display_width(text);
  return w >= width ? text : std::string(width - w, ' ') + text;
}

// Parses the arguments; a usage error is returned through error.
Options parse(int argc, char** argv, std::optional<UsageError>& error) {
  Options o;
  bool help = false, version = false;
  auto fail = [&](std::string message) {
    if (!error) error = UsageError{std::move(message)};
  };
  auto choose = [&](Mode mode, const char* option) {
    if (o.mode_option && o.mode != mode)
      fail(I18n::instance().trf("%s cannot be combined with %s", option, o.mode_option));
    o.mode = mode;
    o.mode_option = option;
  };
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      o.operands.push_back(arg);
      continue;
    }
    // --name=value or --name value, for the options that take a value.
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    auto value = [&]() -> std::optional<std::string> {
      if (eq != std::string::npos) return arg.substr(eq + 1);
      if (i + 1 < argc) return std::string(argv[++i]);
      fail(I18n::instance().trf("%s needs an argument", name.c_str()));
      return std::nullopt;
    };
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--list") {
      choose(Mode::List, "--list");
    } else if (arg == "--json") {
      o.json = true;
    } else if (arg == "--delete") {
      choose(Mode::Delete, "--delete");
    } else if (arg == "--delete-safe") {
      choose(Mode::DeleteSafe, "--delete-safe");
    } else if (arg == "--keep") {
      choose(Mode::Keep, "--keep");
    } else if (arg == "--unkeep") {
      choose(Mode::Unkeep, "--unkeep");
    } else if (arg == "--list-categories") {
      choose(Mode::ListCategories, "--list-categories");
    } else if (arg == "--by-project") {
      o.by_project = true;
    } else if (arg == "--yes") {
      o.yes = true;
    } else if (arg == "--dry-run") {
      o.dry_run = true;
    } else if (arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (name == "--category") {
      if (auto v = value()) o.categories.push_back(*v);
    } else if (name == "--sort") {
      if (auto v = value()) {
        if (const std::optional<EntryOrder> order = entry_order_from_word(*v)) {
          o.order = *order;
          o.order_option = "--sort";
        } else {
          fail(I18n::instance().trf("%s takes size, age or name", "--sort"));
        }
      }
    } else if (name == "--older-than") {
      if (auto v = value()) {
        o.older_than_days = days_from(*v);
        if (!o.older_than_days)
          fail(I18n::instance().trf("%s takes a number of days, such as 90, 90d, 6m or 1y", "--older-than"));
      }
    } else if (name == "--project") {
      if (auto v = value()) o.project_paths.push_back(*v);
    } else if (name == "--projects") {
      if (auto v = value()) {
        o.projects = *v;
        o.has_projects = true;
      }
    } else {
      fail(I18n::instance().trf("Unknown option: %s", su::printable(arg).c_str()));
    }
  }
  if (error) return o;
  if (help || version) {
    o.mode = help ? Mode::Help : Mode::Version;
    return o;
  }
  if (o.mode == Mode::Unchosen) {
    o.mode = Mode::List;  // --json, --category or --projects alone list
    o.mode_option = "--list";
  }
  // A mistyped id must not pass for a category this machine merely lacks.
  auto check_ids = [&](const std::vector<std::string>& ids) {
    for (const std::string& id : ids)
      if (!catalog::known_id(id)) fail(I18n::instance().trf("Unknown category: %s", su::printable(id).c_str()));
  };
  check_ids(o.categories);
  if (o.mode == Mode::DeleteSafe) {
    std::vector<std::string> ids;
    for (const std::string& id : o.operands)
      if (id != ALL_CATEGORIES) ids.push_back(id);
    check_ids(ids);
  }
  if (o.order_option && o.mode != Mode::List)
    fail(I18n::instance().trf("%s is used only with %s", "--sort", "--list"));
  if (o.older_than_days && o.mode != Mode::List && o.mode != Mode::DeleteSafe)
    fail(I18n::instance().trf("%s is used only with %s", "--older-than", "--list, --delete-safe"));
  if (o.by_project && o.mode != Mode::List)
    fail(I18n::instance().trf("%s is used only with %s", "--by-project", "--list"));
  if (!o.project_paths.empty() && o.mode != Mode::DeleteSafe)
    fail(I18n::instance().trf("%s is used only with %s", "--project", "--delete-safe"));
  // --project names what to delete in place of the category ids.
  if (!o.project_paths.empty() && !o.operands.empty())
    fail(I18n::instance().trf("Unexpected argument: %s", su::printable(o.operands[0]).c_str()));
  const bool deleting = o.mode == Mode::Delete || o.mode == Mode::DeleteSafe;
  const bool keeping = o.mode == Mode::Keep || o.mode == Mode::Unkeep;
  if (keeping) {
    if (o.operands.empty()) fail(I18n::instance().trf("%s needs an argument", o.mode_option));
    for (const char* option : {o.json ? "--json" : nullptr, o.categories.empty() ? nullptr : "--category",
                               o.has_projects ? "--projects" : nullptr, o.yes ? "--yes" : nullptr,
                               o.dry_run ? "--dry-run" : nullptr})
      if (option) fail(I18n::instance().trf("%s cannot be combined with %s", option, o.mode_option));
    return o;
  }
  if (o.mode == Mode::ListCategories) {
    if (o.json) fail(I18n::instance().trf("%s cannot be combined with %s", "--json", o.mode_option));
    if (!o.categories.empty())
      fail(I18n::instance().trf("%s cannot be combined with %s", "--category", o.mode_option));
  }
  if (!deleting) {
    if (!o.operands.empty()) fail(I18n::instance().trf("Unexpected argument: %s", su::printable(o.operands[0]).c_str()));
    for (const char* option : {o.yes ? "--yes" : nullptr, o.dry_run ? "--dry-run" : nullptr})
      if (option) fail(I18n::instance().trf("%s is used only with %s", option, "--delete, --delete-safe"));
    return o;
  }
  if (o.operands.empty() && o.project_paths.empty())
    fail(I18n::instance().trf("%s needs an argument", o.mode_option));
  if (o.json) fail(I18n::instance().trf("%s cannot be combined with %s", "--json", o.mode_option));
  if (!o.categories.empty()) fail(I18n::instance().trf("%s cannot be combined with %s", "--category", o.mode_option));
  if (o.has_projects && o.mode == Mode::Delete)
    fail(I18n::instance().trf("%s cannot be combined with %s", "--projects", o.mode_option));
  return o;
}

void print_synopsis(FILE* stream) {
  std::string text = std::string(tr("Usage:")) + "\n";
  text += "  brellvane --list [--json] [--by-project] [--sort size|age|name] [--older-than DAYS] [--category ID]... "
          "[--projects DIR]\n";
  text += "  brellvane --delete [--yes] [--dry-run] [--] PATH...\n";
  text += "  brellvane --delete-safe [--yes] [--dry-run] [--older-than DAYS] [--projects DIR] ID...|all\n";
  text += "  brellvane --delete-safe [--yes] [--dry-run] [--older-than DAYS] [--projects DIR] --project PATH...\n";
  text += "  brellvane --keep [--] PATH...\n";
  text += "  brellvane --unkeep [--] PATH...\n";
  text += "  brellvane --list-categories [--projects DIR]\n";
  write_out(stream, text);
}

void print_help() {
  print_synopsis(stdout);
  std::string text = std::string(tr("Without options, the window opens.")) + "\n\n";
  const std::pair<const char*, const char*> rows[] = {
      {"--list", tr_noop("List what a scan finds, largest first, with the totals")},
      {"--json", tr_noop("Print the list as one JSON document")},
      {"--by-project", tr_noop("List the entries under the project each one belongs to")},
      {"--category ID", tr_noop("Scan only this category (may be repeated)")},
      {"--projects DIR", tr_noop("Look for project folders in this folder")},
      {"--delete PATH...", tr_noop("Delete these paths permanently")},
      {"--delete-safe ID...", tr_noop("Delete the Safe entries of these categories, never the newest kept version")},
      {"--delete-safe all", tr_noop("The same in every category")},
      {"--project PATH", tr_noop("With --delete-safe: the Safe entries of this project (may be repeated)")},
      {"--older-than DAYS", tr_noop("Only entries unchanged for longer than this: days, or 90d, 6m, 1y")},
      {"--sort ORDER", tr_noop("Order the entries by size (the default), by age (oldest first) or by name")},
      {"--yes", tr_noop("Do not ask before deleting")},
      {"--dry-run", tr_noop("Show what would happen and change nothing")},
      {"--keep PATH...", tr_noop("Never offer or delete these paths")},
      {"--unkeep PATH...", tr_noop("Offer these paths again")},
      {"--list-categories", tr_noop("Print the id and name of each category found on this machine")},
      {"--help", tr_noop("Show this help")},
      {"--version", tr_noop("Show the version")},
  };
  size_t width = 0;
  for (const auto& [option, key] : rows) width = std::max(width, std::strlen(option));
  for (const auto& [option, key] : rows)
    text += std::string(LEVEL_INDENT) + pad_right(option, width) + COLUMN_GAP + tr(key) + "\n";
  write_out(stdout, text);
}

void print_version() {
  write_out(stdout, std::string("Brellvane ") +
                        I18n::instance().trf("Version %s (Build %s)", build_info::VERSION, build_info::BUILD) + "\n");
}

// Makes an operand independent of the working directory. Absolute and empty paths come back
// unchanged, so an empty one is left for the later checks to turn down.
std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return path;  // stays relative, and the guard refuses it
  return su::join_path(cwd, path);
}

// stat follows links, so a link to a folder counts as a folder. A path that cannot be examined
// counts as none.
bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The settings and the language as the window sets them up, without
// creating anything on disk.
void load_settings() {
  SettingsStore& store = SettingsStore::instance();
  store.load_read_only();
  I18n::instance().set_language(store.get().language);
}

// The projects folder from --projects, else from the settings. False when
// --projects names no folder.
bool choose_projects_folder(const Options& o) {
  if (!o.has_projects) {
    const std::string& setting = SettingsStore::instance().get().projects_root;
    if (!setting.empty()) catalog::set_projects_root(setting);
    return true;
  }
  const std::string folder = absolute(o.projects);
  if (!is_directory(folder)) {
    write_out(stderr, std::string(PROGRAM) + ": " + su::printable(o.projects) + ": " +
                          tr("This folder is empty or does not exist.") + "\n");
    return false;
  }
  if (const char* refusal = deletion_guard::projects_folder_refusal(folder, real_home())) {
    write_out(stderr, std::string(PROGRAM) + ": " + su::printable(o.projects) + ": " + tr(refusal) + "\n");
    return false;
  }
  catalog::set_projects_root(folder);
  return true;
}

// The one-line display of a running scan on standard error, while that is a
// terminal: the categories done, their count, and the one being scanned.
class Progress {
 public:
  // Decided once: with standard error redirected to a file or pipe, show returns at once and no
  // control sequences get into it.
  Progress() : m_shown(::isatty(STDERR_FILENO) == 1) {}

  void show(App& app) {
    if (!m_shown) return;
    const auto now = std::chrono::steady_clock::now();
    // m_drawn is false before the first line, so the first call draws without waiting for the
    // interval.
    if (m_drawn && now - m_last < PROGRESS_INTERVAL) return;
    m_last = now;
    size_t done = 0, count = 0;
    std::string current;
    {
      // Held only while the counters and the title are copied; building and writing the line
      // happen after its release, so a slow terminal does not keep the mutex busy.
      std::lock_guard<std::mutex> lock(app.m_mutex);
      count = app.m_cats.size();
      for (const CatState& cat : app.m_cats) {
        if (cat.did_scan) ++done;
        if (cat.scanning) current = tr(cat.def.title.c_str());
      }
    }
    std::string line = std::string(tr("Scanning your system …")) + " " + fmt::count(static_cast<int64_t>(done)) +
                       "/" + fmt::count(static_cast<int64_t>(count));
    if (!current.empty()) line += " · " + current;
    // "\r" goes back to the start of the line and "\033[K" erases what is right of the new text,
    // which would otherwise remain when the previous line was longer.
    write_out(stderr, "\r" + fit(line) + "\033[K");
    m_drawn = true;
  }

  // Erases the line so that the output after a scan starts on a clean row. Does nothing if no line
  // was drawn.
  void clear() {
    if (m_drawn) write_out(stderr, "\r\033[K");
    m_drawn = false;
  }

 private:
  // Cut to the terminal's width, so that the line never wraps.
  static std::string fit(const std::string& line) {
    struct winsize ws = {};
    // When the width is unknown or under two columns the line is left uncut.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col < 2) return line;
    // One column stays free: on an 80-column terminal the text ends at 79, because filling the
    // last cell can make some terminals wrap.
    const size_t columns = ws.ws_col - 1u;
    std::string out;
    size_t width = 0;
    for (const char* p = line.c_str(); *p;) {
      const char* next = g_utf8_next_char(p);
      const std::string piece(p, next);
      // The character is counted before it is added, so a two-column one that would only half fit
      // is dropped whole.
      width += display_width(piece);
      if (width > columns) break;
      out += piece;
      p = next;
    }
    return out;
  }

  bool m_shown;
  bool m_drawn = false;
  std::chrono::steady_clock::time_point m_last;
};

// Runs the window's scan over the chosen categories (all when none) and
// waits for it.
void scan(App& app, const std::vector<std::string>& only) {
  app.m_scan_only = only;
  Progress progress;
  app.start_scan();
  while (app.m_worker_running.load()) {
    progress.show(app);
    std::this_thread::sleep_for(SCAN_POLL);
  }
  progress.clear();
  app.on_poll();
}

// GLib allocates the encoded text, so it must be released with g_free, which the unique_ptr does
// after the copy is made.
std::string base64(const std::string& bytes) {
  std::unique_ptr<gchar, decltype(&g_free)> text(
      g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), &g_free);
  return text ? std::string(text.get()) : std::string();
}

// A path as the document carries it: the text where it is valid UTF-8, else
// null, and always its exact bytes in base64.
void put_path(nlohmann::json& object, const std::string& key, const std::string& path) {
  // For the key "path" this writes "path" and "path_base64". A reader that must open the file can
  // use the second in either case, as a file name on Linux need not be valid UTF-8.
  object[key] = su::is_valid_utf8(path) ? nlohmann::json(path) : nlohmann::json(nullptr);
  object[key + "_base64"] = base64(path);
}

// Sorts a copy and leaves the app's own order alone. The stable sort keeps groups of equal size in
// the order the app gave them.
std::vector<App::VisibleGroup> groups_largest_first(const App& app) {
  std::vector<App::VisibleGroup> groups = app.visible_groups();
  std::stable_sort(groups.begin(), groups.end(),
                   [](const App::VisibleGroup& a, const App::VisibleGroup& b) { return a.size > b.size; });
  return groups;
}

nlohmann::json entry_json(const Item& item) {
  using nlohmann::json;
  json e;
  put_path(e, "path", item.path);
  e["name"] = item.name;
  e["size"] = item.size_known ? json(item.size) : json(nullptr);
  e["modified"] = item.modified > 0 ? json(static_cast<int64_t>(item.modified)) : json(nullptr);
  e["activity"] = item.activity > 0 ? json(static_cast<int64_t>(item.activity)) : json(nullptr);
  e["last_used"] = item.last_used > 0 ? json(static_cast<int64_t>(item.last_used)) : json(nullptr);
  e["safety"] = kSafetyIds[item.safety];
  e["keep"] = item.keep_hint;
  if (item.extras().in_use.any())
    e["in_use"] = json{{"kind", kInUseIds[static_cast<int>(item.extras().in_use.kind)]}, {"subject", item.extras().in_use.subject}};
  else
    e["in_use"] = nullptr;
  e["environments"] = item.extras().environments;
  e["kept"] = item.kept;
  e["verdict"] = kVerdictIds[static_cast<int>(item.verdict.state)];
  return e;
}

void print_json(const App& app, const App::ProjectRows* grouped) {
  using nlohmann::json;
  json document;
  document["schema"] = JSON_SCHEMA;
  document["version"] = build_info::VERSION;
  document["total"] = app.total_reclaimable();
  document["safe_total"] = app.safe_reclaimable();
  document["kept_total"] = app.kept_total();
  json groups = json::array();
  for (const App::VisibleGroup& group : groups_largest_first(app)) {
    json g;
    g["id"] = kGroupIds[group.group];
    g["title"] = catalog::group_title(group.group);
    g["total"] = group.size;
    json categories = json::array();
    for (int index : group.categories) {
      const CatState& cat = app.m_cats[static_cast<size_t>(index)];
      json c;
      c["id"] = cat.def.id;
      c["title"] = cat.def.title;
      put_path(c, "path", cat.def.path);
      c["safety"] = kSafetyIds[cat.def.safety];
      c["total"] = cat.total_size();
      json entries = json::array();
      for (const Item& item : cat.items) entries.push_back(entry_json(item));
      c["entries"] = std::move(entries);
      categories.push_back(std::move(c));
    }
    g["categories"] = std::move(categories);
    groups.push_back(std::move(g));
  }
  document["groups"] = std::move(groups);
  if (grouped) {
    json rows = json::array();
    for (const projects::Project& project : grouped->rows) {
      json p;
      put_path(p, "path", project.path);
      p["name"] = project.name;
      p["total"] = project.total;
      p["last_activity"] = project.last_activity > 0 ? json(static_cast<int64_t>(project.last_activity)) : json(nullptr);
      p["dirty"] = project.work_tree == projects::WorkTree::Unknown ? json(nullptr) : json(project.dirty());
      p["kinds"] = project.kinds;
      json entries = json::array();
      for (size_t e : project.entries) {
        const auto [c, i] = grouped->where[e];
        entries.push_back(entry_json(app.m_cats[c].items[i]));
      }
      p["entries"] = std::move(entries);
      rows.push_back(std::move(p));
    }
    document["projects"] = std::move(rows);
  }
  json ignored = json::array();
  for (const catalog::RefusedVariable& v : catalog::refused_variables()) {
    json entry;
    entry["name"] = v.name;
    put_path(entry, "value", v.value);
    ignored.push_back(std::move(entry));
  }
  document["ignored_variables"] = std::move(ignored);
  // Paths went in only where valid; names derived from invalid ones show
  // U+FFFD rather than stopping the output.
  write_out(stdout, document.dump(2, ' ', false, json::error_handler_t::replace) + "\n");
}

// The dash separates "not measured" from an entry that is truly empty.
std::string size_text(const Item& item) { return item.size_known ? fmt::bytes(item.size) : "-"; }

// One line of the listing: a right-aligned size, then the indented text.
struct Row {
  std::string size;
  std::string text;
};

// Two passes: the first finds the widest size, the second pads the others to it. A row with both
// fields empty becomes a blank line without trailing spaces.
void print_rows(const std::vector<Row>& rows) {
  size_t width = 0;
  for (const Row& row : rows) width = std::max(width, display_width(row.size));
  std::string out;
  for (const Row& row : rows) {
    if (row.size.empty() && row.text.empty()) {
      out += "\n";
      continue;
    }
    out += pad_left(row.size, width) + COLUMN_GAP + row.text + "\n";
  }
  write_out(stdout, out);
}

// The widths of the age and safety columns, the widest of the entries listed.
struct EntryWidths {
  size_t age = 0;
  size_t safety = 0;
  void fit(const Item& item) {
    age = std::max(age, display_width(fmt::relative(item.modified)));
    safety = std::max(safety, display_width(tr(catalog::safety_title(item.safety))));
  }
};

// An entry's line after its size: age, safety, path and what is known of it.
std::string entry_text(const Item& item, const EntryWidths& widths) {
  std::string text = pad_right(fmt::relative(item.modified), widths.age) +
                     COLUMN_GAP + pad_right(tr(catalog::safety_title(item.safety)), widths.safety) +
                     COLUMN_GAP + su::printable(item.path);
  if (item.keep_hint) text += std::string(COLUMN_GAP) + "(" + keep_pill(item) + ")";
  if (const std::string why = version_note(item); !why.empty()) text += std::string(COLUMN_GAP) + "(" + why + ")";
  if (item.kept) text += std::string(COLUMN_GAP) + "(" + tr("kept by you") + ")";
  if (item.activity > 0)
    text += std::string(COLUMN_GAP) + "(" +
            I18n::instance().trf("project last worked on %s", fmt::relative(item.activity).c_str()) + ")";
  if (item.last_used > 0)
    text += std::string(COLUMN_GAP) + "(" +
            I18n::instance().trf("last used %s", fmt::relative(item.last_used).c_str()) + ")";
  // Why an entry found by name is or is not taken as safe.
  if (const std::string verdict = provenance::describe(item.verdict); !verdict.empty())
    text += std::string(COLUMN_GAP) + "(" + verdict + ")";
  return text;
}

void add_totals(const App& app, std::vector<Row>& rows) {
  rows.push_back({fmt::bytes(app.total_reclaimable()), tr("total")});
  rows.push_back({fmt::bytes(app.safe_reclaimable()), tr("safe to delete")});
  if (const int64_t kept = app.kept_total(); kept > 0) rows.push_back({fmt::bytes(kept), tr("kept by you")});
}

void print_text(const App& app) {
  const std::vector<App::VisibleGroup> groups = groups_largest_first(app);
  EntryWidths widths;
  for (const App::VisibleGroup& group : groups)
    for (int index : group.categories)
      for (const Item& item : app.m_cats[static_cast<size_t>(index)].items) widths.fit(item);
  // A tool's variable that names no folder of the tool's own is not
  // followed; say so, or the listing reads as if the tool's files were gone.
  for (const catalog::RefusedVariable& v : catalog::refused_variables())
    write_out(stdout, I18n::instance().trf("%s is ignored: %s is not a folder of that tool's own, so its usual place "
                                           "is listed",
                                           v.name.c_str(), su::printable(v.value).c_str()) +
                          "\n");
  std::vector<Row> rows;
  for (const App::VisibleGroup& group : groups) {
    rows.push_back({fmt::bytes(group.size), tr(catalog::group_title(group.group))});
    for (int index : group.categories) {
      const CatState& cat = app.m_cats[static_cast<size_t>(index)];
      rows.push_back({fmt::bytes(cat.total_size()),
                      std::string(LEVEL_INDENT) + tr(cat.def.title.c_str()) + COLUMN_GAP + "[" + cat.def.id + "]"});
      for (const Item& item : cat.items)
        rows.push_back({size_text(item), std::string(LEVEL_INDENT) + LEVEL_INDENT + entry_text(item, widths)});
    }
    rows.push_back({});
  }
  if (groups.empty()) {
    write_out(stdout, std::string(tr("No developer leftovers were found on this machine.")) + "\n");
  }
  add_totals(app, rows);
  print_rows(rows);
}

// Each project, largest first, with its leftovers below it.
void print_projects_text(const App& app, const App::ProjectRows& grouped) {
  EntryWidths widths;
  for (const auto& [c, i] : grouped.where) widths.fit(app.m_cats[c].items[i]);
  std::vector<Row> rows;
  for (const projects::Project& project : grouped.rows) {
    std::string text = project.name + COLUMN_GAP + su::printable(project.path);
    if (project.last_activity > 0)
      text += std::string(COLUMN_GAP) + "(" +
              I18n::instance().trf("project last worked on %s", fmt::relative(project.last_activity).c_str()) + ")";
    if (project.work_tree == projects::WorkTree::Dirty)
      text += std::string(COLUMN_GAP) + "(" + tr("uncommitted changes") + ")";
    else if (project.work_tree == projects::WorkTree::Unknown)
      text += std::string(COLUMN_GAP) + "(" + tr("Git could not be read") + ")";
    rows.push_back({fmt::bytes(project.total), std::move(text)});
    for (size_t e : project.entries) {
      const auto [c, i] = grouped.where[e];
      const Item& item = app.m_cats[c].items[i];
      rows.push_back({size_text(item), std::string(LEVEL_INDENT) + entry_text(item, widths)});
    }
    rows.push_back({});
  }
  if (grouped.rows.empty()) write_out(stdout, std::string(tr("No developer leftovers were found on this machine.")) + "\n");
  add_totals(app, rows);
  print_rows(rows);
}

// One line per category this machine has: its id, a tab, its name. The
// shell completions read the ids from here.
int list_categories() {
  std::string out;
  for (const CategoryDef& def : catalog::all()) out += def.id + "\t" + tr(def.title.c_str()) + "\n";
  write_out(stdout, out);
  return EXIT_DONE;
}

int list(const Options& o) {
  App app;
  app.m_entry_order = o.order;
  scan(app, o.categories);
  std::lock_guard<std::mutex> lock(app.m_mutex);
  if (o.older_than_days) {
    const time_t now = ::time(nullptr);
    for (CatState& cat : app.m_cats)
      std::erase_if(cat.items, [&](const Item& item) { return !older_than(item, *o.older_than_days, now); });
  }
  if (o.by_project) {
    provenance::RepoCache repos;
    const App::ProjectRows grouped = app.group_projects(&repos);
    if (o.json)
      print_json(app, &grouped);
    else
      print_projects_text(app, grouped);
  } else if (o.json) {
    print_json(app, nullptr);
  } else {
    print_text(app);
  }
  return EXIT_DONE;
}

// One path to delete, with its size and, when the deletion would not go
// ahead, the translated reason.
struct Target {
  std::string path;
  int64_t size = 0;
  std::string refusal;
  shell_ops::Checked checked;  // where it lies, for a deletion of that very entry
  // The command of the tool that removes it instead (Item::removal); empty
  // for what the deletion removes.
  std::vector<std::string> removal;
  bool refused() const { return !refusal.empty(); }
};

// realpath with a null buffer allocates the result with malloc, hence std::free. It fails, giving
// nothing, when a part of the path does not exist or a link leads nowhere.
std::optional<std::string> real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

// The character after the prefix must be a slash. With the folder "/a/b", "/a/b/c" has one at
// index 4 and is inside; "/a/bc" has a "c" there and is not.
bool inside_or_same(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

std::string remove_with(const std::string& command) {
  return I18n::instance().trf("Remove with: %s", command.c_str());
}

// A store that only its own tool can take apart is never deleted here, as in
// the window's clean: not the store, nothing inside it, nothing holding it.
// The reason names the tool's command. An entry of a store whose tool
// removes them one by one (an Ollama model's manifest) is removed by that
// tool where it is installed: `removal` is then its command, and `size`
// what the model takes.
std::string left_to_a_tool(const std::string& path, std::vector<std::string>& removal, int64_t& size) {
  const std::optional<std::string> real = real_path(path);
  if (!real) return {};
  for (const CategoryDef& def : catalog::all()) {
    // A tool's link in a project (Bazel's, Nix's) is no store: naming one
    // deletes the link alone, never what it points to.
    if (def.tool_command.empty() || def.finds_links) continue;
    const std::optional<std::string> store = real_path(def.path);
    if (!store || !(inside_or_same(*real, *store) || inside_or_same(*store, *real))) continue;
    // The model is the one the path names: a manifest that is a link to
    // another model's is that link, and Ollama would remove the other model.
    const std::optional<std::string> folder = real_path(su::parent_of(path));
    const std::string model = def.tool_removes_entries && folder
                                  ? tool_removal::ollama_model_of(*store, su::join_path(*folder, su::basename_of(path)))
                                  : std::string();
    if (model.empty()) return remove_with(def.tool_command);
    removal = tool_removal::ollama_command(def.tool_command, def.path);
    if (removal.empty()) return remove_with(def.tool_command + " " + model);
    removal.push_back(model);
    for (const ScannedInfo& info : scanner::list(def, nullptr))
      if (info.path == path && info.bytes >= 0) size = info.bytes;
    return {};
  }
  return {};
}

// The space a deletion of path gives back: a link's own, never its target's,
// since only the link goes.
int64_t measure(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return static_cast<int64_t>(st.st_blocks) * 512;
  return scanner::size_guarded(path, MEASURE_SECONDS, nullptr);
}

void judge(Target& target, bool measure_it) {
  target.checked = shell_ops::check(target.path);
  target.refusal = shell_ops::describe(target.checked.failure);
  if (!target.refused() && measure_it) target.size = measure(target.path);
  if (!target.refused()) target.refusal = left_to_a_tool(target.path, target.removal, target.size);
}

// A table of status, size and path: the status is a word such as "Deleted"
// or the reason a path stayed.
void print_outcomes(FILE* stream, const std::vector<std::pair<std::string, const Target*>>& outcomes) {
  size_t status_width = 0, size_width = 0;
  for (const auto& [status, target] : outcomes) {
    status_width = std::max(status_width, display_width(status));
    if (!target->refused()) size_width = std::max(size_width, display_width(fmt::bytes(target->size)));
  }
  std::string out;
  for (const auto& [status, target] : outcomes) {
    const std::string size = target->refused() ? std::string() : fmt::bytes(target->size);
    out += pad_right(status, status_width) + COLUMN_GAP + pad_left(size, size_width) + COLUMN_GAP +
           su::printable(target->path) + "\n";
  }
  write_out(stream, out);
}

int64_t total_of(const std::vector<Target>& targets) {
  int64_t total = 0;
  for (const Target& t : targets)
    if (!t.refused() && t.size > 0) total += t.size;
  return total;
}

// The question goes to standard error and so stays visible when the output is redirected. Anything
// that is not a clear yes counts as no, end of input included.
bool confirmed() {
  write_out(stderr, std::string(tr("Delete permanently?")) + " [y/N] ");
  std::fflush(stderr);
  char answer[ANSWER_BYTES];
  if (!std::fgets(answer, sizeof answer, stdin)) return false;
  // fgets keeps the line end; without cutting it, "y\n" would not equal "y" below.
  answer[std::strcspn(answer, "\r\n")] = '\0';
  // rpmatch knows the language's own "yes"; "y" works in every language.
  return ::rpmatch(answer) == 1 || std::strcmp(answer, "y") == 0 || std::strcmp(answer, "yes") == 0;
}

// What became of each target, in the targets' order: nothing when it went,
// else the translated reason it stayed; and the disk space given back.
struct Outcomes {
  std::vector<std::optional<std::string>> reasons;
  int64_t freed = 0;
};
using Deleter = std::function<Outcomes()>;

void print_plan(FILE* stream, const std::vector<Target>& targets, int64_t count) {
  std::vector<std::pair<std::string, const Target*>> plan;
  for (const Target& t : targets) plan.emplace_back(t.refused() ? t.refusal : tr("Would be deleted"), &t);
  print_outcomes(stream, plan);
  write_out(stream, I18n::instance().trnf("%s item · %s", "%s items · %s", count, fmt::count(count).c_str(),
                                          fmt::bytes(total_of(targets)).c_str()) +
                        "\n");
}

// Deletes the targets with deleter, after the confirmation the options call
// for, and reports what became of each.
int delete_targets(const std::vector<Target>& targets, const Options& o, const Deleter& deleter) {
  const bool any_refused = std::any_of(targets.begin(), targets.end(), [](const Target& t) { return t.refused(); });
  const int64_t count = std::count_if(targets.begin(), targets.end(), [](const Target& t) { return !t.refused(); });
  if (o.dry_run) {
    print_plan(stdout, targets, count);
    return any_refused ? EXIT_FAILED : EXIT_DONE;
  }
  if (!o.yes && count > 0) {
    print_plan(stderr, targets, count);
    write_out(stderr, std::string(tr("This cannot be undone. Caches and build folders are recreated by their tools; "
                                     "anything marked Risky is not.")) +
                          "\n");
    if (!confirmed()) {
      write_out(stderr, std::string(tr("Nothing was deleted.")) + "\n");
      return EXIT_FAILED;
    }
  }

  const Outcomes outcomes = deleter();
  std::vector<std::pair<std::string, const Target*>> rows;
  bool failed = false;
  for (size_t i = 0; i < targets.size(); ++i) {
    const std::optional<std::string>& reason = outcomes.reasons[i];
    failed = failed || reason.has_value();
    rows.emplace_back(reason ? *reason : std::string(tr("Deleted")), &targets[i]);
  }
  print_outcomes(stdout, rows);
  write_out(stdout, I18n::instance().trf("%s freed", fmt::bytes(outcomes.freed).c_str()) + "\n");
  return failed ? EXIT_FAILED : EXIT_DONE;
}

// Nothing when the tool removed the target; else why it is still there, in
// the tool's own words where it gave any, and its command to run by hand.
std::optional<std::string> removed_by_its_tool(const Target& t) {
  // The guard judges it again, as the deletion would.
  if (const char* refusal = deletion_guard::reason_key(t.path)) return std::string(tr(refusal));
  const std::string command = tool_removal::command_line(t.removal);
  const tool_removal::Outcome confirmed = tool_removal::ollama_confirms(t.removal, t.path, shell_ops::DELETE_SECONDS);
  if (confirmed.kind != tool_removal::Outcome::Kind::Done)
    return tool_removal::reason(confirmed, su::basename_of(t.removal.front())) + " (" + remove_with(command) + ")";
  const tool_removal::Outcome outcome = tool_removal::run(t.removal, shell_ops::DELETE_SECONDS);
  struct stat st;
  if (::lstat(t.path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return std::nullopt;
  return tool_removal::reason(outcome, su::basename_of(t.removal.front())) +
         " (" + remove_with(command) + ")";
}

int delete_paths(const Options& o) {
  std::vector<Target> targets;
  for (const std::string& operand : o.operands) {
    Target t;
    t.path = absolute(operand);
    // A path that names nothing was not deleted: a mistyped one must not
    // read as done.
    struct stat st;
    if (::lstat(t.path.c_str(), &st) != 0 && errno == ENOENT)
      t.refusal = tr("Nothing found");
    else
      judge(t, true);
    targets.push_back(std::move(t));
  }
  return delete_targets(targets, o, [&] {
    // What was refused is not handed on: the deletion repeats the guard's
    // checks, but not every refusal made here.
    // Each goes through the folders judged and measured before the question.
    std::vector<shell_ops::Checked> checked;
    for (const Target& t : targets)
      if (!t.refused() && t.removal.empty()) checked.push_back(t.checked);
    const shell_ops::DeleteResult result =
        checked.empty() ? shell_ops::DeleteResult{} : shell_ops::delete_permanently(checked);
    // Each path handed on is in deleted or in failed, both in input order.
    Outcomes outcomes;
    outcomes.freed = result.freed;
    size_t next_deleted = 0, next_failed = 0;
    for (const Target& t : targets) {
      if (t.refused()) {
        outcomes.reasons.emplace_back(t.refusal);
      } else if (!t.removal.empty()) {
        outcomes.reasons.push_back(removed_by_its_tool(t));
        if (!outcomes.reasons.back() && t.size > 0) outcomes.freed += t.size;
      } else if (next_deleted < result.deleted.size() && result.deleted[next_deleted] == t.path) {
        ++next_deleted;
        outcomes.reasons.emplace_back();
      } else if (next_failed < result.failed.size() && result.failed[next_failed] == t.path) {
        outcomes.reasons.emplace_back(result.failed_reasons[next_failed++]);
      } else {
        outcomes.reasons.emplace_back(tr("The item could not be deleted"));
      }
    }
    return outcomes;
  });
}

// Nothing Safe in the categories named: each one that holds entries says so,
// a store with the command of its tool. Only when they are all empty is
// there nothing to do.
int nothing_safe(const App& app) {
  std::string out;
  for (const CatState& cat : app.m_cats) {
    if (cat.items.empty()) continue;
    const std::string title = tr(cat.def.title.c_str());
    // Ollama's models are its to remove only where it is not installed.
    const bool left = std::all_of(cat.items.begin(), cat.items.end(), [](const Item& item) { return item.extras().removal.empty(); });
    if (!cat.def.tool_command.empty() && left)
      out += I18n::instance().trf("%s: left to its tool.", title.c_str()) + " " + remove_with(cat.def.tool_command);
    else
      out += I18n::instance().trf("%s: no entry is Safe to delete.", title.c_str());
    out += "\n";
  }
  if (out.empty()) {
    write_out(stdout, std::string(tr("Nothing found")) + "\n");
    return EXIT_DONE;
  }
  write_out(stdout, out);
  return EXIT_FAILED;
}

// Ticks what "Safe ones" would tick in each project named; says on stderr
// which name no project with leftovers, or have uncommitted work. False
// when any of them does. Callers hold app.m_mutex.
bool select_projects(App& app, const std::vector<std::string>& paths) {
  provenance::RepoCache repos;
  const App::ProjectRows grouped = app.group_projects(&repos);
  bool all = true;
  for (const std::string& given : paths) {
    const std::string path = keep_list::normalized(absolute(given));
    const auto row = std::find_if(grouped.rows.begin(), grouped.rows.end(),
                                  [&](const projects::Project& p) { return p.path == path; });
    if (row == grouped.rows.end()) {
      write_out(stderr, I18n::instance().trf("No project with leftovers at %s", su::printable(given).c_str()) + "\n");
      all = false;
    } else if (row->dirty()) {
      write_out(stderr,
                I18n::instance().trf("%s has uncommitted changes: nothing in it is deleted", su::printable(given).c_str()) +
                    "\n");
      all = false;
    } else {
      app.select_project(grouped, *row);
    }
  }
  return all;
}

// "Safe ones" in each category named, deleted by the window's own clean.
int delete_safe(const Options& o) {
  App app;
  const bool every_category = std::find(o.operands.begin(), o.operands.end(), ALL_CATEGORIES) != o.operands.end();
  scan(app, every_category ? std::vector<std::string>{} : o.operands);
  std::vector<Target> targets;
  bool project_refused = false;
  {
    std::lock_guard<std::mutex> lock(app.m_mutex);
    const time_t now = ::time(nullptr);
    if (!o.project_paths.empty()) {
      project_refused = !select_projects(app, o.project_paths);
      if (o.older_than_days)
        for (CatState& cat : app.m_cats)
          for (Item& item : cat.items) item.selected = item.selected && older_than(item, *o.older_than_days, now);
    }
    for (CatState& cat : app.m_cats) {
      if (o.project_paths.empty()) {
        if (o.older_than_days)
          app.select_older_than(cat, *o.older_than_days, now);
        else
          app.select_all_safe(cat);
      }
      for (const Item& item : cat.items)
        if (item.selected) targets.push_back({item.path, item.size, {}, {}, {}});
    }
  }
  if (project_refused && targets.empty()) return EXIT_FAILED;
  if (targets.empty() && o.older_than_days) {
    // Nothing old enough is nothing to do, not a failure: a weekly run on a
    // machine in use ends here.
    write_out(stdout, I18n::instance().trnf("Nothing Safe is unchanged for longer than %s day.",
                                            "Nothing Safe is unchanged for longer than %s days.", *o.older_than_days,
                                            fmt::count(*o.older_than_days).c_str()) +
                          "\n");
    return EXIT_DONE;
  }
  if (targets.empty()) return nothing_safe(app);
  for (Target& t : targets) judge(t, false);
  const int status = delete_targets(targets, o, [&] {
    {
      // The clean takes only what was not refused here.
      std::set<std::string> refused;
      for (const Target& t : targets)
        if (t.refused()) refused.insert(t.path);
      std::lock_guard<std::mutex> lock(app.m_mutex);
      for (CatState& cat : app.m_cats)
        for (Item& item : cat.items)
          if (refused.count(item.path)) item.selected = false;
    }
    app.do_clean();
    // The clean takes what it deleted out of the results and lists what it
    // failed to delete for removal by hand; it passes over what the guard
    // refuses.
    std::lock_guard<std::mutex> lock(app.m_mutex);
    std::set<std::string> remaining;
    for (const CatState& cat : app.m_cats)
      for (const Item& item : cat.items) remaining.insert(item.path);
    Outcomes outcomes;
    outcomes.freed = app.m_last_freed;
    for (const Target& t : targets) {
      if (!remaining.count(t.path)) {
        outcomes.reasons.emplace_back();
        continue;
      }
      const auto manual = std::find_if(app.m_manual.begin(), app.m_manual.end(),
                                       [&](const Item& item) { return item.path == t.path; });
      if (manual != app.m_manual.end())
        outcomes.reasons.emplace_back(manual->extras().detail);
      else
        outcomes.reasons.emplace_back(t.refused() ? t.refusal : std::string(tr("The item could not be deleted")));
    }
    return outcomes;
  });
  return project_refused ? EXIT_FAILED : status;
}

// The path --keep stores for an operand: absolute, and where it names an
// existing entry through "." or "..", that entry's real path. Empty when it
// names nothing.
std::string path_to_keep(const std::string& operand) {
  const std::string path = absolute(operand);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::string();
  if (std::string normalized = keep_list::normalized(path); !normalized.empty()) return normalized;
  return real_path(path).value_or(std::string());
}

// --keep and --unkeep: the list in the settings, as the window edits it.
int edit_kept(const Options& o) {
  const bool keep = o.mode == Mode::Keep;
  Settings& settings = SettingsStore::instance().mutable_get();
  bool failed = false, changed = false;
  std::vector<std::pair<std::string, std::string>> rows;  // status, path
  for (const std::string& operand : o.operands) {
    std::string path;
    if (keep) {
      path = path_to_keep(operand);
    } else {
      // As stored, or as the entry it names really is.
      const std::string written = keep_list::normalized(absolute(operand));
      const auto kept = [&](const std::string& p) {
        return !p.empty() && std::find(settings.kept.begin(), settings.kept.end(), p) != settings.kept.end();
      };
      path = kept(written) ? written : real_path(absolute(operand)).value_or(std::string());
      if (!kept(path)) path.clear();
    }
    const char* status = nullptr;
    if (path.empty()) {
      status = tr_noop("Nothing found");
    } else if (!settings_util::valid_kept_path(path)) {
      status = tr_noop("The settings could not be saved.");
    } else if (keep) {
      changed = settings_util::add_kept(settings, path) || changed;
      status = deletion_guard::KEPT_BY_YOU;
    } else {
      changed = settings_util::remove_kept(settings, path) || changed;
      status = tr_noop("No longer kept");
    }
    failed = failed || path.empty() || !settings_util::valid_kept_path(path);
    rows.emplace_back(tr(status), path.empty() ? absolute(operand) : path);
  }
  if (changed && !SettingsStore::instance().save()) {
    write_out(stderr, std::string(PROGRAM) + ": " + tr("The settings could not be saved.") + "\n");
    return EXIT_FAILED;
  }
  size_t width = 0;
  for (const auto& [status, path] : rows) width = std::max(width, display_width(status));
  std::string out;
  for (const auto& [status, path] : rows) out += pad_right(status, width) + COLUMN_GAP + su::printable(path) + "\n";
  write_out(stdout, out);
  return failed ? EXIT_FAILED : EXIT_DONE;
}

// Compares prefixes, so "--display" and "--display=:0" both match. No option of parse may begin
// with one of these, or it would never reach run when given first.
bool is_gtk_option(const char* arg) {
  for (const char* prefix : {"--display", "--gtk-", "--gdk-", "--g-fatal-warnings", "--class", "--name"})
    if (std::strncmp(arg, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

}  // namespace

// Only the first argument decides; with none, or with a toolkit option there, the command line is
// not used.
bool wanted(int argc, char** argv) { return argc > 1 && !is_gtk_option(argv[1]); }

int run(int argc, char** argv) {
  load_settings();
  std::optional<UsageError> error;
  const Options o = parse(argc, argv, error);
  if (error) {
    write_out(stderr, std::string(PROGRAM) + ": " + error->message + "\n");
    print_synopsis(stderr);
    return EXIT_USAGE;
  }
  if (!choose_projects_folder(o)) return EXIT_USAGE;
  switch (o.mode) {
    case Mode::Help:
      print_help();
      return EXIT_DONE;
    case Mode::Version:
      print_version();
      return EXIT_DONE;
    case Mode::ListCategories:
      return list_categories();
    case Mode::Unchosen:
    case Mode::List:
      return list(o);
    case Mode::Keep:
    case Mode::Unkeep:
      return edit_kept(o);
    case Mode::Delete:
    case Mode::DeleteSafe:
      break;
  }
  if (!o.yes && !o.dry_run && ::isatty(STDIN_FILENO) != 1) {
    write_out(stderr, std::string(PROGRAM) + ": " +
                          tr("Not deleted: standard input is not a terminal and --yes was not given.") + "\n");
    return EXIT_FAILED;
  }
  return o.mode == Mode::Delete ? delete_paths(o) : delete_safe(o);
}

// Counts the columns a terminal uses: 2 for wide characters, 0 for combining marks, 1 otherwise.
// "日本" is six bytes but 4 columns. An invalid byte counts as one column and is stepped over
// singly, so the loop always moves on.
size_t display_width(const std::string& text) {
  size_t width = 0;
  const char* end = text.data() + text.size();
  for (const char* p = text.data(); p < end;) {
    const gunichar ch = g_utf8_get_char_validated(p, end - p);
    if (ch == static_cast<gunichar>(-1) || ch == static_cast<gunichar>(-2)) {
      ++width;
      ++p;
      continue;
    }
    if (g_unichar_iswide(ch))
      width += 2;
    else if (!g_unichar_iszerowidth(ch))
      width += 1;
    p = g_utf8_next_char(p);
  }
  return width;
}

}  // namespace cli
