// SPDX-License-Identifier: GPL-3.0-or-later
// The catalog rows on homes laid out as the tools themselves lay them out:
// what each category lists, how safe each entry is, which ones carry the
// keep mark, and what "Safe ones" then selects.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <cstdlib>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app.h"
#include "provenance.h"
#include "catalog.h"
#include "format.h"
#include "i18n.h"
#include "temp_home.h"
#include "tool_removal.h"

namespace {

// One line per entry, "name safety [keep] [selected]", sorted by name.
std::vector<std::string> describe(const CatState& cat) {
  // Indexed by the numeric value of Item::safety, so the order must follow the enum: 0 is Safe, 1
  // is Caution, 2 is Risky. A new level needs its name here, or the lookup reads past the end.
  static const char* const kLevels[] = {"Safe", "Caution", "Risky"};
  std::vector<std::string> out;
  // The keep mark and the selection are written independently, so a kept entry that was also
  // selected would read "keep selected". No expected list holds that pair, and "selected" stands
  // only beside Safe.
  for (const Item& item : cat.items) {
    std::string line = item.name + " " + kLevels[item.safety];
    if (item.keep_hint) line += " keep";
    if (item.selected) line += " selected";
    out.push_back(line);
  }
  // Sorting is by the bytes of the whole line, not by version: "v9.11.2 Caution" comes after
  // "v20.11.1 Risky keep", and "Shop/obj" before "engine/cmake-build-asan". Expected lists have to
  // be written in this order, because they are compared element by element.
  std::sort(out.begin(), out.end());
  return out;
}

// Lists and measures the category as a scan does in the given home, then
// applies "Safe ones".
std::vector<std::string> scan_and_select_safe(const TempHome& home, const std::string& id) {
  // A projects folder of this home's own makes the catalog rebuild for it.
  catalog::set_projects_root(home.root());
  for (const CategoryDef& def : catalog::all()) {
    if (def.id != id) continue;
    App app;
    app.m_scan_options.repos = std::make_shared<provenance::RepoCache>();  // project finds are judged as in a scan
    CatState cat;
    cat.def = def;
    app.scan_category(cat);
    app.select_all_safe(cat);
    return describe(cat);
  }
  ADD_FAILURE() << id << " is not in the catalog";
  return {};
}

// Files below the home; a trailing "/" makes a folder, "name -> target" a
// symbolic link.
void make_layout(const TempHome& home, const std::vector<std::string>& layout) {
  // An entry must not be an empty string, because back() below is undefined on one.
  for (const std::string& rel : layout) {
    // The arrow is looked for before anything else. ".local/share/fnm/aliases/default ->
    // ../node-versions/v21.6.0" splits into the link ".local/share/fnm/aliases/default" and the
    // target "../node-versions/v21.6.0".
    const size_t arrow = rel.find(" -> ");
    if (arrow != std::string::npos) {
      const std::string link = rel.substr(0, arrow);
      // The folder of the link must exist before the link can be made; for
      // ".sdkman/candidates/java/current" it is ".sdkman/candidates/java". A link entry therefore
      // needs a slash: without one rfind gives npos and the whole name would be made a folder.
      home.mkdir(link.substr(0, link.rfind('/')));
      // The 4 skips the arrow and the blank on either side. The target is passed on as written,
      // and a relative one is resolved from the link's own folder: "21.0.1-tem" behind
      // "java/current" means "java/21.0.1-tem".
      home.symlink(rel.substr(arrow + 4), link);
    } else if (rel.back() == '/') {
      home.mkdir(rel);
    } else {
      // Every file holds the same hundred bytes, marker files such as CMakeCache.txt and
      // package.json included. The expectations thus rest on names and places, not on what a
      // marker says inside.
      home.write(rel, std::string(100, 'x'));
    }
  }
}

// Call this after the last change inside a folder, because creating or removing an entry there
// sets the folder's own modification time to the present again.
void set_mtime(const std::string& path, time_t when) {
  // The first element is the access time and the second the modification time; both get the same
  // whole second.
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  // AT_SYMLINK_NOFOLLOW changes the time of a link itself and not of its target. A failed ASSERT
  // leaves only this helper, so the calling test goes on with the failure recorded.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// One catalog row with the home it is tried on: make_layout builds the layout, and expected holds
// the lines of describe() in their sorted order.
struct RowCase {
  // Used for the lookup in the catalog and as the trace label of a failure.
  const char* id;
  std::vector<std::string> layout;  // files below the home; a trailing "/" makes a folder
  std::vector<std::string> expected;
};

TEST(CatalogRowsTest, EachRowListsRatesAndKeepsWhatTheToolLeavesBehind) {
  const std::vector<RowCase> cases = {
      {"jetbrainsData",
       {".local/share/JetBrains/IntelliJIdea2023.2/plugins/lombok/lib/lombok.jar",
        ".local/share/JetBrains/IntelliJIdea2024.3/plugins/lombok/lib/lombok.jar",
        ".local/share/JetBrains/PyCharm2023.3/plugins/", ".local/share/JetBrains/PyCharm2024.3/plugins/",
        ".local/share/JetBrains/Toolbox/apps/intellij-idea-ultimate/bin/idea.sh",
        ".local/share/JetBrains/Toolbox/bin/jetbrains-toolbox"},
       {"IntelliJIdea2023.2 Caution", "IntelliJIdea2024.3 Risky keep", "PyCharm2023.3 Caution",
        "PyCharm2024.3 Risky keep"}},
      {"jetbrainsCaches",
       {".cache/JetBrains/IntelliJIdea2023.2/caches/content.dat",
        ".cache/JetBrains/IntelliJIdea2024.3/LocalHistory/changes.storageData",
        ".cache/JetBrains/PyCharm2023.3/caches/content.dat",
        ".cache/JetBrains/PyCharm2024.3/LocalHistory/changes.storageData"},
       {"IntelliJIdea2023.2 Safe selected", "IntelliJIdea2024.3 Risky keep", "PyCharm2023.3 Safe selected",
        "PyCharm2024.3 Risky keep"}},
      {"poetryCache",
       {".cache/pypoetry/cache/repositories/PyPI/_http/0/1/2/a", ".cache/pypoetry/artifacts/00/aa/wheel.whl",
        ".cache/pypoetry/virtualenvs/envs.toml", ".cache/pypoetry/virtualenvs/shop-Xr3_QiuF-py3.11/pyvenv.cfg",
        ".cache/pypoetry/virtualenvs/blog-7Ppqm1sL-py3.12/pyvenv.cfg"},
       {"artifacts Safe selected", "blog-7Ppqm1sL-py3.12 Caution", "cache Safe selected",
        "shop-Xr3_QiuF-py3.11 Caution"}},
      {"eclipseConfig",
       {".eclipse/org.eclipse.platform_4.30.0_1473617060_linux_gtk_x86_64/configuration/config.ini",
        ".eclipse/org.eclipse.oomph.p2/cache/index", ".eclipse/org.eclipse.equinox.security/secure_storage"},
       {"org.eclipse.oomph.p2 Safe selected", "org.eclipse.platform_4.30.0_1473617060_linux_gtk_x86_64 Safe selected"}},
      {"eclipseHistory",
       {"eclipse-workspace/.metadata/.plugins/org.eclipse.core.resources/.history/3f/a0b1c2"},
       {".history Risky"}},
      {"pubCache",
       {".pub-cache/hosted/pub.dev/path-1.9.0/pubspec.yaml", ".pub-cache/git/cache/", ".pub-cache/bin/dhttpd",
        ".pub-cache/global_packages/dhttpd/pubspec.lock"},
       {"bin Caution", "git Safe selected", "global_packages Caution", "hosted Safe selected"}},
      {"rubyGems",
       {".gem/ruby/3.2.0/gems/rake-13.1.0/lib/rake.rb", ".gem/specs/index.rubygems.org%443/specs.4.8"},
       {"ruby Caution", "specs Safe selected"}},
      {"vscodeCodeCache",
       {".config/Code/Code Cache/js/index", ".config/Code/CachedProfilesData/__default__profile__/x"},
       {"Code Cache Safe selected"}},
      {"androidBuildTools",
       {"Android/Sdk/build-tools/30.0.3/aapt", "Android/Sdk/build-tools/34.0.0/aapt"},
       {"30.0.3 Caution", "34.0.0 Risky keep"}},
      // Every child is a different tool, so every one is kept.
      {"espressif",
       {".espressif/tools/xtensa-esp-elf/esp-13.2.0_20230928/bin/gcc",
        ".espressif/tools/riscv32-esp-elf/esp-13.2.0_20230928/bin/gcc", ".espressif/tools/cmake/3.24.0/bin/cmake"},
       {"cmake Risky keep", "riscv32-esp-elf Risky keep", "xtensa-esp-elf Risky keep"}},
      {"rustupToolchains",
       {".rustup/toolchains/stable-x86_64-unknown-linux-gnu/bin/rustc",
        ".rustup/toolchains/1.75.0-x86_64-unknown-linux-gnu/bin/rustc",
        ".rustup/toolchains/1.76.0-x86_64-unknown-linux-gnu/bin/rustc",
        ".rustup/toolchains/nightly-2024-01-01-x86_64-unknown-linux-gnu/bin/rustc",
        ".rustup/toolchains/nightly-2024-03-01-x86_64-unknown-linux-gnu/bin/rustc"},
       {"1.75.0-x86_64-unknown-linux-gnu Caution", "1.76.0-x86_64-unknown-linux-gnu Risky keep",
        "nightly-2024-01-01-x86_64-unknown-linux-gnu Caution", "nightly-2024-03-01-x86_64-unknown-linux-gnu Risky keep",
        "stable-x86_64-unknown-linux-gnu Risky keep"}},
      {"podmanStorage",
       {".local/share/containers/storage/overlay/l/ABC", ".local/share/containers/storage/overlay-images/images.json",
        ".local/share/containers/storage/libpod/bolt_state.db"},
       {"libpod Risky", "overlay Risky", "overlay-images Risky"}},
      {"dockerRootless",
       {".local/share/docker/overlay2/9a1e/diff/usr/bin/app", ".local/share/docker/image/overlay2/repositories.json",
        ".local/share/docker/volumes/metadata.db"},
       {"image Risky", "overlay2 Risky", "volumes Risky"}},
      {"goModCache",
       {"go/pkg/mod/github.com/pkg/errors@v0.9.1/errors.go", "go/pkg/mod/cache/download/github.com/pkg/errors/@v/list"},
       {"cache Caution", "github.com Caution"}},
      {"pnpmStore", {".local/share/pnpm/store/v3/files/00/aaaa"}, {"store Safe selected"}},
      // Node's global packages live inside each version, so none is Safe.
      {"nvmVersions",
       {".nvm/versions/node/v9.11.2/bin/node", ".nvm/versions/node/v18.19.0/bin/node",
        ".nvm/versions/node/v20.11.1/lib/node_modules/npm/package.json", ".nvm/.cache/bin/node-v20.11.1/x.tar.xz"},
       {"v18.19.0 Caution", "v20.11.1 Risky keep", "v9.11.2 Caution"}},
      {"nvmCache", {".nvm/.cache/bin/node-v20.11.1-linux-x64/node-v20.11.1-linux-x64.tar.xz"}, {".cache Safe selected"}},
      {"fnmVersions",
       {".local/share/fnm/node-versions/v20.11.1/installation/bin/node",
        ".local/share/fnm/node-versions/v21.6.0/installation/bin/node", ".local/share/fnm/aliases/default -> ../node-versions/v21.6.0"},
       {"v20.11.1 Caution", "v21.6.0 Risky keep"}},
      {"voltaNode",
       {".volta/tools/image/node/18.19.0/bin/node", ".volta/tools/image/node/20.11.1/bin/node",
        ".volta/tools/image/packages/typescript/bin/tsc"},
       {"18.19.0 Caution", "20.11.1 Risky keep"}},
      // `current` is SDKMAN's link to the version in use; each tool keeps its newest.
      {"sdkmanCandidates",
       {".sdkman/candidates/java/17.0.9-tem/bin/java", ".sdkman/candidates/java/21.0.1-tem/bin/java",
        ".sdkman/candidates/java/current -> 21.0.1-tem", ".sdkman/candidates/gradle/8.5/bin/gradle",
        ".sdkman/candidates/gradle/current -> 8.5", ".sdkman/archives/java-21.0.1-tem.zip"},
       {"gradle/8.5 Risky keep", "java/17.0.9-tem Caution", "java/21.0.1-tem Risky keep"}},
      {"sdkmanArchives", {".sdkman/archives/java-21.0.1-tem.zip"}, {"archives Safe selected"}},
      {"miseInstalls",
       {".local/share/mise/installs/node/18.19.0/bin/node", ".local/share/mise/installs/node/20.11.1/bin/node",
        ".local/share/mise/installs/node/latest -> 20.11.1", ".local/share/mise/installs/node/20 -> 20.11.1",
        ".local/share/mise/installs/python/3.12.1/bin/python3", ".local/share/mise/installs/.lock"},
       {"node/18.19.0 Caution", "node/20.11.1 Risky keep", "python/3.12.1 Risky keep"}},
      {"asdfInstalls",
       {".asdf/installs/ruby/3.2.2/bin/ruby", ".asdf/installs/ruby/3.3.0/bin/ruby", ".asdf/downloads/ruby/3.3.0/x"},
       {"ruby/3.2.2 Caution", "ruby/3.3.0 Risky keep"}},
      {"rbenvVersions",
       {".rbenv/versions/3.2.2/bin/ruby", ".rbenv/versions/3.3.0/lib/ruby/gems/3.3.0/gems/rails-7.1.2/x"},
       {"3.2.2 Caution", "3.3.0 Risky keep"}},
      // A version holding environments is Risky; the environment's link
      // keeps the version it lives in; an environment made in the versions
      // folder itself is one of its own.
      {"pyenvVersions",
       {".pyenv/versions/3.11.7/bin/python", ".pyenv/versions/3.12.1/envs/shop/pyvenv.cfg",
        ".pyenv/versions/shop -> 3.12.1/envs/shop", ".pyenv/versions/3.10.13/bin/python",
        ".pyenv/versions/3.10.13/envs/old-api/pyvenv.cfg", ".pyenv/versions/legacy/pyvenv.cfg"},
       {"3.10.13 Risky", "3.11.7 Caution", "3.12.1 Risky keep", "legacy Risky keep"}},
      {"uvPython",
       {".local/share/uv/python/cpython-3.11.7-linux-x86_64-gnu/bin/python3",
        ".local/share/uv/python/cpython-3.12.1-linux-x86_64-gnu/bin/python3",
        ".local/share/uv/python/pypy-3.10.14-linux-x86_64-gnu/bin/pypy3", ".local/share/uv/python/.lock",
        ".local/share/uv/python/cpython-3.12.0-linux-x86_64-gnu/bin/python3"},
       {"cpython-3.11.7-linux-x86_64-gnu Risky keep", "cpython-3.12.0-linux-x86_64-gnu Caution", "cpython-3.12.1-linux-x86_64-gnu Risky keep",
        "pypy-3.10.14-linux-x86_64-gnu Risky keep"}},
      {"uvTools", {".local/share/uv/tools/ruff/pyvenv.cfg", ".local/share/uv/tools/black/pyvenv.cfg"},
       {"black Caution", "ruff Caution"}},
      // A Toolbox 2 install (no channel folder) is the IDE itself, never an entry.
      {"jetbrainsToolboxBuilds",
       {".local/share/JetBrains/Toolbox/apps/IDEA-U/ch-0/232.10227.8/bin/idea.sh",
        ".local/share/JetBrains/Toolbox/apps/IDEA-U/ch-0/233.11799.241/bin/idea.sh",
        ".local/share/JetBrains/Toolbox/apps/IDEA-U/ch-0/233.11799.241.plugins/lombok/x.jar",
        ".local/share/JetBrains/Toolbox/apps/IDEA-U/ch-0/.history.json",
        ".local/share/JetBrains/Toolbox/apps/PyCharm-P/ch-0/233.11799.259/bin/pycharm.sh",
        ".local/share/JetBrains/Toolbox/apps/intellij-idea-ultimate/bin/idea.sh"},
       {"IDEA-U/ch-0/232.10227.8 Caution", "IDEA-U/ch-0/233.11799.241 Risky keep",
        "IDEA-U/ch-0/233.11799.241.plugins Risky keep", "PyCharm-P/ch-0/233.11799.259 Risky keep"}},
      // Each channel keeps its own build; a build's plugins go and stay with
      // it, and those of a build that is gone are offered.
      {"jetbrainsToolboxBuilds",
       {".local/share/JetBrains/Toolbox/apps/IDEA-U/ch-0/233.11799.241/bin/idea.sh",
        ".local/share/JetBrains/Toolbox/apps/IDEA-U/ch-0/233.11799.300/bin/idea.sh",
        ".local/share/JetBrains/Toolbox/apps/IDEA-U/ch-0/233.11799.241.plugins/lombok/x.jar",
        ".local/share/JetBrains/Toolbox/apps/IDEA-U/ch-0/233.11799.300.plugins/lombok/x.jar",
        ".local/share/JetBrains/Toolbox/apps/IDEA-U/ch-0/231.9011.34.plugins/lombok/x.jar",
        ".local/share/JetBrains/Toolbox/apps/IDEA-U/ch-1/241.14024.14/bin/idea.sh",
        ".local/share/JetBrains/Toolbox/apps/IDEA-U/ch-1/241.14494.17/bin/idea.sh"},
       {"IDEA-U/ch-0/231.9011.34.plugins Caution", "IDEA-U/ch-0/233.11799.241 Caution",
        "IDEA-U/ch-0/233.11799.241.plugins Caution", "IDEA-U/ch-0/233.11799.300 Risky keep",
        "IDEA-U/ch-0/233.11799.300.plugins Risky keep", "IDEA-U/ch-1/241.14024.14 Caution",
        "IDEA-U/ch-1/241.14494.17 Risky keep"}},
      // The login token beside the hub folder is never an entry.
      {"huggingfaceHub",
       {".cache/huggingface/hub/models--bert-base-uncased/blobs/3d8a", ".cache/huggingface/hub/datasets--squad/refs/main",
        ".cache/huggingface/hub/.locks/models--bert-base-uncased/3d8a.lock", ".cache/huggingface/hub/version.txt",
        ".cache/huggingface/token", ".cache/huggingface/stored_tokens"},
       {"datasets--squad Caution", "models--bert-base-uncased Caution"}},
      // One entry per model (the manifest here names no part).
      {"ollamaModels",
       {".ollama/models/blobs/sha256-6a0746a1ec1a", ".ollama/models/manifests/registry.ollama.ai/library/llama3/latest",
        ".ollama/id_ed25519"},
       {"llama3:latest Risky", "sha256-6a0746a1ec1a Risky"}},
      {"torchHub", {".cache/torch/hub/checkpoints/resnet50-0676ba61.pth", ".cache/torch/hub/pytorch_vision_main/hubconf.py"},
       {"checkpoints Caution", "pytorch_vision_main Caution"}},
      // The package archives count as much as the folders unpacked from them.
      {"minicondaPkgs",
       {"miniconda3/pkgs/numpy-1.26.4-py312h.conda", "miniconda3/pkgs/numpy-1.26.4-py312h/info/index.json",
        "miniconda3/pkgs/cache/497deca9.json", "miniconda3/envs/ml/bin/python"},
       {"cache Caution", "numpy-1.26.4-py312h Caution", "numpy-1.26.4-py312h.conda Caution"}},
      {"minicondaEnvs", {"miniconda3/envs/ml/bin/python", "miniconda3/pkgs/x.conda"}, {"ml Risky"}},
      {"condaEnvs", {".conda/envs/thesis/bin/python", ".conda/pkgs/numpy-1.26.4/info/index.json"}, {"thesis Risky"}},
      {"gradleJdks", {".gradle/jdks/eclipse_adoptium-17-amd64-linux/bin/java"}, {"eclipse_adoptium-17-amd64-linux Caution"}},
      {"yarnBerryCache", {".yarn/berry/cache/lodash-npm-4.17.21-6382451519-eb835a2e51.zip"}, {"cache Safe selected"}},
      {"cabalStore", {".local/state/cabal/store/ghc-9.4.7/aeson-2.2.1.0-abc/lib/x.hi"}, {"ghc-9.4.7 Caution"}},
      {"cabalCache", {".cache/cabal/packages/hackage.haskell.org/aeson/2.2.1.0/aeson-2.2.1.0.tar.gz"},
       {"packages Safe selected"}},
      {"minikubeMachines", {".minikube/machines/minikube/disk.raw", ".minikube/cache/iso/x.iso"}, {"minikube Risky"}},
      {"libvirtImages", {".local/share/libvirt/images/fedora39.qcow2"}, {"fedora39.qcow2 Risky"}},
      {"gnomeBoxesImages", {".local/share/gnome-boxes/images/debian12"}, {"debian12 Risky"}},
      {"masonPackages",
       {".local/share/nvim/mason/packages/lua-language-server/bin/x", ".local/share/nvim/mason/packages/pyright/x"},
       {"lua-language-server Caution", "pyright Caution"}},
      {"vscodeCpptools", {".cache/vscode-cpptools/ipch/6f1c/x.ipch"}, {"vscode-cpptools Safe selected"}},
      {"cursorCachedData", {".config/Cursor/CachedData/8e2b3c/chrome/js/x"}, {"8e2b3c Safe selected"}},
      {"vscodeInsidersCodeCache", {".config/Code - Insiders/Code Cache/js/index"}, {"Code Cache Safe selected"}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.id);
    TempHome home;
    make_layout(home, c.layout);
    EXPECT_EQ(scan_and_select_safe(home, c.id), c.expected);
  }
}

// One line per entry that is kept or offered: "name safety", then for a
// kept one "keep" and why it is in use, as the card says it.
std::vector<std::string> describe_use(const CatState& cat) {
  static const char* const kLevels[] = {"Safe", "Caution", "Risky"};
  std::vector<std::string> out;
  for (const Item& item : cat.items) {
    std::string line = item.name + " " + kLevels[item.safety];
    if (item.keep_hint) line += " keep";
    if (const std::string why = version_note(item); !why.empty()) line += " (" + why + ")";
    out.push_back(line);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> scan_in_use(const TempHome& home, const std::string& id) {
  catalog::set_projects_root(home.root());
  for (const CategoryDef& def : catalog::all()) {
    if (def.id != id) continue;
    App app;
    CatState cat;
    cat.def = def;
    app.scan_category(cat);
    return describe_use(cat);
  }
  ADD_FAILURE() << id << " is not in the catalog";
  return {};
}

// A version in use stays whatever its age: the tool's own default, the
// target of the tool's links, and the versions the projects' version files
// name. Files outside the tool's folders never make a version its default.
TEST(CatalogRowsTest, VersionsInUseAreKeptAndTheCardSaysWhy) {
  const std::vector<RowCase> cases = {
      // Every uv environment on 3.12 runs through the minor-version link.
      {"uvPython",
       {".local/share/uv/python/cpython-3.12.6-linux-x86_64-gnu/bin/python3",
        ".local/share/uv/python/cpython-3.12.8-linux-x86_64-gnu/bin/python3",
        ".local/share/uv/python/cpython-3.13.1-linux-x86_64-gnu/bin/python3",
        ".local/share/uv/python/cpython-3.12-linux-x86_64-gnu -> cpython-3.12.6-linux-x86_64-gnu"},
       {"cpython-3.12.6-linux-x86_64-gnu Risky keep (linked as cpython-3.12-linux-x86_64-gnu)",
        "cpython-3.12.8-linux-x86_64-gnu Risky keep", "cpython-3.13.1-linux-x86_64-gnu Risky keep"}},
      // `uv python pin --global`, and a project asking for a minor version.
      {"uvPython",
       {".local/share/uv/python/cpython-3.11.6-linux-x86_64-gnu/bin/python3",
        ".local/share/uv/python/cpython-3.11.9-linux-x86_64-gnu/bin/python3",
        ".local/share/uv/python/cpython-3.10.2-linux-x86_64-gnu/bin/python3",
        ".local/share/uv/python/cpython-3.10.4-linux-x86_64-gnu/bin/python3", ".config/uv/.python-version",
        "code/api/.python-version"},
       {"cpython-3.10.2-linux-x86_64-gnu Caution",
        "cpython-3.10.4-linux-x86_64-gnu Risky keep (the default of uv)",
        "cpython-3.11.6-linux-x86_64-gnu Risky keep (used by ~/code/api/.python-version)",
        "cpython-3.11.9-linux-x86_64-gnu Risky keep"}},
      {"sdkmanCandidates",
       {".sdkman/candidates/java/17.0.9-tem/bin/java", ".sdkman/candidates/java/21.0.1-tem/bin/java",
        ".sdkman/candidates/java/current -> 17.0.9-tem", ".sdkman/candidates/gradle/8.4/bin/gradle",
        ".sdkman/candidates/gradle/8.5/bin/gradle", "work/shop/.sdkmanrc"},
       {"gradle/8.4 Risky keep (used by ~/work/shop/.sdkmanrc)", "gradle/8.5 Risky keep",
        "java/17.0.9-tem Risky keep (the default of sdkman)", "java/21.0.1-tem Risky keep"}},
      // The default through an LTS alias, a project asking for a major version.
      {"nvmVersions",
       {".nvm/versions/node/v16.20.1/bin/node", ".nvm/versions/node/v16.20.2/bin/node",
        ".nvm/versions/node/v18.19.0/bin/node", ".nvm/versions/node/v18.20.0/bin/node",
        ".nvm/versions/node/v20.11.1/bin/node", ".nvm/alias/default", ".nvm/alias/lts/hydrogen", "code/web/.nvmrc"},
       {"v16.20.1 Caution", "v16.20.2 Risky keep (used by ~/code/web/.nvmrc)",
        "v18.19.0 Risky keep (the default of nvm)", "v18.20.0 Caution", "v20.11.1 Risky keep"}},
      {"fnmVersions",
       {".local/share/fnm/node-versions/v20.11.1/installation/bin/node",
        ".local/share/fnm/node-versions/v21.6.0/installation/bin/node",
        ".local/share/fnm/node-versions/v18.19.0/installation/bin/node",
        ".local/share/fnm/aliases/default -> ../node-versions/v20.11.1/installation", "code/app/.node-version"},
       {"v18.19.0 Risky keep (used by ~/code/app/.node-version)", "v20.11.1 Risky keep (the default of fnm)",
        "v21.6.0 Risky keep"}},
      {"voltaNode",
       {".volta/tools/image/node/18.19.0/bin/node", ".volta/tools/image/node/20.11.1/bin/node",
        ".volta/tools/image/node/16.20.2/bin/node", ".volta/tools/image/node/16.20.1/bin/node",
        ".volta/tools/user/platform.json", "code/shop/package.json"},
       {"16.20.1 Caution", "16.20.2 Risky keep (used by ~/code/shop/package.json)",
        "18.19.0 Risky keep (the default of Volta)", "20.11.1 Risky keep"}},
      {"rbenvVersions",
       {".rbenv/versions/3.2.2/bin/ruby", ".rbenv/versions/3.3.0/bin/ruby", ".rbenv/versions/3.1.4/bin/ruby",
        ".rbenv/version", "code/blog/.ruby-version"},
       {"3.1.4 Risky keep (used by ~/code/blog/.ruby-version)", "3.2.2 Risky keep (the default of rbenv)",
        "3.3.0 Risky keep"}},
      {"pyenvVersions",
       {".pyenv/versions/3.10.13/bin/python", ".pyenv/versions/3.11.7/bin/python", ".pyenv/versions/3.12.1/bin/python",
        ".pyenv/versions/3.9.18/bin/python", ".pyenv/version", "code/app/.python-version"},
       {"3.10.13 Risky keep (the default of pyenv)", "3.11.7 Risky keep (used by ~/code/app/.python-version)",
        "3.12.1 Risky keep", "3.9.18 Caution"}},
      // The card names the environments a version holds.
      {"pyenvVersions",
       {".pyenv/versions/3.12.1/envs/shop/pyvenv.cfg", ".pyenv/versions/3.12.1/envs/blog/pyvenv.cfg",
        ".pyenv/versions/shop -> 3.12.1/envs/shop", ".pyenv/versions/3.10.13/envs/old-api/pyvenv.cfg",
        ".pyenv/versions/3.13.0/bin/python", ".pyenv/versions/legacy/pyvenv.cfg"},
       {"3.10.13 Risky (environments inside: old-api)",
        "3.12.1 Risky keep (linked as shop · environments inside: blog, shop)", "3.13.0 Risky keep",
        "legacy Risky keep (a virtual environment)"}},
      {"asdfInstalls",
       {".asdf/installs/nodejs/18.19.0/bin/node", ".asdf/installs/nodejs/20.11.1/bin/node",
        ".asdf/installs/ruby/3.2.2/bin/ruby", ".asdf/installs/ruby/3.3.0/bin/ruby", ".tool-versions"},
       {"nodejs/18.19.0 Risky keep (the default of asdf)", "nodejs/20.11.1 Risky keep",
        "ruby/3.2.2 Risky keep (the default of asdf)", "ruby/3.3.0 Risky keep"}},
      {"miseInstalls",
       {".local/share/mise/installs/node/18.19.0/bin/node", ".local/share/mise/installs/node/20.11.1/bin/node",
        ".local/share/mise/installs/python/3.11.7/bin/python3", ".local/share/mise/installs/python/3.12.1/bin/python3",
        ".local/share/mise/installs/python/3.10.2/bin/python3", ".config/mise/config.toml", "code/app/mise.toml"},
       {"node/18.19.0 Risky keep (the default of mise)", "node/20.11.1 Risky keep",
        "python/3.10.2 Risky keep (used by ~/code/app/mise.toml)", "python/3.11.7 Risky keep (the default of mise)",
        "python/3.12.1 Risky keep"}},
      // mise links each partial version to an install: no link means use.
      {"miseInstalls",
       {".local/share/mise/installs/node/18.19.0/bin/node", ".local/share/mise/installs/node/18.20.0/bin/node",
        ".local/share/mise/installs/node/20.11.1/bin/node", ".local/share/mise/installs/node/18.19 -> 18.19.0",
        ".local/share/mise/installs/node/18 -> 18.20.0", ".local/share/mise/installs/node/20 -> 20.11.1"},
       {"node/18.19.0 Caution", "node/18.20.0 Caution", "node/20.11.1 Risky keep"}},
      {"rustupToolchains",
       {".rustup/toolchains/1.75.0-x86_64-unknown-linux-gnu/bin/rustc",
        ".rustup/toolchains/1.76.0-x86_64-unknown-linux-gnu/bin/rustc",
        ".rustup/toolchains/1.74.1-x86_64-unknown-linux-gnu/bin/rustc",
        ".rustup/toolchains/stable-x86_64-unknown-linux-gnu/bin/rustc", ".rustup/settings.toml"},
       {"1.74.1-x86_64-unknown-linux-gnu Caution",
        "1.75.0-x86_64-unknown-linux-gnu Risky keep (used by /home/ana/legacy)",
        "1.76.0-x86_64-unknown-linux-gnu Risky keep", "stable-x86_64-unknown-linux-gnu Risky keep (the default of rustup)"}},
      // ghcup sets a version through bin/ghc and the versioned link it names;
      // a versioned link alone is only an installed version's.
      {"ghcupGhc",
       {".ghcup/ghc/9.2.8/bin/ghc-9.2.8", ".ghcup/ghc/9.4.8/bin/ghc-9.4.8", ".ghcup/ghc/9.6.3/bin/ghc-9.6.3",
        ".ghcup/ghc/9.6.4/bin/ghc-9.6.4", ".ghcup/bin/ghc -> ghc-9.4.8",
        ".ghcup/bin/ghc-9.4.8 -> ../ghc/9.4.8/bin/ghc-9.4.8", ".ghcup/bin/ghc-9.2.8 -> ../ghc/9.2.8/bin/ghc-9.2.8"},
       {"9.2.8 Caution", "9.4.8 Risky keep (the default of ghcup)", "9.6.3 Caution", "9.6.4 Risky keep"}},
      {"ghcupHls",
       {".ghcup/hls/2.5.0.0/bin/haskell-language-server-wrapper", ".ghcup/hls/2.6.0.0/bin/haskell-language-server-wrapper",
        ".ghcup/hls/2.7.0.0/bin/haskell-language-server-wrapper",
        ".ghcup/bin/haskell-language-server-wrapper -> haskell-language-server-wrapper-2.5.0.0",
        ".ghcup/bin/haskell-language-server-wrapper-2.5.0.0 -> ../hls/2.5.0.0/bin/haskell-language-server-wrapper"},
       {"2.5.0.0 Risky keep (the default of ghcup)", "2.6.0.0 Caution", "2.7.0.0 Risky keep"}},
      // An IntelliJ project names its JDK as the IDE named it on download.
      {"ideJdks",
       {".jdks/corretto-17.0.8/bin/java", ".jdks/corretto-17.0.9/bin/java", ".jdks/corretto-21.0.1/bin/java",
        ".jdks/openjdk-22/bin/java", "code/shop/.idea/misc.xml", "code/notes/.idea/misc.xml"},
       {"corretto-17.0.8 Caution", "corretto-17.0.9 Risky keep (used by ~/code/shop/.idea/misc.xml)",
        "corretto-21.0.1 Risky keep", "openjdk-22 Risky keep"}},
  };
  // What the tools' files say, by file name.
  const std::vector<std::pair<std::string, std::string>> contents = {
      {".config/uv/.python-version", "3.10\n"},
      {"code/api/.python-version", "3.11.6\n"},
      {"work/shop/.sdkmanrc", "# Enable auto-env through the sdkman_auto_env config\ngradle=8.4\n"},
      {".nvm/alias/default", "lts/hydrogen\n"},
      {".nvm/alias/lts/hydrogen", "v18.19.0\n"},
      {"code/web/.nvmrc", "16\n"},
      {"code/app/.node-version", "v18.19.0\n"},
      {".volta/tools/user/platform.json", R"({"node":{"runtime":"18.19.0","npm":null},"pnpm":null,"yarn":null})"},
      {"code/shop/package.json", R"({"name":"shop","volta":{"node":"16.20.2","npm":"8.19.4"}})"},
      {".rbenv/version", "3.2.2\n"},
      {"code/blog/.ruby-version", "ruby-3.1.4\n"},
      {".pyenv/version", "3.10.13\n"},
      {"code/app/.python-version", "3.11\n"},
      {".tool-versions", "nodejs 18.19.0 # the LTS\nruby 3.2.2\n"},
      {".config/mise/config.toml", "[settings]\nexperimental = true\n\n[tools]\nnode = \"18\"\npython = [\"3.11\"]\n"},
      {"code/app/mise.toml", "[tools]\npython = { version = \"3.10\", virtualenv = \".venv\" }\n"},
      {".rustup/settings.toml",
       "version = \"12\"\ndefault_toolchain = \"stable-x86_64-unknown-linux-gnu\"\nprofile = \"default\"\n\n"
       "[overrides]\n\"/home/ana/legacy\" = \"1.75.0-x86_64-unknown-linux-gnu\"\n"},
      {"code/shop/.idea/misc.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project version=\"4\">\n  <component "
       "name=\"ProjectRootManager\" version=\"2\" languageLevel=\"JDK_17\" default=\"true\" "
       "project-jdk-name=\"corretto-17\" project-jdk-type=\"JavaSDK\">\n    <output url=\"file://$PROJECT_DIR$/out\" "
       "/>\n  </component>\n</project>\n"},
      // PyCharm names a Python there; that is no JDK, whatever it is called.
      {"code/notes/.idea/misc.xml",
       "<project version=\"4\">\n  <component name=\"ProjectRootManager\" version=\"2\" "
       "project-jdk-name=\"corretto-17.0.8\" project-jdk-type=\"Python SDK\" />\n</project>\n"},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.id);
    TempHome home;
    make_layout(home, c.layout);
    for (const auto& [rel, content] : contents)
      if (std::find(c.layout.begin(), c.layout.end(), rel) != c.layout.end()) home.write(rel, content);
    EXPECT_EQ(scan_in_use(home, c.id), c.expected);
  }
}

// Each JetBrains IDE writes the install it last ran from into ".home" in
// its system folder. After a rollback in Toolbox that is an older build
// than the newest of its channel: kept, with its plugins, the card naming
// the IDE. A Toolbox 2 install in apps/<name> is the IDE itself: neither
// it nor anything in it is listed, while the builds Toolbox 1 left beside
// it still are. A record may reach its build through a link on the way. A
// record naming no absolute path, or a build not listed, changes nothing.
TEST(CatalogRowsTest, TheToolboxBuildAnIdeRunsFromIsKept) {
  TempHome home;
  const std::string apps = ".local/share/JetBrains/Toolbox/apps/";
  make_layout(home, {apps + "IDEA-U/ch-0/232.10227.8/bin/idea.sh", apps + "IDEA-U/ch-0/232.10227.8.plugins/lombok/x.jar",
                     apps + "IDEA-U/ch-0/233.11799.241/bin/idea.sh", apps + "IDEA-U/ch-0/231.9011.34/bin/idea.sh",
                     apps + "AndroidStudio/ch-0/223.8836.35/bin/studio.sh",
                     apps + "AndroidStudio/ch-0/231.9392.1/bin/studio.sh",
                     apps + "PyCharm-P/ch-0/232.9559.58/bin/pycharm.sh",
                     apps + "PyCharm-P/ch-0/233.11799.259/bin/pycharm.sh",
                     apps + "webstorm/bin/webstorm.sh", apps + "webstorm/product-info.json",
                     apps + "webstorm/plugins/vuejs/lib/vuejs.jar", apps + "CLion/ch-0/232.8660.186/bin/clion.sh",
                     apps + "CLion/ch-0/233.13135.93/bin/clion.sh", "alias/home -> .."});
  home.write(".cache/JetBrains/IntelliJIdea2023.2/.home", home.path(apps + "IDEA-U/ch-0/232.10227.8") + "\n");
  home.write(".cache/JetBrains/IntelliJIdea2023.3/.home", home.path(apps + "IDEA-U/ch-0/233.11799.241"));
  home.write(".cache/JetBrains/WebStorm2024.1/.home", home.path(apps + "webstorm"));
  home.write(".cache/JetBrains/PyCharm2023.2/.home", apps + "PyCharm-P/ch-0/232.9559.58");
  home.write(".cache/Google/AndroidStudio2022.3/.home", home.path(apps + "AndroidStudio/ch-0/223.8836.35/"));
  home.write(".cache/JetBrains/CLion2023.2/.home", home.path("alias/home/" + apps + "CLion/ch-0/232.8660.186"));
  EXPECT_EQ(scan_in_use(home, "jetbrainsToolboxBuilds"),
            (std::vector<std::string>{
                "AndroidStudio/ch-0/223.8836.35 Risky keep (used by ~/.cache/Google/AndroidStudio2022.3)",
                "AndroidStudio/ch-0/231.9392.1 Risky keep",
                "CLion/ch-0/232.8660.186 Risky keep (used by ~/.cache/JetBrains/CLion2023.2)",
                "CLion/ch-0/233.13135.93 Risky keep",
                "IDEA-U/ch-0/231.9011.34 Caution",
                "IDEA-U/ch-0/232.10227.8 Risky keep (used by ~/.cache/JetBrains/IntelliJIdea2023.2)",
                "IDEA-U/ch-0/232.10227.8.plugins Risky keep (used by ~/.cache/JetBrains/IntelliJIdea2023.2)",
                "IDEA-U/ch-0/233.11799.241 Risky keep (used by ~/.cache/JetBrains/IntelliJIdea2023.3)",
                "PyCharm-P/ch-0/232.9559.58 Caution",
                "PyCharm-P/ch-0/233.11799.259 Risky keep",
            }));
}

// JAVA_HOME names the JDK in use, directly, through a link to it or through
// a link on the way to it (a home reached as /home and as /var/home).
TEST(CatalogRowsTest, TheJdkJavaHomeNamesIsKept) {
  for (const char* java_home : {".jdks/temurin-17.0.8", ".jdks/temurin-17.0.8/", "opt/jdk", "alias/home/.jdks/temurin-17.0.8"}) {
    SCOPED_TRACE(java_home);
    TempHome home;
    make_layout(home, {".jdks/temurin-17.0.8/bin/java", ".jdks/temurin-17.0.9/bin/java",
                       ".jdks/temurin-21.0.1/bin/java", "opt/jdk -> ../.jdks/temurin-17.0.8", "alias/home -> .."});
    set_env("JAVA_HOME", home.path(java_home).c_str());
    EXPECT_EQ(scan_in_use(home, "ideJdks"),
              (std::vector<std::string>{"temurin-17.0.8 Risky keep (the default of JAVA_HOME)",
                                        "temurin-17.0.9 Caution", "temurin-21.0.1 Risky keep"}));
  }
  set_env("JAVA_HOME", nullptr);
}

int64_t allocated(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_blocks) * 512 : -1;
}

// Bazel's and Nix's links beside their project files are shown, each left to
// its tool: a link is never followed by the search, and what it points to is
// measured only where no other row counts it (Nix's store, outside the home;
// Bazel's output base lies in ~/.cache/bazel, which the Bazel row measures).
TEST(CatalogRowsTest, BazelAndNixLinksAreShownNeverFollowedAndLeftToTheirTools) {
  TempHome home;
  // A store of its own outside the home, removed however the test ends.
  struct Store {
    std::string path;
    ~Store() {
      if (!path.empty()) remove_tree(path);
    }
  } made;
  char store_template[] = "/tmp/brellvane-store-XXXXXX";
  ASSERT_NE(::mkdtemp(store_template), nullptr);
  made.path = store_template;
  const std::string store = made.path;
  const std::string built = store + "/abc-hello";
  ::mkdir(built.c_str(), 0755);
  ::mkdir((built + "/bin").c_str(), 0755);
  {
    const std::string file = built + "/bin/hello";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string bytes(64 * 1024, 'h');
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  const std::string out = home.path(".cache/bazel/_bazel_ana/1f2e/execroot/_main/bazel-out");
  make_layout(home, {"code/bz/MODULE.bazel", ".cache/bazel/_bazel_ana/1f2e/execroot/_main/bazel-out/k8/bin/app",
                     ".cache/bazel/_bazel_ana/1f2e/execroot/_main/bazel-out/k8/bin/node_modules/x/index.js",
                     "code/bz/bazel-bin -> " + out + "/k8/bin", "code/bz/bazel-out -> " + out, "code/nx/flake.nix",
                     "code/nx/result -> " + built, "code/lone/result -> " + built, "code/lone/bazel-bin -> " + out,
                     "code/dir/flake.nix", "code/dir/result/notes.txt"});
  catalog::set_projects_root(home.root());
  std::map<std::string, std::vector<std::string>> found;
  std::map<std::string, int64_t> sizes;
  for (const CategoryDef& def : catalog::all()) {
    if (def.id != "bazelLinks" && def.id != "nixResults" && def.id != "nodeModules") continue;
    App app;
    CatState cat;
    cat.def = def;
    app.scan_category(cat);
    app.select_all_safe(cat);
    for (const Item& item : cat.items) {
      EXPECT_FALSE(item.selected) << item.path;
      if (def.id != "nodeModules") {
        EXPECT_TRUE(item.left_to_its_tool()) << item.path;
      }
      found[def.id].push_back(item.name);
      sizes[item.path] = item.size;
    }
  }
  for (auto& [id, names] : found) std::sort(names.begin(), names.end());
  EXPECT_EQ(found["bazelLinks"], (std::vector<std::string>{"bz/bazel-bin", "bz/bazel-out"}));
  EXPECT_EQ(found["nixResults"], std::vector<std::string>{"nx/result"});
  EXPECT_EQ(found["nodeModules"], std::vector<std::string>{}) << "no link is followed";
  EXPECT_EQ(sizes[home.path("code/bz/bazel-bin")], 0);
  EXPECT_EQ(sizes[home.path("code/nx/result")], allocated(built) + allocated(built + "/bin") +
                                                     allocated(built + "/bin/hello"));
  EXPECT_GT(sizes[home.path("code/nx/result")], 64 * 1024 - 1);
  catalog::set_projects_root("");
}

// Ollama's store with two models made of one shared part, and a part no
// model names.
struct OllamaHome {
  explicit OllamaHome(const TempHome& home) {
    const std::string blobs = ".ollama/models/blobs/";
    weights = home.write(blobs + "sha256-aaaa", std::string(256 * 1024, 'w'));
    llama_params = home.write(blobs + "sha256-bbbb", std::string(8 * 1024, 'p'));
    own_params = home.write(blobs + "sha256-cccc", std::string(16 * 1024, 'q'));
    orphan = home.write(blobs + "sha256-dddd", std::string(4 * 1024, 'o'));
    auto manifest = [](const char* config, const char* layer) {
      return std::string(R"({"schemaVersion":2,"config":{"digest":"sha256:)") + config +
             R"(","size":1},"layers":[{"digest":"sha256:aaaa","size":262144},{"digest":"sha256:)" + layer +
             R"(","size":1},{"digest":"sha256:../../../etc","size":1}]})";
    };
    llama = home.write(".ollama/models/manifests/registry.ollama.ai/library/llama3/latest", manifest("bbbb", "bbbb"));
    mine = home.write(".ollama/models/manifests/registry.ollama.ai/ana/assistant/q4", manifest("cccc", "cccc"));
  }
  std::string weights, llama_params, own_params, orphan, llama, mine;
};

// PATH for the length of a test: the tools a test puts there are the only
// ones found.
class PathFor {
 public:
  explicit PathFor(const std::string& value) {
    if (const char* old = std::getenv("PATH")) m_old = old;
    set_env("PATH", value.c_str());
  }
  ~PathFor() { set_env("PATH", m_old.empty() ? nullptr : m_old.c_str()); }
  PathFor(const PathFor&) = delete;
  PathFor& operator=(const PathFor&) = delete;

 private:
  std::string m_old;
};

CatState scanned_models(const TempHome& home, App& app) {
  catalog::set_projects_root(home.root());
  CatState cat;
  for (const CategoryDef& d : catalog::all())
    if (d.id == "ollamaModels") cat.def = d;
  EXPECT_EQ(cat.def.id, "ollamaModels");
  app.scan_category(cat);
  return cat;
}

// Two models made of one shared part: each entry is what removing that model
// frees, the shared part is counted once and kept while a model uses it,
// and where Ollama is not installed a clean leaves all of it to Ollama.
TEST(CatalogRowsTest, OllamaListsEachModelAndKeepsThePartsModelsShare) {
  TempHome home;
  const OllamaHome store(home);
  const PathFor path(home.mkdir("bin"));
  App app;
  CatState cat = scanned_models(home, app);
  std::map<std::string, int64_t> sizes;
  for (const Item& item : cat.items) sizes[item.name] = item.size;
  EXPECT_EQ(sizes, (std::map<std::string, int64_t>{
                       {"llama3:latest", allocated(store.llama) + allocated(store.llama_params)},
                       {"ana/assistant:q4", allocated(store.mine) + allocated(store.own_params)},
                       {"sha256-aaaa", allocated(store.weights)},
                       {"sha256-dddd", allocated(store.orphan)},
                   }));
  EXPECT_EQ(describe_use(cat), (std::vector<std::string>{
                                   "ana/assistant:q4 Risky", "llama3:latest Risky",
                                   "sha256-aaaa Risky keep (used by ana/assistant:q4, llama3:latest)",
                                   "sha256-dddd Risky"}));

  app.select_all_safe(cat);
  for (const Item& item : cat.items) EXPECT_FALSE(item.selected) << item.name;
  for (Item& item : cat.items) item.selected = item.name == "llama3:latest";
  app.m_cats = {cat};
  app.do_clean();
  for (const std::string& path : {store.llama, store.llama_params, store.weights})
    EXPECT_GE(allocated(path), 0) << path << " is Ollama's to remove";
  for (const Item& item : app.m_cats[0].items) {
    EXPECT_TRUE(item.left_to_its_tool()) << item.name;
    EXPECT_TRUE(item.extras().removal.empty()) << item.name;
    EXPECT_EQ(item.extras().tool_command, item.name.starts_with("sha256-") ? "ollama rm" : "ollama rm " + item.name);
  }
}

// How a stand-in for Ollama answers `ollama list` for the store in the home:
// llama3:latest by the ID of its manifest there, while it is there.
#define OLLAMA_LISTS_THE_HOMES_LLAMA                                                       \
  "if [ \"$1\" = list ]; then\n"                                                          \
  "  echo 'NAME              ID              SIZE      MODIFIED'\n"                        \
  "  m=\"$HOME/.ollama/models/manifests/registry.ollama.ai/library/llama3/latest\"\n"     \
  "  [ -f \"$m\" ] && echo \"llama3:latest     $(sha256sum \"$m\" | cut -c1-12)    4.7 GB    2 days ago\"\n" \
  "  exit 0\n"                                                                            \
  "fi\n"

// A stand-in for Ollama's command that does what `ollama rm NAME` does to
// the store for the one model it knows, llama3:latest (its manifest and
// the part only it uses), and notes every call in ~/ollama.log.
constexpr const char* kOllamaRemoves = "#!/bin/sh\nprintf '%s\\n' \"$*\" >>\"$HOME/ollama.log\"\n" OLLAMA_LISTS_THE_HOMES_LLAMA R"(
if [ "$1" = rm ] && [ "$2" = llama3:latest ]; then
  rm "$HOME/.ollama/models/manifests/registry.ollama.ai/library/llama3/latest" \
     "$HOME/.ollama/models/blobs/sha256-bbbb"
  echo "deleted 'llama3:latest'"
  exit 0
fi
echo "Error: model '$2' not found" >&2
exit 1
)";

// Ollama whose server serves another store, with a llama3:latest of its own
// that `ollama rm` would remove (here: the copy in the home, to show it).
constexpr const char* kOllamaServesAnotherStore = R"(#!/bin/sh
printf '%s\n' "$*" >>"$HOME/ollama.log"
if [ "$1" = list ]; then
  echo 'NAME              ID              SIZE      MODIFIED'
  echo 'llama3:latest     365c0bd3c000    4.7 GB    2 days ago'
  exit 0
fi
rm -f "$HOME/.ollama/models/manifests/registry.ollama.ai/library/llama3/latest"
)";

// Ollama as it answers when its server does not run.
constexpr const char* kOllamaWithoutServer = R"(#!/bin/sh
printf '%s\n' "$*" >>"$HOME/ollama.log"
echo "Error: could not connect to ollama app, is it running?" >&2
exit 1
)";

std::string install_standin(const TempHome& home, const char* script) {
  const std::string program = home.write("bin/ollama", script);
  EXPECT_EQ(::chmod(program.c_str(), 0755), 0);
  return program;
}

// Where Ollama is installed, a model the user selects goes through its own
// command, given the model's name as one argument and no shell; the part
// another model still uses stays, and the space the model took is what
// the footer reports freed. A manifest whose name Ollama would read as an
// option or as another model stays left to Ollama.
TEST(CatalogRowsTest, OllamaRemovesTheModelsSelectedWhereItIsInstalled) {
  if (::access(tool_removal::OLLAMA_SYSTEM_HOME, F_OK) == 0)
    GTEST_SKIP() << "a system-wide Ollama server on this machine: the models are left to it";
  TempHome home;
  const OllamaHome store(home);
  const std::string odd = home.write(".ollama/models/manifests/registry.ollama.ai/library/-rf/latest", "{}");
  const std::string program = install_standin(home, kOllamaRemoves);
  const PathFor path(home.path("bin") + ":/usr/bin:/bin");
  I18n::instance().set_language("en");
  App app;
  CatState cat = scanned_models(home, app);
  int64_t llama_size = -1;
  for (Item& item : cat.items) {
    SCOPED_TRACE(item.name);
    if (item.name == "llama3:latest" || item.name == "ana/assistant:q4") {
      EXPECT_FALSE(item.left_to_its_tool());
      EXPECT_EQ(item.extras().removal, (std::vector<std::string>{program, "rm", item.name}));
      EXPECT_EQ(app.item_location_line(item), "Removed by running: ollama rm " + item.name) << "the card says so";
    } else {
      EXPECT_TRUE(item.left_to_its_tool());
      EXPECT_TRUE(item.extras().removal.empty());
    }
    if (item.name == "llama3:latest") llama_size = item.size;
  }
  ASSERT_GT(llama_size, 0);
  app.select_all_safe(cat);
  for (const Item& item : cat.items) EXPECT_FALSE(item.selected) << item.name << " is Risky";

  for (Item& item : cat.items) item.selected = item.name == "llama3:latest" || item.name == "-rf:latest";
  app.m_cats = {cat};
  app.do_clean();
  EXPECT_EQ(read_file(home.path("ollama.log")), "list\nrm llama3:latest\n");
  EXPECT_LT(allocated(store.llama), 0);
  EXPECT_LT(allocated(store.llama_params), 0);
  for (const std::string& kept : {store.weights, store.mine, store.own_params, store.orphan, odd})
    EXPECT_GE(allocated(kept), 0) << kept;
  std::vector<std::string> names;
  for (const Item& item : app.m_cats[0].items) names.push_back(item.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"-rf:latest", "ana/assistant:q4", "sha256-aaaa", "sha256-dddd"}));
  EXPECT_EQ(app.m_status_message, fmt::bytes(llama_size) + " freed");
  EXPECT_TRUE(app.m_manual.empty());
}

// A removal Ollama refuses, or one its command says it made while the
// model is still there, deletes nothing by hand: the model stays listed at
// its size, and the list of what to remove by hand gives Ollama's own words
// and its command.
TEST(CatalogRowsTest, AModelOllamaDoesNotRemoveStaysWithOllamasWords) {
  if (::access(tool_removal::OLLAMA_SYSTEM_HOME, F_OK) == 0)
    GTEST_SKIP() << "a system-wide Ollama server on this machine: the models are left to it";
  struct Case {
    const char* label;
    const char* script;
    const char* reason;
  };
  const Case cases[] = {
      {"no server", kOllamaWithoutServer,
       "ollama did not remove it: Error: could not connect to ollama app, is it running?"},
      {"says done, removes nothing", "#!/bin/sh\n" OLLAMA_LISTS_THE_HOMES_LLAMA "exit 0\n", "ollama did not remove it"},
      {"never ends", "#!/bin/sh\n" OLLAMA_LISTS_THE_HOMES_LLAMA "exec sleep 600\n", "ollama did not answer in time"},
      {"listing never ends", "#!/bin/sh\nexec sleep 600\n", "ollama did not answer in time"},
      // A server serving another store (OLLAMA_MODELS set where the window
      // does not see it) holds its own llama3:latest: `ollama rm` would
      // remove that copy, so it is never run.
      {"serves another store", kOllamaServesAnotherStore, "ollama did not remove it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempHome home;
    const OllamaHome store(home);
    install_standin(home, c.script);
    const PathFor path(home.path("bin") + ":/usr/bin:/bin");
    I18n::instance().set_language("en");
    App app;
    // A tool that never ends is given up; the limit is the clean's own.
    app.m_delete_seconds = 3;
    CatState cat = scanned_models(home, app);
    int64_t llama_size = -1;
    for (Item& item : cat.items) {
      item.selected = item.name == "llama3:latest";
      if (item.selected) llama_size = item.size;
    }
    app.m_cats = {cat};
    app.do_clean();
    if (c.script == kOllamaServesAnotherStore) {
      EXPECT_EQ(read_file(home.path("ollama.log")), "list\n") << "its removal was never asked for";
    }
    for (const std::string& kept : {store.llama, store.llama_params, store.weights})
      EXPECT_GE(allocated(kept), 0) << kept;
    ASSERT_EQ(app.m_manual.size(), 1u);
    EXPECT_EQ(app.m_manual[0].name, "llama3:latest");
    EXPECT_EQ(app.m_manual[0].extras().detail, c.reason);
    EXPECT_EQ(app.m_manual[0].extras().tool_command, "ollama rm llama3:latest");
    EXPECT_EQ(app.m_manual[0].extras().fix_command, "ollama rm llama3:latest");
    const auto listed = std::find_if(app.m_cats[0].items.begin(), app.m_cats[0].items.end(),
                                     [](const Item& item) { return item.name == "llama3:latest"; });
    ASSERT_NE(listed, app.m_cats[0].items.end());
    EXPECT_EQ(listed->size, llama_size);
    EXPECT_FALSE(listed->selected);
    EXPECT_EQ(app.m_status_message, fmt::bytes(0) + " freed, " + fmt::bytes(llama_size) + " could not be deleted");
  }
}

// The server of a remote editor is named after the commit it was built
// from, so the one kept is the one used last, whatever the names say.
TEST(CatalogRowsTest, RemoteEditorServersKeepTheMostRecentlyUsed) {
  // Covers both layouts of server folders, the newer cli/servers and the older bin.
  for (const char* folder : {".vscode-server/cli/servers", ".cursor-server/cli/servers", ".vscode-server/bin"}) {
    SCOPED_TRACE(folder);
    TempHome home;
    const std::string base = std::string(folder) + "/";
    // Sorted as text, Stable-fee1edb4 would be the last of the three, so a choice by name would
    // not give the expected result. lru.json is a plain file beside the servers and must not
    // become an entry.
    make_layout(home, {base + "Stable-fee1edb4/server/node", base + "Stable-0a1b2c3d/server/node",
                       base + "Stable-e170252f/server/node", base + "lru.json"});
    // One reading of the clock serves all three folders, so their ages are exactly 90 days, one
    // hour and 30 days; 86400 is the number of seconds in a day.
    const time_t now = ::time(nullptr);
    // The times are set after make_layout, which would otherwise overwrite them. Only the server
    // folder itself is dated back; the files below it keep their fresh times, so the expected
    // result needs the date of the folder and not that of its contents.
    set_mtime(home.path(base + "Stable-fee1edb4"), now - 90 * 86400);
    set_mtime(home.path(base + "Stable-0a1b2c3d"), now - 3600);  // the one in use
    set_mtime(home.path(base + "Stable-e170252f"), now - 30 * 86400);
    std::string id;
    // The root is set before the catalog is read, so that the search by path runs over the rows of
    // this home. The helper sets the same root again further down, which causes no second rebuild.
    catalog::set_projects_root(home.root());
    for (const CategoryDef& d : catalog::all())
      if (d.path == home.path(folder)) id = d.id;
    // Stops the turn's test at its cause; an empty id would only fail later, as one that is not in
    // the catalog.
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(scan_and_select_safe(home, id), (std::vector<std::string>{"Stable-0a1b2c3d Risky keep",
                                                                       "Stable-e170252f Caution",
                                                                       "Stable-fee1edb4 Caution"}));
  }
}

// What the project search takes for a tool's output: the names it knows,
// CLion's cmake-build-<profile> folders by their start, and .NET's bin and
// obj only beside a project file; each proven by its tool's marker.
TEST(CatalogRowsTest, ProjectSearchFindsTheNewOutputsByTheirToolsMarkers) {
  // Same shape as RowCase, but the layouts are whole projects below code/, and the home itself is
  // the projects folder that gets searched.
  struct Case {
    const char* id;
    std::vector<std::string> layout;
    std::vector<std::string> expected;
  };
  // An entry is named by its last two path parts, so code/Shop/bin gives "Shop/bin". A known name
  // without proof from its tool is still listed, but as Caution and unselected: photos/_build has
  // nothing beside it, while ex/_build lies next to mix.exs and is Safe. The names bin and obj are
  // stricter: scripts/bin has no project file beside it and gives no entry at all.
  const std::vector<Case> cases = {
      {"buildDirs",
       {"code/engine/CMakeLists.txt", "code/engine/cmake-build-asan/CMakeCache.txt",
        "code/engine/cmake-build-debug-gcc/build.ninja", "code/Shop/Shop.csproj", "code/Shop/bin/Debug/net8.0/Shop.dll",
        "code/Shop/obj/project.assets.json", "code/scripts/bin/deploy.sh", "code/scripts/bin/node_modules/x/package.json",
        "code/hs/hs.cabal", "code/hs/dist-newstyle/cache/plan.json", "code/zig/build.zig", "code/zig/zig-out/bin/app",
        "code/zig/.zig-cache/h/x", "code/ex/mix.exs", "code/ex/_build/dev/lib/x", "code/swift/Package.swift",
        "code/swift/.build/debug/app", "code/kt/build.gradle.kts", "code/kt/.kotlin/sessions/x",
        "code/sam/template.yaml", "code/sam/.aws-sam/build/x", "code/nitro/package.json", "code/nitro/.output/server/x",
        "code/photos/_build/holiday.jpg"},
       {"Shop/bin Safe selected", "Shop/obj Safe selected", "engine/cmake-build-asan Safe selected",
        "engine/cmake-build-debug-gcc Safe selected", "ex/_build Safe selected", "hs/dist-newstyle Safe selected",
        "kt/.kotlin Safe selected", "nitro/.output Safe selected", "photos/_build Caution", "sam/.aws-sam Safe selected",
        "swift/.build Safe selected", "zig/.zig-cache Safe selected", "zig/zig-out Safe selected"}},
      // A bin folder that is not .NET's is searched like any folder; .NET's is not entered.
      {"nodeModules", {"code/scripts/bin/tools/node_modules/x/package.json", "code/Shop/Shop.csproj",
                       "code/Shop/bin/tools/node_modules/y/package.json"},
       {"tools/node_modules Caution"}},
      {"webCaches",
       {"code/mono/nx.json", "code/mono/.nx/cache/x", "code/docs/docusaurus.config.js", "code/docs/.docusaurus/x",
        "code/worker/wrangler.toml", "code/worker/.wrangler/state/x"},
       {"docs/.docusaurus Safe selected", "mono/.nx Safe selected", "worker/.wrangler Safe selected"}},
      {"vendored", {"code/infra/terragrunt.hcl", "code/infra/.terragrunt-cache/abc/x"},
       {"infra/.terragrunt-cache Caution"}},
      {"testOutput", {"code/lib/pyproject.toml", "code/lib/htmlcov/status.json", "code/lib/htmlcov/index.html"},
       {"lib/htmlcov Safe selected"}},
      {"pycache", {"code/lib/pyproject.toml", "code/lib/.hypothesis/examples/x"}, {"lib/.hypothesis Safe selected"}},
      {"venvs", {"code/lib/noxfile.py", "code/lib/.nox/tests/pyvenv.cfg"}, {"lib/.nox Caution"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TempHome home;
    make_layout(home, c.layout);
    // These rows need no folder of their own. The projects folder is the home, which exists, so
    // the id is found whatever the layout holds, and a wrong result shows up in the list of
    // entries.
    EXPECT_EQ(scan_and_select_safe(home, c.id), c.expected);
  }
}

// Each further tool output is Safe beside (or holding) its tool's file, held
// at Caution as a look-alike without it; names that mean something only
// beside a project file (deps, site, book) are not even listed elsewhere,
// and folders whose names prove nothing (public, output, _freeze, .vagrant,
// .expo-shared) never are.
TEST(CatalogRowsTest, ProjectSearchProvesFurtherOutputsAndLeavesLookAlikes) {
  struct Case {
    const char* id;
    std::vector<std::string> layout;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"buildDirs",
       {"code/cpp/vcpkg.json", "code/cpp/vcpkg_installed/x64-linux/lib/x", "code/fw/platformio.ini",
        "code/fw/.pio/build/project.checksum", "code/fw/.pio/libdeps/esp32/ArduinoJson/x", "code/nopio/.pio/build/x",
        "code/old4/platformio.ini", "code/old4/.pioenvs/x", "code/m/builddir/meson-private/coredata.dat",
        "code/m/builddir/build.ninja", "code/m2/builddir/meson-private/notes.txt", "code/c/.cache/clangd/index/a.idx",
        "code/c/.cache/other/build/CMakeCache.txt", "code/d/.cache/clangd/index/a.idx", "code/infra/cdk.json", "code/infra/cdk.out/manifest.json", "code/fn/serverless.ts",
        "code/fn/.serverless/x.zip", "code/py/setup.py", "code/py/.eggs/x", "code/py/src/py.egg-info/PKG-INFO",
        "code/notes/notes.egg-info/todo.txt", "code/game/project.godot", "code/game/.godot/imported/x",
        "code/sc/hello.scala", "code/sc/.scala-build/x", "code/cl/deps.edn", "code/cl/.cpcache/x",
        "code/c/compile_commands.json", "code/c/.ccls-cache/x", "code/docs/mkdocs.yml", "code/docs/site/index.html",
        "code/blog/_config.yml", "code/blog/_site/index.html", "code/web/site/index.html", "code/mybook/book/ch1.md",
        "code/web/public/logo.png", "code/web/output/report.pdf", "code/xm/.xmake/x", "code/old/zig-cache/x",
        "code/vc/.vercel/output/config.json", "code/vc/.vercel/project.json"},
       {".cache/clangd Caution", ".cache/clangd Safe selected", ".pio/build Caution", ".pio/build Safe selected",
        ".vercel/output Safe selected", "blog/_site Safe selected", "c/.ccls-cache Safe selected",
        "cl/.cpcache Safe selected", "cpp/vcpkg_installed Safe selected", "docs/site Caution",
        "fn/.serverless Safe selected", "game/.godot Safe selected", "infra/cdk.out Safe selected",
        "m/builddir Safe selected", "notes/notes.egg-info Caution", "old/zig-cache Caution",
        "old4/.pioenvs Safe selected", "py/.eggs Safe selected", "sc/.scala-build Safe selected",
        "src/py.egg-info Safe selected", "xm/.xmake Caution"}},
      {"webCaches",
       {"code/app/package.json", "code/app/.vinxi/x", "code/app/.tanstack/x", "code/mob/app.json", "code/mob/.expo/x",
        "code/mob/.expo-shared/assets.json", "code/desk/forge.config.ts", "code/desk/.webpack/main/x",
        "code/q/_quarto.yml", "code/q/.quarto/x", "code/q/_freeze/x", "code/vm/.vagrant/machines/x",
        "code/loose/.react-router/x", "code/n/netlify.toml", "code/n/.netlify/functions-serve/f/x",
        "code/n/.netlify/state.json", "code/hugo/hugo.toml", "code/hugo/resources/_gen/images/x",
        "code/hugo/resources/logo.png", "code/elsewhere/output/config.json"},
       {".netlify/functions-serve Safe selected", "app/.tanstack Safe selected",
        "app/.vinxi Safe selected", "desk/.webpack Safe selected", "loose/.react-router Caution",
        "mob/.expo Safe selected", "q/.quarto Safe selected", "resources/_gen Safe selected"}},
      {"vendored",
       {"code/ex/mix.exs", "code/ex/mix.lock", "code/ex/deps/jason/x", "code/half/mix.exs", "code/half/deps/x",
        "code/ml/_opam/.opam-switch/switch-state", "code/lean/lakefile.toml", "code/lean/.lake/packages/x",
        "code/px/pixi.toml", "code/px/.pixi/envs/default/x", "code/js/.yarn/install-state.gz",
        "code/js/.yarn/unplugged/esbuild/x", "code/js/.yarn/cache/left-pad.zip", "code/misc/cache/x",
        "code/misc/unplugged/x", "code/fw/platformio.ini", "code/fw/.pio/libdeps/esp32/ArduinoJson/x",
        "code/fw/.pio/build/project.checksum", "code/old4/platformio.ini", "code/old4/.piolibdeps/x"},
       {".pio/libdeps Caution", ".yarn/cache Caution", ".yarn/unplugged Caution", "ex/deps Caution", "lean/.lake Caution",
        "ml/_opam Caution", "old4/.piolibdeps Caution", "px/.pixi Caution"}},
      // A notebook's checkpoint may be its only earlier copy.
      {"pycache",
       {"code/lib/pyproject.toml", "code/lib/.pytype/x", "code/re/.pyre_configuration", "code/re/.pyre/x",
        "code/nb/analysis.ipynb", "code/nb/.ipynb_checkpoints/analysis-checkpoint.ipynb",
        "code/nb/.virtual_documents/analysis.ipynb.py", "code/loose/.virtual_documents/x.py"},
       {"lib/.pytype Safe selected", "loose/.virtual_documents Caution", "nb/.ipynb_checkpoints Caution",
        "nb/.virtual_documents Safe selected", "re/.pyre Safe selected"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TempHome home;
    make_layout(home, c.layout);
    EXPECT_EQ(scan_and_select_safe(home, c.id), c.expected);
  }
}

// The further rows list what their tools leave as one entry each: a model of
// LM Studio by publisher and name, npx's installs by hash, a machine of Lima
// (never its keys), Docker Desktop's disk; the machines are their tools' to
// remove and "Safe ones" never takes them.
TEST(CatalogRowsTest, FurtherRowsListOneEntryPerModelInstallOrMachine) {
  struct Case {
    const char* id;
    std::vector<std::string> layout;
    std::vector<std::string> expected;
    std::vector<std::pair<const char*, std::string>> env = {};  // "~" stands for the home
  };
  const std::vector<Case> cases = {
      {"lmstudioModels",
       {".lmstudio/models/lmstudio-community/Qwen3-8B-GGUF/q4.gguf", ".lmstudio/models/bartowski/gemma-3-GGUF/q8.gguf",
        ".lmstudio/models/bartowski/phi-4-GGUF/q4.gguf"},
       {"bartowski/gemma-3-GGUF Caution", "bartowski/phi-4-GGUF Caution", "lmstudio-community/Qwen3-8B-GGUF Caution"}},
      {"npxCache", {".npm/_npx/0a1b2c3d/package.json", ".npm/_npx/9f8e7d6c/node_modules/x/index.js"},
       {"0a1b2c3d Safe selected", "9f8e7d6c Safe selected"}},
      {"llamaCpp", {".cache/llama.cpp/ggml-org_gemma-3-1b-it-GGUF_gemma-3-1b-it-Q4_K_M.gguf"},
       {"ggml-org_gemma-3-1b-it-GGUF_gemma-3-1b-it-Q4_K_M.gguf Caution"}},
      {"limaVms", {".lima/default/diffdisk", ".lima/docker/basedisk", ".lima/_config/user"},
       {"default Risky", "docker Risky"}},
      {"dockerDesktopVm", {".docker/desktop/vms/0/data/Docker.raw"}, {"Docker.raw Risky"}},
      // The newest version of each extension, and of each vendor's JDK, is kept.
      {"cursorExtensions",
       {".cursor/extensions/ms-python.python-2024.2.1/x", ".cursor/extensions/ms-python.python-2024.14.0/x",
        ".cursor/extensions/rust-lang.rust-analyzer-0.3.1-linux-x64/x"},
       {"ms-python.python-2024.14.0 Risky keep", "ms-python.python-2024.2.1 Caution",
        "rust-lang.rust-analyzer-0.3.1-linux-x64 Risky keep"}},
      {"ideJdks", {".jdks/corretto-17.0.9/bin/java", ".jdks/corretto-21.0.1/bin/java", ".jdks/temurin-17.0.2/bin/java"},
       {"corretto-17.0.9 Caution", "corretto-21.0.1 Risky keep", "temurin-17.0.2 Risky keep"}},
      {"pipxVenvs", {".local/share/pipx/venvs/black/pyvenv.cfg"}, {"black Risky"}},
      {"stackPrograms", {".stack/programs/x86_64-linux/ghc-9.4.7/bin/ghc", ".stack/programs/x86_64-linux/ghc-9.8.2/bin/ghc"},
       {"x86_64-linux/ghc-9.4.7 Caution", "x86_64-linux/ghc-9.8.2 Risky keep"}},
      {"juliaArtifacts", {".julia/artifacts/0a1b2c/lib/x.so"}, {"0a1b2c Risky"}},
      {"huggingfaceDatasets", {".cache/huggingface/datasets/squad/plain_text/x.arrow",
                               ".cache/huggingface/datasets/downloads/abc"},
       {"downloads Caution", "squad Caution"}},
      // GPT4All's folder holds the user's chats and LocalDocs database beside the models.
      {"gpt4allModels",
       {".local/share/nomic.ai/GPT4All/Meta-Llama-3-8B-Instruct.Q4_0.gguf",
        ".local/share/nomic.ai/GPT4All/incomplete-Phi-3-mini-4k-instruct.Q4_0.gguf",
        ".local/share/nomic.ai/GPT4All/ggml-gpt4all-j-v1.3-groovy.bin", ".local/share/nomic.ai/GPT4All/localdocs_v2.db",
        ".local/share/nomic.ai/GPT4All/gpt4all-5f1c.chat", ".local/share/nomic.ai/GPT4All/test_write.txt",
        ".local/share/nomic.ai/GPT4All/notes.gguf.d/"},
       {"Meta-Llama-3-8B-Instruct.Q4_0.gguf Caution", "ggml-gpt4all-j-v1.3-groovy.bin Caution",
        "incomplete-Phi-3-mini-4k-instruct.Q4_0.gguf Caution"}},
      // Terraform's shared provider cache, one entry per provider.
      {"terraformPlugins",
       {"tf-cache/registry.terraform.io/hashicorp/aws/5.31.0/linux_amd64/terraform-provider-aws",
        "tf-cache/registry.terraform.io/hashicorp/aws/5.40.0/linux_amd64/terraform-provider-aws",
        "tf-cache/registry.terraform.io/hashicorp/random/3.6.0/linux_amd64/terraform-provider-random"},
       {"registry.terraform.io/hashicorp/aws Safe selected", "registry.terraform.io/hashicorp/random Safe selected"},
       {{"TF_PLUGIN_CACHE_DIR", "~/tf-cache"}}},
      // Every depot Julia lists is measured; the empty entry stands for ~/.julia.
      {"juliaCompiled",
       {"jl/registries/General/Registry.toml", "jl/compiled/v1.10/Example/a.ji", ".julia/compiled/v1.9/Example/a.ji"},
       {"v1.10 Safe selected"},
       {{"JULIA_DEPOT_PATH", "~/jl:"}}},
      {"juliaCompiled2",
       {"jl/registries/General/Registry.toml", "jl/compiled/v1.10/Example/a.ji", ".julia/compiled/v1.9/Example/a.ji"},
       {"v1.9 Safe selected"},
       {{"JULIA_DEPOT_PATH", "~/jl:"}}},
      // A later depot without Julia's layout (a monorepo's packages) is no
      // depot to clean by itself, wherever it stands in the list.
      {"juliaPackages2",
       {"jl/registries/General/Registry.toml", "jl/packages/Example/abc/src/Example.jl",
        "code/packages/web/src/index.ts", "code/packages/api/main.go"},
       {"api Caution", "web Caution"},
       {{"JULIA_DEPOT_PATH", "~/jl:~/code"}}},
      {"juliaPackages2",
       {"code/packages/web/src/index.ts"},
       {"web Caution"},
       {{"JULIA_DEPOT_PATH", ":~/code"}}},
      {"juliaPackages3",
       {"jl/registries/General/Registry.toml", "other/registries/General/Registry.toml",
        "other/packages/Example/abc/src/Example.jl"},
       {"Example Safe selected"},
       {{"JULIA_DEPOT_PATH", "~/jl::~/other"}}},
      // The toolchains Go downloaded into its module cache are shown apart from the modules.
      {"goModCache",
       {"go/pkg/mod/cache/download/github.com/foo/bar/@v/v1.0.0.zip", "go/pkg/mod/github.com/foo/bar@v1.0.0/x.go",
        "go/pkg/mod/golang.org/x/tools@v0.20.0/x.go",
        "go/pkg/mod/golang.org/toolchain@v0.0.1-go1.21.5.linux-amd64/bin/go",
        "go/pkg/mod/golang.org/toolchain@v0.0.1-go1.22.0.linux-amd64/bin/go"},
       {"cache Caution", "github.com Caution", "x Caution"}},
      {"goToolchains",
       {"go/pkg/mod/golang.org/x/tools@v0.20.0/x.go",
        "go/pkg/mod/golang.org/toolchain@v0.0.1-go1.21.5.linux-amd64/bin/go",
        "go/pkg/mod/golang.org/toolchain@v0.0.1-go1.22.0.linux-amd64/bin/go"},
       {"toolchain@v0.0.1-go1.21.5.linux-amd64 Caution", "toolchain@v0.0.1-go1.22.0.linux-amd64 Risky keep"}},
      {"juliaArtifacts2", {"jl/artifacts/0a1b2c/lib/x.so", "other/artifacts/9f8e/lib/y.so"}, {"9f8e Risky"},
       {{"JULIA_DEPOT_PATH", "~/jl:~/other"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TempHome home;
    make_layout(home, c.layout);
    for (const auto& [name, value] : c.env)
    {
      std::string v = value;
      for (size_t at = v.find('~'); at != std::string::npos; at = v.find('~', at + 1)) v.replace(at, 1, home.root());
      set_env(name, v.c_str());
    }
    EXPECT_EQ(scan_and_select_safe(home, c.id), c.expected);
    for (const auto& [name, value] : c.env) set_env(name, nullptr);
  }
}

// Terraform has no cache of its own until TF_PLUGIN_CACHE_DIR names one, and
// Julia's rows follow the depots JULIA_DEPOT_PATH lists, ~/.julia only where
// it stands for it.
TEST(CatalogRowsTest, RowsOfListVariablesFollowTheirEntries) {
  TempHome home;
  make_layout(home, {".terraform.d/plugin-cache/registry.terraform.io/", ".julia/compiled/", "jl/compiled/",
                     "jl2/compiled/"});
  catalog::set_projects_root(home.root());
  auto paths_of = [](const char* prefix) {
    std::vector<std::string> out;
    for (const CategoryDef& d : catalog::all())
      if (d.id.rfind(prefix, 0) == 0) out.push_back(d.id + " " + d.path);
    return out;
  };
  EXPECT_EQ(paths_of("terraform"), std::vector<std::string>{});
  EXPECT_EQ(paths_of("juliaCompiled"), std::vector<std::string>{"juliaCompiled " + home.path(".julia/compiled")});
  struct Case {
    std::string value;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {home.path("jl"), {"juliaCompiled " + home.path("jl/compiled")}},
      {":" + home.path("jl") + "::" + home.path("jl2") + ":relative:/",
       {"juliaCompiled " + home.path(".julia/compiled"), "juliaCompiled2 " + home.path("jl/compiled"),
        "juliaCompiled3 " + home.path("jl2/compiled")}},
      {home.root(), {"juliaCompiled " + home.path(".julia/compiled")}},  // the home itself is no depot
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    set_env("JULIA_DEPOT_PATH", c.value.c_str());
    catalog::set_projects_root(home.path("code"));  // built again for the new value
    catalog::all();
    catalog::set_projects_root(home.root());
    EXPECT_EQ(paths_of("juliaCompiled"), c.expected);
  }
  set_env("JULIA_DEPOT_PATH", nullptr);
  catalog::set_projects_root("");
}

}  // namespace
