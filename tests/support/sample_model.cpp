// SPDX-License-Identifier: GPL-3.0-or-later

#include "sample_model.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unordered_map>

namespace {

// Builds scan results in memory, from a fixed table of categories and from entries written out or
// generated by index. The builders share sample_item and sample_category for the common fields,
// then overwrite what their screen needs, such as ages, verdicts or failures. realistic_model is
// the base of the unscanned model, which in turn is the base of the large one. For the page of
// projects, the categories must be in the App before group_by_parent_folder derives the rows from
// them.
struct SampleCategory {
  const char* id;
  GroupKind group;
  const char* title;
  Glyph glyph;
  int64_t megabytes;  // spread over a few entries
};

constexpr int64_t MB = 1024 * 1024;

// The order matters: realistic_model selects entries by position, in rows 1 and 6.
const SampleCategory kSamples[] = {
    {"androidSystemImages", Android, "System images", Phone, 18432},
    {"gradleCaches", Java, "Gradle caches", Box, 9216},
    {"nodeModules", Projects, "node_modules", Folder, 7340},
    {"jetbrainsCaches", Ides, "JetBrains caches", Code, 5120},
    {"dockerRootless", Containers, "Docker", Layers, 4410},
    {"cargoRegistry", OtherLangs, "Cargo registry", Box, 2870},
    {"npmCache", JavaScript, "npm cache", Box, 2150},
    {"buildDirs", Projects, "Build output", Cube, 1900},
    {"pipCache", Python, "pip cache", Snake, 1240},
    {"mavenRepo", Java, "Maven repository", Box, 980},
    {"androidNdk", Android, "NDK", Layers, 860},
    {"vscodeCachedData", Ides, "VS Code — CachedData", Code, 610},
    {"ccache", Native, "ccache", Cube, 450},
    {"goModCache", OtherLangs, "Go module cache", Box, 390},
    {"venvs", Projects, "Virtual environments", Snake, 320},
    {"yarnCache", JavaScript, "Yarn cache", Box, 210},
    {"platformio", Embedded, "PlatformIO", Layers, 150},
    {"npmLogs", Logs, "npm logs", Doc, 12},
    {"crashReports", Logs, "Crash reports", Doc, 3},
};

}  // namespace

// A negative size stands for an entry not measured yet and leaves size_known false.
Item sample_item(const std::string& path, int64_t size, SafetyLevel safety, bool selected) {
  Item item;
  item.path = path;
  const size_t slash = path.find_last_of('/');
  // "/home/dev/.npmCache/v3" gives the name "v3"; a path without a slash is its own name.
  item.name = slash == std::string::npos ? path : path.substr(slash + 1);
  item.size = size;
  item.size_known = size >= 0;
  item.safety = safety;
  item.selected = selected;
  // A fixed time; builders that need an age relative to today overwrite it.
  item.modified = 1700000000;
  return item;
}

CatState sample_category(const std::string& id, GroupKind group, const std::string& title, Glyph glyph,
                         std::vector<Item> items) {
  CatState cat;
  cat.def.id = id;
  cat.def.group = group;
  cat.def.title = title;
  cat.def.glyph = glyph;
  // A made-up default, "/home/dev/.npmCache" for "npmCache", which several callers replace
  // afterwards.
  cat.def.path = "/home/dev/." + id;
  cat.items = std::move(items);
  // Set even when there are no items, which then reads as a scan that found nothing.
  cat.did_scan = true;
  return cat;
}

std::vector<CatState> realistic_model() {
  std::vector<CatState> cats;
  for (const SampleCategory& s : kSamples) {
    std::vector<Item> items;
    const int64_t total = s.megabytes * MB;
    // A large first entry and two smaller ones, as version folders tend to be.
    const int64_t parts[] = {total / 2, total / 3, total - total / 2 - total / 3};
    // Entry 0 is v3 with half the total and Caution; v2 and v1 are Safe. The last part is what the
    // two divisions leave, so the three add up exactly: 3 MB splits into 1572864, 1048576 and
    // 524288 bytes.
    for (int i = 0; i < 3; ++i)
      items.push_back(sample_item("/home/dev/." + std::string(s.id) + "/v" + std::to_string(3 - i), parts[i],
                                  i == 0 ? Caution : Safe));
    cats.push_back(sample_category(s.id, s.group, s.title, s.glyph, std::move(items)));
  }
  // This is v2, a third of 9216 MB, so 3072 MB; the npm entry selected next is v1, about 358 MB.
  cats[1].items[1].selected = true;  // Gradle caches
  cats[6].items[2].selected = true;  // npm cache
  return cats;
}

std::vector<CatState> unscanned_model() {
  std::vector<CatState> cats = realistic_model();
  for (CatState& cat : cats) {
    // The selections go with the entries; only the definitions stay.
    cat.items.clear();
    cat.did_scan = false;
  }
  return cats;
}

std::vector<CatState> large_model(int total_entries) {
  std::vector<CatState> cats = unscanned_model();
  // Done for all of them up front, so a category that gets no entry from a small total still
  // counts as scanned.
  for (CatState& cat : cats) cat.did_scan = true;
  for (int i = 0; i < total_entries; ++i) {
    // Deals the entries out in turn: with 19 categories, entry 19 lands in the first one again.
    CatState& cat = cats[static_cast<size_t>(i) % cats.size()];
    const std::string path = "/home/developer/projects/customer-portal-" + std::to_string(i % 97) +
                             "/packages/frontend/node_modules/@scope/some-rather-long-package-name-" +
                             std::to_string(i);
    // Sizes run from 4096 to 7915177 bytes and repeat after 1000 entries, the same on every run.
    cat.items.push_back(sample_item(path, 4096 + (i % 1000) * 7919, i % 5 == 0 ? Caution : Safe, i % 3 == 0));
  }
  return cats;
}

CatState sample_detail_category() {
  // Ages are counted back from the current time, so they read the same whenever the test runs.
  const time_t now = std::time(nullptr);
  constexpr int64_t DAY = 86400;
  std::vector<Item> items;
  // Appends one entry; the lines on items.back() between the calls below change the entry just
  // added, so their order matters.
  const auto add = [&](const char* name, int64_t size, SafetyLevel safety, int64_t days_ago) {
    items.push_back(sample_item(std::string("/home/dev/Android/Sdk/platforms/") + name, size, safety));
    items.back().modified = now - days_ago * DAY;
  };
  add("android-35", 182 * MB, Risky, 12);
  items.back().keep_hint = true;
  add("android-34", 168 * MB, Caution, 190);
  items.back().selected = true;
  add("android-33", 151 * MB, Caution, 420);
  items.back().selected = true;
  add("android-31", 139 * MB, Caution, 800);
  add("android-30", 96 * MB, Caution, 1100);
  items.back().set_extras().detail = "Android 11 · API level 30";
  add("android-28", 64 * MB, Safe, 1500);
  add("android-26", 2 * MB, Safe, 2100);
  // Size -1 makes this the entry still being measured.
  add("android-29", -1, Caution, 0);
  CatState cat = sample_category("androidPlatforms", Android, "SDK platforms", Layers, std::move(items));
  cat.def.subtitle = "Installed Android API levels";
  cat.def.path = "/home/dev/Android/Sdk/platforms";
  cat.def.keep_newest = true;
  return cat;
}

CatState long_list_category(int count) {
  const time_t now = std::time(nullptr);
  std::vector<Item> items;
  // count must not be negative: converted to size_t it would ask for a huge reserve and throw.
  items.reserve(static_cast<size_t>(count));
  // Dividing by i + 1 gives the falling order without a sort: 900 MB, 450 MB, 300 MB and so on,
  // each plus 4096 bytes, so no entry is empty. Entries 0, 7 and 14 are selected; 4, 13 and 22 are
  // Caution.
  for (int i = 0; i < count; ++i) {
    Item item = sample_item("/home/developer/projects/clients/northwind-logistics/customer-portal-" +
                                std::to_string(i % 97) + "/packages/frontend-component-library-" +
                                std::to_string(i) + "/node_modules",
                            int64_t{900} * MB / (i + 1) + 4096, i % 9 == 4 ? Caution : Safe, i % 7 == 0);
    item.name = "node_modules";
    // The extra hour keeps the first entry from being dated at this very moment; ages start again
    // after 400 entries.
    item.modified = now - (i % 400) * 86400 - 3600;
    items.push_back(std::move(item));
  }
  CatState cat = sample_category("manyProjects", Projects, "node_modules", Folder, std::move(items));
  cat.def.subtitle = "Dependency folders in your projects — npm install restores them";
  cat.def.path = "/home/developer/projects";
  return cat;
}

CatState sample_projects_category() {
  const time_t now = std::time(nullptr);
  constexpr int64_t DAY = 86400;
  std::vector<Item> items;
  // Takes two ages, because a project's last work and its folder's last change can differ:
  // shop-frontend was worked on 1100 days ago, but its folder changed today. The subject fills the
  // %s in the reason, and is null where the reason has none.
  const auto add = [&](const char* project, int64_t size, int64_t worked_days_ago, int64_t changed_days_ago,
                       provenance::State state, const char* reason, const char* subject) {
    items.push_back(sample_item(std::string("/home/dev/code/") + project + "/node_modules", size, Safe));
    // This reference holds only until the next push_back, so everything is set before the lambda
    // returns.
    Item& item = items.back();
    item.name = std::string(project) + "/node_modules";
    item.shows_its_folder = true;
    item.modified = now - changed_days_ago * DAY;
    // A negative day count, as for old-experiment, stores 0 instead of a time.
    item.activity = worked_days_ago < 0 ? 0 : now - worked_days_ago * DAY;
    item.verdict = provenance::Verdict{state, reason, subject, 0};
    // Entries start as Safe; any verdict but Proven turns them to Caution.
    if (state != provenance::State::Proven) item.safety = Caution;
  };
  add("shop-frontend", 1240 * MB, 1100, 0, provenance::State::Proven, "Made by %s", "npm");
  add("design-system", 860 * MB, 400, 380, provenance::State::Proven, "Made by %s", "pnpm");
  items.back().selected = true;
  add("weekend-game", 410 * MB, 35, 2, provenance::State::Proven, "Made from %s beside it", "package.json");
  add("vendored-widgets", 120 * MB, 700, 690, provenance::State::Unproven, "No sign of a build tool beside or inside it",
      nullptr);
  add("api-server", 96 * MB, 3, 3, provenance::State::Proven, "Made by %s", "Yarn");
  add("old-experiment", 12 * MB, -1, 900, provenance::State::Unknown, "Git could not be read", nullptr);
  CatState cat = sample_category("nodeModules", Projects, "node_modules", Folder, std::move(items));
  cat.def.subtitle = "Dependency folders in your projects — npm install restores them";
  cat.def.path = "/home/dev/code";
  cat.def.listing = Recursive;
  return cat;
}

std::vector<Item> sample_manual_items() {
  std::vector<Item> items = {
      sample_item("/home/dev/.cache/pip", 2 * MB),
      sample_item("/home/dev/projects/legacy-app/build/intermediates/merged_native_libs", 410 * MB),
      sample_item("/home/dev/.cache/JetBrains/IntelliJIdea2023.1", -1),
  };
  // Root's folder left inside the cache: an administrator's command.
  items[0].set_extras().failure = {shell_ops::Cause::NoPermission, deletion_guard::Refusal::None, "/home/dev/.cache/pip/http/0/locked",
                      "root"};
  // The text is made from the failure, so the failure has to be filled in first; the same holds
  // for the two entries below.
  items[0].set_extras().detail = shell_ops::describe(items[0].extras().failure);
  items[0].set_extras().fix_command = "sudo rm -r -- '/home/dev/.cache/pip'";
  items[1].set_extras().failure.cause = shell_ops::Cause::ReadOnlyFileSystem;
  items[1].set_extras().detail = shell_ops::describe(items[1].extras().failure);
  items[2].set_extras().failure.cause = shell_ops::Cause::Sandbox;
  items[2].set_extras().detail = shell_ops::describe(items[2].extras().failure);
  return items;
}

void group_by_parent_folder(App& app) {
  // Replaces the App's earlier rows entirely, so anything set on them is lost.
  app.m_projects = app.project_leftovers();
  App::ProjectRows& grouped = app.m_projects;
  std::unordered_map<std::string, size_t> row_of;
  for (size_t e = 0; e < grouped.leftovers.size(); ++e) {
    const projects::Leftover& leftover = grouped.leftovers[e];
    // "/home/dev/code/api-server/node_modules" belongs to "/home/dev/code/api-server", whose row
    // is named "api-server".
    const std::string folder = leftover.path.substr(0, leftover.path.rfind('/'));
    // Offers the index a new row would get. For a folder already seen, emplace keeps the old index
    // and fresh is false, so each folder has one row, in the order of its first entry. Indexes
    // stay valid when the rows vector grows, where pointers would not.
    auto [at, fresh] = row_of.emplace(folder, grouped.rows.size());
    if (fresh) {
      projects::Project p;
      p.path = folder;
      p.name = folder.substr(folder.rfind('/') + 1);
      grouped.rows.push_back(p);
    }
    projects::Project& row = grouped.rows[at->second];
    row.entries.push_back(e);
    // The project counts as worked on when its latest entry was; an activity of 0 never raises it.
    row.last_activity = std::max(row.last_activity, leftover.activity);
    if (std::find(row.kinds.begin(), row.kinds.end(), leftover.kind()) == row.kinds.end())
      row.kinds.emplace_back(leftover.kind());
  }
  // Sorted once complete, so the kinds do not depend on the order of the entries.
  for (projects::Project& row : grouped.rows) std::sort(row.kinds.begin(), row.kinds.end());
  // Comes last because it needs each row's full list of entries.
  projects::retotal(grouped.rows, grouped.leftovers);
}

void projects_page_model(App& app, int count) {
  const time_t now = std::time(nullptr);
  constexpr int64_t DAY = 86400;
  std::vector<Item> deps, builds, venvs;
  for (int i = 0; i < count; ++i) {
    char name[64];
    // Zero padding keeps names in number order up to 9999: index 7 gives "customer-project-0007".
    std::snprintf(name, sizeof name, "customer-project-%04d", i);
    const std::string folder = std::string("/home/dev/code/clients/") + name;
    // Both ages come from the project's index i, so the entries of one project agree: project 450
    // was worked on 450 days ago and its folders changed 50 days ago.
    const auto add = [&](std::vector<Item>& to, const char* kind, int64_t size) {
      to.push_back(sample_item(folder + "/" + kind, size, Safe));
      Item& item = to.back();
      item.name = std::string(name) + "/" + kind;
      item.shows_its_folder = true;
      item.modified = now - (i % 400) * DAY;
      item.activity = now - (i % 900) * DAY;
      item.verdict = provenance::Verdict{provenance::State::Proven, "Made by %s", "npm", 0};
    };
    // The remainder scatters sizes between 1 and 997 MB without a random source: project 0 gets 1
    // MB, project 1 gets 941 MB.
    add(deps, "node_modules", (1 + (i * 7919) % 997) * MB);
    if (i % 2 == 0) add(builds, "dist", (1 + (i * 104729) % 97) * MB);
    if (i % 3 == 0) add(venvs, ".venv", (1 + (i * 1299709) % 301) * MB);
  }
  app.m_cats = realistic_model();
  std::erase_if(app.m_cats, [](const CatState& cat) { return cat.def.id == "nodeModules"; });
  const auto category = [&](const char* id, const char* title, std::vector<Item> items) {
    sort_entries(items, EntryOrder::Size);
    CatState cat = sample_category(id, Projects, title, Folder, std::move(items));
    cat.def.path = "/home/dev/code";
    cat.def.listing = Recursive;
    app.m_cats.push_back(std::move(cat));
  };
  category("nodeModules", "node_modules", std::move(deps));
  category("buildDirs", "Build output", std::move(builds));
  category("venvs", "Virtual environments", std::move(venvs));
  // Reads the categories from the App, so it follows the last category() call; the rows are sorted
  // by size after it, once they have totals.
  group_by_parent_folder(app);
  sort_projects(app.m_projects.rows, EntryOrder::Size);
  app.m_selection = App::PROJECTS_SELECTION;
}
