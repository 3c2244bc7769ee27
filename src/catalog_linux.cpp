// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

#include "catalog.h"
#include "deadline.h"
#include "deletion_guard.h"
#include "dir_walk.h"
#include "i18n.h"
#include "paths.h"
#include "provenance.h"
#include "strutil.h"
#include "theme.h"

namespace {

std::string g_projects_root;

const char* env_or_null(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

// What the build knows of the folders it looks at. Each is stat'ed on a
// thread of its own under a time limit (see build_answered), so a folder on
// a mount that has stopped answering never holds up the interface; such a
// folder is taken as missing, as a drive that is not plugged in would be.
// A folder not asked about yet counts as missing for now and is noted.
// Where a tool's variable really leads is learnt the same way: each value is
// resolved on a thread of its own under the same limit.
struct Answers {
  std::map<std::string, FolderStat> known;
  std::set<std::string> unasked;
  std::map<std::string, std::string> real;  // realpath, or the value itself when it has none
  std::set<std::string> unresolved;

  const FolderStat* of(const std::string& p) {
    const auto it = known.find(p);
    if (it != known.end()) return &it->second;
    unasked.insert(p);
    return nullptr;
  }
  // The value as written until it is resolved.
  const std::string& real_of(const std::string& p) {
    const auto it = real.find(p);
    if (it != real.end()) return it->second;
    unresolved.insert(p);
    return p;
  }
};

bool dir_exists(Answers& answers, const std::string& p) {
  if (p.empty()) return false;
  const FolderStat* s = answers.of(p);
  return s && s->answer == FolderStat::Answer::Folder;
}

bool same_folder(Answers& answers, const std::string& a, const std::string& b) {
  const FolderStat* sa = answers.of(a);
  const FolderStat* sb = answers.of(b);
  return sa && sb && sa->answer == FolderStat::Answer::Folder && sb->answer == FolderStat::Answer::Folder &&
         sa->dev == sb->dev && sa->ino == sb->ino;
}

// No byte is listed by two categories: the project search keeps out of every
// other category's folder, and out of the tools' hidden folders in the home.
void fence_project_search(std::vector<CategoryDef>& defs, const std::string& home, Answers& answers) {
  std::vector<std::string> locations;
  for (const CategoryDef& d : defs)
    if (d.listing != Recursive) locations.push_back(to_scan_path(d.path));
  for (CategoryDef& d : defs) {
    if (d.listing != Recursive) continue;
    d.fenced = locations;
    d.skip_hidden_top = same_folder(answers, d.path, home);
  }
}

std::string under(const std::string& base, const char* rel) { return base + "/" + rel; }

// An XDG base directory: the variable when absolute and outside a sandbox,
// else the fallback under the home.
std::string xdg(const char* var, const std::string& home, const char* fallback) {
  if (!running_in_snap() && !running_in_flatpak()) {
    const char* v = env_or_null(var);
    if (v && v[0] == '/') return v;
  }
  return under(home, fallback);
}

bool in_sandbox() { return running_in_snap() || running_in_flatpak(); }

// An absolute path from a tool's own variable, without trailing slashes;
// empty when unset or relative.
std::string absolute_value(const char* value) {
  if (!value || value[0] != '/') return std::string();
  std::string p = value;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// A folder that would make a row of the whole home: "/", the home, or a
// folder above it.
bool holds_home(const std::string& p, const std::string& home) {
  return p == "/" || su::starts_with(home + "/", p + "/");
}

// What one build made of the tools' variables. A variable is taken only where
// it names a folder of that tool's own: one that is or holds the home, a
// well-known folder of it or a system folder, or another row's folder, is
// refused and its row stays in its usual place.
struct ToolChoices {
  std::set<std::string> refused;           // names of the variables not taken
  std::vector<catalog::RefusedVariable> refusals;
  std::map<std::string, std::string> used;  // variable taken -> its folder as written
  Answers* answers = nullptr;

  void refuse(const char* var, const std::string& value) {
    refused.insert(var);
    for (const catalog::RefusedVariable& r : refusals)
      if (r.name == var && r.value == value) return;
    refusals.push_back({var, value});
  }
  // Whether a folder from a variable may hold a tool's files at all: as
  // written and where it really leads.
  bool unfit(const std::string& p, const std::string& home) {
    return holds_home(p, home) || deletion_guard::holds_protected(p, home) ||
           deletion_guard::holds_protected(answers->real_of(p), home);
  }
};

// The folder a tool's variable moves its files to, with the rules of the XDG
// variables: absolute values only, never inside a sandbox (the variable then
// describes the sandbox, not the host), else the fallback.
std::string tool_dir(const char* var, const std::string& home, const std::string& fallback, ToolChoices& choices) {
  if (in_sandbox()) return fallback;
  const char* value = env_or_null(var);
  const std::string p = absolute_value(value);
  if (p.empty() || choices.refused.count(var)) return fallback;
  if (choices.unfit(p, home)) {
    choices.refuse(var, value);
    return fallback;
  }
  choices.used[var] = p;
  return p;
}

// The absolute entries of a list variable (CONDA_PKGS_DIRS, GOPATH), with the
// same rules as tool_dir, entry by entry; none inside a sandbox.
std::vector<std::string> tool_dirs(const char* var, char separator, const std::string& home, ToolChoices& choices) {
  std::vector<std::string> out;
  const char* v = env_or_null(var);
  if (!v || in_sandbox()) return out;
  const std::string list = v;
  size_t begin = 0;
  while (begin <= list.size()) {
    size_t end = list.find(separator, begin);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(begin, end - begin);
    const std::string p = absolute_value(entry.c_str());
    if (!p.empty()) {
      if (choices.unfit(p, home))
        choices.refuse(var, entry);
      else
        out.push_back(p);
    }
    begin = end + 1;
  }
  return out;
}

// Julia's depots in the order JULIA_DEPOT_PATH lists them, with the rules
// of tool_dir for each entry; an empty entry stands for ~/.julia, which is
// the only depot when the variable is unset. The first depot, where Julia
// installs, is the variable's folder.
std::vector<std::string> julia_depots(const std::string& home, ToolChoices& choices) {
  const char* var = "JULIA_DEPOT_PATH";
  const std::string fallback = under(home, ".julia");
  const char* v = in_sandbox() ? nullptr : env_or_null(var);
  if (!v || choices.refused.count(var)) return {fallback};
  std::vector<std::string> depots;
  const std::string list = v;
  size_t begin = 0;
  while (begin <= list.size()) {
    size_t end = list.find(':', begin);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(begin, end - begin);
    std::string depot = entry.empty() ? fallback : absolute_value(entry.c_str());
    if (!depot.empty() && depot != fallback && choices.unfit(depot, home)) {
      choices.refuse(var, entry);
      depot.clear();
    }
    if (!depot.empty() && std::find(depots.begin(), depots.end(), depot) == depots.end()) depots.push_back(depot);
    begin = end + 1;
  }
  if (depots.empty()) return {fallback};
  if (depots.front() != fallback) choices.used[var] = depots.front();
  return depots;
}

std::string android_sdk(const std::string& home, Answers& answers) {
  for (const char* var : {"ANDROID_HOME", "ANDROID_SDK_ROOT"}) {
    const char* v = env_or_null(var);
    if (v && dir_exists(answers, v)) return v;
  }
  for (const char* rel : {"Android/Sdk", "Android/sdk", ".android-sdk"}) {
    std::string p = under(home, rel);
    if (dir_exists(answers, p)) return p;
  }
  return std::string();
}

ChildRule hidden(const char* name) { return ChildRule{name, ChildRule::Kind::Hidden, Safe}; }
ChildRule rated(const char* name, SafetyLevel safety) { return ChildRule{name, ChildRule::Kind::Rated, safety}; }
ChildRule expanded(const char* name, SafetyLevel safety) {
  return ChildRule{name, ChildRule::Kind::Expanded, safety};
}

struct Builder {
  std::vector<CategoryDef> out;
  bool every_row = false;  // also the rows whose folder this machine lacks
  Answers* answers = nullptr;

  void add(CategoryDef d) {
    if (every_row || dir_exists(*answers, d.path)) out.push_back(std::move(d));
  }

  static CategoryDef make(const char* id, GroupKind group, const char* title, const char* subtitle,
                          Glyph glyph, std::string path, SafetyLevel safety, ListingKind listing) {
    CategoryDef d;
    d.id = id;
    d.group = group;
    d.title = title;
    d.subtitle = subtitle;
    d.glyph = glyph;
    d.path = std::move(path);
    d.safety = safety;
    d.listing = listing;
    return d;
  }

  void dirs(const char* id, GroupKind group, const char* title, const char* subtitle, Glyph glyph,
            std::string path, SafetyLevel safety, bool keep_newest, std::vector<ChildRule> rules = {}) {
    CategoryDef d = make(id, group, title, subtitle, glyph, std::move(path), safety, ChildDirectories);
    d.keep_newest = keep_newest;
    d.child_rules = std::move(rules);
    add(std::move(d));
  }

  // The versions a version manager installed, one folder per tool and one
  // below it per version (`levels` patterns between): the newest of each
  // tool is kept.
  void versions(const char* id, GroupKind group, const char* title, const char* subtitle, Glyph glyph,
                std::string path, SafetyLevel safety, std::vector<std::string> levels,
                std::vector<ChildRule> rules = {}) {
    CategoryDef d = make(id, group, title, subtitle, glyph, std::move(path), safety, ChildDirectories);
    d.keep_newest = true;
    d.nesting = std::move(levels);
    d.child_rules = std::move(rules);
    add(std::move(d));
  }

  // Folders named by hashes, one per update of a tool: the most recently
  // modified is kept.
  void builds(const char* id, GroupKind group, const char* title, const char* subtitle, Glyph glyph,
              std::string path, SafetyLevel safety) {
    CategoryDef d = make(id, group, title, subtitle, glyph, std::move(path), safety, ChildDirectories);
    d.keep_newest = true;
    d.newest_by_date = true;
    add(std::move(d));
  }

  // A store that only its own tool can take apart: listed and measured as
  // Risky folders, never deleted by a clean (command is the tool's way).
  void tool_store(const char* id, GroupKind group, const char* title, const char* subtitle, Glyph glyph,
                  std::string path, const char* command, ListingKind listing = ChildDirectories) {
    CategoryDef d = make(id, group, title, subtitle, glyph, std::move(path), Risky, listing);
    d.tool_command = command;
    add(std::move(d));
  }

  void items(const char* id, GroupKind group, const char* title, const char* subtitle, Glyph glyph,
             std::string path, SafetyLevel safety) {
    add(make(id, group, title, subtitle, glyph, std::move(path), safety, ChildItems));
  }

  void whole(const char* id, GroupKind group, const char* title, const char* subtitle, Glyph glyph,
             std::string path, SafetyLevel safety) {
    add(make(id, group, title, subtitle, glyph, std::move(path), safety, SelfFolder));
  }

  void recursive(const char* id, GroupKind group, const char* title, const char* subtitle,
                 Glyph glyph, std::vector<std::string> names, SafetyLevel safety, std::vector<std::string> caution,
                 const char* tool) {
    CategoryDef d = make(id, group, title, subtitle, glyph, catalog::projects_root(), safety, Recursive);
    d.names = std::move(names);
    d.caution_names = std::move(caution);
    if (tool) {
      d.finds_links = true;
      d.tool_command = tool;
    }
    d.max_depth = 5;
    add(std::move(d));
  }
};

// The project search categories. A table of its own because the names they
// look for are needed by every walk, whether or not the projects folder
// exists, and walks read them on threads of their own while the catalog may
// be rebuilt.
struct ProjectSearchRow {
  const char* id;
  const char* title;
  const char* subtitle;
  Glyph glyph;
  std::vector<std::string> names;
  SafetyLevel safety;
  std::vector<std::string> caution = {};  // names found at Caution in a Safe row
  // Links a build tool leaves in the project, pointing at what only it may
  // remove: found as links, never followed, left to `tool`.
  const char* tool = nullptr;
};

const std::vector<ProjectSearchRow>& project_search_rows() {
  // Never destroyed, like the other tables below that walks read: a walk
  // abandoned at its time limit may still read them while the program ends.
  static const auto& rows = *new std::vector<ProjectSearchRow>{
      {"nodeModules", "node_modules", tr_noop("Dependency folders in your projects — npm install restores them"),
       Folder, {"node_modules"}, Safe},
      // CLion names a build folder after each profile: cmake-build-<profile>.
      {"buildDirs", tr_noop("Build output"), tr_noop("build, out and target folders in your projects"), Cube,
       {"build", "out", "target", "dist", ".cxx", "cmake-build-debug", "cmake-build-release",
        "cmake-build-relwithdebinfo", "cmake-build-*", ".zig-cache", "zig-out", "_build", "dist-newstyle", ".build",
        ".kotlin", "bin", "obj", "storybook-static", ".output", ".aws-sam", "vcpkg_installed", ".pio/build",
        ".pioenvs", "cdk.out",
        ".serverless", "buck-out", ".pants.d", "zig-cache", ".externalNativeBuild", ".xmake", ".eggs", "*.egg-info",
        ".pdm-build", "site", "book", "_book", "_site", ".godot", ".import", ".scala-build", ".bloop", ".bsp",
        ".metals", ".elixir_ls", ".ccls-cache", ".cache/clangd", ".cpcache", ".shadow-cljs", ".vercel/output",
        // Meson names no build folder: it is the one holding Meson's state.
        "*/meson-private/coredata.dat"},
       Safe},
      {"webCaches", tr_noop("Web framework caches"), tr_noop("Rebuilt by the next build in your projects"), Cube,
       {".next", ".nuxt", ".svelte-kit", ".angular", ".astro", ".vite", ".parcel-cache", ".turbo", ".nx", ".docusaurus",
        ".wrangler", ".vinxi", ".nitro", ".react-router", ".tanstack", ".expo", ".webpack", ".jekyll-cache",
        ".quarto", ".netlify/functions-serve", ".netlify/edge-functions-dist", "resources/_gen"},
       Safe},
      {"vendored", tr_noop("Vendored dependencies"), tr_noop("Dependency folders your tools can fetch again"), Folder,
       {"vendor", ".dart_tool", ".stack-work", "elm-stuff", ".terraform", ".terragrunt-cache", ".pnpm-store", "_opam",
        ".lake", ".pixi", "deps", ".spago", "__pypackages__", ".yarn/unplugged", ".yarn/cache", ".pio/libdeps",
        ".piolibdeps"},
       Caution},
      {"testOutput", tr_noop("Test reports"), tr_noop("Coverage and test output in your projects"), Doc,
       {"coverage", ".nyc_output", "htmlcov"}, Safe},
      {"pycache", "__pycache__", tr_noop("Compiled Python bytecode in your projects"), Snake,
       {"__pycache__", ".pytest_cache", ".mypy_cache", ".ruff_cache", ".hypothesis", ".pytype", ".pyre",
        ".virtual_documents", ".ipynb_checkpoints"},
       Safe,
       // Jupyter's checkpoint may be the only earlier copy of a notebook.
       {".ipynb_checkpoints"}},
      {"venvs", tr_noop("Virtual environments"), tr_noop("venv and .venv folders — recreated from requirements"), Snake,
       {"venv", ".venv", ".tox", ".nox"}, Caution},
      {"gradleProject", tr_noop("Project Gradle caches"), tr_noop(".gradle folders inside your projects"), Box,
       {".gradle"}, Safe},
      // Bazel links bazel-bin, bazel-out, … into its output base; only
      // bazel clean empties that.
      {"bazelLinks", "Bazel", tr_noop("Downloaded dependencies and the build cache"), Cube, {"bazel-*"}, Risky, {},
       "bazel clean"},
      // nix build links result (result-dev, …) to the store path it built,
      // which stays while the link does; the store is Nix's to collect.
      {"nixResults", "Nix", tr_noop("Build output"), Cube, {"result", "result-*"}, Risky, {}, "nix-collect-garbage"},
  };
  return rows;
}

std::vector<CategoryDef> build(bool every_row, Answers& answers, ToolChoices& choices) {
  const std::string home_dir = real_home();
  if (home_dir.empty()) return {};
  const std::string cache = xdg("XDG_CACHE_HOME", home_dir, ".cache");
  const std::string data = xdg("XDG_DATA_HOME", home_dir, ".local/share");
  const std::string config = xdg("XDG_CONFIG_HOME", home_dir, ".config");
  const std::string sdk = android_sdk(home_dir, answers);
  // Where tools keep logs and other state under the XDG layout. The JetBrains
  // IDEs' own log folders lie inside their cache folders, which the
  // "jetbrainsCaches" category already measures; this folder holds nothing
  // that another category lists, so no byte is counted twice.
  const std::string state = xdg("XDG_STATE_HOME", home_dir, ".local/state");
  auto H = [&](const char* rel) { return under(home_dir, rel); };
  // Folders the tools move with variables of their own.
  auto tool = [&](const char* var, const std::string& fallback) {
    return tool_dir(var, home_dir, fallback, choices);
  };
  const std::string gradle = tool("GRADLE_USER_HOME", H(".gradle"));
  const std::string cargo = tool("CARGO_HOME", H(".cargo"));
  const std::string rustup = tool("RUSTUP_HOME", H(".rustup"));
  const std::vector<std::string> gopaths = tool_dirs("GOPATH", ':', home_dir, choices);
  const std::string gomodcache = tool("GOMODCACHE", under(gopaths.empty() ? H("go") : gopaths.front(), "pkg/mod"));
  // npm reads its configuration from the environment in either case.
  const std::string npm = tool("npm_config_cache", tool("NPM_CONFIG_CACHE", H(".npm")));
  const std::string hf_home = tool("HF_HOME", under(cache, "huggingface"));
  const std::string minikube = [&] {
    // MINIKUBE_HOME names the folder that holds .minikube, or .minikube itself.
    const std::string m = tool("MINIKUBE_HOME", home_dir);
    return su::basename_of(m) == ".minikube" ? m : under(m, ".minikube");
  }();
  // The first of a tool's documented folders that exists, else the first.
  // A variable the user exports only in a shell's startup file never
  // reaches a program started from the desktop, so the places it would
  // name by default are looked at as well.
  auto first_existing = [&](std::initializer_list<std::string> candidates) {
    for (const std::string& c : candidates)
      if (dir_exists(answers, c)) return c;
    return *candidates.begin();
  };
  // An XDG folder the user's environment names (none in a sandbox), or empty.
  auto xdg_set = [&](const char* var) {
    const char* v = in_sandbox() ? nullptr : env_or_null(var);
    return v && v[0] == '/' ? std::string(v) : std::string();
  };
  // nvm's installer puts it in $XDG_CONFIG_HOME/nvm when that is set.
  const std::string nvm = tool("NVM_DIR", xdg_set("XDG_CONFIG_HOME").empty()
                                              ? first_existing({H(".nvm"), under(H(".config"), "nvm")})
                                              : first_existing({under(config, "nvm"), H(".nvm")}));
  const std::string volta = tool("VOLTA_HOME", H(".volta"));
  const std::string asdf = tool("ASDF_DATA_DIR", H(".asdf"));
  const std::string sdkman = tool("SDKMAN_DIR", H(".sdkman"));
  const std::string rbenv = tool("RBENV_ROOT", H(".rbenv"));
  const std::string pyenv = tool("PYENV_ROOT", H(".pyenv"));
  // fnm prefers the XDG data folder, and keeps an older ~/.fnm only when
  // that does not exist.
  const std::string fnm = tool("FNM_DIR", first_existing({under(data, "fnm"), H(".fnm")}));
  // Yarn 2 and later keep their global folder in the XDG data folder when
  // XDG_DATA_HOME is set, else in ~/.yarn/berry.
  const std::string yarn_berry = tool(
      "YARN_GLOBAL_FOLDER", xdg_set("XDG_DATA_HOME").empty()
                                ? first_existing({H(".yarn/berry"), under(data, "yarn/berry")})
                                : first_existing({under(data, "yarn/berry"), H(".yarn/berry")}));
  // Cabal keeps everything in CABAL_DIR, else in ~/.cabal when that exists,
  // else in the XDG folders.
  const std::string cabal_dir = tool("CABAL_DIR", dir_exists(answers, H(".cabal")) ? H(".cabal") : std::string());
  // Neovim's data folder is named after NVIM_APPNAME, a name below the XDG
  // folders.
  const std::string nvim = [&] {
    const char* name = in_sandbox() ? nullptr : env_or_null("NVIM_APPNAME");
    if (!name || name[0] == '/') return std::string("nvim");
    const std::string n = name;
    if (n == ".." || su::starts_with(n, "../") || n.find("/../") != std::string::npos || su::ends_with(n, "/.."))
      return std::string("nvim");
    return n;
  }();

  Builder b;
  b.every_row = every_row;
  b.answers = &answers;
  // IDEs & editors
  b.dirs("jetbrainsCaches", Ides, tr_noop("JetBrains caches"),
         tr_noop("IntelliJ IDEA, PyCharm, WebStorm, CLion — one folder per version"), Code, under(cache, "JetBrains"),
         Safe, true);
  // Toolbox holds the Toolbox application and every IDE it installed.
  b.dirs("jetbrainsData", Ides, tr_noop("JetBrains plugins"),
         tr_noop("Plugins and settings, one folder per IDE version"), Puzzle, under(data, "JetBrains"), Caution, true,
         {hidden("Toolbox")});
  b.dirs("eclipseP2", Ides, tr_noop("Eclipse bundle pool"), tr_noop("~/.p2 — plug-in bundles left behind by updates"),
         Puzzle, H(".p2/pool/plugins"), Caution, false);
  // Eclipse's secure storage holds the user's saved passwords.
  b.dirs("eclipseConfig", Ides, tr_noop("Eclipse configuration cache"),
         tr_noop("~/.eclipse — OSGi and index caches per installation"), Code, H(".eclipse"), Safe, false,
         {hidden("org.eclipse.equinox.security")});
  b.whole("eclipseHistory", Ides, tr_noop("Eclipse local history"),
          tr_noop("Every saved version of your files in the workspace"), Doc,
          H("eclipse-workspace/.metadata/.plugins/org.eclipse.core.resources/.history"), Risky);
  b.dirs("vscodeCachedData", Ides, tr_noop("VS Code — CachedData"),
         tr_noop("One bundle per version the editor has ever run"), Code, under(config, "Code/CachedData"), Safe,
         false);
  b.whole("vscodeCache", Ides, tr_noop("VS Code — Cache"), tr_noop("Network and blob cache"), Code,
          under(config, "Code/Cache"), Safe);
  b.whole("vscodeCodeCache", Ides, tr_noop("VS Code — Code Cache"), tr_noop("Compiled JavaScript bytecode"), Code,
          under(config, "Code/Code Cache"), Safe);
  // Chromium's caches inside VS Code's folder, and the extension packages it
  // downloaded to install; the editor fetches or rebuilds each again.
  b.whole("vscodeCachedVsix", Ides, "VS Code — CachedExtensionVSIXs", tr_noop("Downloaded packages"), Code,
          under(config, "Code/CachedExtensionVSIXs"), Safe);
  b.whole("vscodeGpuCache", Ides, "VS Code — GPUCache", tr_noop("Compiled intermediates"), Code,
          under(config, "Code/GPUCache"), Safe);
  b.whole("vscodeDawnGraphiteCache", Ides, "VS Code — DawnGraphiteCache", tr_noop("Compiled intermediates"), Code,
          under(config, "Code/DawnGraphiteCache"), Safe);
  b.whole("vscodeDawnWebGpuCache", Ides, "VS Code — DawnWebGPUCache", tr_noop("Compiled intermediates"), Code,
          under(config, "Code/DawnWebGPUCache"), Safe);
  b.whole("vscodeServiceWorkerCache", Ides, "VS Code — Service Worker", tr_noop("Network and blob cache"), Code,
          under(config, "Code/Service Worker/CacheStorage"), Safe);
  // An update installs an extension's new version beside the old one
  // (publisher.name-1.2.3): the newest of each extension is kept.
  b.dirs("vscodeExtensions", Ides, tr_noop("VS Code — extensions"),
         tr_noop("Installed extensions, older versions included"), Puzzle, H(".vscode/extensions"), Caution, true);
  // The editors built from VS Code, and its remote servers, keep theirs the same way.
  for (const auto& [id, title, folder] :
       {std::tuple<const char*, const char*, const char*>{"vscodeInsidersExtensions", "VS Code Insiders",
                                                          ".vscode-insiders/extensions"},
        {"vscodeRemoteExtensions", "VS Code Server", ".vscode-server/extensions"},
        {"vscodiumExtensions", "VSCodium", ".vscode-oss/extensions"},
        {"cursorExtensions", "Cursor", ".cursor/extensions"},
        {"windsurfExtensions", "Windsurf", ".windsurf/extensions"}})
    b.dirs(id, Ides, title, tr_noop("Installed extensions, older versions included"), Puzzle, H(folder), Caution,
           true);
  b.dirs("vscodeWorkspaceStorage", Ides, tr_noop("VS Code — workspaceStorage"),
         tr_noop("State per opened folder — one for every project you ever opened"), Code,
         under(config, "Code/User/workspaceStorage"), Caution, false);
  // The editors built from VS Code keep the same cache folders under their
  // own names; "CachedData" is the folder's name in every language.
  b.dirs("vscodeInsidersCachedData", Ides, "VS Code Insiders — CachedData",
         tr_noop("One bundle per version the editor has ever run"), Code, under(config, "Code - Insiders/CachedData"),
         Safe, false);
  b.whole("vscodeInsidersCache", Ides, tr_noop("VS Code Insiders — Cache"), tr_noop("Network and blob cache"), Code,
          under(config, "Code - Insiders/Cache"), Safe);
  b.whole("vscodeInsidersCodeCache", Ides, tr_noop("VS Code Insiders — Code Cache"),
          tr_noop("Compiled JavaScript bytecode"), Code, under(config, "Code - Insiders/Code Cache"), Safe);
  b.dirs("cursorCachedData", Ides, "Cursor — CachedData",
         tr_noop("One bundle per version the editor has ever run"), Code, under(config, "Cursor/CachedData"), Safe,
         false);
  b.whole("cursorCache", Ides, tr_noop("Cursor — Cache"), tr_noop("Network and blob cache"), Code,
          under(config, "Cursor/Cache"), Safe);
  b.whole("cursorCodeCache", Ides, tr_noop("Cursor — Code Cache"), tr_noop("Compiled JavaScript bytecode"), Code,
          under(config, "Cursor/Code Cache"), Safe);
  b.dirs("windsurfCachedData", Ides, "Windsurf — CachedData",
         tr_noop("One bundle per version the editor has ever run"), Code, under(config, "Windsurf/CachedData"), Safe,
         false);
  b.whole("windsurfCache", Ides, tr_noop("Windsurf — Cache"), tr_noop("Network and blob cache"), Code,
          under(config, "Windsurf/Cache"), Safe);
  b.whole("windsurfCodeCache", Ides, tr_noop("Windsurf — Code Cache"), tr_noop("Compiled JavaScript bytecode"), Code,
          under(config, "Windsurf/Code Cache"), Safe);
  b.dirs("vscodiumCachedData", Ides, "VSCodium — CachedData",
         tr_noop("One bundle per version the editor has ever run"), Code, under(config, "VSCodium/CachedData"), Safe,
         false);
  b.whole("vscodiumCache", Ides, tr_noop("VSCodium — Cache"), tr_noop("Network and blob cache"), Code,
          under(config, "VSCodium/Cache"), Safe);
  b.whole("vscodiumCodeCache", Ides, tr_noop("VSCodium — Code Cache"), tr_noop("Compiled JavaScript bytecode"), Code,
          under(config, "VSCodium/Code Cache"), Safe);
  // The server a remote session installs: one per editor update, named by
  // the commit it was built from; newer editors put it under cli/servers,
  // older ones under bin. Each server's folder holds nothing of the user's.
  struct RemoteServer {
    const char* id;
    const char* legacy_id;
    const char* title;
    const char* folder;
  };
  for (const RemoteServer& r : {RemoteServer{"vscodeServer", "vscodeServerLegacy", "VS Code Server", ".vscode-server"},
                                RemoteServer{"vscodeInsidersServer", "vscodeInsidersServerLegacy",
                                             "VS Code Insiders Server", ".vscode-server-insiders"},
                                RemoteServer{"cursorServer", "cursorServerLegacy", "Cursor Server", ".cursor-server"},
                                RemoteServer{"windsurfServer", "windsurfServerLegacy", "Windsurf Server",
                                             ".windsurf-server"},
                                RemoteServer{"vscodiumServer", "vscodiumServerLegacy", "VSCodium Server",
                                             ".vscodium-server"}}) {
    const std::string root = H(r.folder);
    b.builds(r.id, Ides, r.title, tr_noop("One server per editor update (the newest is kept)"), Code,
             under(root, "cli/servers"), Caution);
    b.builds(r.legacy_id, Ides, r.title, tr_noop("Servers of older editor versions (the newest is kept)"), Code,
             under(root, "bin"), Caution);
  }
  // The C/C++ extension's precompiled headers (C_Cpp.intelliSenseCachePath).
  b.whole("vscodeCpptools", Ides, "vscode-cpptools", tr_noop("IntelliSense cache of the C/C++ extension"), Code,
          under(cache, "vscode-cpptools"), Safe);
  // Zed downloads language servers, Node, Copilot and Prettier for itself
  // and builds extensions in extensions/work; its db and threads are the user's.
  b.dirs("zedLanguages", Ides, "Zed", tr_noop("Downloaded packages"), Puzzle, under(data, "zed/languages"), Caution,
         false);
  for (const auto& [id, folder] : {std::pair<const char*, const char*>{"zedNode", "zed/node"},
                                   {"zedExtensionsWork", "zed/extensions/work"},
                                   {"zedCopilot", "zed/copilot"},
                                   {"zedPrettier", "zed/prettier"}})
    b.whole(id, Ides, "Zed", (std::string("~/.local/share/") + folder).c_str(), Puzzle, under(data, folder), Caution);
  // lazy.nvim clones each Neovim plugin into stdpath("data")/lazy.
  b.dirs("lazyNvim", Ides, "lazy.nvim", tr_noop("Downloaded packages"), Puzzle, under(data, (nvim + "/lazy").c_str()),
         Caution, false);
  b.dirs("masonPackages", Ides, "mason.nvim", tr_noop("Language servers and tools installed for Neovim"), Puzzle,
         under(data, (nvim + "/mason/packages").c_str()), Caution, false);
  // Toolbox keeps the builds an IDE was updated from, for a rollback, as
  // apps/<product>/ch-<channel>/<build>, each build's plugins beside it in
  // <build>.plugins; the newest of each channel stays. Toolbox 2 installs an
  // IDE in apps/<product> itself, which is no entry.
  b.versions("jetbrainsToolboxBuilds", Ides, "JetBrains Toolbox",
             tr_noop("Older IDE builds kept for rollback (the newest is kept)"), Wrench,
             under(data, "JetBrains/Toolbox/apps"), Caution, {"*", "ch-*"});
  if (!b.out.empty() && b.out.back().id == "jetbrainsToolboxBuilds") b.out.back().companion_suffix = ".plugins";
  b.dirs("androidStudioCaches", Ides, tr_noop("Android Studio caches"),
         tr_noop("One folder per Android Studio version"), Wrench, under(cache, "Google"), Safe, false);

  // Android
  if (!sdk.empty() || every_row) {
    b.dirs("androidBuildTools", Android, tr_noop("SDK build tools"),
           tr_noop("Old build-tools versions (the newest is kept)"), Wrench, under(sdk, "build-tools"), Caution, true);
    b.dirs("androidPlatforms", Android, tr_noop("SDK platforms"), tr_noop("Installed Android API levels"), Layers,
           under(sdk, "platforms"), Caution, true);
    b.dirs("androidSystemImages", Android, tr_noop("System images"),
           tr_noop("Emulator system images — usually the biggest item here"), Phone, under(sdk, "system-images"),
           Caution, false);
    b.dirs("androidSources", Android, tr_noop("SDK sources"), tr_noop("Android source code per API level"), Doc,
           under(sdk, "sources"), Safe, false);
    b.dirs("androidNdk", Android, "NDK", tr_noop("Native development kits (the newest is kept)"), Layers,
           under(sdk, "ndk"), Caution, true);
    b.dirs("androidCmake", Android, tr_noop("SDK CMake"), tr_noop("CMake versions installed by the SDK manager"),
           Wrench, under(sdk, "cmake"), Caution, true);
    b.whole("androidEmulatorCache", Android, tr_noop("Emulator caches"), tr_noop("Downloaded emulator artefacts"), Box,
            under(sdk, ".temp"), Safe);
  }
  b.items("avds", Android, tr_noop("Emulators (AVDs)"), tr_noop("Created Android emulators including their data"),
          Phone, H(".android/avd"), Risky);
  b.whole("androidCache", Android, tr_noop("Android SDK download cache"),
          tr_noop("~/.android/cache — installer downloads"), Box, H(".android/cache"), Safe);
  b.whole("androidBuildCache", Android, tr_noop("Android build cache"), "~/.android/build-cache", Box,
          H(".android/build-cache"), Safe);

  // Java & Gradle
  b.dirs("gradleCaches", Java, tr_noop("Gradle caches"), tr_noop("Downloaded dependencies and the build cache"), Box,
         under(gradle, "caches"), Safe, false);
  b.dirs("gradleDists", Java, tr_noop("Gradle distributions"), tr_noop("Gradle versions unpacked by the wrapper"), Cube,
         under(gradle, "wrapper/dists"), Safe, false);
  b.dirs("gradleDaemon", Java, tr_noop("Gradle daemon logs"), tr_noop("One log directory per Gradle version"), Doc,
         under(gradle, "daemon"), Safe, false);
  // Java toolchains Gradle provisioned for builds that asked for them.
  b.dirs("gradleJdks", Java, tr_noop("Gradle JDKs"), tr_noop("Java versions downloaded for builds"), Cube,
         under(gradle, "jdks"), Caution, false);
  b.dirs("mavenRepo", Java, tr_noop("Maven repository"), tr_noop("~/.m2 — downloaded Java dependencies"), Box,
         H(".m2/repository"), Caution, false);
  // The Maven Wrapper unpacks the Maven versions projects ask for here.
  b.dirs("mavenWrapperDists", Java, "Maven Wrapper", tr_noop("Downloaded installers"), Cube,
         H(".m2/wrapper/dists"), Safe, false);
  // IntelliJ IDEA downloads JDKs into ~/.jdks as <vendor>-<version>: the
  // newest of each vendor is kept.
  b.dirs("ideJdks", Java, "IntelliJ IDEA JDKs", tr_noop("Installed toolchains (the newest is kept)"), Cube, H(".jdks"),
         Caution, true);
  b.dirs("ivyCache", Java, tr_noop("Ivy cache"), tr_noop("~/.ivy2 — Scala and SBT dependencies"), Box, H(".ivy2/cache"),
         Safe, false);
  b.whole("coursierCache", Java, tr_noop("Coursier cache"), tr_noop("SBT and Scala CLI artefact cache"), Box,
          under(cache, "coursier"), Safe);
  b.dirs("sbtBoot", Java, tr_noop("SBT boot"), tr_noop("~/.sbt — bootstrapped SBT and Scala versions"), Cube,
         H(".sbt/boot"), Safe, false);
  b.versions("sdkmanCandidates", Java, "SDKMAN!", tr_noop("Installed toolchains (the newest is kept)"), Layers,
             under(sdkman, "candidates"), Caution, {"*"}, {hidden("current")});
  b.whole("sdkmanArchives", Java, "SDKMAN!", tr_noop("Downloaded installers"), Box, under(sdkman, "archives"), Safe);

  // JavaScript & Node
  b.whole("npmCache", JavaScript, tr_noop("npm cache"), "~/.npm/_cacache", Box, under(npm, "_cacache"), Safe);
  // npx installs each package it runs once into _npx/<hash>; npm cache
  // clean leaves them.
  b.dirs("npxCache", JavaScript, "npx", tr_noop("Downloaded packages"), Box, under(npm, "_npx"), Safe, false);
  // Corepack keeps the package managers it downloaded in COREPACK_HOME.
  b.whole("corepack", JavaScript, "Corepack", tr_noop("Downloaded installers"), Box,
          tool("COREPACK_HOME", under(cache, "node/corepack")), Safe);
  // pnpm's metadata cache, apart from its store.
  b.whole("pnpmCache", JavaScript, "pnpm", tr_noop("Downloaded packages"), Box, under(cache, "pnpm"), Safe);
  // The type definitions TypeScript acquires for editors.
  b.whole("typescriptCache", JavaScript, "TypeScript", tr_noop("Downloaded packages"), Box,
          under(cache, "typescript"), Safe);
  // electron-builder's downloads (ELECTRON_BUILDER_CACHE).
  b.whole("electronBuilder", JavaScript, "electron-builder", tr_noop("Downloaded installers"), Cube,
          tool("ELECTRON_BUILDER_CACHE", under(cache, "electron-builder")), Safe);
  // Selenium Manager's drivers and browsers (SE_CACHE_PATH).
  b.whole("selenium", JavaScript, "Selenium", tr_noop("Browser builds downloaded for tests"), Box,
          tool("SE_CACHE_PATH", under(cache, "selenium")), Safe);
  b.whole("yarnCache", JavaScript, tr_noop("Yarn cache"), tr_noop("Downloaded packages"), Box,
          tool("YARN_CACHE_FOLDER", under(cache, "yarn")), Safe);
  b.whole("yarnBerryCache", JavaScript, tr_noop("Yarn cache"), "~/.yarn/berry/cache", Box,
          under(yarn_berry, "cache"), Safe);
  b.whole("pnpmStore", JavaScript, tr_noop("pnpm store"), tr_noop("Shared package store"), Box,
          under(data, "pnpm/store"), Safe);
  b.whole("nodeGyp", JavaScript, tr_noop("node-gyp headers"), tr_noop("Node headers per version, for native modules"),
          Wrench, under(cache, "node-gyp"), Safe);
  b.whole("electronCache", JavaScript, tr_noop("Electron downloads"), tr_noop("Electron binaries per version"), Cube,
          under(cache, "electron"), Safe);
  b.dirs("playwright", JavaScript, tr_noop("Playwright browsers"), tr_noop("Browser builds downloaded for tests"), Box,
         tool("PLAYWRIGHT_BROWSERS_PATH", under(cache, "ms-playwright")), Caution, false);
  b.dirs("puppeteer", JavaScript, tr_noop("Puppeteer browsers"), tr_noop("Chromium builds downloaded for tests"), Box,
         tool("PUPPETEER_CACHE_DIR", under(cache, "puppeteer")), Caution, false);
  b.dirs("cypress", JavaScript, tr_noop("Cypress binaries"), tr_noop("One Cypress build per version"), Box,
         tool("CYPRESS_CACHE_FOLDER", under(cache, "Cypress")), Caution, false);
  b.whole("bowerCache", JavaScript, tr_noop("Bower cache"), tr_noop("Legacy front-end package cache"), Box,
          under(cache, "bower"), Safe);
  b.whole("expo", JavaScript, "Expo", tr_noop("Downloaded packages"), Box, H(".expo"), Safe);
  // Each Node version holds the packages installed into it with npm -g.
  b.dirs("nvmVersions", JavaScript, "nvm", tr_noop("Node versions with their global packages (the newest is kept)"),
         Layers, under(nvm, "versions/node"), Caution, true);
  b.whole("nvmCache", JavaScript, "nvm", tr_noop("Downloaded installers"), Box, under(nvm, ".cache"), Safe);
  b.dirs("fnmVersions", JavaScript, "fnm", tr_noop("Node versions with their global packages (the newest is kept)"),
         Layers, under(fnm, "node-versions"), Caution, true);
  // Volta keeps global packages apart from the Node versions.
  b.dirs("voltaNode", JavaScript, "Volta", tr_noop("Installed toolchains (the newest is kept)"), Layers,
         under(volta, "tools/image/node"), Caution, true);
  b.whole("voltaInventory", JavaScript, "Volta", tr_noop("Downloaded installers"), Box,
          under(volta, "tools/inventory"), Safe);

  // Python
  b.whole("pipCache", Python, tr_noop("pip cache"), tr_noop("Downloaded Python packages"), Snake,
          tool("PIP_CACHE_DIR", under(cache, "pip")), Safe);
  // The virtual environment of every Poetry project lives in the cache folder
  // too; each is an entry of its own that "poetry install" has to rebuild.
  b.dirs("poetryCache", Python, tr_noop("Poetry cache"), tr_noop("Poetry dependency cache"), Snake,
         under(cache, "pypoetry"), Safe, false, {expanded("virtualenvs", Caution)});
  b.whole("uvCache", Python, tr_noop("uv cache"), tr_noop("uv package cache"), Snake,
          tool("UV_CACHE_DIR", under(cache, "uv")), Safe);
  b.dirs("condaPkgs", Python, tr_noop("Conda packages"), tr_noop("Unpacked conda packages"), Box, H(".conda/pkgs"),
         Caution, false);
  // The package cache of each conda installation: the downloaded archives
  // beside the folders unpacked from them. Environments hard-link their
  // files from here, so deleting costs a download, not an environment.
  struct CondaRoot {
    const char* pkgs_id;
    const char* envs_id;
    const char* folder;
    const char* pkgs_label;
    const char* envs_label;
  };
  const CondaRoot conda_roots[] = {
      {"minicondaPkgs", "minicondaEnvs", "miniconda3", "~/miniconda3/pkgs", "~/miniconda3/envs"},
      {"anacondaPkgs", "anacondaEnvs", "anaconda3", "~/anaconda3/pkgs", "~/anaconda3/envs"},
      {"miniforgePkgs", "miniforgeEnvs", "miniforge3", "~/miniforge3/pkgs", "~/miniforge3/envs"},
      {"mambaforgePkgs", "mambaforgeEnvs", "mambaforge", "~/mambaforge/pkgs", "~/mambaforge/envs"},
      {"micromambaPkgs", "micromambaEnvs", "micromamba", "~/micromamba/pkgs", "~/micromamba/envs"},
  };
  for (const CondaRoot& r : conda_roots)
    b.items(r.pkgs_id, Python, tr_noop("Conda packages"), r.pkgs_label, Box, under(H(r.folder), "pkgs"), Caution);
  // CONDA_PKGS_DIRS adds caches of its own; one already listed is not listed again.
  int pkgs_dirs = 0;
  for (const std::string& dir : tool_dirs("CONDA_PKGS_DIRS", ',', home_dir, choices)) {
    bool listed = false;
    for (const CategoryDef& d : b.out) listed = listed || same_folder(answers, d.path, dir);
    if (listed || !dir_exists(answers, dir)) continue;
    const std::string id = ++pkgs_dirs == 1 ? "condaPkgsDirs" : "condaPkgsDirs" + std::to_string(pkgs_dirs);
    b.items(id.c_str(), Python, tr_noop("Conda packages"), dir.c_str(), Box, dir, Caution);
  }
  // An environment may hold what was installed into it by hand.
  b.dirs("condaEnvs", Python, tr_noop("Conda environments"), "~/.conda/envs", Snake, H(".conda/envs"), Risky, false);
  for (const CondaRoot& r : conda_roots)
    b.dirs(r.envs_id, Python, tr_noop("Conda environments"), r.envs_label, Snake, under(H(r.folder), "envs"), Risky,
           false);
  // pyenv-virtualenv puts environments inside the versions folder; one made
  // there by an older pyenv-virtualenv is a product of its own, so it is kept.
  b.dirs("pyenvVersions", Python, "pyenv", tr_noop("Installed Python versions and environments"), Snake,
         under(pyenv, "versions"), Caution, true);
  if (!b.out.empty() && b.out.back().id == "pyenvVersions") b.out.back().environments = "envs";
  b.whole("pyenvCache", Python, "pyenv", tr_noop("Downloaded installers"), Box, under(pyenv, "cache"), Safe);
  // uv links each minor version (cpython-3.12-…) to one of its builds, and
  // every environment on that minor version runs through the link.
  b.dirs("uvPython", Python, "uv", tr_noop("Installed toolchains (the newest is kept)"), Snake,
         tool("UV_PYTHON_INSTALL_DIR", under(data, "uv/python")), Caution, true);
  if (!b.out.empty() && b.out.back().id == "uvPython") b.out.back().keep_per_minor = true;
  b.dirs("uvTools", Python, "uv", tr_noop("Command-line tools, one environment each"), Snake,
         tool("UV_TOOL_DIR", under(data, "uv/tools")), Caution, false);

  // pre-commit clones each hook's repository and builds its environment in
  // PRE_COMMIT_HOME; prek keeps the same in its own cache folder.
  b.whole("preCommit", Python, "pre-commit", tr_noop("Downloaded packages"), Snake,
          tool("PRE_COMMIT_HOME", under(cache, "pre-commit")), Safe);
  b.whole("prek", Python, "prek", tr_noop("Downloaded packages"), Snake, under(cache, "prek"), Safe);

  // pipx gives each application a virtual environment (PIPX_HOME, before
  // pipx 1.3 ~/.local/pipx); pipenv
  // its projects' (WORKON_HOME); Hatch its projects' too. Something may
  // have been installed into one by hand.
  b.dirs("pipxVenvs", Python, "pipx", tr_noop("Command-line tools, one environment each"), Snake,
         under(tool("PIPX_HOME", first_existing({under(data, "pipx"), H(".local/pipx")})), "venvs"), Risky, false);
  b.dirs("pipenvVenvs", Python, "pipenv", tr_noop("Virtual environments"), Snake,
         tool("WORKON_HOME", under(data, "virtualenvs")), Risky, false);
  b.dirs("hatchEnvs", Python, "Hatch", tr_noop("Virtual environments"), Snake, under(data, "hatch/env"), Risky, false);
  b.whole("hatchCache", Python, "Hatch", tr_noop("Downloaded packages"), Snake, under(cache, "hatch"), Safe);
  b.whole("pdmCache", Python, "PDM", tr_noop("Downloaded packages"), Snake, under(cache, "pdm"), Safe);
  // pixi shares rattler's package cache (RATTLER_CACHE_DIR); its global
  // tools live in environments of their own.
  b.whole("rattlerCache", Python, "pixi", tr_noop("Downloaded packages"), Box,
          tool("RATTLER_CACHE_DIR", under(cache, "rattler/cache")), Safe);
  b.dirs("pixiEnvs", Python, "pixi", tr_noop("Command-line tools, one environment each"), Snake, H(".pixi/envs"),
         Caution, false);

  // Models & data sets
  // One folder per model, data set or space; the login token lies beside
  // the hub folder, in the Hugging Face home, and is never listed.
  b.dirs("huggingfaceHub", Models, "Hugging Face", tr_noop("Downloaded models and data sets, one entry each"),
         Network, tool("HF_HUB_CACHE", tool("HUGGINGFACE_HUB_CACHE", under(hf_home, "hub"))), Caution, false,
         {hidden("token"), hidden("stored_tokens")});
  // Hugging Face Datasets keeps one folder per data set in HF_DATASETS_CACHE;
  // a processed data set may be the only copy of a long computation.
  b.dirs("huggingfaceDatasets", Models, "Hugging Face Datasets", tr_noop("Downloaded models and data sets, one entry each"),
         Network, tool("HF_DATASETS_CACHE", under(hf_home, "datasets")), Caution, false);
  // The Xet storage back-end's chunk cache (HF_XET_CACHE), filled again by
  // the next download.
  b.whole("huggingfaceXet", Models, "Hugging Face Xet", tr_noop("Network and blob cache"), Network,
          tool("HF_XET_CACHE", under(hf_home, "xet")), Safe);
  // Files libraries built on the hub keep for themselves (cached_assets_path).
  b.dirs("huggingfaceAssets", Models, "Hugging Face", "~/.cache/huggingface/assets", Network,
         under(hf_home, "assets"), Caution, false);
  // One entry per model. A model made with `ollama create` from a local
  // file cannot be pulled again, and a part may be shared by several
  // models: only Ollama itself removes one, which the clean asks it to do
  // where it is installed.
  b.tool_store("ollamaModels", Models, "Ollama", tr_noop("Downloaded models"), Network,
               tool("OLLAMA_MODELS", H(".ollama/models")), "ollama rm", ModelStore);
  if (!b.out.empty() && b.out.back().id == "ollamaModels") b.out.back().tool_removes_entries = true;
  b.dirs("torchHub", Models, "PyTorch Hub", tr_noop("Downloaded models"), Network,
         under(tool("TORCH_HOME", under(cache, "torch")), "hub"), Caution, false);
  // Keras (KERAS_HOME), TensorFlow Datasets (TFDS_DATA_DIR), kagglehub,
  // ModelScope and NLTK download one folder per model or data set.
  const std::string keras = tool("KERAS_HOME", H(".keras"));
  b.dirs("kerasModels", Models, "Keras", tr_noop("Downloaded models"), Network, under(keras, "models"), Caution, false);
  b.dirs("kerasDatasets", Models, "Keras", tr_noop("Downloaded models and data sets, one entry each"), Network,
         under(keras, "datasets"), Caution, false);
  b.dirs("tfds", Models, "TensorFlow Datasets", tr_noop("Downloaded models and data sets, one entry each"), Network,
         tool("TFDS_DATA_DIR", H("tensorflow_datasets")), Caution, false);
  b.dirs("kagglehub", Models, "kagglehub", tr_noop("Downloaded models and data sets, one entry each"), Network,
         under(cache, "kagglehub"), Caution, false);
  b.dirs("modelscope", Models, "ModelScope", tr_noop("Downloaded models and data sets, one entry each"), Network,
         under(cache, "modelscope/hub"), Caution, false);
  b.dirs("nltkData", Models, "NLTK", tr_noop("Downloaded models and data sets, one entry each"), Network,
         H("nltk_data"), Caution, false);
  // LM Studio keeps models as models/<publisher>/<model>, older versions
  // below ~/.cache/lm-studio: one entry per model.
  for (const auto& [id, folder] : {std::pair<const char*, std::string>{"lmstudioModels", H(".lmstudio/models")},
                                   {"lmstudioModelsLegacy", under(cache, "lm-studio/models")}}) {
    b.dirs(id, Models, "LM Studio", tr_noop("Downloaded models"), Network, folder, Caution, false);
    if (!b.out.empty() && b.out.back().id == id) b.out.back().nesting = {"*"};
  }
  // llama.cpp downloads models into LLAMA_CACHE, one file each.
  b.items("llamaCpp", Models, "llama.cpp", tr_noop("Downloaded models"), Network,
          tool("LLAMA_CACHE", under(cache, "llama.cpp")), Caution);
  // OpenAI Whisper downloads its models into ~/.cache/whisper.
  b.items("whisperModels", Models, "Whisper", tr_noop("Downloaded models"), Network, under(cache, "whisper"), Caution);
  // GPT4All keeps its models beside the user's chats and LocalDocs
  // database (localdocs_v*.db): only the model files are listed.
  b.items("gpt4allModels", Models, "GPT4All", tr_noop("Downloaded models"), Network, under(data, "nomic.ai/GPT4All"),
          Caution);
  if (!b.out.empty() && b.out.back().id == "gpt4allModels") b.out.back().only_names = {"*.gguf", "*.bin"};
  // GPU kernels compiled on first use: Triton's, PyTorch's C++/CUDA
  // extensions, and the CUDA driver's JIT cache; each is compiled again.
  b.whole("tritonCache", Models, "Triton", tr_noop("Compiled intermediates"), Cube,
          tool("TRITON_CACHE_DIR", H(".triton/cache")), Safe);
  b.whole("torchExtensions", Models, "PyTorch", tr_noop("Compiled intermediates"), Cube,
          tool("TORCH_EXTENSIONS_DIR", under(cache, "torch_extensions")), Safe);
  b.whole("cudaComputeCache", Models, "CUDA", tr_noop("Compiled intermediates"), Cube,
          tool("CUDA_CACHE_PATH", H(".nv/ComputeCache")), Safe);

  // Rust, Go & others
  b.dirs("cargoRegistry", OtherLangs, tr_noop("Cargo registry"), tr_noop("Downloaded and unpacked crates"), Box,
         under(cargo, "registry"), Safe, false);
  b.dirs("cargoGit", OtherLangs, tr_noop("Cargo git checkouts"), tr_noop("Dependencies pulled straight from git"), Box,
         under(cargo, "git"), Safe, false);
  b.dirs("rustupToolchains", OtherLangs, tr_noop("Rust toolchains"),
         tr_noop("Installed toolchains (the newest is kept)"), Layers, under(rustup, "toolchains"), Caution, true);
  // The module cache, one entry per host, golang.org's modules each apart:
  // the toolchains Go downloads when a module asks for a newer one
  // (golang.org/toolchain@v0.0.1-go1.22.0.linux-amd64) are a row of their
  // own, the newest kept.
  b.dirs("goModCache", OtherLangs, tr_noop("Go module cache"), tr_noop("~/go/pkg/mod — downloaded modules"), Box,
         gomodcache, Caution, false, {expanded("golang.org", Caution), hidden("toolchain@*")});
  b.dirs("goToolchains", OtherLangs, "Go", tr_noop("Installed toolchains (the newest is kept)"), Layers,
         under(gomodcache, "golang.org"), Caution, true);
  if (!b.out.empty() && b.out.back().id == "goToolchains") b.out.back().only_names = {"toolchain@*"};
  b.whole("goBuildCache", OtherLangs, tr_noop("Go build cache"), tr_noop("Compiled intermediates"), Cube,
          tool("GOCACHE", under(cache, "go-build")), Safe);
  // Go's downloaded toolchains (go install golang.org/dl/go1.x; go1.x
  // download) in ~/sdk: the newest is kept. golangci-lint and gopls cache
  // their analyses.
  b.dirs("goSdks", OtherLangs, "Go", tr_noop("Installed toolchains (the newest is kept)"), Layers, H("sdk"), Caution,
         true);
  b.whole("golangciLint", OtherLangs, "golangci-lint", tr_noop("Compiled intermediates"), Cube,
          under(cache, "golangci-lint"), Safe);
  b.whole("goplsCache", OtherLangs, "gopls", tr_noop("Compiled intermediates"), Cube, under(cache, "gopls"), Safe);
  // NuGet's HTTP cache (NUGET_HTTP_CACHE_PATH), apart from its packages.
  b.whole("nugetHttpCache", OtherLangs, "NuGet", tr_noop("Network and blob cache"), Box,
          tool("NUGET_HTTP_CACHE_PATH", under(data, "NuGet/http-cache")), Safe);
  // The .NET SDKs, packs and workload manifests installed in ~/.dotnet
  // depend on each other; dotnet workload clean removes what none needs.
  for (const auto& [id, folder] : {std::pair<const char*, const char*>{"dotnetSdks", ".dotnet/sdk"},
                                   {"dotnetPacks", ".dotnet/packs"},
                                   {"dotnetManifests", ".dotnet/sdk-manifests"}})
    b.tool_store(id, OtherLangs, ".NET", (std::string("~/") + folder).c_str(), Layers, H(folder),
                 "dotnet workload clean");
  b.dirs("nugetPackages", OtherLangs, tr_noop(".NET NuGet packages"), tr_noop("~/.nuget — downloaded packages"), Box,
         tool("NUGET_PACKAGES", H(".nuget/packages")), Caution, false);
  b.whole("composerCache", OtherLangs, tr_noop("Composer cache"), tr_noop("PHP dependency cache"), Box,
          under(cache, "composer"), Safe);
  // ~/.gem/ruby holds the gems installed with --user-install, not downloads.
  b.dirs("rubyGems", OtherLangs, "RubyGems", tr_noop("Downloaded packages"), Box, H(".gem"), Safe, false,
         {rated("ruby", Caution)});
  b.whole("bundlerCache", OtherLangs, "Bundler", tr_noop("Downloaded packages"), Box, H(".bundle/cache"), Safe);
  // Globally activated tools and their launchers, not downloads.
  b.dirs("pubCache", OtherLangs, "pub", tr_noop("Downloaded packages"), Box, tool("PUB_CACHE", H(".pub-cache")), Safe, false,
         {rated("bin", Caution), rated("global_packages", Caution)});
  // Stack keeps everything in STACK_ROOT: compiled snapshots, the package
  // index and downloads (pantry), and the compilers it installed
  // (programs/<platform>/ghc-<version>, the newest kept).
  const std::string stack_root = tool("STACK_ROOT", H(".stack"));
  b.whole("stackSnapshots", OtherLangs, "Stack", tr_noop("Compiled intermediates"), Cube, under(stack_root, "snapshots"),
          Safe);
  b.whole("stackPantry", OtherLangs, "Stack", tr_noop("Downloaded packages"), Box, under(stack_root, "pantry"), Safe);
  b.versions("stackPrograms", OtherLangs, "Stack", tr_noop("Installed toolchains (the newest is kept)"), Layers,
             under(stack_root, "programs"), Caution, {"*"});
  // ghcup installs compilers and language servers as ghc/<version> and
  // hls/<version>; its downloads, scratch files and logs go again.
  b.dirs("ghcupGhc", OtherLangs, "ghcup", tr_noop("Installed toolchains (the newest is kept)"), Layers,
         H(".ghcup/ghc"), Caution, true);
  b.dirs("ghcupHls", OtherLangs, "ghcup", tr_noop("Installed toolchains (the newest is kept)"), Layers,
         H(".ghcup/hls"), Caution, true);
  b.whole("ghcupCache", OtherLangs, "ghcup", tr_noop("Downloaded installers"), Box, H(".ghcup/cache"), Safe);
  b.whole("ghcupTmp", OtherLangs, "ghcup", tr_noop("Compiled intermediates"), Cube, H(".ghcup/tmp"), Safe);
  b.items("ghcupLogs", OtherLangs, "ghcup", "~/.ghcup/logs", Doc, H(".ghcup/logs"), Safe);
  b.whole("cabalPackages", OtherLangs, "Cabal", tr_noop("Downloaded packages"), Box,
          under(cabal_dir.empty() ? H(".cabal") : cabal_dir, "packages"), Safe);
  // Cabal 3.10 and later use the XDG folders when ~/.cabal does not exist.
  b.whole("cabalCache", OtherLangs, "Cabal", tr_noop("Downloaded packages"), Box, under(cache, "cabal/packages"),
          Safe);
  b.dirs("cabalStore", OtherLangs, "Cabal", tr_noop("Compiled libraries, one folder per compiler"), Cube,
         cabal_dir.empty() ? under(state, "cabal/store") : under(cabal_dir, "store"), Caution, false);
  b.whole("opamDownloads", OtherLangs, "opam", tr_noop("Downloaded packages"), Box,
          under(tool("OPAMROOT", H(".opam")), "download-cache"), Safe);
  // Julia installs into the depots JULIA_DEPOT_PATH lists (an empty entry
  // stands for ~/.julia, the only depot when it is unset): each depot's
  // compiled caches, packages and artifacts are rows of their own. Julia's
  // artifacts may be shared by several packages and environments: Pkg.gc()
  // removes those no manifest uses.
  int depot_number = 0;
  for (const std::string& depot : julia_depots(home_dir, choices)) {
    const std::string n = ++depot_number == 1 ? std::string() : std::to_string(depot_number);
    const std::string shown = depot == H(".julia") ? std::string("~/.julia") : depot;
    b.dirs(("juliaCompiled" + n).c_str(), OtherLangs, "Julia", tr_noop("Compiled intermediates"), Cube,
           under(depot, "compiled"), Safe, false);
    b.dirs(("juliaPackages" + n).c_str(), OtherLangs, tr_noop("Julia packages"), tr_noop("Downloaded packages"), Box,
           under(depot, "packages"), Safe, false);
    b.tool_store(("juliaArtifacts" + n).c_str(), OtherLangs, "Julia", (shown + "/artifacts").c_str(), Box,
                 under(depot, "artifacts"), "julia -e 'using Pkg; Pkg.gc()'");
  }
  // juliaup installs each Julia version as juliaup/julia-<version>.
  b.dirs("juliaupVersions", OtherLangs, "juliaup", tr_noop("Installed toolchains (the newest is kept)"), Layers,
         H(".julia/juliaup"), Caution, true);
  b.whole("denoCache", OtherLangs, "Deno", tr_noop("Downloaded packages"), Box, tool("DENO_DIR", under(cache, "deno")),
          Safe);
  b.whole("bunCache", OtherLangs, "Bun", tr_noop("Downloaded packages"), Box,
          under(tool("BUN_INSTALL", H(".bun")), "install/cache"), Safe);
  b.whole("hexCache", OtherLangs, "Hex", tr_noop("Downloaded packages"), Box, under(tool("HEX_HOME", H(".hex")), "packages"),
          Safe);
  b.whole("zigCache", OtherLangs, "Zig", tr_noop("Compiled intermediates"), Cube,
          tool("ZIG_GLOBAL_CACHE_DIR", under(cache, "zig")), Safe);
  b.whole("cpanmCache", OtherLangs, "cpanm", tr_noop("Downloaded packages"), Box, H(".cpanm"), Safe);
  b.dirs("konan", OtherLangs, "Kotlin/Native", tr_noop("Installed toolchains (the newest is kept)"), Layers,
         H(".konan"), Caution, true);
  // Version managers of many languages: installs/<tool>/<version>.
  b.versions("miseInstalls", OtherLangs, "mise", tr_noop("Installed toolchains (the newest is kept)"), Layers,
             under(tool("MISE_DATA_DIR", under(data, "mise")), "installs"), Caution, {"*"});
  b.whole("miseCache", OtherLangs, "mise", tr_noop("Downloaded installers"), Box,
          tool("MISE_CACHE_DIR", under(cache, "mise")), Safe);
  b.versions("asdfInstalls", OtherLangs, "asdf", tr_noop("Installed toolchains (the newest is kept)"), Layers,
             under(asdf, "installs"), Caution, {"*"});
  b.whole("asdfDownloads", OtherLangs, "asdf", tr_noop("Downloaded installers"), Box, under(asdf, "downloads"), Safe);
  // Each Ruby version holds the gems installed into it.
  b.dirs("rbenvVersions", OtherLangs, "rbenv", tr_noop("Installed toolchains (the newest is kept)"), Layers,
         under(rbenv, "versions"), Caution, true);
  b.whole("rbenvCache", OtherLangs, "rbenv", tr_noop("Downloaded installers"), Box, under(rbenv, "cache"), Safe);

  // C/C++ & build systems
  b.whole("ccache", Native, "ccache", tr_noop("C/C++ compiler cache"), Cube, tool("CCACHE_DIR", under(cache, "ccache")),
          Safe);
  b.whole("ccacheLegacy", Native, tr_noop("ccache (legacy path)"), tr_noop("~/.ccache from older ccache versions"),
          Cube, H(".ccache"), Safe);
  b.whole("sccache", Native, "sccache", tr_noop("C/C++ compiler cache"), Cube,
          tool("SCCACHE_DIR", under(cache, "sccache")), Safe);
  // Bazelisk downloads the Bazel versions projects pin (BAZELISK_HOME).
  b.whole("bazelisk", Native, "Bazelisk", tr_noop("Downloaded installers"), Cube,
          tool("BAZELISK_HOME", under(cache, "bazelisk")), Safe);
  b.dirs("bazel", Native, "Bazel", tr_noop("Downloaded dependencies and the build cache"), Cube, under(cache, "bazel"),
         Safe, false);
  b.whole("conan2", Native, tr_noop("Conan 2"), tr_noop("Downloaded dependencies and the build cache"), Box,
          under(tool("CONAN_HOME", H(".conan2")), "p"), Safe);
  // Pulumi's resource plugins (PULUMI_HOME) and Helm's cache (HELM_CACHE_HOME).
  b.dirs("pulumiPlugins", Native, "Pulumi", tr_noop("Downloaded packages"), Box,
         under(tool("PULUMI_HOME", H(".pulumi")), "plugins"), Safe, false);
  b.whole("helmCache", Native, "Helm", tr_noop("Downloaded packages"), Box,
          tool("HELM_CACHE_HOME", under(cache, "helm")), Safe);
  // Terraform shares providers between working directories only where
  // TF_PLUGIN_CACHE_DIR names a folder for them (none by default), as
  // <host>/<namespace>/<type>/<version>: one entry per provider.
  const std::string tf_plugins = tool("TF_PLUGIN_CACHE_DIR", std::string());
  if (!tf_plugins.empty() || every_row) {
    b.dirs("terraformPlugins", Native, "Terraform", tr_noop("Downloaded packages"), Box, tf_plugins, Safe, false);
    if (!b.out.empty() && b.out.back().id == "terraformPlugins") b.out.back().nesting = {"*", "*"};
  }
  b.whole("conan1", Native, tr_noop("Conan 1"), tr_noop("Downloaded dependencies and the build cache"), Box,
          H(".conan/data"), Safe);
  b.whole("vcpkg", Native, "vcpkg", tr_noop("Compiled intermediates"), Cube, under(cache, "vcpkg"), Safe);

  // Containers & packaging
  // Rootless container storage belongs partly to the user's sub-UIDs: a
  // deletion would fail half-way and leave a corrupted store.
  b.tool_store("podmanStorage", Containers, "Podman", tr_noop("Images and layers of your local containers"), Layers,
               under(data, "containers/storage"), "podman system reset");
  b.tool_store("dockerRootless", Containers, "Docker", tr_noop("Images and layers of your local containers"), Layers,
               under(data, "docker"), "docker system prune");
  b.dirs("flatpakBuilder", Containers, "flatpak-builder", tr_noop("Intermediate files from building packages"), Cube,
         under(cache, "flatpak-builder"), Safe, false);
  b.whole("snapcraftCache", Containers, "Snapcraft", tr_noop("Intermediate files from building packages"), Cube,
          under(cache, "snapcraft"), Safe);
  b.whole("pbuilderCache", Containers, "pbuilder", tr_noop("Intermediate files from building packages"), Cube,
          under(cache, "pbuilder"), Safe);
  b.dirs("rpmbuild", Containers, "rpmbuild", tr_noop("Build tree of your own packages"), Cube, H("rpmbuild"), Caution,
         false);
  b.dirs("vagrantBoxes", Containers, "Vagrant", tr_noop("Downloaded base images"), Layers, H(".vagrant.d/boxes"),
         Caution, false);
  b.whole("minikubeCache", Containers, "minikube", tr_noop("Downloaded base images"), Layers,
          under(minikube, "cache"), Safe);
  // The disks of virtual machines hold whatever was done inside them, and
  // belong to their tool: one disk may be the backing image of others, and
  // deleting it leaves a defined machine without its disk.
  b.tool_store("minikubeMachines", Containers, "minikube", tr_noop("Virtual machines and their disks"), Layers,
               under(minikube, "machines"), "minikube delete");
  b.tool_store("libvirtImages", Containers, "libvirt", tr_noop("Virtual machines and their disks"), Layers,
               under(data, "libvirt/images"), "virsh vol-delete", ChildItems);
  b.tool_store("gnomeBoxesImages", Containers, "GNOME Boxes", tr_noop("Virtual machines and their disks"), Layers,
               under(data, "gnome-boxes/images"), "GNOME Boxes", ChildItems);
  b.tool_store("gnomeBoxesFlatpakImages", Containers, "GNOME Boxes", tr_noop("Virtual machines and their disks"),
               Layers, H(".var/app/org.gnome.Boxes/data/gnome-boxes/images"), "GNOME Boxes", ChildItems);

  // Docker Desktop runs its engine in a VM whose sparse disk holds every
  // image and volume; only its "Troubleshoot → Clean / Purge data" empties it.
  b.tool_store("dockerDesktopVm", Containers, "Docker Desktop", tr_noop("Virtual machines and their disks"), Layers,
               H(".docker/desktop/vms/0/data"), "Docker Desktop", ChildItems);
  b.tool_store("virtualboxVms", Containers, "VirtualBox", tr_noop("Virtual machines and their disks"), Layers,
               H("VirtualBox VMs"), "VBoxManage unregistervm --delete");
  // Podman's machines (podman machine rm), Lima's (limactl delete, LIMA_HOME,
  // whose _config holds its keys) and Colima's (colima delete, COLIMA_HOME).
  b.tool_store("podmanMachines", Containers, "Podman", tr_noop("Virtual machines and their disks"), Layers,
               under(data, "containers/podman/machine"), "podman machine rm");
  b.tool_store("limaVms", Containers, "Lima", tr_noop("Virtual machines and their disks"), Layers,
               tool("LIMA_HOME", H(".lima")), "limactl delete");
  if (!b.out.empty() && b.out.back().id == "limaVms") b.out.back().child_rules = {hidden("_config")};
  b.whole("limaDownloads", Containers, "Lima", tr_noop("Downloaded base images"), Layers,
          under(cache, "lima/download"), Safe);
  b.tool_store("colima", Containers, "Colima", tr_noop("Virtual machines and their disks"), Layers,
               tool("COLIMA_HOME", H(".colima")), "colima delete", SelfFolder);
  // A user installation of Flatpak: runtimes and SDKs no application needs
  // go with flatpak uninstall --unused.
  b.tool_store("flatpakUser", Containers, "Flatpak", "~/.local/share/flatpak", Layers, under(data, "flatpak"),
               "flatpak uninstall --unused --user", SelfFolder);

  // Embedded
  b.dirs("platformio", Embedded, "PlatformIO", tr_noop("Installed toolchains (the newest is kept)"), Layers,
         H(".platformio/packages"), Caution, true);
  b.whole("arduinoStaging", Embedded, "Arduino", tr_noop("Downloaded packages"), Box, H(".arduino15/staging"), Safe);
  b.dirs("espressif", Embedded, "ESP-IDF", tr_noop("Installed toolchains (the newest is kept)"), Layers,
         H(".espressif/tools"), Caution, true);

  // Your projects
  for (const ProjectSearchRow& row : project_search_rows())
    b.recursive(row.id, Projects, row.title, row.subtitle, row.glyph, row.names, row.safety, row.caution, row.tool);

  // Logs
  b.items("npmLogs", Logs, tr_noop("npm logs"), tr_noop("~/.npm/_logs — one file per failed install"), Doc,
          under(npm, "_logs"), Safe);
  b.items("vscodeLogs", Logs, tr_noop("VS Code logs"), tr_noop("Logs of the editor and its extensions"), Doc,
          under(config, "Code/logs"), Safe);
  // The editors built from VS Code log the same way under their own folders.
  for (const auto& [id, title, folder] :
       {std::tuple<const char*, const char*, const char*>{"vscodeInsidersLogs", "VS Code Insiders", "Code - Insiders/logs"},
        {"vscodiumLogs", "VSCodium", "VSCodium/logs"},
        {"cursorLogs", "Cursor", "Cursor/logs"},
        {"windsurfLogs", "Windsurf", "Windsurf/logs"}})
    b.items(id, Logs, title, tr_noop("Logs of the editor and its extensions"), Doc, under(config, folder), Safe);
  b.dirs("jetbrainsLogs", Logs, tr_noop("JetBrains logs"), tr_noop("Logs of the JetBrains IDEs"), Doc,
         under(state, "JetBrains"), Safe, false);
  b.items("crashReports", Logs, tr_noop("Crash reports"), tr_noop("Crash dumps left by development tools"), Doc,
          H(".android/crashes"), Safe);
  // Where each version manager records the versions in use.
  const std::string projects = catalog::projects_root();
  auto uses = [&](const char* id, in_use::Sources sources) {
    sources.projects = projects;
    for (CategoryDef& d : b.out)
      if (d.id == id) d.in_use = sources;
  };
  using in_use::Format;
  uses("nvmVersions", {"nvm", {{under(nvm, "alias/default"), Format::Words}}, {}, under(nvm, "alias"), {".nvmrc"}, {}});
  uses("fnmVersions", {"fnm", {}, {under(fnm, "aliases")}, {}, {".nvmrc", ".node-version"}, {}});
  // Volta pins a project's Node in its package.json.
  uses("voltaNode",
       {"Volta", {{under(volta, "tools/user/platform.json"), Format::VoltaPlatform}}, {}, {}, {"package.json"}, {}});
  uses("sdkmanCandidates", {"sdkman", {}, {}, {}, {".sdkmanrc"}, {}});
  {
    // mise reads its global config and the .tool-versions in the home.
    const std::string mise_config = tool("MISE_GLOBAL_CONFIG_FILE",
                                         under(tool("MISE_CONFIG_DIR", under(config, "mise")), "config.toml"));
    // mise links every partial version to its newest install (node/18.19,
    // node/18, latest), so its links say nothing of what is in use.
    uses("miseInstalls", {"mise",
                          {{mise_config, Format::MiseToml}, {H(".tool-versions"), Format::ToolVersions}},
                          {},
                          {},
                          {".tool-versions", "mise.toml", ".mise.toml"},
                          {},
                          false});
  }
  {
    const char* name = in_sandbox() ? nullptr : env_or_null("ASDF_DEFAULT_TOOL_VERSIONS_FILENAME");
    const bool plain_name = name && !std::strchr(name, '/') && std::strcmp(name, "..") != 0;
    uses("asdfInstalls",
         {"asdf", {{H(plain_name ? name : ".tool-versions"), Format::ToolVersions}}, {}, {}, {".tool-versions"}, {}});
  }
  uses("rbenvVersions", {"rbenv", {{under(rbenv, "version"), Format::Words}}, {}, {}, {".ruby-version"}, {}});
  uses("pyenvVersions", {"pyenv", {{under(pyenv, "version"), Format::Words}}, {}, {}, {".python-version"}, {}});
  // `uv python pin --global` writes the default into uv's config folder.
  uses("uvPython", {"uv", {{under(config, "uv/.python-version"), Format::Words}}, {}, {}, {".python-version"}, {}});
  uses("rustupToolchains", {"rustup", {{under(rustup, "settings.toml"), Format::RustupSettings}}, {}, {}, {}, {}});
  // ghcup sets a version by linking bin/ghc (and HLS's wrapper) to it,
  // through the versioned link beside it.
  uses("ghcupGhc", {"ghcup", {}, {}, {}, {}, {}, true, {H(".ghcup/bin/ghc")}});
  uses("ghcupHls", {"ghcup", {}, {}, {}, {}, {}, true, {H(".ghcup/bin/haskell-language-server-wrapper")}});
  {
    // The JDK JAVA_HOME names, and the one an IntelliJ project is set to
    // (its SDK is named after the JDK's folder: "corretto-17").
    const std::string java_home = absolute_value(in_sandbox() ? nullptr : env_or_null("JAVA_HOME"));
    uses("ideJdks", {"JAVA_HOME", {}, {}, {}, {".idea/misc.xml"}, {}, true,
                     java_home.empty() ? std::vector<std::string>{} : std::vector<std::string>{java_home}});
  }
  // Each JetBrains IDE (Android Studio too, which Toolbox also installs)
  // writes the install it last ran from into ".home" in its system folder:
  // after a rollback that is an older build than the newest one kept.
  uses("jetbrainsToolboxBuilds", {"JetBrains Toolbox", {}, {}, {}, {}, {}, true, {},
                                  {under(cache, "JetBrains"), under(cache, "Google")}, ".home"});
  if (!every_row) fence_project_search(b.out, home_dir, answers);
  return std::move(b.out);
}

// A row whose children, or whose folder, are offered as Safe takes whatever
// lies there for the tool's. Moved there by a variable, the folder must also
// carry the tool's layout, one of these folders below the variable's folder;
// without it the row's entries are Caution and no "Safe ones" takes them.
struct LayoutSignature {
  const char* id;
  std::vector<const char*> any_of;
};

const std::vector<LayoutSignature>& layout_signatures() {
  static const std::vector<LayoutSignature> table = {
      // Gradle: the dependency cache, and the native libraries its daemon unpacks.
      {"gradleCaches", {"caches/modules-2", "native"}},
      {"gradleDists", {"caches/modules-2", "native"}},
      {"gradleDaemon", {"caches/modules-2", "native"}},
      // Cargo: the registry's index and downloaded crates; git's bare clones.
      {"cargoRegistry", {"registry/index", "registry/cache"}},
      {"cargoGit", {"git/db", "git/checkouts"}},
      // pub (Dart, Flutter): packages of pub.dev and the clones of git dependencies.
      {"pubCache", {"hosted", "git/cache"}},
      // npm: the content-addressed cache beside the logs.
      {"npmLogs", {"_cacache"}},
      {"npmCache", {"_cacache/index-v5", "_cacache/content-v2"}},
      // pip: its HTTP cache and the wheels it built.
      {"pipCache", {"http", "http-v2", "wheels", "selfcheck"}},
      // uv: unpacked archives and built distributions.
      {"uvCache", {"archive-v0", "builds-v0"}},
      // Go: the build cache made every one of its 256 folders at once.
      {"goBuildCache", {"00", "ff"}},
      // Yarn 1: one folder per cache format.
      {"yarnCache", {"v6", "v5", "v4"}},
      // Yarn 2 and later: the registry metadata beside the cache.
      {"yarnBerryCache", {"metadata"}},
      // mise keeps nothing in its cache folder to tell it by.
      {"miseCache", {}},
      // Version managers: the installed versions beside their downloads.
      {"nvmCache", {"versions"}},
      {"voltaInventory", {"tools/image"}},
      {"pyenvCache", {"versions", "shims"}},
      {"rbenvCache", {"versions", "shims"}},
      {"asdfDownloads", {"installs", "shims"}},
      {"sdkmanArchives", {"candidates"}},
      // Conan 2: the profiles beside the package store.
      {"conan2", {"profiles"}},
      // npx: the npm cache it lies beside.
      {"npxCache", {"_cacache/index-v5", "_cacache/content-v2"}},
      // Bazelisk: the downloads below its folder.
      {"bazelisk", {"downloads"}},
      // These keep nothing in their folder to tell them by.
      {"rattlerCache", {}},
      {"nugetHttpCache", {}},
      {"pulumiPlugins", {}},
      {"helmCache", {}},
      // Stack: its pantry and programs beside the snapshots; opam: its repositories.
      {"stackSnapshots", {"pantry", "programs"}},
      {"stackPantry", {"snapshots", "programs"}},
      {"opamDownloads", {"repo"}},
      // Bun: its own binary beside the install cache.
      {"bunCache", {"bin"}},
      {"denoCache", {}},
      {"hexCache", {}},
      // Julia: the registries beside a depot's packages and compiled caches.
      {"juliaCompiled", {"registries", "packages"}},
      {"juliaPackages", {"registries", "compiled"}},
      // Terraform: one folder per provider registry.
      {"terraformPlugins", {"registry.terraform.io", "registry.opentofu.org"}},
      {"zigCache", {}},
      {"ccache", {}},
      {"sccache", {}},
      {"huggingfaceXet", {}},
      {"preCommit", {}},
      {"corepack", {}},
      {"electronBuilder", {}},
      {"selenium", {}},
      {"tritonCache", {}},
      {"torchExtensions", {}},
      {"cudaComputeCache", {}},
      // minikube: its machines and profiles, in .minikube or the folder holding it.
      {"minikubeCache", {"machines", "profiles", ".minikube/machines", ".minikube/profiles"}},
  };
  return table;
}

const LayoutSignature* signature_of(const std::string& id) {
  for (const LayoutSignature& s : layout_signatures())
    if (id == s.id) return &s;
  return nullptr;
}

void offer_with_caution(CategoryDef& d) {
  d.safety = std::max(d.safety, Caution);
  for (ChildRule& rule : d.child_rules) rule.safety = std::max(rule.safety, Caution);
}

std::map<std::string, std::string> paths_by_id(const std::vector<CategoryDef>& defs) {
  std::map<std::string, std::string> out;
  for (const CategoryDef& d : defs) out[d.id] = d.path;
  return out;
}

// JULIA_DEPOT_PATH may name several depots, and the rows of each one after
// the first ("juliaPackages2") move with no variable of their own: each such
// depot, unless it is ~/.julia, must carry Julia's layout as the first one
// must, or its rows are Caution.
void check_later_depots(std::vector<CategoryDef>& defs, Answers& answers) {
  const std::string default_depot = under(real_home(), ".julia");
  for (CategoryDef& d : defs) {
    size_t end = d.id.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(d.id[end - 1]))) --end;
    if (end == d.id.size() || !su::starts_with(d.id, "julia")) continue;
    const LayoutSignature* signature = signature_of(d.id.substr(0, end));
    const std::string depot = su::parent_of(d.path);
    if (!signature || depot == default_depot) continue;
    bool carried = false;
    for (const char* rel : signature->any_of) carried = carried || dir_exists(answers, under(depot, rel));
    if (!carried) offer_with_caution(d);
  }
}

// The catalog with the tools' variables settled: each variable taken names
// no other row's folder, and the rows it moved carry their tool's layout.
// A variable's rows are those that move when it alone is refused.
std::vector<CategoryDef> plan(bool every_row, Answers& answers, ToolChoices& choices) {
  for (;;) {
    choices.used.clear();
    std::vector<CategoryDef> defs = build(every_row, answers, choices);
    check_later_depots(defs, answers);
    if (every_row || choices.used.empty()) return defs;
    const std::map<std::string, std::string> used = choices.used;
    ToolChoices again = choices;
    const std::map<std::string, std::string> as_built = paths_by_id(build(true, answers, again));
    std::map<std::string, std::set<std::string>> rows_of;
    bool refused_more = false;
    for (const auto& [var, folder] : used) {
      ToolChoices without = choices;
      without.refused.insert(var);
      for (const auto& [id, path] : paths_by_id(build(true, answers, without)))
        if (as_built.count(id) && as_built.at(id) != path) rows_of[var].insert(id);
      const std::string real = answers.real_of(folder);
      for (const CategoryDef& d : defs) {
        if (d.listing == Recursive || rows_of[var].count(d.id)) continue;
        if (su::is_inside_path(d.path, folder) || su::is_inside_path(answers.real_of(d.path), real)) {
          choices.refuse(var.c_str(), env_or_null(var.c_str()));
          refused_more = true;
          break;
        }
      }
    }
    if (refused_more) continue;
    for (CategoryDef& d : defs) {
      const LayoutSignature* signature = signature_of(d.id);
      if (!signature) continue;
      for (const auto& [var, folder] : used) {
        if (!rows_of[var].count(d.id)) continue;
        bool carried = false;
        for (const char* rel : signature->any_of) carried = carried || dir_exists(answers, under(folder, rel));
        if (!carried) offer_with_caution(d);
      }
    }
    return defs;
  }
}

// A folder first looked at once the limit has passed still gets the time a
// disk that answers needs.
constexpr double LATE_ANSWER_SECONDS = 0.1;

std::string resolved(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

// Builds the catalog with the folders it looks at asked all at once, under
// one time limit in all. Some folders are looked at only once others are
// known (the Android SDK's rows lie in the first of its folders that
// exists), so it builds again until it has looked only at folders it knows.
std::vector<CategoryDef> build_answered(bool every_row, double answer_seconds,
                                        std::vector<catalog::RefusedVariable>* refusals = nullptr) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(std::max(answer_seconds, 0.0)));
  Answers answers;
  for (;;) {
    ToolChoices choices;
    choices.answers = &answers;
    std::vector<CategoryDef> defs = plan(every_row, answers, choices);
    if (answers.unasked.empty() && answers.unresolved.empty()) {
      if (refusals) *refusals = std::move(choices.refusals);
      return defs;
    }
    const double left = std::max(std::chrono::duration<double>(until - Clock::now()).count(), LATE_ANSWER_SECONDS);
    const std::vector<std::string> paths(answers.unasked.begin(), answers.unasked.end());
    answers.unasked.clear();
    const std::vector<FolderStat> found = stat_folders(paths, left);
    for (size_t i = 0; i < paths.size(); ++i) answers.known[paths[i]] = found[i];
    std::vector<std::function<std::string()>> works;
    const std::vector<std::string> values(answers.unresolved.begin(), answers.unresolved.end());
    answers.unresolved.clear();
    for (const std::string& value : values) works.push_back([value] { return resolved(value); });
    // A value that does not answer is judged as written.
    const std::vector<std::string> reals = deadline::run_each<std::string>(left, std::string(), std::move(works));
    for (size_t i = 0; i < values.size(); ++i) answers.real[values[i]] = reals[i].empty() ? values[i] : reals[i];
  }
}

}  // namespace

namespace catalog {

const std::vector<const char*>& tool_variables() {
  static const std::vector<const char*> names = {
      "GRADLE_USER_HOME", "CABAL_DIR", "CARGO_HOME", "RUSTUP_HOME", "GOPATH", "GOMODCACHE", "GOCACHE", "NUGET_PACKAGES",
      "PUB_CACHE", "npm_config_cache", "NPM_CONFIG_CACHE", "YARN_CACHE_FOLDER", "YARN_GLOBAL_FOLDER",
      "PLAYWRIGHT_BROWSERS_PATH", "PUPPETEER_CACHE_DIR", "CYPRESS_CACHE_FOLDER", "PIP_CACHE_DIR", "UV_CACHE_DIR",
      "UV_PYTHON_INSTALL_DIR", "UV_TOOL_DIR", "CONDA_PKGS_DIRS", "CONAN_HOME", "HF_HOME", "HF_HUB_CACHE",
      "OLLAMA_MODELS", "TORCH_HOME", "MINIKUBE_HOME", "NVM_DIR", "FNM_DIR", "VOLTA_HOME", "MISE_DATA_DIR",
      "MISE_CACHE_DIR", "ASDF_DATA_DIR", "SDKMAN_DIR", "RBENV_ROOT", "PYENV_ROOT", "HUGGINGFACE_HUB_CACHE",
      "HF_DATASETS_CACHE", "HF_XET_CACHE", "LLAMA_CACHE", "PRE_COMMIT_HOME", "TRITON_CACHE_DIR",
      "TORCH_EXTENSIONS_DIR", "CUDA_CACHE_PATH", "COREPACK_HOME", "ELECTRON_BUILDER_CACHE", "SE_CACHE_PATH",
      "BAZELISK_HOME", "LIMA_HOME", "COLIMA_HOME", "PIPX_HOME", "WORKON_HOME", "RATTLER_CACHE_DIR", "KERAS_HOME",
      "TFDS_DATA_DIR", "NUGET_HTTP_CACHE_PATH", "PULUMI_HOME", "HELM_CACHE_HOME", "STACK_ROOT", "OPAMROOT",
      "DENO_DIR", "BUN_INSTALL", "HEX_HOME", "ZIG_GLOBAL_CACHE_DIR", "CCACHE_DIR", "SCCACHE_DIR",
      "TF_PLUGIN_CACHE_DIR", "JULIA_DEPOT_PATH"};
  return names;
}

const std::vector<const char*>& tool_file_variables() {
  static const std::vector<const char*> names = {"MISE_CONFIG_DIR", "MISE_GLOBAL_CONFIG_FILE",
                                                 "ASDF_DEFAULT_TOOL_VERSIONS_FILENAME", "NVIM_APPNAME", "JAVA_HOME"};
  return names;
}

std::string projects_root() { return g_projects_root.empty() ? real_home() : g_projects_root; }

void set_projects_root(const std::string& path) { g_projects_root = path; }

namespace {
std::vector<RefusedVariable> g_refused_variables;
}  // namespace

const std::vector<CategoryDef>& all(double answer_seconds) {
  static std::vector<CategoryDef> cached;
  static std::string built_for(1, '\x01');
  if (projects_root() != built_for) {
    cached = build_answered(false, answer_seconds, &g_refused_variables);
    built_for = projects_root();
  }
  return cached;
}

const std::vector<RefusedVariable>& refused_variables() { return g_refused_variables; }

bool known_id(const std::string& id) {
  static const std::set<std::string> ids = [] {
    std::set<std::string> out;
    for (const CategoryDef& d : build_answered(true, FOLDER_ANSWER_SECONDS)) out.insert(d.id);
    return out;
  }();
  return ids.count(id) > 0;
}

const std::vector<std::string>& recursive_skip() {
  static const auto& list = *new std::vector<std::string>{
      ".cache", ".local", ".config", ".var",  "snap",    ".steam",   ".wine",  ".gradle",
      ".m2",    ".npm",   ".cargo",  ".rustup", ".nuget", ".ivy2",  ".android", "Android",
      "go",     ".git",   ".svn",    ".Trash", "Music",   "Pictures", "Videos", "Downloads"};
  return list;
}

namespace {

// Names the project search takes only beside a project file of their tool:
// .NET builds into bin and obj beside the .csproj, .fsproj or .vbproj, while
// a bin elsewhere is as likely to hold the user's own scripts; the same holds
// for the generic names of documentation builders and Mix's deps.
// A file "*.csproj" is any regular file whose name ends in ".csproj".
struct BesideOnly {
  const char* name;
  const char* files[3];
  bool all = false;  // every file must be there, not just one
};

constexpr BesideOnly kBesideOnly[] = {
    {"bin", {"*.csproj", "*.fsproj", "*.vbproj"}},
    {"obj", {"*.csproj", "*.fsproj", "*.vbproj"}},
    // Mix fetches dependencies into deps/ beside mix.exs and mix.lock.
    {"deps", {"mix.exs", "mix.lock"}, true},
    // Bazel's links beside the workspace's file, Nix's beside the expression built.
    {"bazel-*", {"MODULE.bazel", "WORKSPACE", "WORKSPACE.bazel"}},
    {"result", {"flake.nix", "default.nix", "shell.nix"}},
    {"result-*", {"flake.nix", "default.nix", "shell.nix"}},
    // MkDocs builds into site/, mdBook into book/, Quarto books into _book/.
    {"site", {"mkdocs.yml", "mkdocs.yaml"}},
    {"book", {"book.toml"}},
    {"_book", {"_quarto.yml", "_quarto.yaml"}},
};

bool regular_file_in(int dir_fd, const char* name) {
  struct stat st;
  return ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Whether the folder `name` in the open folder holds a project's sources
// beside Meson's state; a folder that cannot be opened is taken for one.
bool holds_meson_sources(int parent_fd, const char* name) {
  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return true;
  const bool sources = provenance::holds_meson_sources(fd);
  ::close(fd);
  return sources;
}

// Whether the open folder holds a regular file whose name ends in `suffix`.
bool holds_file_ending(int dir_fd, const char* suffix) {
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  dirwalk::DirReader reader;
  reader.start(fd);
  dirwalk::DirReader::Entry e;
  const size_t k = std::strlen(suffix);
  bool found = false;
  while (!found && reader.next(e)) {
    const size_t n = std::strlen(e.name);
    found = n > k && std::memcmp(e.name + n - k, suffix, k) == 0 && regular_file_in(fd, e.name);
  }
  ::close(fd);
  return found;
}

bool holds_project_file(int dir_fd, const char* pattern) {
  return pattern[0] == '*' ? holds_file_ending(dir_fd, pattern + 1) : regular_file_in(dir_fd, pattern);
}

// Whether the open folder is the one its own parent holds under `name`:
// the same folder, not a link to one.
bool parent_is_named(int dir_fd, const std::string& name) {
  struct stat self, named;
  const std::string sibling = "../" + name;
  return ::fstat(dir_fd, &self) == 0 && ::fstatat(dir_fd, sibling.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(named.st_mode) && self.st_dev == named.st_dev && self.st_ino == named.st_ino;
}

bool beside_its_files(const BesideOnly& rule, int parent_fd) {
  for (const char* file : rule.files) {
    if (!file) continue;
    const bool here = holds_project_file(parent_fd, file);
    if (rule.all && !here) return false;
    if (!rule.all && here) return true;
  }
  return rule.all;
}

}  // namespace

bool project_name_matches(const std::string& pattern, const char* name) {
  if (!pattern.empty() && pattern.front() == '*') {
    const size_t n = std::strlen(name), k = pattern.size() - 1;
    return n > k && std::memcmp(name + n - k, pattern.data() + 1, k) == 0;
  }
  if (!pattern.empty() && pattern.back() == '*')
    return std::strncmp(name, pattern.c_str(), pattern.size() - 1) == 0 && name[pattern.size() - 1] != '\0';
  return pattern == name;
}

bool project_folder_matches(const std::vector<std::string>& patterns, int parent_fd, const char* name) {
  bool named = false;
  for (const std::string& p : patterns) {
    const size_t slash = p.find('/');
    if (slash == std::string::npos)
      named = named || project_name_matches(p, name);
    else if (!named && slash == 1 && p[0] == '*')
      named = regular_file_in(parent_fd, (std::string(name) + p.substr(1)).c_str()) &&
              !holds_meson_sources(parent_fd, name);
    else if (!named && p.compare(slash + 1, std::string::npos, name) == 0)
      named = parent_is_named(parent_fd, p.substr(0, slash));
  }
  if (!named) return false;
  for (const BesideOnly& rule : kBesideOnly)
    if (project_name_matches(rule.name, name)) return beside_its_files(rule, parent_fd);
  return true;
}

bool project_search_looks_into(const std::vector<std::string>& patterns, const char* skipped) {
  const size_t n = std::strlen(skipped);
  for (const std::string& p : patterns)
    if (p.size() > n + 1 && p.compare(0, n, skipped) == 0 && p[n] == '/') return true;
  return false;
}

bool project_search_peeks_at(const std::vector<std::string>& patterns, const std::string& skipped, const char* name) {
  const std::string path = skipped + "/" + name;
  return std::find(patterns.begin(), patterns.end(), path) != patterns.end();
}

SafetyLevel project_find_safety(const CategoryDef& def, int parent_fd, const char* name) {
  if (!def.caution_names.empty() && project_folder_matches(def.caution_names, parent_fd, name))
    return std::max(def.safety, Caution);
  return def.safety;
}

const std::vector<std::string>& recursive_claimed() {
  static const auto& list = *new std::vector<std::string>([] {
    std::vector<std::string> names;
    for (const ProjectSearchRow& row : project_search_rows()) {
      if (row.tool) continue;  // links: a folder of that name is walked like any other
      for (const std::string& n : row.names) {
        bool seen = false;
        for (const std::string& m : names) seen = seen || m == n;
        if (!seen) names.push_back(n);
      }
    }
    return names;
  }());
  return list;
}

namespace {

struct GroupMeta {
  const char* title;
  Glyph glyph;
  const char* color;
};

const GroupMeta kGroups[] = {
    {tr_noop("IDEs & editors"), Code, "#FF5B54"},
    {tr_noop("Android"), Phone, "#FF8A2B"},
    {tr_noop("Java & Gradle"), Cube, "#FFB020"},
    {tr_noop("JavaScript & Node"), Box, "#FF2E83"},
    {tr_noop("Python"), Snake, "#FF7EB0"},
    {tr_noop("Models & data sets"), Network, "#F0476F"},
    {tr_noop("Rust, Go & others"), Gear, "#FF9C6B"},
    {tr_noop("C/C++ & build systems"), Wrench, "#FF6F3C"},
    {tr_noop("Containers & packaging"), Layers, "#3B9EE8"},
    {tr_noop("Embedded"), Phone, "#FFC53D"},
    {tr_noop("Your projects"), Folder, "#FF599E"},
    {tr_noop("Logs"), Doc, "#FFD93D"},
    {"", Box, "#FF599E"},
};

const GroupMeta& group_meta(GroupKind g) {
  const int i = static_cast<int>(g);
  return kGroups[(i >= 0 && i < _Count) ? i : _Count];
}

struct SafetyMeta {
  const char* title;
  const char* explanation;
  const char* color;
};

const SafetyMeta kSafety[] = {
    {tr_noop("Safe"), tr_noop("Recreated automatically on the next build or launch."), "#34A853"},
    {tr_noop("Caution"), tr_noop("Recreated or downloaded again when needed — costs time, not data."), "#F5A623"},
    {tr_noop("Risky"), tr_noop("May hold data that cannot be recreated."), DANGER_HUE},
    {"", "", "#888888"},
};

const SafetyMeta& safety_meta(SafetyLevel s) {
  const int i = static_cast<int>(s);
  return kSafety[(i >= 0 && i <= Risky) ? i : Risky + 1];
}

}  // namespace

std::string product_key(const std::string& name, bool by_minor) {
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  auto is_joint = [](char c) { return c == '.' || c == '-' || c == '_' || c == '+'; };
  std::string key;
  size_t i = 0;
  bool first_run = true;
  while (i < name.size()) {
    if (!is_digit(name[i])) {
      key += name[i++];
      continue;
    }
    const size_t run = i;
    while (i < name.size() && is_digit(name[i])) ++i;
    if (by_minor && first_run && i + 1 < name.size() && name[i] == '.' && is_digit(name[i + 1])) {
      ++i;
      while (i < name.size() && is_digit(name[i])) ++i;
      key.append(name, run, i - run);
    }
    first_run = false;
    while (i + 1 < name.size() && is_joint(name[i]) && is_digit(name[i + 1])) {
      ++i;
      while (i < name.size() && is_digit(name[i])) ++i;
    }
    key += '#';
  }
  return key;
}

const char* group_title(GroupKind g) { return group_meta(g).title; }
Glyph group_glyph(GroupKind g) { return group_meta(g).glyph; }
const char* group_color(GroupKind g) { return group_meta(g).color; }
const char* safety_title(SafetyLevel s) { return safety_meta(s).title; }
const char* safety_explanation(SafetyLevel s) { return safety_meta(s).explanation; }
const char* safety_color(SafetyLevel s) { return safety_meta(s).color; }

}  // namespace catalog
