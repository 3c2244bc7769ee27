#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "catalog.h"
#include "temp_home.h"

namespace {

struct Row {
  const char* id;
  const char* folder;  // below the home, with the default XDG layout
};

// Every catalog row in order, with the folder that makes it appear. The
// Android SDK rows use ~/Android/Sdk, the project rows the home itself.
const Row kRows[] = {
    {"jetbrainsCaches", ".cache/JetBrains"},
    {"jetbrainsData", ".local/share/JetBrains"},
    {"eclipseP2", ".p2/pool/plugins"},
    {"eclipseConfig", ".eclipse"},
    {"eclipseHistory", "eclipse-workspace/.metadata/.plugins/org.eclipse.core.resources/.history"},
    {"vscodeCachedData", ".config/Code/CachedData"},
    {"vscodeCache", ".config/Code/Cache"},
    {"vscodeCodeCache", ".config/Code/CachedProfilesData"},
    {"vscodeExtensions", ".vscode/extensions"},
    {"vscodeWorkspaceStorage", ".config/Code/User/workspaceStorage"},
    {"androidStudioCaches", ".cache/Google"},
    {"androidBuildTools", "Android/Sdk/build-tools"},
    {"androidPlatforms", "Android/Sdk/platforms"},
    {"androidSystemImages", "Android/Sdk/system-images"},
    {"androidSources", "Android/Sdk/sources"},
    {"androidNdk", "Android/Sdk/ndk"},
    {"androidCmake", "Android/Sdk/cmake"},
    {"androidEmulatorCache", "Android/Sdk/.temp"},
    {"avds", ".android/avd"},
    {"androidCache", ".android/cache"},
    {"androidBuildCache", ".android/build-cache"},
    {"gradleCaches", ".gradle/caches"},
    {"gradleDists", ".gradle/wrapper/dists"},
    {"gradleDaemon", ".gradle/daemon"},
    {"mavenRepo", ".m2/repository"},
    {"ivyCache", ".ivy2/cache"},
    {"coursierCache", ".cache/coursier"},
    {"sbtBoot", ".sbt/boot"},
    {"npmCache", ".npm/_cacache"},
    {"yarnCache", ".cache/yarn"},
    {"pnpmStore", ".local/share/pnpm/store"},
    {"nodeGyp", ".cache/node-gyp"},
    {"electronCache", ".cache/electron"},
    {"playwright", ".cache/ms-playwright"},
    {"puppeteer", ".cache/puppeteer"},
    {"cypress", ".cache/Cypress"},
    {"bowerCache", ".cache/bower"},
    {"expo", ".expo"},
    {"pipCache", ".cache/pip"},
    {"poetryCache", ".cache/pypoetry"},
    {"uvCache", ".cache/uv"},
    {"condaPkgs", ".conda/pkgs"},
    {"cargoRegistry", ".cargo/registry"},
    {"cargoGit", ".cargo/git"},
    {"rustupToolchains", ".rustup/toolchains"},
    {"goModCache", "go/pkg/mod"},
    {"goBuildCache", ".cache/go-build"},
    {"nugetPackages", ".nuget/packages"},
    {"composerCache", ".cache/composer"},
    {"rubyGems", ".gem"},
    {"bundlerCache", ".bundle/cache"},
    {"pubCache", ".pub-cache"},
    {"stackSnapshots", ".stack/snapshots"},
    {"cabalPackages", ".cabal/packages"},
    {"opamDownloads", ".opam/download-cache"},
    {"juliaCompiled", ".julia/compiled"},
    {"juliaPackages", ".julia/packages"},
    {"denoCache", ".cache/deno"},
    {"bunCache", ".bun/install/cache"},
    {"hexCache", ".hex/packages"},
    {"zigCache", ".cache/zig"},
    {"cpanmCache", ".cpanm"},
    {"konan", ".konan"},
    {"ccache", ".cache/ccache"},
    {"ccacheLegacy", ".ccache"},
    {"sccache", ".cache/sccache"},
    {"bazel", ".cache/bazel"},
    {"conan2", ".conan2/p"},
    {"conan1", ".conan/data"},
    {"vcpkg", ".cache/vcpkg"},
    {"podmanStorage", ".local/share/containers/storage"},
    {"dockerRootless", ".local/share/docker"},
    {"flatpakBuilder", ".cache/flatpak-builder"},
    {"snapcraftCache", ".cache/snapcraft"},
    {"pbuilderCache", ".cache/pbuilder"},
    {"rpmbuild", "rpmbuild"},
    {"vagrantBoxes", ".vagrant.d/boxes"},
    {"minikubeCache", ".minikube/cache"},
    {"platformio", ".platformio/packages"},
    {"arduinoStaging", ".arduino15/staging"},
    {"espressif", ".espressif/tools"},
    {"nodeModules", ""},
    {"buildDirs", ""},
    {"webCaches", ""},
    {"vendored", ""},
    {"testOutput", ""},
    {"pycache", ""},
    {"venvs", ""},
    {"gradleProject", ""},
    {"npmLogs", ".npm/_logs"},
    {"vscodeLogs", ".config/Code/logs"},
    {"jetbrainsLogs", ".local/state/JetBrains"},
    {"crashReports", ".android/crashes"},
};

std::vector<std::string> ids_of(const std::vector<CategoryDef>& defs) {
  std::vector<std::string> ids;
  for (const CategoryDef& d : defs) ids.push_back(d.id);
  return ids;
}

const CategoryDef* find(const std::vector<CategoryDef>& defs, const std::string& id) {
  for (const CategoryDef& d : defs)
    if (d.id == id) return &d;
  return nullptr;
}

TEST(CatalogTest, EveryRowInCatalogOrderWhenEveryFolderExists) {
  TempHome home;
  std::vector<std::string> expected;
  for (const Row& row : kRows) {
    if (*row.folder) home.mkdir(row.folder);
    expected.push_back(row.id);
  }
  const std::vector<CategoryDef>& defs = catalog::all();
  ASSERT_EQ(defs.size(), 93u);
  EXPECT_EQ(ids_of(defs), expected);
  for (size_t i = 0; i < defs.size(); ++i) {
    if (*kRows[i].folder) {
      EXPECT_EQ(defs[i].path, home.path(kRows[i].folder)) << defs[i].id;
    }
  }

  int per_group[_Count] = {};
  int keep = 0;
  for (const CategoryDef& d : defs) {
    ASSERT_GE(d.group, 0);
    ASSERT_LT(d.group, _Count);
    ++per_group[d.group];
    if (d.keep_newest) {
      ++keep;
      EXPECT_EQ(d.listing, ChildDirectories) << d.id;
    }
  }
  const int expected_groups[_Count] = {11, 10, 7, 10, 4, 21, 7, 8, 3, 8, 4};
  for (int g = 0; g < _Count; ++g) EXPECT_EQ(per_group[g], expected_groups[g]) << "group " << g;
  EXPECT_EQ(keep, 9);
}

TEST(CatalogTest, OnlyRowsWhoseFoldersExistInCatalogOrder) {
  TempHome home;
  home.mkdir(".cargo/registry");
  home.mkdir(".cache/JetBrains");
  home.mkdir(".npm/_logs");
  home.write(".gradle/caches");  // a file, not a folder
  home.symlink(home.mkdir("elsewhere/pip"), ".cache/pip");  // links to folders count
  const std::vector<CategoryDef>& defs = catalog::all();
  std::vector<std::string> ids = ids_of(defs);
  std::vector<std::string> expected = {"jetbrainsCaches", "pipCache", "cargoRegistry"};
  for (const char* id : {"nodeModules", "buildDirs", "webCaches", "vendored", "testOutput", "pycache",
                         "venvs", "gradleProject"})
    expected.push_back(id);
  expected.push_back("npmLogs");
  EXPECT_EQ(ids, expected);
}

TEST(CatalogTest, RowFieldsAreFilledByTheirRule) {
  TempHome home;
  home.mkdir(".local/share/JetBrains");
  home.mkdir(".android/avd");
  home.mkdir(".cache/pip");
  const std::vector<CategoryDef>& defs = catalog::all();

  const CategoryDef* data = find(defs, "jetbrainsData");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->group, Ides);
  EXPECT_EQ(data->title, "JetBrains plugins");
  EXPECT_EQ(data->glyph, Puzzle);
  EXPECT_EQ(data->listing, ChildDirectories);
  EXPECT_EQ(data->safety, Caution);
  EXPECT_TRUE(data->keep_newest);

  const CategoryDef* avds = find(defs, "avds");
  ASSERT_NE(avds, nullptr);
  EXPECT_EQ(avds->listing, ChildItems);
  EXPECT_EQ(avds->safety, Risky);

  const CategoryDef* pip = find(defs, "pipCache");
  ASSERT_NE(pip, nullptr);
  EXPECT_EQ(pip->listing, SelfFolder);
  EXPECT_EQ(pip->glyph, Snake);

  const CategoryDef* build = find(defs, "buildDirs");
  ASSERT_NE(build, nullptr);
  EXPECT_EQ(build->listing, Recursive);
  EXPECT_EQ(build->path, home.root());
  EXPECT_EQ(build->max_depth, 5);
  EXPECT_EQ(build->group, Projects);
  EXPECT_EQ(build->names, (std::vector<std::string>{"build", "out", "target", "dist", ".cxx", "cmake-build-debug",
                                                    "cmake-build-release", "cmake-build-relwithdebinfo"}));
}

TEST(CatalogTest, AndroidSdkRowsNeedAnSdk) {
  TempHome home;
  home.mkdir("sdk-elsewhere/build-tools");
  home.mkdir("sdk-elsewhere/ndk");
  home.mkdir(".android/cache");
  set_env("ANDROID_HOME", home.path("missing").c_str());
  set_env("ANDROID_SDK_ROOT", home.path("sdk-elsewhere").c_str());
  std::vector<std::string> ids = ids_of(catalog::all());
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 3),
            (std::vector<std::string>{"androidBuildTools", "androidNdk", "androidCache"}));
  EXPECT_EQ(find(catalog::all(), "androidNdk")->path, home.path("sdk-elsewhere/ndk"));
}

TEST(CatalogTest, AndroidSdkFallsBackToFoldersUnderTheHome) {
  TempHome home;
  home.write("not-a-folder");
  set_env("ANDROID_HOME", home.path("not-a-folder").c_str());
  home.mkdir(".android-sdk/platforms");
  home.mkdir("Android/sdk/platforms");
  const CategoryDef* platforms = find(catalog::all(), "androidPlatforms");
  ASSERT_NE(platforms, nullptr);
  EXPECT_EQ(platforms->path, home.path("Android/sdk/platforms"));
}

TEST(CatalogTest, WithoutAnySdkTheSdkRowsAreNotOffered) {
  TempHome home;
  home.mkdir(".android/avd");
  home.mkdir(".android/build-cache");
  std::vector<std::string> ids = ids_of(catalog::all());
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 2),
            (std::vector<std::string>{"avds", "androidBuildCache"}));
}

TEST(CatalogTest, AbsoluteXdgVariablesAreHonouredOutsideASandbox) {
  TempHome home;
  home.mkdir("c/pip");
  home.mkdir("d/pnpm/store");
  home.mkdir("cfg/Code/Cache");
  home.mkdir(".cache/uv");  // the default location is not looked at
  set_env("XDG_CACHE_HOME", home.path("c").c_str());
  set_env("XDG_DATA_HOME", home.path("d").c_str());
  set_env("XDG_CONFIG_HOME", home.path("cfg").c_str());
  const std::vector<CategoryDef>& defs = catalog::all();
  ASSERT_NE(find(defs, "pipCache"), nullptr);
  EXPECT_EQ(find(defs, "pipCache")->path, home.path("c/pip"));
  ASSERT_NE(find(defs, "pnpmStore"), nullptr);
  ASSERT_NE(find(defs, "vscodeCache"), nullptr);
  EXPECT_EQ(find(defs, "uvCache"), nullptr);
}

TEST(CatalogTest, RelativeOrEmptyXdgVariablesFallBackToTheHome) {
  TempHome home;
  home.mkdir(".cache/pip");
  home.mkdir(".local/share/pnpm/store");
  home.mkdir("cache/pip");
  set_env("XDG_CACHE_HOME", "cache");
  set_env("XDG_DATA_HOME", "");
  const std::vector<CategoryDef>& defs = catalog::all();
  ASSERT_NE(find(defs, "pipCache"), nullptr);
  EXPECT_EQ(find(defs, "pipCache")->path, home.path(".cache/pip"));
  EXPECT_NE(find(defs, "pnpmStore"), nullptr);
}

TEST(CatalogTest, XdgVariablesAreIgnoredInsideASnap) {
  TempHome home;
  home.mkdir("c/pip");
  home.mkdir(".cache/uv");
  set_env("XDG_CACHE_HOME", home.path("c").c_str());
  set_env("SNAP", "/snap/brellvane/x1");
  set_env("SNAP_NAME", "brellvane");
  const std::vector<CategoryDef>& defs = catalog::all();
  EXPECT_EQ(find(defs, "pipCache"), nullptr);
  ASSERT_NE(find(defs, "uvCache"), nullptr);
  EXPECT_EQ(find(defs, "uvCache")->path, home.path(".cache/uv"));
}

TEST(CatalogTest, SnapRealHomeWinsOverHome) {
  TempHome home;
  home.mkdir("real/.cargo/git");
  set_env("SNAP_REAL_HOME", home.path("real").c_str());
  const CategoryDef* git = find(catalog::all(), "cargoGit");
  ASSERT_NE(git, nullptr);
  EXPECT_EQ(git->path, home.path("real/.cargo/git"));
}

TEST(CatalogTest, RebuildsOnlyWhenTheProjectsFolderChanges) {
  TempHome home;
  home.mkdir(".cache/pip");
  const std::vector<CategoryDef>& first = catalog::all();
  const size_t count = first.size();
  EXPECT_EQ(catalog::projects_root(), home.root());

  home.mkdir(".cache/uv");
  EXPECT_EQ(&catalog::all(), &first);
  EXPECT_EQ(catalog::all().size(), count) << "a new folder alone is not noticed";

  catalog::set_projects_root(home.root());  // the folder already in effect
  EXPECT_EQ(catalog::all().size(), count);

  catalog::set_projects_root(home.path("code"));  // missing: no project rows
  EXPECT_EQ(catalog::projects_root(), home.path("code"));
  const std::vector<CategoryDef>& rebuilt = catalog::all();
  EXPECT_EQ(&rebuilt, &first) << "the vector is replaced in place";
  EXPECT_NE(find(rebuilt, "uvCache"), nullptr);
  EXPECT_EQ(find(rebuilt, "nodeModules"), nullptr);

  home.mkdir("code");
  catalog::set_projects_root(home.path("code"));
  EXPECT_EQ(find(catalog::all(), "nodeModules"), nullptr) << "same folder: no rebuild";

  catalog::set_projects_root("");
  EXPECT_EQ(catalog::projects_root(), home.root());
  ASSERT_NE(find(catalog::all(), "nodeModules"), nullptr);
  EXPECT_EQ(find(catalog::all(), "nodeModules")->path, home.root());
}

TEST(CatalogTest, NoHomeAtAllGivesAnEmptyCatalog) {
  TempHome home;
  home.mkdir(".cache/pip");
  set_env("XDG_CACHE_HOME", home.path(".cache").c_str());
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A user id without a password entry, and no HOME: no home at all.
    if (setresgid(54321, 54321, 54321) != 0 || setresuid(54321, 54321, 54321) != 0) _exit(3);
    set_env("HOME", nullptr);
    _exit(catalog::all().empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot switch to a user without a password entry";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CatalogTest, AnEmptyHomeOffersOnlyTheProjectSearch) {
  TempHome home;
  for (const CategoryDef& d : catalog::all()) EXPECT_EQ(d.listing, Recursive) << d.id;
  EXPECT_EQ(catalog::all().size(), 8u);
}

TEST(CatalogTest, ProjectNameLists) {
  TempHome home;
  const std::vector<std::string>& skip = catalog::recursive_skip();
  ASSERT_EQ(skip.size(), 24u);
  EXPECT_EQ(skip.front(), ".cache");
  EXPECT_EQ(skip.back(), "Downloads");

  const std::vector<std::string>& claimed = catalog::recursive_claimed();
  ASSERT_EQ(claimed.size(), 32u);
  EXPECT_EQ(claimed.front(), "node_modules");
  EXPECT_EQ(claimed[21], ".terraform");
  EXPECT_EQ(claimed.back(), ".gradle");
}

// The project search reads the claimed names on a walk thread of its own,
// which may still be starting when the main thread rebuilds the catalog for
// another projects folder; and a folder missing at that moment must not leave
// the search without them.
TEST(CatalogTest, ClaimedNamesDoNotDependOnWhichFoldersExist) {
  TempHome home;
  catalog::set_projects_root(home.path("missing"));
  ASSERT_EQ(find(catalog::all(), "nodeModules"), nullptr);
  EXPECT_EQ(catalog::recursive_claimed().size(), 32u);
  catalog::set_projects_root("");
}

TEST(CatalogTest, ClaimedNamesCanBeReadWhileTheCatalogIsRebuilt) {
  TempHome home;
  size_t claimed = 0;
  std::thread walk([&claimed] { claimed = catalog::recursive_claimed().size(); });
  for (int i = 0; i < 200; ++i) {
    catalog::set_projects_root(i % 2 ? home.path("missing") : std::string());
    catalog::all();
  }
  walk.join();
  EXPECT_EQ(claimed, 32u);
  catalog::set_projects_root("");
}

TEST(CatalogTest, GroupAndSafetyMetadata) {
  EXPECT_STREQ(catalog::group_title(Ides), "IDEs & editors");
  EXPECT_STREQ(catalog::group_title(Logs), "Logs");
  EXPECT_EQ(catalog::group_glyph(OtherLangs), Gear);
  EXPECT_STREQ(catalog::group_color(Projects), "#FF599E");
  EXPECT_STREQ(catalog::group_title(_Count), "");
  EXPECT_EQ(catalog::group_glyph(_Count), Box);
  EXPECT_STREQ(catalog::group_color(static_cast<GroupKind>(-1)), "#FF599E");

  EXPECT_STREQ(catalog::safety_title(Caution), "Caution");
  EXPECT_STREQ(catalog::safety_explanation(Risky), "May hold data that cannot be recreated.");
  EXPECT_STREQ(catalog::safety_color(Safe), "#34A853");
  EXPECT_STREQ(catalog::safety_color(static_cast<SafetyLevel>(3)), "#888888");
  EXPECT_STREQ(catalog::safety_title(static_cast<SafetyLevel>(3)), "");
}

TEST(CatalogTest, DefaultDefinition) {
  CategoryDef d;
  EXPECT_EQ(d.max_depth, 5);
  EXPECT_EQ(d.safety, Safe);
  EXPECT_EQ(d.listing, ChildDirectories);
  EXPECT_EQ(d.group, Ides);
  EXPECT_EQ(d.glyph, Box);
  EXPECT_FALSE(d.keep_newest);
}

}  // namespace
