// SPDX-License-Identifier: GPL-3.0-or-later

#include "provenance.h"

#include <dirent.h>
#include <fcntl.h>
#include <git2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

#include "dir_walk.h"
#include "format.h"
#include "i18n.h"
#include "paths.h"
#include "strutil.h"
#include "text_file.h"

namespace provenance {

// Paths sorted byte-wise, packed into one text: a repository's index holds
// thousands, and each costs its bytes and an offset rather than a string.
class SortedPaths {
 public:
  // From paths in any order; false when they do not fit the offsets.
  bool assign(std::vector<std::string_view> paths) {
    std::sort(paths.begin(), paths.end());
    size_t bytes = 0;
    for (std::string_view p : paths) bytes += p.size();
    if (bytes > UINT32_MAX) return false;
    m_text.reserve(bytes);
    m_starts.reserve(paths.size() + 1);
    for (std::string_view p : paths) {
      m_starts.push_back(static_cast<uint32_t>(m_text.size()));
      m_text.append(p);
    }
    m_starts.push_back(static_cast<uint32_t>(m_text.size()));
    return true;
  }

  bool contains(std::string_view path) const {
    const size_t i = lower_bound(path);
    return i < size() && at(i) == path;
  }

  // How many lie below the folder `dir`: those beginning with `dir` + "/",
  // which sort before those beginning with `dir` + "0", '0' following '/'.
  int64_t count_below(const std::string& dir) const {
    std::string bound = dir + "/";
    const size_t first = lower_bound(bound);
    bound.back() = '/' + 1;
    return static_cast<int64_t>(lower_bound(bound) - first);
  }

 private:
  size_t size() const { return m_starts.empty() ? 0 : m_starts.size() - 1; }
  std::string_view at(size_t i) const {
    return std::string_view(m_text).substr(m_starts[i], m_starts[i + 1] - m_starts[i]);
  }
  size_t lower_bound(std::string_view path) const {
    size_t lo = 0, hi = size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (at(mid) < path)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }

  std::string m_text;
  std::vector<uint32_t> m_starts;  // where each path begins, and where the last ends
};

// The paths a repository's index tracks.
struct Index {
  SortedPaths tracked;   // files
  SortedPaths gitlinks;  // submodule entries
};

struct FreeRepository {
  void operator()(git_repository* repo) const { git_repository_free(repo); }
};

// One repository as the scan saw it: its work tree, when it was last worked
// in, and the paths its index tracks, read when a verdict first needs them.
// A scan keeps hundreds, so none keeps libgit2's handle, which holds the
// repository's configuration and all it read: the rare questions for git
// itself (ignore rules, the state of the work tree) open one of their own.
struct Repo {
  explicit Repo(std::string work_tree) : root(std::move(work_tree)) {}
  bool loaded = false;    // guarded by load_mutex until set
  bool readable = false;  // opened, and its work tree and index are where they should be
  // When it was last worked in; set by load() once the work tree is confirmed.
  bool work_known = false;
  time_t last_work = 0;
  const std::string root;  // work tree, scan path without a trailing "/"
  std::string index_path;  // the index file, once readable
  std::mutex load_mutex;   // held by the first caller while it opens the repository
  std::once_flag index_once;           // index is set once, by the first verdict that needs it (index_of)
  std::unique_ptr<const Index> index;  // null: it could not be read
};

namespace {

// ---- What proves a folder was made by a tool ----

enum class Where {
  Inside,           // a file the tool writes in the folder
  Beside,           // the tool's manifest in the folder's parent
  BesideIfIgnored,  // a manifest that also sits beside hand-written folders of this name:
                    // it counts only when git ignores the folder
};

struct Marker {
  const char* folder;  // the name the project search found; "cmake-build-*" matches by its start, "*.egg-info" by its end
  Where where;
  const char* file;  // relative to the folder (Inside) or to its parent; "*.csproj" matches by its end
  const char* tool;  // named in the proof of Inside markers
};

// A valid CACHEDIR.TAG proves any folder; __pycache__ is proven by what it
// holds (see only_compiled_python). Everything else is here.
constexpr Marker kMarkers[] = {
    // npm 7 and later record the installed tree in this hidden lockfile.
    {"node_modules", Where::Inside, ".package-lock.json", "npm"},
    // Yarn 1 writes it after every install.
    {"node_modules", Where::Inside, ".yarn-integrity", "Yarn"},
    // Yarn 2 and later, with the node-modules linker.
    {"node_modules", Where::Inside, ".yarn-state.yml", "Yarn"},
    // pnpm records the layout of its links here.
    {"node_modules", Where::Inside, ".modules.yaml", "pnpm"},
    // The manifest npm, Yarn, pnpm and Bun install from.
    {"node_modules", Where::Beside, "package.json", nullptr},

    // CMake writes its cache into every build tree it configures.
    {"build", Where::Inside, "CMakeCache.txt", "CMake"},
    // Written by the generators that drive Ninja: CMake, Meson, GN.
    {"build", Where::Inside, "build.ninja", "Ninja"},
    // Autoconf's configure leaves it in the tree it configured.
    {"build", Where::Inside, "config.status", "Autoconf"},
    // Gradle builds into build/ (Android projects too).
    {"build", Where::Beside, "build.gradle", nullptr},
    {"build", Where::Beside, "build.gradle.kts", nullptr},
    // Flutter builds into build/.
    {"build", Where::Beside, "pubspec.yaml", nullptr},
    // Bundlers (Create React App, Vite and others) build into build/.
    {"build", Where::BesideIfIgnored, "package.json", nullptr},
    // An in-source CMake build folder.
    {"build", Where::BesideIfIgnored, "CMakeLists.txt", nullptr},
    // setuptools builds into build/.
    {"build", Where::BesideIfIgnored, "setup.py", nullptr},
    {"build", Where::BesideIfIgnored, "pyproject.toml", nullptr},

    // A CMake or Meson build tree configured as out/.
    {"out", Where::Inside, "CMakeCache.txt", "CMake"},
    {"out", Where::Inside, "build.ninja", "Ninja"},
    // Next.js exports, TypeScript and Electron Forge write out/.
    {"out", Where::BesideIfIgnored, "package.json", nullptr},

    // Cargo notes the compiler it used.
    {"target", Where::Inside, ".rustc_info.json", "Cargo"},
    // Cargo, Maven, sbt and Leiningen build into target/.
    {"target", Where::Beside, "Cargo.toml", nullptr},
    {"target", Where::Beside, "pom.xml", nullptr},
    {"target", Where::Beside, "build.sbt", nullptr},
    {"target", Where::Beside, "project.clj", nullptr},

    // Bundlers write dist/, but so do people.
    {"dist", Where::BesideIfIgnored, "package.json", nullptr},
    // setuptools and other Python build back-ends put sdists and wheels here.
    {"dist", Where::BesideIfIgnored, "setup.py", nullptr},
    {"dist", Where::BesideIfIgnored, "pyproject.toml", nullptr},

    // The Android Gradle plugin's native builds.
    {".cxx", Where::Beside, "build.gradle", nullptr},
    {".cxx", Where::Beside, "build.gradle.kts", nullptr},

    // CLion names its CMake build folders after the configuration.
    {"cmake-build-debug", Where::Inside, "CMakeCache.txt", "CMake"},
    {"cmake-build-debug", Where::Beside, "CMakeLists.txt", nullptr},
    {"cmake-build-release", Where::Inside, "CMakeCache.txt", "CMake"},
    {"cmake-build-release", Where::Beside, "CMakeLists.txt", nullptr},
    {"cmake-build-relwithdebinfo", Where::Inside, "CMakeCache.txt", "CMake"},
    {"cmake-build-relwithdebinfo", Where::Beside, "CMakeLists.txt", nullptr},
    // ... and after any other profile the user adds.
    {"cmake-build-*", Where::Inside, "CMakeCache.txt", "CMake"},
    {"cmake-build-*", Where::Beside, "CMakeLists.txt", nullptr},
    // Zig keeps its cache and installs its artefacts beside build.zig.
    {".zig-cache", Where::Beside, "build.zig", nullptr},
    {"zig-out", Where::Beside, "build.zig", nullptr},
    // Mix (Elixir), dune (OCaml) and rebar3 (Erlang) build into _build/.
    {"_build", Where::Beside, "mix.exs", nullptr},
    {"_build", Where::Beside, "dune-project", nullptr},
    {"_build", Where::Beside, "rebar.config", nullptr},
    // cabal-install writes the build plan of the project it builds.
    {"dist-newstyle", Where::Inside, "cache/plan.json", "Cabal"},
    {"dist-newstyle", Where::Beside, "cabal.project", nullptr},
    {"dist-newstyle", Where::Beside, "*.cabal", nullptr},
    // Swift Package Manager builds into .build/ beside Package.swift.
    {".build", Where::Inside, "workspace-state.json", "SwiftPM"},
    {".build", Where::Beside, "Package.swift", nullptr},
    // The Kotlin Gradle plugin keeps per-project data in .kotlin/.
    {".kotlin", Where::Beside, "build.gradle.kts", nullptr},
    {".kotlin", Where::Beside, "build.gradle", nullptr},
    {".kotlin", Where::Beside, "settings.gradle.kts", nullptr},
    {".kotlin", Where::Beside, "settings.gradle", nullptr},
    // MSBuild puts .NET builds in bin/ and obj/ beside the project file;
    // NuGet's restore writes its assets file into obj/.
    {"obj", Where::Inside, "project.assets.json", ".NET"},
    {"bin", Where::Beside, "*.csproj", nullptr},
    {"bin", Where::Beside, "*.fsproj", nullptr},
    {"bin", Where::Beside, "*.vbproj", nullptr},
    {"obj", Where::Beside, "*.csproj", nullptr},
    {"obj", Where::Beside, "*.fsproj", nullptr},
    {"obj", Where::Beside, "*.vbproj", nullptr},
    // storybook build writes a static site, but so might a person.
    {"storybook-static", Where::BesideIfIgnored, "package.json", nullptr},
    // Nitro (Nuxt, SolidStart, Analog) writes its server bundle to .output/.
    {".output", Where::Beside, "package.json", nullptr},
    // sam build writes .aws-sam/ beside the template.
    {".aws-sam", Where::Beside, "template.yaml", nullptr},
    {".aws-sam", Where::Beside, "template.yml", nullptr},
    {".aws-sam", Where::Beside, "samconfig.toml", nullptr},

    // vcpkg's manifest mode installs into vcpkg_installed/ beside vcpkg.json.
    {"vcpkg_installed", Where::Beside, "vcpkg.json", nullptr},
    // PlatformIO builds into .pio/build, where it keeps the checksum of the
    // project's configuration, and fetches libraries into .pio/libdeps;
    // before PlatformIO 4, into .pioenvs and .piolibdeps beside platformio.ini.
    {"build", Where::Inside, "project.checksum", "PlatformIO"},
    {"libdeps", Where::Beside, "../platformio.ini", nullptr},
    {".pioenvs", Where::Beside, "platformio.ini", nullptr},
    {".piolibdeps", Where::Beside, "platformio.ini", nullptr},
    // Meson keeps its configuration inside every build folder, whatever its name.
    {"*", Where::Inside, MESON_STATE, "Meson"},
    // clangd indexes into .cache/clangd beside the compilation database or its configuration.
    {"clangd", Where::Beside, "../compile_commands.json", nullptr},
    {"clangd", Where::Beside, "../.clangd", nullptr},
    // Jupyter saves checkpoints, and its language servers their virtual
    // documents, beside the notebooks.
    {".ipynb_checkpoints", Where::Beside, "*.ipynb", nullptr},
    {".virtual_documents", Where::Beside, "*.ipynb", nullptr},
    // The AWS CDK synthesizes into cdk.out/ beside cdk.json.
    {"cdk.out", Where::Beside, "cdk.json", nullptr},
    // The Serverless Framework packages into .serverless/ beside its service file.
    {".serverless", Where::Beside, "serverless.yml", nullptr},
    {".serverless", Where::Beside, "serverless.yaml", nullptr},
    {".serverless", Where::Beside, "serverless.ts", nullptr},
    {".serverless", Where::Beside, "serverless.js", nullptr},
    {".serverless", Where::Beside, "serverless.json", nullptr},
    // Buck writes buck-out/ at the root marked by .buckconfig.
    {"buck-out", Where::Beside, ".buckconfig", nullptr},
    // Pants keeps its work folder beside pants.toml.
    {".pants.d", Where::Beside, "pants.toml", nullptr},
    // Zig before 0.13 named its cache zig-cache.
    {"zig-cache", Where::Beside, "build.zig", nullptr},
    // The Android Gradle plugin's older native builds.
    {".externalNativeBuild", Where::Beside, "build.gradle", nullptr},
    {".externalNativeBuild", Where::Beside, "build.gradle.kts", nullptr},
    // xmake keeps its configuration cache beside xmake.lua.
    {".xmake", Where::Beside, "xmake.lua", nullptr},
    // setuptools fetches build requirements into .eggs/ and writes the
    // package's metadata into <name>.egg-info/.
    {".eggs", Where::Beside, "setup.py", nullptr},
    {".eggs", Where::Beside, "setup.cfg", nullptr},
    {".eggs", Where::Beside, "pyproject.toml", nullptr},
    {"*.egg-info", Where::Inside, "PKG-INFO", "setuptools"},
    {"*.egg-info", Where::Beside, "setup.py", nullptr},
    // PDM builds in .pdm-build/.
    {".pdm-build", Where::Beside, "pyproject.toml", nullptr},
    // Sphinx builds into _build/ beside conf.py, MkDocs into site/, mdBook
    // into book/ and Quarto books into _book/; people use these names too.
    {"_build", Where::BesideIfIgnored, "conf.py", nullptr},
    {"site", Where::BesideIfIgnored, "mkdocs.yml", nullptr},
    {"site", Where::BesideIfIgnored, "mkdocs.yaml", nullptr},
    {"book", Where::BesideIfIgnored, "book.toml", nullptr},
    {"_book", Where::BesideIfIgnored, "_quarto.yml", nullptr},
    {"_book", Where::BesideIfIgnored, "_quarto.yaml", nullptr},
    // Jekyll builds into _site/ and caches in .jekyll-cache/ beside _config.yml;
    // Eleventy builds into _site/ too.
    {"_site", Where::Beside, "_config.yml", nullptr},
    {"_site", Where::Beside, "eleventy.config.js", nullptr},
    {"_site", Where::Beside, ".eleventy.js", nullptr},
    {".jekyll-cache", Where::Beside, "_config.yml", nullptr},
    // Quarto keeps its render state in .quarto/ (its _freeze/ is the user's).
    {".quarto", Where::Beside, "_quarto.yml", nullptr},
    {".quarto", Where::Beside, "_quarto.yaml", nullptr},
    // Godot imports assets into .godot/ (.import/ before Godot 4).
    {".godot", Where::Beside, "project.godot", nullptr},
    {".import", Where::Beside, "project.godot", nullptr},
    // Scala CLI builds into .scala-build/; Bloop, the build server protocol
    // and Metals keep their state beside the sbt, Mill or Scala CLI build.
    {".scala-build", Where::Beside, "*.scala", nullptr},
    {".scala-build", Where::Beside, "*.sc", nullptr},
    {".bloop", Where::Beside, "build.sbt", nullptr},
    {".bloop", Where::Beside, "build.sc", nullptr},
    {".bsp", Where::Beside, "build.sbt", nullptr},
    {".bsp", Where::Beside, "build.sc", nullptr},
    {".bsp", Where::Beside, "build.mill", nullptr},
    {".metals", Where::Beside, "build.sbt", nullptr},
    {".metals", Where::Beside, "build.sc", nullptr},
    {".metals", Where::Beside, "build.mill", nullptr},
    // ElixirLS keeps its analysis beside mix.exs.
    {".elixir_ls", Where::Beside, "mix.exs", nullptr},
    // ccls indexes beside the compilation database it reads.
    {".ccls-cache", Where::Beside, "compile_commands.json", nullptr},
    {".ccls-cache", Where::Beside, ".ccls", nullptr},
    // The Clojure CLI caches classpaths beside deps.edn; shadow-cljs its builds.
    {".cpcache", Where::Beside, "deps.edn", nullptr},
    {".shadow-cljs", Where::Beside, "shadow-cljs.edn", nullptr},

    // Next.js, Nuxt, SvelteKit, the Angular CLI, Astro, Vite, Parcel and
    // Turborepo keep their caches beside the project's package.json.
    {".next", Where::Beside, "package.json", nullptr},
    {".nuxt", Where::Beside, "package.json", nullptr},
    {".svelte-kit", Where::Beside, "package.json", nullptr},
    {".angular", Where::Beside, "package.json", nullptr},
    {".astro", Where::Beside, "package.json", nullptr},
    {".vite", Where::Beside, "package.json", nullptr},
    {".parcel-cache", Where::Beside, "package.json", nullptr},
    {".turbo", Where::Beside, "package.json", nullptr},
    // Nx keeps its cache and workspace data beside nx.json.
    {".nx", Where::Beside, "nx.json", nullptr},
    {".nx", Where::Beside, "package.json", nullptr},
    // Docusaurus generates .docusaurus/ beside its configuration.
    {".docusaurus", Where::Beside, "docusaurus.config.js", nullptr},
    {".docusaurus", Where::Beside, "docusaurus.config.ts", nullptr},
    {".docusaurus", Where::Beside, "package.json", nullptr},
    // Wrangler (Cloudflare Workers) keeps its local state in .wrangler/.
    {".wrangler", Where::Beside, "wrangler.toml", nullptr},
    {".wrangler", Where::Beside, "wrangler.json", nullptr},
    {".wrangler", Where::Beside, "wrangler.jsonc", nullptr},

    // Vinxi (SolidStart, TanStack Start), Nitro, React Router, TanStack
    // Router and Expo keep generated files beside the project's package.json.
    {".vinxi", Where::Beside, "package.json", nullptr},
    {".nitro", Where::Beside, "package.json", nullptr},
    {".react-router", Where::Beside, "package.json", nullptr},
    {".tanstack", Where::Beside, "package.json", nullptr},
    {".expo", Where::Beside, "app.json", nullptr},
    {".expo", Where::Beside, "package.json", nullptr},
    // Electron Forge's webpack plugin bundles into .webpack/.
    {".webpack", Where::Beside, "forge.config.js", nullptr},
    {".webpack", Where::Beside, "forge.config.ts", nullptr},
    {".webpack", Where::Beside, "forge.config.cjs", nullptr},
    {".webpack", Where::Beside, "forge.config.mjs", nullptr},

    // Paths inside a project, matched by their last name: Vercel's build
    // output (config.json inside; never the rest of .vercel), Netlify's
    // local functions (never its state.json), Hugo's processed resources and
    // Yarn's unplugged packages and cache, beside the install state Yarn
    // writes into .yarn (a committed cache is vetoed by git).
    {"output", Where::Inside, "config.json", "Vercel"},
    {"functions-serve", Where::Beside, "../netlify.toml", nullptr},
    {"edge-functions-dist", Where::Beside, "../netlify.toml", nullptr},
    {"_gen", Where::Beside, "../hugo.toml", nullptr},
    {"_gen", Where::Beside, "../hugo.yaml", nullptr},
    {"_gen", Where::Beside, "../config.toml", nullptr},
    {"unplugged", Where::Beside, "install-state.gz", nullptr},
    {"cache", Where::Beside, "install-state.gz", nullptr},

    // `go mod vendor` lists what it copied.
    {"vendor", Where::Inside, "modules.txt", "Go"},
    // Composer records what it installed.
    {"vendor", Where::Inside, "composer/installed.json", "Composer"},
    // Go, Composer and Bundler vendor here, but vendor/ is often committed.
    {"vendor", Where::BesideIfIgnored, "go.mod", nullptr},
    {"vendor", Where::BesideIfIgnored, "composer.json", nullptr},
    {"vendor", Where::BesideIfIgnored, "Gemfile", nullptr},
    // pub writes the package configuration of a Dart project.
    {".dart_tool", Where::Inside, "package_config.json", "pub"},
    {".dart_tool", Where::Beside, "pubspec.yaml", nullptr},
    // Stack's work folder.
    {".stack-work", Where::Beside, "stack.yaml", nullptr},
    // Elm's package folder.
    {"elm-stuff", Where::Beside, "elm.json", nullptr},
    // `terraform init` writes the lock file beside and the module list inside.
    {".terraform", Where::Inside, "modules/modules.json", "Terraform"},
    {".terraform", Where::Beside, ".terraform.lock.hcl", nullptr},
    // Terragrunt downloads its modules into .terragrunt-cache/ beside terragrunt.hcl.
    {".terragrunt-cache", Where::Beside, "terragrunt.hcl", nullptr},

    // pnpm keeps a store beside the project when the global one lies on another file system.
    {".pnpm-store", Where::Beside, "package.json", nullptr},
    {".pnpm-store", Where::Beside, "pnpm-workspace.yaml", nullptr},
    // A local opam switch records its state inside _opam/.
    {"_opam", Where::Inside, ".opam-switch/switch-state", "opam"},
    {"_opam", Where::Beside, "*.opam", nullptr},
    // Lake (Lean 4) keeps packages and builds in .lake/.
    {".lake", Where::Beside, "lakefile.lean", nullptr},
    {".lake", Where::Beside, "lakefile.toml", nullptr},
    // pixi installs the project's environments into .pixi/.
    {".pixi", Where::Beside, "pixi.toml", nullptr},
    {".pixi", Where::Beside, "pixi.lock", nullptr},
    // Mix fetches dependencies into deps/ (taken only beside mix.exs and mix.lock).
    {"deps", Where::Beside, "mix.lock", nullptr},
    // Spago (PureScript) installs packages into .spago/.
    {".spago", Where::Beside, "spago.yaml", nullptr},
    {".spago", Where::Beside, "spago.dhall", nullptr},
    // PDM's PEP 582 mode installs into __pypackages__/.
    {"__pypackages__", Where::Beside, "pyproject.toml", nullptr},

    // Istanbul (nyc, Jest, c8) writes its reports here.
    {"coverage", Where::Inside, "coverage-final.json", "Istanbul"},
    {"coverage", Where::Inside, "lcov.info", "Istanbul"},
    {"coverage", Where::BesideIfIgnored, "package.json", nullptr},
    // nyc's raw coverage data.
    {".nyc_output", Where::Beside, "package.json", nullptr},
    // coverage.py's HTML report keeps its state for the next run here.
    {"htmlcov", Where::Inside, "status.json", "coverage.py"},
    {"htmlcov", Where::BesideIfIgnored, "pyproject.toml", nullptr},
    {"htmlcov", Where::BesideIfIgnored, "setup.py", nullptr},
    // Hypothesis keeps its example database where the tests run.
    {".hypothesis", Where::Beside, "pyproject.toml", nullptr},
    {".hypothesis", Where::Beside, "setup.py", nullptr},
    {".hypothesis", Where::Beside, "setup.cfg", nullptr},
    {".hypothesis", Where::Beside, "tox.ini", nullptr},
    {".hypothesis", Where::Beside, "pytest.ini", nullptr},

    // pytype and Pyre keep their caches where they check.
    {".pytype", Where::Beside, "pyproject.toml", nullptr},
    {".pytype", Where::Beside, "setup.cfg", nullptr},
    {".pytype", Where::Beside, "setup.py", nullptr},
    {".pyre", Where::Beside, ".pyre_configuration", nullptr},

    // pytest, mypy and Ruff tag their caches with CACHEDIR.TAG.

    // venv, virtualenv and uv write the environment's configuration.
    {"venv", Where::Inside, "pyvenv.cfg", "Python"},
    {".venv", Where::Inside, "pyvenv.cfg", "Python"},
    // tox keeps its environments beside its configuration.
    {".tox", Where::Beside, "tox.ini", nullptr},
    {".tox", Where::BesideIfIgnored, "pyproject.toml", nullptr},
    // nox keeps its environments beside noxfile.py.
    {".nox", Where::Beside, "noxfile.py", nullptr},

    // Gradle's per-project cache.
    {".gradle", Where::Beside, "build.gradle", nullptr},
    {".gradle", Where::Beside, "build.gradle.kts", nullptr},
    {".gradle", Where::Beside, "settings.gradle", nullptr},
    {".gradle", Where::Beside, "settings.gradle.kts", nullptr},
};

// The cache directory tagging convention: the file starts with this line.
constexpr char kCacheDirSignature[] = "Signature: 8a477f597d28d172789f06886806bc55";

const char* const MADE_BY = tr_noop("Made by %s");
const char* const MADE_FROM = tr_noop("Made from %s beside it");
const char* const MADE_FROM_IGNORED = tr_noop("Made from %s beside it and ignored by git");
const char* const CACHE_TAG = tr_noop("Tagged as a cache folder");
const char* const IS_REPOSITORY = tr_noop("Is a git repository");
const char* const IS_SUBMODULE = tr_noop("Is a git submodule");
constexpr PluralKey HOLDS_TRACKED = trn_noop("Holds one file tracked by git", "Holds %s files tracked by git");
const char* const HOLDS_OWN_WORK = tr_noop("Holds a git repository with work found on no remote: %s");
const char* const NO_SIGN = tr_noop("No sign of a build tool beside or inside it");
const char* const NOT_ONLY_BYTECODE = tr_noop("Holds more than compiled Python files");
const char* const GIT_UNREADABLE = tr_noop("Git could not be read");
const char* const NOT_CHECKED = tr_noop("Not checked yet");
const char* const OUT_OF_TIME = tr_noop("Could not be checked in time");

Verdict verdict(State state, const char* reason, const char* subject = nullptr) {
  return Verdict{state, reason, subject, 0, {}};
}

// The git configuration of the user and of the system is never read: it can
// name programs and trust other users' repositories (safe.directory).
void init_libgit2() {
  static const bool ready = [] {
    git_libgit2_init();
    for (int level : {GIT_CONFIG_LEVEL_PROGRAMDATA, GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG,
                      GIT_CONFIG_LEVEL_GLOBAL})
      git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, "");
    git_libgit2_opts(GIT_OPT_SET_OWNER_VALIDATION, 1);
    return true;
  }();
  (void)ready;
}

// lstat relative to an open directory, links not followed.
bool stat_at(int dir, const char* name, struct stat& st) {
  return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool exists_at(int dir, const char* name) {
  struct stat st;
  return stat_at(dir, name, st);
}

bool regular_file_at(int dir, const char* name) {
  struct stat st;
  return stat_at(dir, name, st) && S_ISREG(st.st_mode);
}

// A regular file named `pattern`, or, for "*.csproj", any regular file whose
// name ends in ".csproj".
bool marker_file_at(int dir, const char* pattern) {
  if (pattern[0] != '*') return regular_file_at(dir, pattern);
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  const std::string suffix = pattern + 1;
  bool found = false;
  while (const struct dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > suffix.size() && su::ends_with(name, suffix) && regular_file_at(dir, e->d_name)) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// The marker's folder name, exact or, ending in "*", as a prefix, or,
// starting with "*", as a suffix.
bool folder_matches(const char* pattern, const std::string& name) {
  const size_t n = std::strlen(pattern);
  if (n > 0 && pattern[0] == '*') return name.size() >= n && name.compare(name.size() - (n - 1), n - 1, pattern + 1) == 0;
  if (n > 0 && pattern[n - 1] == '*') return name.size() >= n && name.compare(0, n - 1, pattern, n - 1) == 0;
  return name == pattern;
}

int open_dir(int at, const char* name) {
  const int flags = O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW;
  const int fd = ::openat(at, name, flags | O_NOATIME);
  return fd >= 0 ? fd : ::openat(at, name, flags);
}

class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

bool valid_cachedir_tag(int dir) {
  // O_NONBLOCK: a FIFO in its place must not stall the check.
  Fd fd(::openat(dir, "CACHEDIR.TAG", O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  constexpr size_t n = sizeof(kCacheDirSignature) - 1;
  char buf[n];
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd.get(), buf + got, n - got);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return std::memcmp(buf, kCacheDirSignature, n) == 0;
}

// Python writes nothing but compiled files into __pycache__; a source file,
// a folder or anything else there means someone else put it in.
bool only_compiled_python(int dir) {
  const int fd = ::dup(dir);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  bool only = true;
  while (const struct dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    const std::string name = n;
    if (!(su::ends_with(name, ".pyc") || su::ends_with(name, ".pyo")) || !regular_file_at(dir, n)) {
      only = false;
      break;
    }
  }
  ::closedir(d);
  return only;
}

bool past(const std::atomic<bool>* cancel, Clock::time_point until, Verdict& out) {
  if (cancel && cancel->load()) {
    out = verdict(State::Pending, NOT_CHECKED);
    return true;
  }
  if (Clock::now() >= until) {
    out = verdict(State::Unknown, OUT_OF_TIME);
    return true;
  }
  return false;
}

std::string real_path(const std::string& path) {
  // The C library allocates the answer: a PATH_MAX buffer here would sit in
  // the stack of every worker that judges an entry, for good.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

// ---- Files libgit2 reads ----
// libgit2 reads a repository's files with plain blocking reads: a FIFO, a
// device or a socket in the place of one would hold the verdict's thread for
// the life of the process. So every file it is going to read is looked at
// first, and one that is not a regular file, or that lies outside the
// repository and the home, leaves git unread.

// A configuration or ignore file is small; one far larger is no such file.
constexpr size_t MAX_GIT_TEXT_BYTES = 4 << 20;
// Configuration files include others; git itself stops at ten levels.
constexpr int MAX_INCLUDE_DEPTH = 10;

struct GitFiles {
  std::vector<std::string> allowed;  // real paths of the folders its files may lie in
  bool fine = true;

  // A file git may read: missing, or a regular file (links followed) lying
  // in one of the allowed folders.
  bool check(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) fine = false;
      return fine;
    }
    const std::string real = real_path(path);
    bool inside = false;
    for (const std::string& root : allowed) inside = inside || su::is_inside_path(real, root);
    if (!S_ISREG(st.st_mode) || !inside) fine = false;
    return fine;
  }
  // The text of a file that passed check(); empty when missing.
  std::string text(const std::string& path) {
    std::string content;
    if (check(path)) text_file::read_small(path, MAX_GIT_TEXT_BYTES, content);
    return content;
  }
};

std::string trimmed(const std::string& s) {
  const size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return std::string();
  std::string out = s.substr(begin, s.find_last_not_of(" \t\r\n") - begin + 1);
  if (out.size() >= 2 && out.front() == '"' && out.back() == '"') out = out.substr(1, out.size() - 2);
  return out;
}

// A path as a configuration file writes it: "~/" is the home, a relative
// one lies beside the file (or, for core.excludesFile, in the work tree).
std::string config_path(const std::string& value, const std::string& base) {
  if (su::starts_with(value, "~/")) return su::join_path(real_home(), value.substr(2));
  if (!value.empty() && value[0] == '/') return value;
  return su::join_path(base, value);
}

// Checks a configuration file and every file it names that git reads: the
// files it includes, and the excludes file of core.excludesFile.
void check_config(GitFiles& files, const std::string& path, const std::string& work_tree, int depth) {
  if (depth > MAX_INCLUDE_DEPTH) {
    files.fine = false;
    return;
  }
  const std::string text = files.text(path);
  std::string section;
  size_t start = 0;
  while (files.fine && start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t stop = line.find_first_of(" \t]");
      section = su::lower_ascii(line.substr(1, stop == std::string::npos ? std::string::npos : stop - 1));
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = su::lower_ascii(trimmed(line.substr(0, eq)));
    const std::string value = trimmed(line.substr(eq + 1));
    if ((section == "include" || section == "includeif") && key == "path")
      check_config(files, config_path(value, su::parent_of(path)), work_tree, depth + 1);
    else if (section == "core" && key == "excludesfile")
      files.check(config_path(value, work_tree));
  }
}

// Whether libgit2 may read the repository whose ".git" sits in `root`
// without waiting on anything but regular files.
bool git_files_answer(const std::string& root) {
  GitFiles files;
  const std::string real_root = real_path(root);
  const std::string home = real_path(real_home());
  if (real_root.empty()) return false;
  files.allowed.push_back(real_root);
  if (!home.empty()) files.allowed.push_back(home);
  std::string git_dir = root + "/.git";
  struct stat st;
  if (::lstat(git_dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    // A work tree of another repository, or a submodule: "gitdir: <path>".
    const std::string text = files.text(git_dir);
    if (!files.fine || !su::starts_with(text, "gitdir:")) return false;
    git_dir = config_path(trimmed(text.substr(7, text.find('\n') - 7)), root);
  }
  const std::string real_git_dir = real_path(git_dir);
  if (real_git_dir.empty()) return false;
  files.allowed.push_back(real_git_dir);
  std::vector<std::string> dirs = {git_dir};
  const std::string common = trimmed(files.text(git_dir + "/commondir"));
  if (!common.empty()) {
    const std::string common_dir = config_path(common, git_dir);
    const std::string real_common = real_path(common_dir);
    if (real_common.empty()) return false;
    files.allowed.push_back(real_common);
    dirs.push_back(common_dir);
  }
  const std::string head = trimmed(files.text(git_dir + "/HEAD"));
  for (const std::string& dir : dirs) {
    for (const char* name : {"HEAD", "index", "packed-refs", "shallow", "info/exclude", "info/attributes",
                             "info/grafts", "objects/info/alternates"})
      files.check(dir + "/" + name);
    if (su::starts_with(head, "ref:")) files.check(dir + "/" + trimmed(head.substr(4)));
    check_config(files, dir + "/config", root, 0);
  }
  return files.fine;
}

// Whether every ignore file git reads for `dir` (a folder of the work tree
// at `root`) is one it may read: those of the folders from the root down.
bool ignore_files_answer(const std::string& root, const std::string& dir) {
  GitFiles files;
  files.allowed.push_back(real_path(root));
  for (std::string d = dir; files.fine; d = su::parent_of(d)) {
    files.check(d + "/.gitignore");
    if (d == root || d.size() <= root.size()) break;
  }
  return files.fine;
}

// HEAD's commit time and the index file's modification time, the newer of
// the two. A repository without commits has only its index to go by; a HEAD
// that names a commit libgit2 cannot read leaves the time unknown.
void read_last_work(Repo& repo, git_repository* raw) {
  time_t newest = 0;
  if (git_repository_head_unborn(raw) != 1) {
    git_reference* head = nullptr;
    if (git_repository_head(&head, raw) != 0) return;
    std::unique_ptr<git_reference, decltype(&git_reference_free)> head_ref(head, git_reference_free);
    git_object* peeled = nullptr;
    if (git_reference_peel(&peeled, head, GIT_OBJECT_COMMIT) != 0) return;
    std::unique_ptr<git_object, decltype(&git_object_free)> commit(peeled, git_object_free);
    newest = static_cast<time_t>(git_commit_time(reinterpret_cast<const git_commit*>(peeled)));
  }
  struct stat st;
  const std::string index_path = std::string(git_repository_path(raw)) + "index";
  if (::stat(index_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) newest = std::max(newest, st.st_mtime);
  repo.last_work = newest;
  repo.work_known = true;
}

using Handle = std::unique_ptr<git_repository, FreeRepository>;

// Opens the repository whose ".git" sits in `root`, once every file libgit2
// reads on opening it is one it may read; null unless its work tree is
// `root` itself.
Handle open_work_tree(const std::string& root) {
  Handle out;
  if (!git_files_answer(root)) return out;
  git_repository* raw = nullptr;
  // No search upwards, and without GIT_REPOSITORY_OPEN_FROM_ENV the
  // GIT_DIR-style variables are not consulted.
  if (git_repository_open_ext(&raw, root.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) return out;
  out.reset(raw);
  const char* workdir = git_repository_workdir(raw);
  const std::string real_root = real_path(root);
  if (!workdir || real_root.empty() || real_path(workdir) != real_root) out.reset();
  return out;
}

// Opens the repository whose ".git" sits in `root` and finds its index.
// Anything unexpected leaves it unreadable: a ".git" owned by another user,
// a work tree configured elsewhere, a missing index.
void load(Repo& repo) {
  init_libgit2();
  const std::string dot_git = repo.root + "/.git";
  struct stat st;
  if (::lstat(dot_git.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return;
  const Handle handle = open_work_tree(repo.root);
  if (!handle) return;
  read_last_work(repo, handle.get());

  // libgit2 takes a missing index for an empty one; here it means the
  // tracked files are not known.
  std::string index_path = std::string(git_repository_path(handle.get())) + "index";
  if (::stat(index_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  repo.index_path = std::move(index_path);
  repo.readable = true;
}

// Reads the paths the index of a readable repository tracks, and leaves
// libgit2's copy of the index, several times their size, behind. A damaged
// index, or one in a format libgit2 does not know, leaves them unknown.
void read_index(Repo& repo) {
  git_index* index_raw = nullptr;
  if (git_index_open(&index_raw, repo.index_path.c_str()) != 0) return;
  std::unique_ptr<git_index, decltype(&git_index_free)> index(index_raw, git_index_free);
  const size_t n = git_index_entrycount(index.get());
  std::vector<std::string_view> tracked, gitlinks;
  tracked.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const git_index_entry* e = git_index_get_byindex(index.get(), i);
    if (!e) return;
    (e->mode == GIT_FILEMODE_COMMIT ? gitlinks : tracked).emplace_back(e->path);
  }
  auto paths = std::make_unique<Index>();
  if (paths->tracked.assign(std::move(tracked)) && paths->gitlinks.assign(std::move(gitlinks)))
    repo.index = std::move(paths);
}

// The paths the index of the repository tracks, or null when git cannot
// tell. Workers judging entries of one repository at once read it once.
const Index* index_of(Repo& repo) {
  if (!repo.readable) return nullptr;
  std::call_once(repo.index_once, [&repo] { read_index(repo); });
  return repo.index.get();
}

// Whether git ignores `rel` in the work tree; not when it cannot tell.
bool ignored(const Repo& repo, const std::string& rel) {
  const Handle handle = open_work_tree(repo.root);
  int result = 0;
  return handle && git_ignore_path_is_ignored(&result, handle.get(), rel.c_str()) == 0 && result == 1;
}

// The path of `dir` inside the repository's work tree.
std::string relative_to(const Repo& repo, const std::string& dir) {
  return repo.root == "/" ? dir.substr(1) : dir.substr(repo.root.size() + 1);
}

// The vetoes that git's view of the folder gives; Unchecked when none holds.
Verdict git_veto(int fd, const std::string& scan, RepoCache& repos) {
  if (exists_at(fd, ".git")) return verdict(State::Vetoed, IS_REPOSITORY);
  const std::shared_ptr<Repo> repo = repos.enclosing(su::parent_of(scan));
  if (!repo) return Verdict{};
  const Index* indexed = index_of(*repo);
  if (!indexed) return verdict(State::Unknown, GIT_UNREADABLE);
  const std::string rel = relative_to(*repo, scan);
  if (indexed->gitlinks.contains(rel)) return verdict(State::Vetoed, IS_SUBMODULE);
  if (const int64_t tracked = indexed->tracked.count_below(rel))
    return Verdict{State::Vetoed, HOLDS_TRACKED.singular, nullptr, tracked, {}};
  return Verdict{};
}

// ---- Repositories inside the folder ----
// A clone inside a build folder (CMake's FetchContent under build/_deps) is
// as easy to make again as the folder, as long as its work is all on a
// remote. One with changes, stashes or commits of its own is the user's.

// Whether the repository whose ".git" sits in `root` holds nothing that
// its remotes lack: a clean work tree, no stash, and HEAD and every local
// branch reachable from a remote-tracking branch. Unknown when git cannot
// be read.
State nested_repository(const std::string& root) {
  init_libgit2();
  struct stat st;
  if (::lstat((root + "/.git").c_str(), &st) != 0 || st.st_uid != ::geteuid() || !git_files_answer(root))
    return State::Unknown;
  git_repository* raw = nullptr;
  if (git_repository_open_ext(&raw, root.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) return State::Unknown;
  std::unique_ptr<git_repository, decltype(&git_repository_free)> repo(raw, git_repository_free);
  if (git_repository_head_unborn(raw) == 1) return State::Vetoed;

  git_status_options options;
  git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
  options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_EXCLUDE_SUBMODULES;
  git_status_list* status_raw = nullptr;
  if (git_status_list_new(&status_raw, raw, &options) != 0) return State::Unknown;
  std::unique_ptr<git_status_list, decltype(&git_status_list_free)> status(status_raw, git_status_list_free);
  if (git_status_list_entrycount(status.get()) != 0) return State::Vetoed;
  git_oid stash;
  if (git_reference_name_to_id(&stash, raw, "refs/stash") == 0) return State::Vetoed;

  // What the remotes hold, and what must be among it.
  auto targets_of = [&](const char* glob, std::vector<git_oid>& out) {
    git_reference_iterator* it_raw = nullptr;
    if (git_reference_iterator_glob_new(&it_raw, raw, glob) != 0) return false;
    std::unique_ptr<git_reference_iterator, decltype(&git_reference_iterator_free)> it(it_raw,
                                                                                       git_reference_iterator_free);
    git_reference* ref = nullptr;
    while (git_reference_next(&ref, it.get()) == 0) {
      git_reference* resolved = nullptr;
      if (git_reference_resolve(&resolved, ref) == 0) {
        if (const git_oid* id = git_reference_target(resolved)) out.push_back(*id);
        git_reference_free(resolved);
      }
      git_reference_free(ref);
    }
    return true;
  };
  std::vector<git_oid> remote, local;
  git_oid head;
  if (git_reference_name_to_id(&head, raw, "HEAD") != 0) return State::Unknown;
  local.push_back(head);
  if (!targets_of("refs/remotes/*", remote) || !targets_of("refs/heads/*", local)) return State::Unknown;
  for (const git_oid& mine : local) {
    bool on_a_remote = false;
    for (const git_oid& theirs : remote) {
      if (git_oid_equal(&mine, &theirs) || git_graph_descendant_of(raw, &theirs, &mine) == 1) {
        on_a_remote = true;
        break;
      }
    }
    if (!on_a_remote) return State::Vetoed;
  }
  return State::Proven;
}

// The repositories inside the folder open at `fd` (scan path `scan`): a
// veto naming the first one that holds work of its own, Unknown when one
// cannot be read or the walk runs out of time, else Unchecked. An ignore
// file that is not a regular file would stall git's status, and makes the
// walk's answer Unknown too. Links are not followed, other mounts not entered.
Verdict nested_repositories(int fd, const std::string& scan, const std::atomic<bool>* cancel,
                            Clock::time_point until) {
  // One open folder per level of depth, each read with a small buffer:
  // dozens of these walks run at once during a scan.
  struct Level {
    int fd;
    dirwalk::DirReader reader;
    std::string path;
  };
  struct stat top;
  if (::fstat(fd, &top) != 0) return verdict(State::Unknown, GIT_UNREADABLE);
  std::vector<Level> stack;
  auto push = [&](int dir_fd, const std::string& path) {
    stack.push_back({dir_fd, dirwalk::DirReader(dirwalk::DirReader::kSmallBuffer), path});
    stack.back().reader.start(dir_fd);
  };
  const int first = ::dup(fd);
  if (first < 0) return verdict(State::Unknown, GIT_UNREADABLE);
  push(first, scan);
  Verdict out;
  std::vector<std::string> roots;
  int steps = 0;
  while (!stack.empty() && out.state == State::Unchecked) {
    if (++steps % 256 == 0 && past(cancel, until, out)) break;
    Level& level = stack.back();
    dirwalk::DirReader::Entry e;
    if (!level.reader.next(e)) {
      ::close(level.fd);
      stack.pop_back();
      continue;
    }
    const char* n = e.name;
    const int dir_fd = level.fd;
    const std::string name = n;
    if (name == ".git") {
      roots.push_back(level.path);
      continue;
    }
    const bool read_by_git = name == ".gitignore" || name == ".gitattributes";
    unsigned char type = e.type;
    struct stat st;
    if (type == DT_UNKNOWN || read_by_git) {
      if (!stat_at(dir_fd, n, st)) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_FIFO;
      if (read_by_git && type != DT_REG) {
        out = verdict(State::Unknown, GIT_UNREADABLE);
        break;
      }
      if (type == DT_DIR && st.st_dev != top.st_dev) continue;
    }
    if (type != DT_DIR) continue;
    const int child = open_dir(dir_fd, n);
    if (child < 0) continue;
    struct stat child_st;
    if (::fstat(child, &child_st) != 0 || child_st.st_dev != top.st_dev) {
      ::close(child);
      continue;
    }
    push(child, level.path + "/" + name);
  }
  for (Level& level : stack) ::close(level.fd);
  // Git reads the repositories only once every file it would read is known
  // to be one it may.
  for (const std::string& root : roots) {
    if (out.state != State::Unchecked || past(cancel, until, out)) break;
    const State state = nested_repository(root);
    if (state == State::Proven) continue;
    out = state == State::Vetoed ? verdict(State::Vetoed, HOLDS_OWN_WORK) : verdict(State::Unknown, GIT_UNREADABLE);
    out.named = std::make_shared<const std::string>(root == scan ? std::string(".") : root.substr(scan.size() + 1));
  }
  return out;
}

Verdict proof(int fd, int parent_fd, const std::string& scan, const std::string& name, RepoCache& repos) {
  if (valid_cachedir_tag(fd)) return verdict(State::Proven, CACHE_TAG);
  if (name == "__pycache__")
    return only_compiled_python(fd) ? verdict(State::Proven, MADE_BY, "Python")
                                    : verdict(State::Unproven, NOT_ONLY_BYTECODE);
  for (const Marker& m : kMarkers) {
    if (!folder_matches(m.folder, name)) continue;
    switch (m.where) {
      case Where::Inside:
        if (!regular_file_at(fd, m.file)) break;
        if (std::strcmp(m.file, MESON_STATE) == 0 && holds_meson_sources(fd)) break;
        return verdict(State::Proven, MADE_BY, m.tool);
      case Where::Beside:
        // A file beside the project's folder that holds this one (.cache/clangd
        // beside compile_commands.json) is named as the project has it.
        if (marker_file_at(parent_fd, m.file))
          return verdict(State::Proven, MADE_FROM, std::strncmp(m.file, "../", 3) == 0 ? m.file + 3 : m.file);
        break;
      case Where::BesideIfIgnored:
        if (!marker_file_at(parent_fd, m.file)) break;
        if (const std::shared_ptr<Repo> repo = repos.enclosing(su::parent_of(scan)); repo && index_of(*repo)) {
          if (!ignore_files_answer(repo->root, scan)) return verdict(State::Unknown, GIT_UNREADABLE);
          if (ignored(*repo, relative_to(*repo, scan))) return verdict(State::Proven, MADE_FROM_IGNORED, m.file);
        }
        break;
    }
  }
  return verdict(State::Unproven, NO_SIGN);
}

}  // namespace

std::string describe(const Verdict& v) {
  switch (v.state) {
    case State::Unchecked:
      return std::string();
    case State::Pending:
      return tr(NOT_CHECKED);
    default:
      break;
  }
  if (v.named) return I18n::instance().trf(v.reason, su::printable(*v.named).c_str());
  if (v.reason == HOLDS_TRACKED.singular)
    return I18n::instance().trnf(HOLDS_TRACKED.singular, HOLDS_TRACKED.plural, v.count, fmt::count(v.count).c_str());
  if (v.subject) return I18n::instance().trf(v.reason, v.subject);
  return tr(v.reason);
}

Verdict timed_out() { return verdict(State::Unknown, OUT_OF_TIME); }

bool holds_meson_sources(int folder_fd) {
  struct stat st;
  if (::fstatat(folder_fd, "meson.build", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) return true;
  const int info = ::openat(folder_fd, "meson-info/meson-info.json", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (info < 0) return false;
  constexpr size_t kInfoBytes = 64 * 1024;
  std::string content;
  if (::fstat(info, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kInfoBytes) {
    content.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < content.size()) {
      const ssize_t n = ::read(info, content.data() + got, content.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    content.resize(got);
  }
  ::close(info);
  const nlohmann::json doc = nlohmann::json::parse(content, nullptr, false);
  const auto dirs = doc.is_object() ? doc.find("directories") : doc.end();
  if (!doc.is_object() || dirs == doc.end() || !dirs->is_object()) return false;
  const auto source = dirs->find("source");
  const auto build = dirs->find("build");
  if (source == dirs->end() || build == dirs->end() || !source->is_string() || !build->is_string()) return false;
  const std::string s = source->get<std::string>(), b = build->get<std::string>();
  return s == b || su::starts_with(s, b + "/");
}


RepoCache::RepoCache() = default;
RepoCache::~RepoCache() = default;

std::shared_ptr<Repo> RepoCache::enclosing(const std::string& dir) {
  // Walk up to the nearest folder holding a ".git", remembering the answer
  // for every folder passed on the way, the work tree's root among them.
  std::vector<std::string> passed;
  std::shared_ptr<Repo> repo;
  bool known = false;
  bool found = false;
  for (std::string d = dir; !d.empty();) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (auto it = m_root_of.find(d); it != m_root_of.end()) {
        repo = it->second;
        known = true;
      }
    }
    if (known) break;
    passed.push_back(d);
    struct stat st;
    if (::lstat((d == "/" ? std::string("/.git") : d + "/.git").c_str(), &st) == 0) {
      found = true;
      break;
    }
    if (d == "/") break;
    d = su::parent_of(d);
  }
  if (!passed.empty()) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Another walk may have met the same root meanwhile: the first answer stands.
    if (found) repo = m_root_of.try_emplace(passed.back(), std::make_shared<Repo>(passed.back())).first->second;
    for (std::string& p : passed) m_root_of.try_emplace(std::move(p), repo);
  }
  if (!repo) return nullptr;
  // The first caller opens the repository; the others wait for it, not for
  // the cache, so other repositories are served meanwhile.
  std::lock_guard<std::mutex> lock(repo->load_mutex);
  if (!repo->loaded) {
    load(*repo);
    repo->loaded = true;
  }
  return repo;
}

RepoCache::LastWork RepoCache::last_work(const std::string& dir) {
  LastWork out;
  const std::shared_ptr<Repo> repo = enclosing(dir);
  if (!repo) return out;
  out.in_repository = true;
  out.readable = repo->work_known;
  out.newest = repo->last_work;
  return out;
}

RepoCache::Changes RepoCache::uncommitted(const std::string& root) {
  const std::shared_ptr<Repo> repo = enclosing(root);
  if (!repo || repo->root != root || !repo->readable) return Changes::Unknown;
  // A handle of its own, freed with all the status read into it: the trees,
  // the index and the attributes of one work tree come to tens of kilobytes
  // and more, and a page of projects asks about hundreds.
  const Handle handle = open_work_tree(root);
  if (!handle) return Changes::Unknown;
  git_status_options options;
  if (git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION) != 0) return Changes::Unknown;
  options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  // An untracked folder counts as one change: its contents need not be read.
  options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_EXCLUDE_SUBMODULES;
  // The first change answers; the callback's non-zero return ends the walk.
  const int result = git_status_foreach_ext(
      handle.get(), &options, [](const char*, unsigned int, void*) { return 1; }, nullptr);
  if (result == 0) return Changes::None;
  return result == 1 ? Changes::Some : Changes::Unknown;
}

Verdict judge(const std::string& path, const std::string& name, RepoCache& repos,
              const std::atomic<bool>* cancel, Clock::time_point until) {
  Verdict out;
  if (past(cancel, until, out)) return out;
  const std::string scan = to_scan_path(path);
  const std::string parent = su::parent_of(scan);
  Fd fd(open_dir(AT_FDCWD, scan.c_str()));
  Fd parent_fd(open_dir(AT_FDCWD, parent.c_str()));
  if (fd.get() < 0 || parent_fd.get() < 0) return verdict(State::Unproven, NO_SIGN);

  const Verdict veto = git_veto(fd.get(), scan, repos);
  if (veto.state != State::Unchecked) return veto;
  if (past(cancel, until, out)) return out;
  const Verdict proven = proof(fd.get(), parent_fd.get(), scan, name, repos);
  if (past(cancel, until, out)) return out;
  const Verdict nested = nested_repositories(fd.get(), scan, cancel, until);
  return nested.state == State::Unchecked ? proven : nested;
}

// Within the time a deletion allows for the checks before it.
constexpr auto RECHECK_NESTED = std::chrono::seconds(30);

Verdict recheck(const std::string& path) {
  const std::string scan = to_scan_path(path);
  Fd fd(open_dir(AT_FDCWD, scan.c_str()));
  if (fd.get() < 0) return verdict(State::Proven, "");  // gone or unreadable: the deletion decides
  RepoCache fresh;
  const Verdict veto = git_veto(fd.get(), scan, fresh);
  if (veto.state != State::Unchecked) return veto;
  const Verdict nested = nested_repositories(fd.get(), scan, nullptr, Clock::now() + RECHECK_NESTED);
  return nested.state == State::Unchecked ? verdict(State::Proven, "") : nested;
}

}  // namespace provenance
