// The catalog rows on homes laid out as the tools themselves lay them out:
// what each category lists, how safe each entry is, which ones carry the
// keep mark, and what "Safe ones" then selects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app.h"
#include "catalog.h"
#include "temp_home.h"

namespace {

// One line per entry, "name safety [keep] [selected]", sorted by name.
std::vector<std::string> describe(const CatState& cat) {
  static const char* const kLevels[] = {"Safe", "Caution", "Risky"};
  std::vector<std::string> out;
  for (const Item& item : cat.items) {
    std::string line = item.name + " " + kLevels[item.safety];
    if (item.keep_hint) line += " keep";
    if (item.selected) line += " selected";
    out.push_back(line);
  }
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
    CatState cat;
    cat.def = def;
    app.scan_category(cat);
    app.select_all_safe(cat);
    return describe(cat);
  }
  ADD_FAILURE() << id << " is not in the catalog";
  return {};
}

struct RowCase {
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
       {"mod Caution"}},
      {"pnpmStore", {".local/share/pnpm/store/v3/files/00/aaaa"}, {"store Safe selected"}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.id);
    TempHome home;
    for (const std::string& rel : c.layout) {
      if (rel.back() == '/')
        home.mkdir(rel);
      else
        home.write(rel, std::string(100, 'x'));
    }
    EXPECT_EQ(scan_and_select_safe(home, c.id), c.expected);
  }
}

}  // namespace
