// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "catalog.h"
#include "child_process.h"
#include "dead_mount.h"
#include "paths.h"
#include "sandbox.h"
#include "scanner.h"
#include "strutil.h"
#include "temp_home.h"

namespace {

// Checks the catalog of cleanable developer folders against temporary homes. A typical test
// creates a TempHome, adds folders and environment variables, and only then reads catalog::all(),
// because the catalog is built once and kept until the projects folder changes. kRows holds the
// expected rows in catalog order, and kMovedRows holds the places to which tool variables move
// them; several tests loop over both tables. The projects folder and the environment belong to the
// whole process, so tests that change them in a loop put them back. A changed root directory,
// mount namespace or user id stays confined to a child process.
struct Row {
  // The key by which tests look a row up. catalog::known_id has to accept it even when the row is
  // not offered, and the match is exact: "pipcache" and "pipCache " with a trailing space are both
  // unknown.
  const char* id;
  // An empty string marks a project row: no folder is created for it, and its expected path is the
  // home itself. The tests recognise it by reading the first character, so the pointer must not be
  // null.
  const char* folder;  // below the home, with the default XDG layout
  // Rows of one group stand together in kRows. A row added to a group also changes that group's
  // number in expected_groups and the total of 240.
  GroupKind group;
  // Set per row rather than per group: jetbrainsCaches has Code while jetbrainsData, also in Ides,
  // has Puzzle.
  Glyph glyph;
  // Says which entries the row yields. Recursive goes with an empty folder and a list of names to
  // search for, while the other kinds work on the folder given above.
  ListingKind listing;
  // The level in the tool's usual place. A row that is Safe here is expected to drop to Caution
  // when a variable moves it to a folder without the tool's layout.
  SafetyLevel safety;
  // True only together with ChildDirectories, since there must be sibling folders from which one
  // can be kept. The first test checks this pairing and the total of 43 such rows.
  bool keep_newest;
  // Not unique: the conda package rows share one title and differ in id, folder and mostly in
  // subtitle, so a row must not be looked up by its title.
  const char* title;
  // Compared as whole text, including the long dashes, so the catalog's wording and this one have
  // to change together.
  const char* subtitle;
};

// Every catalog row in order, with the folder that makes it appear. The
// Android SDK rows use ~/Android/Sdk, the project rows the home itself.
const Row kRows[] = {
    {"jetbrainsCaches", ".cache/JetBrains", Ides, Code, ChildDirectories, Safe, true,
     "JetBrains caches", "IntelliJ IDEA, PyCharm, WebStorm, CLion — one folder per version"},
    {"jetbrainsData", ".local/share/JetBrains", Ides, Puzzle, ChildDirectories, Caution, true,
     "JetBrains plugins", "Plugins and settings, one folder per IDE version"},
    {"eclipseP2", ".p2/pool/plugins", Ides, Puzzle, ChildDirectories, Caution, false,
     "Eclipse bundle pool", "~/.p2 — plug-in bundles left behind by updates"},
    {"eclipseConfig", ".eclipse", Ides, Code, ChildDirectories, Safe, false,
     "Eclipse configuration cache", "~/.eclipse — OSGi and index caches per installation"},
    {"eclipseHistory", "eclipse-workspace/.metadata/.plugins/org.eclipse.core.resources/.history", Ides, Doc, SelfFolder, Risky, false,
     "Eclipse local history", "Every saved version of your files in the workspace"},
    {"vscodeCachedData", ".config/Code/CachedData", Ides, Code, ChildDirectories, Safe, false,
     "VS Code — CachedData", "One bundle per version the editor has ever run"},
    {"vscodeCache", ".config/Code/Cache", Ides, Code, SelfFolder, Safe, false,
     "VS Code — Cache", "Network and blob cache"},
    {"vscodeCodeCache", ".config/Code/Code Cache", Ides, Code, SelfFolder, Safe, false,
     "VS Code — Code Cache", "Compiled JavaScript bytecode"},
    {"vscodeCachedVsix", ".config/Code/CachedExtensionVSIXs", Ides, Code, SelfFolder, Safe, false,
     "VS Code — CachedExtensionVSIXs", "Downloaded packages"},
    {"vscodeGpuCache", ".config/Code/GPUCache", Ides, Code, SelfFolder, Safe, false,
     "VS Code — GPUCache", "Compiled intermediates"},
    {"vscodeDawnGraphiteCache", ".config/Code/DawnGraphiteCache", Ides, Code, SelfFolder, Safe, false,
     "VS Code — DawnGraphiteCache", "Compiled intermediates"},
    {"vscodeDawnWebGpuCache", ".config/Code/DawnWebGPUCache", Ides, Code, SelfFolder, Safe, false,
     "VS Code — DawnWebGPUCache", "Compiled intermediates"},
    {"vscodeServiceWorkerCache", ".config/Code/Service Worker/CacheStorage", Ides, Code, SelfFolder, Safe, false,
     "VS Code — Service Worker", "Network and blob cache"},
    {"vscodeExtensions", ".vscode/extensions", Ides, Puzzle, ChildDirectories, Caution, true,
     "VS Code — extensions", "Installed extensions, older versions included"},
    {"vscodeInsidersExtensions", ".vscode-insiders/extensions", Ides, Puzzle, ChildDirectories, Caution, true,
     "VS Code Insiders", "Installed extensions, older versions included"},
    {"vscodeRemoteExtensions", ".vscode-server/extensions", Ides, Puzzle, ChildDirectories, Caution, true,
     "VS Code Server", "Installed extensions, older versions included"},
    {"vscodiumExtensions", ".vscode-oss/extensions", Ides, Puzzle, ChildDirectories, Caution, true, "VSCodium", "Installed extensions, older versions included"},
    {"cursorExtensions", ".cursor/extensions", Ides, Puzzle, ChildDirectories, Caution, true, "Cursor", "Installed extensions, older versions included"},
    {"windsurfExtensions", ".windsurf/extensions", Ides, Puzzle, ChildDirectories, Caution, true, "Windsurf", "Installed extensions, older versions included"},
    {"vscodeWorkspaceStorage", ".config/Code/User/workspaceStorage", Ides, Code, ChildDirectories, Caution, false,
     "VS Code — workspaceStorage", "State per opened folder — one for every project you ever opened"},
    {"vscodeInsidersCachedData", ".config/Code - Insiders/CachedData", Ides, Code, ChildDirectories, Safe, false,
     "VS Code Insiders — CachedData", "One bundle per version the editor has ever run"},
    {"vscodeInsidersCache", ".config/Code - Insiders/Cache", Ides, Code, SelfFolder, Safe, false,
     "VS Code Insiders — Cache", "Network and blob cache"},
    {"vscodeInsidersCodeCache", ".config/Code - Insiders/Code Cache", Ides, Code, SelfFolder, Safe, false,
     "VS Code Insiders — Code Cache", "Compiled JavaScript bytecode"},
    {"cursorCachedData", ".config/Cursor/CachedData", Ides, Code, ChildDirectories, Safe, false,
     "Cursor — CachedData", "One bundle per version the editor has ever run"},
    {"cursorCache", ".config/Cursor/Cache", Ides, Code, SelfFolder, Safe, false,
     "Cursor — Cache", "Network and blob cache"},
    {"cursorCodeCache", ".config/Cursor/Code Cache", Ides, Code, SelfFolder, Safe, false,
     "Cursor — Code Cache", "Compiled JavaScript bytecode"},
    {"windsurfCachedData", ".config/Windsurf/CachedData", Ides, Code, ChildDirectories, Safe, false,
     "Windsurf — CachedData", "One bundle per version the editor has ever run"},
    {"windsurfCache", ".config/Windsurf/Cache", Ides, Code, SelfFolder, Safe, false,
     "Windsurf — Cache", "Network and blob cache"},
    {"windsurfCodeCache", ".config/Windsurf/Code Cache", Ides, Code, SelfFolder, Safe, false,
     "Windsurf — Code Cache", "Compiled JavaScript bytecode"},
    {"vscodiumCachedData", ".config/VSCodium/CachedData", Ides, Code, ChildDirectories, Safe, false,
     "VSCodium — CachedData", "One bundle per version the editor has ever run"},
    {"vscodiumCache", ".config/VSCodium/Cache", Ides, Code, SelfFolder, Safe, false,
     "VSCodium — Cache", "Network and blob cache"},
    {"vscodiumCodeCache", ".config/VSCodium/Code Cache", Ides, Code, SelfFolder, Safe, false,
     "VSCodium — Code Cache", "Compiled JavaScript bytecode"},
    {"vscodeServer", ".vscode-server/cli/servers", Ides, Code, ChildDirectories, Caution, true,
     "VS Code Server", "One server per editor update (the newest is kept)"},
    {"vscodeServerLegacy", ".vscode-server/bin", Ides, Code, ChildDirectories, Caution, true,
     "VS Code Server", "Servers of older editor versions (the newest is kept)"},
    {"vscodeInsidersServer", ".vscode-server-insiders/cli/servers", Ides, Code, ChildDirectories, Caution, true,
     "VS Code Insiders Server", "One server per editor update (the newest is kept)"},
    {"vscodeInsidersServerLegacy", ".vscode-server-insiders/bin", Ides, Code, ChildDirectories, Caution, true,
     "VS Code Insiders Server", "Servers of older editor versions (the newest is kept)"},
    {"cursorServer", ".cursor-server/cli/servers", Ides, Code, ChildDirectories, Caution, true,
     "Cursor Server", "One server per editor update (the newest is kept)"},
    {"cursorServerLegacy", ".cursor-server/bin", Ides, Code, ChildDirectories, Caution, true,
     "Cursor Server", "Servers of older editor versions (the newest is kept)"},
    {"windsurfServer", ".windsurf-server/cli/servers", Ides, Code, ChildDirectories, Caution, true,
     "Windsurf Server", "One server per editor update (the newest is kept)"},
    {"windsurfServerLegacy", ".windsurf-server/bin", Ides, Code, ChildDirectories, Caution, true,
     "Windsurf Server", "Servers of older editor versions (the newest is kept)"},
    {"vscodiumServer", ".vscodium-server/cli/servers", Ides, Code, ChildDirectories, Caution, true,
     "VSCodium Server", "One server per editor update (the newest is kept)"},
    {"vscodiumServerLegacy", ".vscodium-server/bin", Ides, Code, ChildDirectories, Caution, true,
     "VSCodium Server", "Servers of older editor versions (the newest is kept)"},
    {"vscodeCpptools", ".cache/vscode-cpptools", Ides, Code, SelfFolder, Safe, false,
     "vscode-cpptools", "IntelliSense cache of the C/C++ extension"},
    {"zedLanguages", ".local/share/zed/languages", Ides, Puzzle, ChildDirectories, Caution, false, "Zed",
     "Downloaded packages"},
    {"zedNode", ".local/share/zed/node", Ides, Puzzle, SelfFolder, Caution, false, "Zed", "~/.local/share/zed/node"},
    {"zedExtensionsWork", ".local/share/zed/extensions/work", Ides, Puzzle, SelfFolder, Caution, false, "Zed",
     "~/.local/share/zed/extensions/work"},
    {"zedCopilot", ".local/share/zed/copilot", Ides, Puzzle, SelfFolder, Caution, false, "Zed",
     "~/.local/share/zed/copilot"},
    {"zedPrettier", ".local/share/zed/prettier", Ides, Puzzle, SelfFolder, Caution, false, "Zed",
     "~/.local/share/zed/prettier"},
    {"lazyNvim", ".local/share/nvim/lazy", Ides, Puzzle, ChildDirectories, Caution, false, "lazy.nvim",
     "Downloaded packages"},
    {"masonPackages", ".local/share/nvim/mason/packages", Ides, Puzzle, ChildDirectories, Caution, false,
     "mason.nvim", "Language servers and tools installed for Neovim"},
    {"jetbrainsToolboxBuilds", ".local/share/JetBrains/Toolbox/apps", Ides, Wrench, ChildDirectories, Caution, true,
     "JetBrains Toolbox", "Older IDE builds kept for rollback (the newest is kept)"},
    {"androidStudioCaches", ".cache/Google", Ides, Wrench, ChildDirectories, Safe, false,
     "Android Studio caches", "One folder per Android Studio version"},
    {"androidBuildTools", "Android/Sdk/build-tools", Android, Wrench, ChildDirectories, Caution, true,
     "SDK build tools", "Old build-tools versions (the newest is kept)"},
    {"androidPlatforms", "Android/Sdk/platforms", Android, Layers, ChildDirectories, Caution, true,
     "SDK platforms", "Installed Android API levels"},
    {"androidSystemImages", "Android/Sdk/system-images", Android, Phone, ChildDirectories, Caution, false,
     "System images", "Emulator system images — usually the biggest item here"},
    {"androidSources", "Android/Sdk/sources", Android, Doc, ChildDirectories, Safe, false,
     "SDK sources", "Android source code per API level"},
    {"androidNdk", "Android/Sdk/ndk", Android, Layers, ChildDirectories, Caution, true,
     "NDK", "Native development kits (the newest is kept)"},
    {"androidCmake", "Android/Sdk/cmake", Android, Wrench, ChildDirectories, Caution, true,
     "SDK CMake", "CMake versions installed by the SDK manager"},
    {"androidEmulatorCache", "Android/Sdk/.temp", Android, Box, SelfFolder, Safe, false,
     "Emulator caches", "Downloaded emulator artefacts"},
    {"avds", ".android/avd", Android, Phone, ChildItems, Risky, false,
     "Emulators (AVDs)", "Created Android emulators including their data"},
    {"androidCache", ".android/cache", Android, Box, SelfFolder, Safe, false,
     "Android SDK download cache", "~/.android/cache — installer downloads"},
    {"androidBuildCache", ".android/build-cache", Android, Box, SelfFolder, Safe, false,
     "Android build cache", "~/.android/build-cache"},
    {"gradleCaches", ".gradle/caches", Java, Box, ChildDirectories, Safe, false,
     "Gradle caches", "Downloaded dependencies and the build cache"},
    {"gradleDists", ".gradle/wrapper/dists", Java, Cube, ChildDirectories, Safe, false,
     "Gradle distributions", "Gradle versions unpacked by the wrapper"},
    {"gradleDaemon", ".gradle/daemon", Java, Doc, ChildDirectories, Safe, false,
     "Gradle daemon logs", "One log directory per Gradle version"},
    {"gradleJdks", ".gradle/jdks", Java, Cube, ChildDirectories, Caution, false,
     "Gradle JDKs", "Java versions downloaded for builds"},
    {"mavenRepo", ".m2/repository", Java, Box, ChildDirectories, Caution, false,
     "Maven repository", "~/.m2 — downloaded Java dependencies"},
    {"mavenWrapperDists", ".m2/wrapper/dists", Java, Cube, ChildDirectories, Safe, false,
     "Maven Wrapper", "Downloaded installers"},
    {"ideJdks", ".jdks", Java, Cube, ChildDirectories, Caution, true, "IntelliJ IDEA JDKs",
     "Installed toolchains (the newest is kept)"},
    {"ivyCache", ".ivy2/cache", Java, Box, ChildDirectories, Safe, false,
     "Ivy cache", "~/.ivy2 — Scala and SBT dependencies"},
    {"coursierCache", ".cache/coursier", Java, Box, SelfFolder, Safe, false,
     "Coursier cache", "SBT and Scala CLI artefact cache"},
    {"sbtBoot", ".sbt/boot", Java, Cube, ChildDirectories, Safe, false,
     "SBT boot", "~/.sbt — bootstrapped SBT and Scala versions"},
    {"sdkmanCandidates", ".sdkman/candidates", Java, Layers, ChildDirectories, Caution, true,
     "SDKMAN!", "Installed toolchains (the newest is kept)"},
    {"sdkmanArchives", ".sdkman/archives", Java, Box, SelfFolder, Safe, false,
     "SDKMAN!", "Downloaded installers"},
    {"npmCache", ".npm/_cacache", JavaScript, Box, SelfFolder, Safe, false,
     "npm cache", "~/.npm/_cacache"},
    {"npxCache", ".npm/_npx", JavaScript, Box, ChildDirectories, Safe, false, "npx", "Downloaded packages"},
    {"corepack", ".cache/node/corepack", JavaScript, Box, SelfFolder, Safe, false, "Corepack", "Downloaded installers"},
    {"pnpmCache", ".cache/pnpm", JavaScript, Box, SelfFolder, Safe, false, "pnpm", "Downloaded packages"},
    {"typescriptCache", ".cache/typescript", JavaScript, Box, SelfFolder, Safe, false, "TypeScript",
     "Downloaded packages"},
    {"electronBuilder", ".cache/electron-builder", JavaScript, Cube, SelfFolder, Safe, false, "electron-builder",
     "Downloaded installers"},
    {"selenium", ".cache/selenium", JavaScript, Box, SelfFolder, Safe, false, "Selenium",
     "Browser builds downloaded for tests"},
    {"yarnCache", ".cache/yarn", JavaScript, Box, SelfFolder, Safe, false,
     "Yarn cache", "Downloaded packages"},
    {"yarnBerryCache", ".yarn/berry/cache", JavaScript, Box, SelfFolder, Safe, false,
     "Yarn cache", "~/.yarn/berry/cache"},
    {"pnpmStore", ".local/share/pnpm/store", JavaScript, Box, SelfFolder, Safe, false,
     "pnpm store", "Shared package store"},
    {"nodeGyp", ".cache/node-gyp", JavaScript, Wrench, SelfFolder, Safe, false,
     "node-gyp headers", "Node headers per version, for native modules"},
    {"electronCache", ".cache/electron", JavaScript, Cube, SelfFolder, Safe, false,
     "Electron downloads", "Electron binaries per version"},
    {"playwright", ".cache/ms-playwright", JavaScript, Box, ChildDirectories, Caution, false,
     "Playwright browsers", "Browser builds downloaded for tests"},
    {"puppeteer", ".cache/puppeteer", JavaScript, Box, ChildDirectories, Caution, false,
     "Puppeteer browsers", "Chromium builds downloaded for tests"},
    {"cypress", ".cache/Cypress", JavaScript, Box, ChildDirectories, Caution, false,
     "Cypress binaries", "One Cypress build per version"},
    {"bowerCache", ".cache/bower", JavaScript, Box, SelfFolder, Safe, false,
     "Bower cache", "Legacy front-end package cache"},
    {"expo", ".expo", JavaScript, Box, SelfFolder, Safe, false,
     "Expo", "Downloaded packages"},
    {"nvmVersions", ".nvm/versions/node", JavaScript, Layers, ChildDirectories, Caution, true,
     "nvm", "Node versions with their global packages (the newest is kept)"},
    {"nvmCache", ".nvm/.cache", JavaScript, Box, SelfFolder, Safe, false,
     "nvm", "Downloaded installers"},
    {"fnmVersions", ".local/share/fnm/node-versions", JavaScript, Layers, ChildDirectories, Caution, true,
     "fnm", "Node versions with their global packages (the newest is kept)"},
    {"voltaNode", ".volta/tools/image/node", JavaScript, Layers, ChildDirectories, Caution, true,
     "Volta", "Installed toolchains (the newest is kept)"},
    {"voltaInventory", ".volta/tools/inventory", JavaScript, Box, SelfFolder, Safe, false,
     "Volta", "Downloaded installers"},
    {"pipCache", ".cache/pip", Python, Snake, SelfFolder, Safe, false,
     "pip cache", "Downloaded Python packages"},
    {"poetryCache", ".cache/pypoetry", Python, Snake, ChildDirectories, Safe, false,
     "Poetry cache", "Poetry dependency cache"},
    {"uvCache", ".cache/uv", Python, Snake, SelfFolder, Safe, false,
     "uv cache", "uv package cache"},
    {"condaPkgs", ".conda/pkgs", Python, Box, ChildDirectories, Caution, false,
     "Conda packages", "Unpacked conda packages"},
    {"minicondaPkgs", "miniconda3/pkgs", Python, Box, ChildItems, Caution, false,
     "Conda packages", "~/miniconda3/pkgs"},
    {"anacondaPkgs", "anaconda3/pkgs", Python, Box, ChildItems, Caution, false,
     "Conda packages", "~/anaconda3/pkgs"},
    {"miniforgePkgs", "miniforge3/pkgs", Python, Box, ChildItems, Caution, false,
     "Conda packages", "~/miniforge3/pkgs"},
    {"mambaforgePkgs", "mambaforge/pkgs", Python, Box, ChildItems, Caution, false,
     "Conda packages", "~/mambaforge/pkgs"},
    {"micromambaPkgs", "micromamba/pkgs", Python, Box, ChildItems, Caution, false,
     "Conda packages", "~/micromamba/pkgs"},
    {"condaEnvs", ".conda/envs", Python, Snake, ChildDirectories, Risky, false,
     "Conda environments", "~/.conda/envs"},
    {"minicondaEnvs", "miniconda3/envs", Python, Snake, ChildDirectories, Risky, false,
     "Conda environments", "~/miniconda3/envs"},
    {"anacondaEnvs", "anaconda3/envs", Python, Snake, ChildDirectories, Risky, false,
     "Conda environments", "~/anaconda3/envs"},
    {"miniforgeEnvs", "miniforge3/envs", Python, Snake, ChildDirectories, Risky, false,
     "Conda environments", "~/miniforge3/envs"},
    {"mambaforgeEnvs", "mambaforge/envs", Python, Snake, ChildDirectories, Risky, false,
     "Conda environments", "~/mambaforge/envs"},
    {"micromambaEnvs", "micromamba/envs", Python, Snake, ChildDirectories, Risky, false,
     "Conda environments", "~/micromamba/envs"},
    {"pyenvVersions", ".pyenv/versions", Python, Snake, ChildDirectories, Caution, true,
     "pyenv", "Installed Python versions and environments"},
    {"pyenvCache", ".pyenv/cache", Python, Box, SelfFolder, Safe, false,
     "pyenv", "Downloaded installers"},
    {"uvPython", ".local/share/uv/python", Python, Snake, ChildDirectories, Caution, true,
     "uv", "Installed toolchains (the newest is kept)"},
    {"uvTools", ".local/share/uv/tools", Python, Snake, ChildDirectories, Caution, false,
     "uv", "Command-line tools, one environment each"},
    {"preCommit", ".cache/pre-commit", Python, Snake, SelfFolder, Safe, false, "pre-commit", "Downloaded packages"},
    {"prek", ".cache/prek", Python, Snake, SelfFolder, Safe, false, "prek", "Downloaded packages"},
    {"pipxVenvs", ".local/share/pipx/venvs", Python, Snake, ChildDirectories, Risky, false, "pipx",
     "Command-line tools, one environment each"},
    {"pipenvVenvs", ".local/share/virtualenvs", Python, Snake, ChildDirectories, Risky, false, "pipenv",
     "Virtual environments"},
    {"hatchEnvs", ".local/share/hatch/env", Python, Snake, ChildDirectories, Risky, false, "Hatch",
     "Virtual environments"},
    {"hatchCache", ".cache/hatch", Python, Snake, SelfFolder, Safe, false, "Hatch", "Downloaded packages"},
    {"pdmCache", ".cache/pdm", Python, Snake, SelfFolder, Safe, false, "PDM", "Downloaded packages"},
    {"rattlerCache", ".cache/rattler/cache", Python, Box, SelfFolder, Safe, false, "pixi", "Downloaded packages"},
    {"pixiEnvs", ".pixi/envs", Python, Snake, ChildDirectories, Caution, false, "pixi",
     "Command-line tools, one environment each"},
    {"huggingfaceHub", ".cache/huggingface/hub", Models, Network, ChildDirectories, Caution, false,
     "Hugging Face", "Downloaded models and data sets, one entry each"},
    {"huggingfaceDatasets", ".cache/huggingface/datasets", Models, Network, ChildDirectories, Caution, false,
     "Hugging Face Datasets", "Downloaded models and data sets, one entry each"},
    {"huggingfaceXet", ".cache/huggingface/xet", Models, Network, SelfFolder, Safe, false, "Hugging Face Xet",
     "Network and blob cache"},
    {"huggingfaceAssets", ".cache/huggingface/assets", Models, Network, ChildDirectories, Caution, false,
     "Hugging Face", "~/.cache/huggingface/assets"},
    {"ollamaModels", ".ollama/models", Models, Network, ModelStore, Risky, false,
     "Ollama", "Downloaded models"},
    {"torchHub", ".cache/torch/hub", Models, Network, ChildDirectories, Caution, false,
     "PyTorch Hub", "Downloaded models"},
    {"kerasModels", ".keras/models", Models, Network, ChildDirectories, Caution, false, "Keras", "Downloaded models"},
    {"kerasDatasets", ".keras/datasets", Models, Network, ChildDirectories, Caution, false, "Keras", "Downloaded models and data sets, one entry each"},
    {"tfds", "tensorflow_datasets", Models, Network, ChildDirectories, Caution, false, "TensorFlow Datasets", "Downloaded models and data sets, one entry each"},
    {"kagglehub", ".cache/kagglehub", Models, Network, ChildDirectories, Caution, false, "kagglehub", "Downloaded models and data sets, one entry each"},
    {"modelscope", ".cache/modelscope/hub", Models, Network, ChildDirectories, Caution, false, "ModelScope", "Downloaded models and data sets, one entry each"},
    {"nltkData", "nltk_data", Models, Network, ChildDirectories, Caution, false, "NLTK", "Downloaded models and data sets, one entry each"},
    {"lmstudioModels", ".lmstudio/models", Models, Network, ChildDirectories, Caution, false, "LM Studio",
     "Downloaded models"},
    {"lmstudioModelsLegacy", ".cache/lm-studio/models", Models, Network, ChildDirectories, Caution, false,
     "LM Studio", "Downloaded models"},
    {"llamaCpp", ".cache/llama.cpp", Models, Network, ChildItems, Caution, false, "llama.cpp", "Downloaded models"},
    {"whisperModels", ".cache/whisper", Models, Network, ChildItems, Caution, false, "Whisper", "Downloaded models"},
    {"gpt4allModels", ".local/share/nomic.ai/GPT4All", Models, Network, ChildItems, Caution, false, "GPT4All",
     "Downloaded models"},
    {"tritonCache", ".triton/cache", Models, Cube, SelfFolder, Safe, false, "Triton", "Compiled intermediates"},
    {"torchExtensions", ".cache/torch_extensions", Models, Cube, SelfFolder, Safe, false, "PyTorch",
     "Compiled intermediates"},
    {"cudaComputeCache", ".nv/ComputeCache", Models, Cube, SelfFolder, Safe, false, "CUDA", "Compiled intermediates"},
    {"cargoRegistry", ".cargo/registry", OtherLangs, Box, ChildDirectories, Safe, false,
     "Cargo registry", "Downloaded and unpacked crates"},
    {"cargoGit", ".cargo/git", OtherLangs, Box, ChildDirectories, Safe, false,
     "Cargo git checkouts", "Dependencies pulled straight from git"},
    {"rustupToolchains", ".rustup/toolchains", OtherLangs, Layers, ChildDirectories, Caution, true,
     "Rust toolchains", "Installed toolchains (the newest is kept)"},
    {"goModCache", "go/pkg/mod", OtherLangs, Box, ChildDirectories, Caution, false,
     "Go module cache", "~/go/pkg/mod — downloaded modules"},
    {"goToolchains", "go/pkg/mod/golang.org", OtherLangs, Layers, ChildDirectories, Caution, true, "Go",
     "Installed toolchains (the newest is kept)"},
    {"goBuildCache", ".cache/go-build", OtherLangs, Cube, SelfFolder, Safe, false,
     "Go build cache", "Compiled intermediates"},
    {"goSdks", "sdk", OtherLangs, Layers, ChildDirectories, Caution, true, "Go",
     "Installed toolchains (the newest is kept)"},
    {"golangciLint", ".cache/golangci-lint", OtherLangs, Cube, SelfFolder, Safe, false, "golangci-lint",
     "Compiled intermediates"},
    {"goplsCache", ".cache/gopls", OtherLangs, Cube, SelfFolder, Safe, false, "gopls", "Compiled intermediates"},
    {"nugetHttpCache", ".local/share/NuGet/http-cache", OtherLangs, Box, SelfFolder, Safe, false, "NuGet",
     "Network and blob cache"},
    {"dotnetSdks", ".dotnet/sdk", OtherLangs, Layers, ChildDirectories, Risky, false, ".NET", "~/.dotnet/sdk"},
    {"dotnetPacks", ".dotnet/packs", OtherLangs, Layers, ChildDirectories, Risky, false, ".NET", "~/.dotnet/packs"},
    {"dotnetManifests", ".dotnet/sdk-manifests", OtherLangs, Layers, ChildDirectories, Risky, false, ".NET",
     "~/.dotnet/sdk-manifests"},
    {"nugetPackages", ".nuget/packages", OtherLangs, Box, ChildDirectories, Caution, false,
     ".NET NuGet packages", "~/.nuget — downloaded packages"},
    {"composerCache", ".cache/composer", OtherLangs, Box, SelfFolder, Safe, false,
     "Composer cache", "PHP dependency cache"},
    {"rubyGems", ".gem", OtherLangs, Box, ChildDirectories, Safe, false,
     "RubyGems", "Downloaded packages"},
    {"bundlerCache", ".bundle/cache", OtherLangs, Box, SelfFolder, Safe, false,
     "Bundler", "Downloaded packages"},
    {"pubCache", ".pub-cache", OtherLangs, Box, ChildDirectories, Safe, false,
     "pub", "Downloaded packages"},
    {"stackSnapshots", ".stack/snapshots", OtherLangs, Cube, SelfFolder, Safe, false,
     "Stack", "Compiled intermediates"},
    {"stackPantry", ".stack/pantry", OtherLangs, Box, SelfFolder, Safe, false, "Stack", "Downloaded packages"},
    {"stackPrograms", ".stack/programs", OtherLangs, Layers, ChildDirectories, Caution, true, "Stack", "Installed toolchains (the newest is kept)"},
    {"ghcupGhc", ".ghcup/ghc", OtherLangs, Layers, ChildDirectories, Caution, true, "ghcup", "Installed toolchains (the newest is kept)"},
    {"ghcupHls", ".ghcup/hls", OtherLangs, Layers, ChildDirectories, Caution, true, "ghcup", "Installed toolchains (the newest is kept)"},
    {"ghcupCache", ".ghcup/cache", OtherLangs, Box, SelfFolder, Safe, false, "ghcup", "Downloaded installers"},
    {"ghcupTmp", ".ghcup/tmp", OtherLangs, Cube, SelfFolder, Safe, false, "ghcup", "Compiled intermediates"},
    {"ghcupLogs", ".ghcup/logs", OtherLangs, Doc, ChildItems, Safe, false, "ghcup", "~/.ghcup/logs"},
    {"cabalPackages", ".cabal/packages", OtherLangs, Box, SelfFolder, Safe, false,
     "Cabal", "Downloaded packages"},
    {"cabalCache", ".cache/cabal/packages", OtherLangs, Box, SelfFolder, Safe, false,
     "Cabal", "Downloaded packages"},
    // ~/.cabal exists (its packages folder does), so the store is there.
    {"cabalStore", ".cabal/store", OtherLangs, Cube, ChildDirectories, Caution, false,
     "Cabal", "Compiled libraries, one folder per compiler"},
    {"opamDownloads", ".opam/download-cache", OtherLangs, Box, SelfFolder, Safe, false,
     "opam", "Downloaded packages"},
    {"juliaCompiled", ".julia/compiled", OtherLangs, Cube, ChildDirectories, Safe, false,
     "Julia", "Compiled intermediates"},
    {"juliaPackages", ".julia/packages", OtherLangs, Box, ChildDirectories, Safe, false,
     "Julia packages", "Downloaded packages"},
    {"juliaArtifacts", ".julia/artifacts", OtherLangs, Box, ChildDirectories, Risky, false, "Julia",
     "~/.julia/artifacts"},
    {"juliaupVersions", ".julia/juliaup", OtherLangs, Layers, ChildDirectories, Caution, true, "juliaup", "Installed toolchains (the newest is kept)"},
    {"denoCache", ".cache/deno", OtherLangs, Box, SelfFolder, Safe, false,
     "Deno", "Downloaded packages"},
    {"bunCache", ".bun/install/cache", OtherLangs, Box, SelfFolder, Safe, false,
     "Bun", "Downloaded packages"},
    {"hexCache", ".hex/packages", OtherLangs, Box, SelfFolder, Safe, false,
     "Hex", "Downloaded packages"},
    {"zigCache", ".cache/zig", OtherLangs, Cube, SelfFolder, Safe, false,
     "Zig", "Compiled intermediates"},
    {"cpanmCache", ".cpanm", OtherLangs, Box, SelfFolder, Safe, false,
     "cpanm", "Downloaded packages"},
    {"konan", ".konan", OtherLangs, Layers, ChildDirectories, Caution, true,
     "Kotlin/Native", "Installed toolchains (the newest is kept)"},
    {"miseInstalls", ".local/share/mise/installs", OtherLangs, Layers, ChildDirectories, Caution, true,
     "mise", "Installed toolchains (the newest is kept)"},
    {"miseCache", ".cache/mise", OtherLangs, Box, SelfFolder, Safe, false,
     "mise", "Downloaded installers"},
    {"asdfInstalls", ".asdf/installs", OtherLangs, Layers, ChildDirectories, Caution, true,
     "asdf", "Installed toolchains (the newest is kept)"},
    {"asdfDownloads", ".asdf/downloads", OtherLangs, Box, SelfFolder, Safe, false,
     "asdf", "Downloaded installers"},
    {"rbenvVersions", ".rbenv/versions", OtherLangs, Layers, ChildDirectories, Caution, true,
     "rbenv", "Installed toolchains (the newest is kept)"},
    {"rbenvCache", ".rbenv/cache", OtherLangs, Box, SelfFolder, Safe, false,
     "rbenv", "Downloaded installers"},
    {"ccache", ".cache/ccache", Native, Cube, SelfFolder, Safe, false,
     "ccache", "C/C++ compiler cache"},
    {"ccacheLegacy", ".ccache", Native, Cube, SelfFolder, Safe, false,
     "ccache (legacy path)", "~/.ccache from older ccache versions"},
    {"sccache", ".cache/sccache", Native, Cube, SelfFolder, Safe, false,
     "sccache", "C/C++ compiler cache"},
    {"bazelisk", ".cache/bazelisk", Native, Cube, SelfFolder, Safe, false, "Bazelisk", "Downloaded installers"},
    {"bazel", ".cache/bazel", Native, Cube, ChildDirectories, Safe, false,
     "Bazel", "Downloaded dependencies and the build cache"},
    {"conan2", ".conan2/p", Native, Box, SelfFolder, Safe, false,
     "Conan 2", "Downloaded dependencies and the build cache"},
    {"pulumiPlugins", ".pulumi/plugins", Native, Box, ChildDirectories, Safe, false, "Pulumi", "Downloaded packages"},
    {"helmCache", ".cache/helm", Native, Box, SelfFolder, Safe, false, "Helm", "Downloaded packages"},
    {"conan1", ".conan/data", Native, Box, SelfFolder, Safe, false,
     "Conan 1", "Downloaded dependencies and the build cache"},
    {"vcpkg", ".cache/vcpkg", Native, Cube, SelfFolder, Safe, false,
     "vcpkg", "Compiled intermediates"},
    {"podmanStorage", ".local/share/containers/storage", Containers, Layers, ChildDirectories, Risky, false,
     "Podman", "Images and layers of your local containers"},
    {"dockerRootless", ".local/share/docker", Containers, Layers, ChildDirectories, Risky, false,
     "Docker", "Images and layers of your local containers"},
    {"flatpakBuilder", ".cache/flatpak-builder", Containers, Cube, ChildDirectories, Safe, false,
     "flatpak-builder", "Intermediate files from building packages"},
    {"snapcraftCache", ".cache/snapcraft", Containers, Cube, SelfFolder, Safe, false,
     "Snapcraft", "Intermediate files from building packages"},
    {"pbuilderCache", ".cache/pbuilder", Containers, Cube, SelfFolder, Safe, false,
     "pbuilder", "Intermediate files from building packages"},
    {"rpmbuild", "rpmbuild", Containers, Cube, ChildDirectories, Caution, false,
     "rpmbuild", "Build tree of your own packages"},
    {"vagrantBoxes", ".vagrant.d/boxes", Containers, Layers, ChildDirectories, Caution, false,
     "Vagrant", "Downloaded base images"},
    {"minikubeCache", ".minikube/cache", Containers, Layers, SelfFolder, Safe, false,
     "minikube", "Downloaded base images"},
    {"minikubeMachines", ".minikube/machines", Containers, Layers, ChildDirectories, Risky, false,
     "minikube", "Virtual machines and their disks"},
    {"libvirtImages", ".local/share/libvirt/images", Containers, Layers, ChildItems, Risky, false,
     "libvirt", "Virtual machines and their disks"},
    {"gnomeBoxesImages", ".local/share/gnome-boxes/images", Containers, Layers, ChildItems, Risky, false,
     "GNOME Boxes", "Virtual machines and their disks"},
    {"gnomeBoxesFlatpakImages", ".var/app/org.gnome.Boxes/data/gnome-boxes/images", Containers, Layers, ChildItems, Risky, false,
     "GNOME Boxes", "Virtual machines and their disks"},
    {"dockerDesktopVm", ".docker/desktop/vms/0/data", Containers, Layers, ChildItems, Risky, false, "Docker Desktop",
     "Virtual machines and their disks"},
    {"virtualboxVms", "VirtualBox VMs", Containers, Layers, ChildDirectories, Risky, false, "VirtualBox",
     "Virtual machines and their disks"},
    {"podmanMachines", ".local/share/containers/podman/machine", Containers, Layers, ChildDirectories, Risky, false,
     "Podman", "Virtual machines and their disks"},
    {"limaVms", ".lima", Containers, Layers, ChildDirectories, Risky, false, "Lima", "Virtual machines and their disks"},
    {"limaDownloads", ".cache/lima/download", Containers, Layers, SelfFolder, Safe, false, "Lima",
     "Downloaded base images"},
    {"colima", ".colima", Containers, Layers, SelfFolder, Risky, false, "Colima", "Virtual machines and their disks"},
    {"flatpakUser", ".local/share/flatpak", Containers, Layers, SelfFolder, Risky, false, "Flatpak",
     "~/.local/share/flatpak"},
    {"platformio", ".platformio/packages", Embedded, Layers, ChildDirectories, Caution, true,
     "PlatformIO", "Installed toolchains (the newest is kept)"},
    {"arduinoStaging", ".arduino15/staging", Embedded, Box, SelfFolder, Safe, false,
     "Arduino", "Downloaded packages"},
    {"espressif", ".espressif/tools", Embedded, Layers, ChildDirectories, Caution, true,
     "ESP-IDF", "Installed toolchains (the newest is kept)"},
    {"nodeModules", "", Projects, Folder, Recursive, Safe, false,
     "node_modules", "Dependency folders in your projects — npm install restores them"},
    {"buildDirs", "", Projects, Cube, Recursive, Safe, false,
     "Build output", "build, out and target folders in your projects"},
    {"webCaches", "", Projects, Cube, Recursive, Safe, false,
     "Web framework caches", "Rebuilt by the next build in your projects"},
    {"vendored", "", Projects, Folder, Recursive, Caution, false,
     "Vendored dependencies", "Dependency folders your tools can fetch again"},
    {"testOutput", "", Projects, Doc, Recursive, Safe, false,
     "Test reports", "Coverage and test output in your projects"},
    {"pycache", "", Projects, Snake, Recursive, Safe, false,
     "__pycache__", "Compiled Python bytecode in your projects"},
    {"venvs", "", Projects, Snake, Recursive, Caution, false,
     "Virtual environments", "venv and .venv folders — recreated from requirements"},
    {"gradleProject", "", Projects, Box, Recursive, Safe, false,
     "Project Gradle caches", ".gradle folders inside your projects"},
    {"bazelLinks", "", Projects, Cube, Recursive, Risky, false, "Bazel",
     "Downloaded dependencies and the build cache"},
    {"nixResults", "", Projects, Cube, Recursive, Risky, false, "Nix", "Build output"},
    {"npmLogs", ".npm/_logs", Logs, Doc, ChildItems, Safe, false,
     "npm logs", "~/.npm/_logs — one file per failed install"},
    {"vscodeLogs", ".config/Code/logs", Logs, Doc, ChildItems, Safe, false,
     "VS Code logs", "Logs of the editor and its extensions"},
    {"vscodeInsidersLogs", ".config/Code - Insiders/logs", Logs, Doc, ChildItems, Safe, false, "VS Code Insiders", "Logs of the editor and its extensions"},
    {"vscodiumLogs", ".config/VSCodium/logs", Logs, Doc, ChildItems, Safe, false, "VSCodium", "Logs of the editor and its extensions"},
    {"cursorLogs", ".config/Cursor/logs", Logs, Doc, ChildItems, Safe, false, "Cursor", "Logs of the editor and its extensions"},
    {"windsurfLogs", ".config/Windsurf/logs", Logs, Doc, ChildItems, Safe, false, "Windsurf", "Logs of the editor and its extensions"},
    {"jetbrainsLogs", ".local/state/JetBrains", Logs, Doc, ChildDirectories, Safe, false,
     "JetBrains logs", "Logs of the JetBrains IDEs"},
    {"crashReports", ".android/crashes", Logs, Doc, ChildItems, Safe, false,
     "Crash reports", "Crash dumps left by development tools"},
};

// Copies the ids in catalog order into strings of their own, so the result stays usable after a
// later rebuild replaces the contents of the catalog's vector.
std::vector<std::string> ids_of(const std::vector<CategoryDef>& defs) {
  std::vector<std::string> ids;
  for (const CategoryDef& d : defs) ids.push_back(d.id);
  return ids;
}

// Linear search that returns the first row with this id. The pointer leads into defs itself, so it
// must not be used after a rebuild of the catalog, which refills that same vector.
const CategoryDef* find(const std::vector<CategoryDef>& defs, const std::string& id) {
  for (const CategoryDef& d : defs)
    if (d.id == id) return &d;
  // Null means the row is not offered. Tests use this both as an expected result and, through
  // ASSERT_NE, as a guard before they read the row's fields.
  return nullptr;
}

// Creates every folder named in kRows and then compares the whole catalog with the table, field by
// field. A new catalog row therefore needs its entry at the same position in kRows, or each
// comparison after it shifts by one.
TEST(CatalogTest, EveryRowInCatalogOrderWhenEveryFolderExists) {
  TempHome home;
  std::vector<std::string> expected;
  for (const Row& row : kRows) {
    // Reads the first character of the folder. Project rows have an empty one and need nothing
    // created, because the home they search already exists.
    if (*row.folder) home.mkdir(row.folder);
    expected.push_back(row.id);
  }
  // The catalog is read only after all folders are in place. Folders created after the first read
  // would go unnoticed.
  const std::vector<CategoryDef>& defs = catalog::all();
  // ASSERT rather than EXPECT, so that a catalog of another size ends the test before the loop
  // below uses its index on kRows.
  ASSERT_EQ(defs.size(), 240u);
  EXPECT_EQ(ids_of(defs), expected);
  for (size_t i = 0; i < defs.size(); ++i) {
    const Row& row = kRows[i];
    const CategoryDef& d = defs[i];
    // Project rows are expected at the root of the home, the default projects folder, and the
    // others at their own folder below it.
    EXPECT_EQ(d.path, *row.folder ? home.path(row.folder) : home.root()) << d.id;
    EXPECT_EQ(d.group, row.group) << d.id;
    EXPECT_EQ(d.glyph, row.glyph) << d.id;
    EXPECT_EQ(d.listing, row.listing) << d.id;
    EXPECT_EQ(d.safety, row.safety) << d.id;
    EXPECT_EQ(d.keep_newest, row.keep_newest) << d.id;
    EXPECT_EQ(d.title, row.title) << d.id;
    EXPECT_EQ(d.subtitle, row.subtitle) << d.id;
    // The depth is the same for all rows here, including those that do not search recursively.
    EXPECT_EQ(d.max_depth, 5) << d.id;
    // Ties the two fields together in both directions: a recursive row must have names to search
    // for, and a row of another kind must have none. Either half missing makes the two sides
    // differ.
    EXPECT_EQ(d.names.empty(), d.listing != Recursive) << d.id;
  }

  // The braces set all counters to zero. _Count is the number of groups and so serves as the array
  // size.
  int per_group[_Count] = {};
  int keep = 0;
  for (const CategoryDef& d : defs) {
    // These two checks must come before the increment, because the group is used directly as an
    // array index. They end the test instead of letting it write outside per_group.
    ASSERT_GE(d.group, 0);
    ASSERT_LT(d.group, _Count);
    ++per_group[d.group];
    if (d.keep_newest) {
      ++keep;
      // A row that lists itself as one folder has no siblings among which a newest one could be
      // found, so the flag is accepted only with ChildDirectories.
      EXPECT_EQ(d.listing, ChildDirectories) << d.id;
    }
  }
  // Indexed by the value of the group, with Ides first and Logs last. The numbers add up to the
  // 240 rows asserted above, so a row moved from one group to another changes two of them and
  // leaves the total alone.
  const int expected_groups[_Count] = {52, 10, 12, 22, 28, 20, 46, 10, 19, 3, 10, 8};
  for (int g = 0; g < _Count; ++g) EXPECT_EQ(per_group[g], expected_groups[g]) << "group " << g;
  EXPECT_EQ(keep, 43);
}

// The folders are created in another order than the catalog's, with cargo before JetBrains, so the
// expected list proves that the order comes from the catalog and not from the disk.
TEST(CatalogTest, OnlyRowsWhoseFoldersExistInCatalogOrder) {
  TempHome home;
  home.mkdir(".cargo/registry");
  home.mkdir(".cache/JetBrains");
  home.mkdir(".npm/_logs");
  // The path of the gradleCaches row exists here but is a regular file, so the row has to stay out
  // of the expected ids.
  home.write(".gradle/caches");  // a file, not a folder
  // mkdir returns the full path of the new folder, which becomes the target of the link. A test on
  // the link itself rather than on what it points to would lose the pipCache row.
  home.symlink(home.mkdir("elsewhere/pip"), ".cache/pip");  // links to folders count
  const std::vector<CategoryDef>& defs = catalog::all();
  std::vector<std::string> ids = ids_of(defs);
  std::vector<std::string> expected = {"jetbrainsCaches", "pipCache", "cargoRegistry"};
  // The project rows need no folder of their own. They appear because the home, which is the
  // projects folder by default, exists, and they stand between the tool rows and the logs.
  for (const char* id : {"nodeModules", "buildDirs", "webCaches", "vendored", "testOutput", "pycache",
                         "venvs", "gradleProject", "bazelLinks", "nixResults"})
    expected.push_back(id);
  expected.push_back("npmLogs");
  EXPECT_EQ(ids, expected);
}

// Looks at one row of each common listing kind. Unlike the comparison with the whole table, it
// also pins the exact names that two of the project rows search for.
TEST(CatalogTest, RowFieldsAreFilledByTheirRule) {
  TempHome home;
  home.mkdir(".local/share/JetBrains");
  home.mkdir(".android/avd");
  home.mkdir(".cache/pip");
  const std::vector<CategoryDef>& defs = catalog::all();

  // The pointers stay valid through this test because nothing changes the projects folder between
  // the lookups, so the vector is not refilled.
  const CategoryDef* data = find(defs, "jetbrainsData");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->group, Ides);
  EXPECT_EQ(data->title, "JetBrains plugins");
  EXPECT_EQ(data->glyph, Puzzle);
  EXPECT_EQ(data->listing, ChildDirectories);
  EXPECT_EQ(data->safety, Caution);
  EXPECT_TRUE(data->keep_newest);

  // AVDs are listed with ChildItems rather than ChildDirectories, and they are Risky because they
  // carry the data of emulators the user created.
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
  // A recursive row has no folder of its own, so its path is the place where the search starts.
  EXPECT_EQ(build->path, home.root());
  EXPECT_EQ(build->max_depth, 5);
  EXPECT_EQ(build->group, Projects);
  // The order is part of the comparison. Entries are plain names, names with a star at one end, or
  // several path parts such as ".pio/build", so a change in the matching rules has to keep all of
  // these forms working.
  EXPECT_EQ(build->names,
            (std::vector<std::string>{"build", "out", "target", "dist", ".cxx", "cmake-build-debug",
                                      "cmake-build-release", "cmake-build-relwithdebinfo", "cmake-build-*", ".zig-cache",
                                      "zig-out", "_build", "dist-newstyle", ".build", ".kotlin", "bin", "obj",
                                      "storybook-static", ".output", ".aws-sam", "vcpkg_installed", ".pio/build",
                                      ".pioenvs", "cdk.out", ".serverless", "buck-out", ".pants.d", "zig-cache",
                                      ".externalNativeBuild", ".xmake", ".eggs", "*.egg-info", ".pdm-build", "site",
                                      "book", "_book", "_site", ".godot", ".import", ".scala-build", ".bloop", ".bsp",
                                      ".metals", ".elixir_ls", ".ccls-cache", ".cache/clangd", ".cpcache",
                                      ".shadow-cljs", ".vercel/output", "*/meson-private/coredata.dat"}));
  const CategoryDef* pycache = find(defs, "pycache");
  ASSERT_NE(pycache, nullptr);
  EXPECT_EQ(pycache->safety, Safe);
  // The row as a whole is Safe, but this one name is set apart in caution_names. Dropping it from
  // that list would leave only the row's own level for the notebook checkpoints.
  EXPECT_EQ(pycache->caution_names, std::vector<std::string>{".ipynb_checkpoints"});
}

// Two variables can name the SDK. The first points to a folder that does not exist, so the second
// has to be tried; stopping at the first one that is set would lose both SDK rows.
TEST(CatalogTest, AndroidSdkRowsNeedAnSdk) {
  TempHome home;
  home.mkdir("sdk-elsewhere/build-tools");
  home.mkdir("sdk-elsewhere/ndk");
  home.mkdir(".android/cache");
  set_env("ANDROID_HOME", home.path("missing").c_str());
  set_env("ANDROID_SDK_ROOT", home.path("sdk-elsewhere").c_str());
  std::vector<std::string> ids = ids_of(catalog::all());
  // Only the first three ids are compared. No IDE folder exists, so the Android rows come first,
  // and the project rows behind them are not of interest. androidCache lies in ~/.android and does
  // not depend on the SDK.
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 3),
            (std::vector<std::string>{"androidBuildTools", "androidNdk", "androidCache"}));
  // The row's path is made from the folder in the second variable, which shows that the SDK found
  // there is used for the paths and not only for deciding whether the rows appear.
  EXPECT_EQ(find(catalog::all(), "androidNdk")->path, home.path("sdk-elsewhere/ndk"));
}

// Covers a variable that names an existing file. It has to be passed over like a missing folder,
// after which the known places under the home are tried.
TEST(CatalogTest, AndroidSdkFallsBackToFoldersUnderTheHome) {
  TempHome home;
  home.write("not-a-folder");
  set_env("ANDROID_HOME", home.path("not-a-folder").c_str());
  // Both candidates hold platforms, so the result depends on the order in which they are tried.
  // Android/sdk, with a small s, is expected to win over .android-sdk although it is created
  // later.
  home.mkdir(".android-sdk/platforms");
  home.mkdir("Android/sdk/platforms");
  const CategoryDef* platforms = find(catalog::all(), "androidPlatforms");
  ASSERT_NE(platforms, nullptr);
  EXPECT_EQ(platforms->path, home.path("Android/sdk/platforms"));
}

// The rows for ~/.android do not need an SDK and are offered without one. Being the first two ids,
// they also show that no SDK row stands before them, where the catalog order would put build tools
// and platforms.
TEST(CatalogTest, WithoutAnySdkTheSdkRowsAreNotOffered) {
  TempHome home;
  home.mkdir(".android/avd");
  home.mkdir(".android/build-cache");
  std::vector<std::string> ids = ids_of(catalog::all());
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 2),
            (std::vector<std::string>{"avds", "androidBuildCache"}));
}

// An id is known whether or not this machine has the row's folder; only a
// name that no row carries is unknown.
TEST(CatalogTest, EveryRowsIdIsKnownInAnEmptyHome) {
  // Nothing is created in this home, so the catalog holds no tool rows.
  TempHome home;
  // Establishes the premise before the loop: pipCache is not offered here, so a known_id that only
  // searched the current rows would fail below.
  ASSERT_EQ(find(catalog::all(), "pipCache"), nullptr);
  for (const Row& row : kRows) EXPECT_TRUE(catalog::known_id(row.id)) << row.id;
  // Covers the empty string, a wrong capital, a trailing space and a made-up name. Matching that
  // trims or ignores case would accept one of the middle two.
  for (const char* typo : {"", "pipcache", "pipCache ", "noSuchCategory"}) EXPECT_FALSE(catalog::known_id(typo)) << typo;
}

// Each base folder gets a value of its own, and the row's remaining path is appended: with
// XDG_CACHE_HOME set to the folder c, pipCache is found at c/pip instead of .cache/pip.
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
  // .cache/uv exists, yet the row must be missing. The variable replaces the default folder and
  // does not add a second place to search.
  EXPECT_EQ(find(defs, "uvCache"), nullptr);
}

// The XDG base directory rules call for absolute paths and treat an empty value as unset. Both
// cases therefore have to lead to the default folders.
TEST(CatalogTest, RelativeOrEmptyXdgVariablesFallBackToTheHome) {
  TempHome home;
  home.mkdir(".cache/pip");
  home.mkdir(".local/share/pnpm/store");
  // A decoy: if the relative value "cache" were resolved against the home, pipCache would be found
  // here and its path would differ from the expected .cache/pip.
  home.mkdir("cache/pip");
  set_env("XDG_CACHE_HOME", "cache");
  set_env("XDG_DATA_HOME", "");
  const std::vector<CategoryDef>& defs = catalog::all();
  ASSERT_NE(find(defs, "pipCache"), nullptr);
  EXPECT_EQ(find(defs, "pipCache")->path, home.path(".cache/pip"));
  EXPECT_NE(find(defs, "pnpmStore"), nullptr);
}

// The folder named by the variable does exist, so its row can be missing only because the variable
// is ignored, while the row under the home's own .cache is still found.
TEST(CatalogTest, XdgVariablesAreIgnoredInsideASnap) {
  TempHome home;
  home.mkdir("c/pip");
  home.mkdir(".cache/uv");
  set_env("XDG_CACHE_HOME", home.path("c").c_str());
  // These two variables are what marks the process as running inside a snap for this test. They
  // have to be set before the first read of the catalog.
  set_env("SNAP", "/snap/brellvane/x1");
  set_env("SNAP_NAME", "brellvane");
  const std::vector<CategoryDef>& defs = catalog::all();
  EXPECT_EQ(find(defs, "pipCache"), nullptr);
  ASSERT_NE(find(defs, "uvCache"), nullptr);
  EXPECT_EQ(find(defs, "uvCache")->path, home.path(".cache/uv"));
}

// The same tree with the variables pointing at it, but the process inside a
// Flatpak: only the folders under the home count.
TEST(CatalogTest, XdgVariablesAreIgnoredInsideAFlatpak) {
  // Here the temporary folder becomes the root of a whole file system, so it holds a home below it
  // as well as the folders /c and /d that the variables will name.
  TempHome root;
  root.mkdir("home/ana/.cache/uv");
  root.mkdir("c/pip");
  root.mkdir("d/pnpm/store");
  // The root directory is changed for the whole process, which cannot simply be undone, so this
  // runs in a child. The child reports by returning text, and the checks on that text stay in the
  // parent.
  const ChildOutcome outcome = run_in_child([&root] {
    // The text is wrapped in std::string because all returns of a lambda without a declared type
    // must give the same type, and the last one returns a std::string. The "skip:" start is how
    // the child asks for the test to be skipped.
    if (!enter_flatpak_root(root.root())) return std::string("skip: cannot change the root directory here");
    set_env("HOME", "/home/ana");
    set_env("XDG_CACHE_HOME", "/c");
    set_env("XDG_DATA_HOME", "/d");
    std::string wrong;
    // Checks the premise first. If the process did not look like a Flatpak, the lines below would
    // report the wrong cause.
    if (!running_in_flatpak()) wrong += "not inside a Flatpak\n";
    const std::vector<CategoryDef>& defs = catalog::all();
    // Faults are collected instead of returned at the first one, so a single run shows all of
    // them. An empty text means success.
    if (find(defs, "pipCache")) wrong += "XDG_CACHE_HOME was used\n";
    if (find(defs, "pnpmStore")) wrong += "XDG_DATA_HOME was used\n";
    const CategoryDef* uv = find(defs, "uvCache");
    if (!uv || uv->path != "/home/ana/.cache/uv") wrong += "the cache under the home was not used\n";
    return wrong;
  });
  // A child that failed to end normally has no meaningful output, so this is checked before the
  // skip and before the text.
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "");
}

// HOME still points to the temporary home, where .cargo/git does not exist. The row can be found
// only by taking the home from SNAP_REAL_HOME.
TEST(CatalogTest, SnapRealHomeWinsOverHome) {
  TempHome home;
  home.mkdir("real/.cargo/git");
  set_env("SNAP_REAL_HOME", home.path("real").c_str());
  const CategoryDef* git = find(catalog::all(), "cargoGit");
  ASSERT_NE(git, nullptr);
  EXPECT_EQ(git->path, home.path("real/.cargo/git"));
}

// Pins down when the cached catalog is refreshed. Callers may hold the reference for a long time,
// but pointers to single rows and copied sizes are bound to the build from which they came.
TEST(CatalogTest, RebuildsOnlyWhenTheProjectsFolderChanges) {
  TempHome home;
  home.mkdir(".cache/pip");
  const std::vector<CategoryDef>& first = catalog::all();
  // The size is stored as a number because first is a reference to the live vector and would show
  // the new contents after a rebuild.
  const size_t count = first.size();
  EXPECT_EQ(catalog::projects_root(), home.root());

  home.mkdir(".cache/uv");
  // Comparing addresses shows that the same vector is returned, and comparing sizes shows that its
  // contents were not refreshed for the new uv folder.
  EXPECT_EQ(&catalog::all(), &first);
  EXPECT_EQ(catalog::all().size(), count) << "a new folder alone is not noticed";

  // Setting the folder already in effect must not count as a change. Otherwise the uv row would
  // now appear and the size would differ.
  catalog::set_projects_root(home.root());  // the folder already in effect
  EXPECT_EQ(catalog::all().size(), count);

  // This is a real change, so the next read rebuilds. The rebuild picks up the uv folder created
  // earlier and drops the project rows, because their folder is missing.
  catalog::set_projects_root(home.path("code"));  // missing: no project rows
  EXPECT_EQ(catalog::projects_root(), home.path("code"));
  const std::vector<CategoryDef>& rebuilt = catalog::all();
  EXPECT_EQ(&rebuilt, &first) << "the vector is replaced in place";
  EXPECT_NE(find(rebuilt, "uvCache"), nullptr);
  EXPECT_EQ(find(rebuilt, "nodeModules"), nullptr);

  // The folder now exists, but the name passed is unchanged. The project rows stay away, so a
  // caller that creates the folder later has to go through another value to see them.
  home.mkdir("code");
  catalog::set_projects_root(home.path("code"));
  EXPECT_EQ(find(catalog::all(), "nodeModules"), nullptr) << "same folder: no rebuild";

  // An empty value stands for the home. It differs from the code folder, so it triggers the
  // rebuild that brings the project rows back.
  catalog::set_projects_root("");
  EXPECT_EQ(catalog::projects_root(), home.root());
  ASSERT_NE(find(catalog::all(), "nodeModules"), nullptr);
  EXPECT_EQ(find(catalog::all(), "nodeModules")->path, home.root());
}

// Measured with the steady clock, which does not jump when the system time is set, so the limits
// in the test below stay meaningful.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ~/.gradle and ~/.cache/pip are network shares whose server died. The
// catalog waits for them once, within its limit, leaves them out like
// missing folders and keeps every other row; a rebuild while they are still
// dead waits for them no more.
TEST(CatalogTest, LocationsOnMountsThatStopAnsweringAreLeftOutWithinTheLimit) {
  // The three folders on live storage cover the start, the middle and the end of the catalog.
  // Their rows show that a dead location costs neither the rows before it nor those behind it.
  TempHome home;
  home.mkdir(".cargo/registry");
  home.mkdir(".cache/JetBrains");
  home.mkdir(".npm/_logs");
  auto gradle = std::make_unique<DeadMount>(home.path(".gradle"));
  // Skipping is possible only up to this point and the next mount. The helper thread starts
  // afterwards, so an early return here leaves no running thread behind.
  SKIP_UNLESS_MOUNTED(*gradle);
  auto pip = std::make_unique<DeadMount>(home.path(".cache/pip"));
  SKIP_UNLESS_MOUNTED(*pip);
  // Should the catalog wait for the shares after all, they give way in the
  // end and the test fails instead of hanging.
  std::promise<void> finished;
  // The future is moved into the thread, which sleeps on it for up to 30 seconds. If the promise
  // is fulfilled first, the thread ends without touching the mounts; on a timeout it aborts both
  // so that a blocked catalog call can return.
  std::thread safety_net([&, done = finished.get_future()] {
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
      gradle->abort();
      pip->abort();
    }
  });

  auto start = std::chrono::steady_clock::now();
  // The limit of half a second covers the wait for both shares, not one wait for each. The bound
  // of 2 seconds below leaves room for a slow machine.
  std::vector<std::string> ids = ids_of(catalog::all(0.5));
  const double first = seconds_since(start);
  std::printf("catalog with two locations on dead mounts, at a limit of 0.5 s: %.3f s\n", first);
  // From the start of the thread to its join the checks are EXPECT and not ASSERT. An early return
  // would destroy a thread that is still joinable, and that ends the whole program.
  EXPECT_LT(first, 2.0);
  std::vector<std::string> expected = {"jetbrainsCaches", "cargoRegistry"};
  for (const char* id : {"nodeModules", "buildDirs", "webCaches", "vendored", "testOutput", "pycache",
                         "venvs", "gradleProject", "bazelLinks", "nixResults"})
    expected.push_back(id);
  expected.push_back("npmLogs");
  EXPECT_EQ(ids, expected);

  // Changing the projects folder is what forces the second build. Without it the next call would
  // return the finished catalog at once and measure nothing.
  catalog::set_projects_root(home.path("code"));  // missing: no project rows
  start = std::chrono::steady_clock::now();
  // The limit is raised to 10 seconds on purpose. A build that waited for the shares again would
  // use it up and miss the bound of 5 seconds, so the two cases cannot be confused.
  ids = ids_of(catalog::all(10.0));
  const double again = seconds_since(start);
  std::printf("rebuilt while the mounts are still dead, at a limit of 10 s: %.3f s\n", again);
  EXPECT_LT(again, 5.0) << "the shares still being asked are not waited for again";
  EXPECT_EQ(ids, (std::vector<std::string>{"jetbrainsCaches", "cargoRegistry", "npmLogs"}));

  // Wakes the helper thread before its 30 seconds are over. Joining without this would hold the
  // test until the timeout and abort mounts that were no problem.
  finished.set_value();
  safety_net.join();
  // The projects folder is kept outside this test's objects, so it goes back to the default before
  // the next test reads the catalog.
  catalog::set_projects_root("");
  // The mounts are given up before the home that contains their mount points, the same order in
  // which the destructors would run.
  gradle.reset();
  pip.reset();
}

// The cache folder exists and an absolute XDG_CACHE_HOME names it, yet no row may appear. Without
// a home the catalog stays empty even where a variable alone would lead to a folder.
TEST(CatalogTest, NoHomeAtAllGivesAnEmptyCatalog) {
  TempHome home;
  home.mkdir(".cache/pip");
  set_env("XDG_CACHE_HOME", home.path(".cache").c_str());
  // Changing the user id would cost the test program its rights for good, so the check runs in a
  // forked child. Its exit code carries the result: 0 for an empty catalog, 1 for one with rows, 3
  // when the ids could not be changed.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A user id without a password entry, and no HOME: no home at all.
    if (setresgid(54321, 54321, 54321) != 0 || setresuid(54321, 54321, 54321) != 0) _exit(3);
    // A null value removes the variable. With HOME gone, only the password entry could still name
    // a home, and the chosen user id is meant to have none.
    set_env("HOME", nullptr);
    // _exit ends the child at once, without exit handlers or the destructors of this copy of the
    // test. The temporary home therefore still belongs to the parent alone.
    _exit(catalog::all().empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit code has a meaning only if the child ended by itself, so a child killed by a signal
  // fails here first.
  ASSERT_TRUE(WIFEXITED(status));
  // Switching ids needs rights that an ordinary user lacks, so code 3 is a skip and not a failure.
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot switch to a user without a password entry";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The listing kind is checked on each row and the number separately. The loop alone would also
// pass with an empty catalog.
TEST(CatalogTest, AnEmptyHomeOffersOnlyTheProjectSearch) {
  TempHome home;
  for (const CategoryDef& d : catalog::all()) EXPECT_EQ(d.listing, Recursive) << d.id;
  EXPECT_EQ(catalog::all().size(), 10u);
}

// A pattern ending in "*" takes longer names with its start, one starting
// with "*" longer names with its end; the bare start or end is no match.
TEST(CatalogTest, ProjectNamePatternsMatchByStartOrEnd) {
  // Holds one pattern, one folder name and the expected answer. In the cases below, the star has
  // to stand for at least one character: "cmake-build-*" takes "cmake-build-asan" but not
  // "cmake-build-".
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  for (const Case& c : std::vector<Case>{{"*.egg-info", "mylib.egg-info", true},
                                         {"*.egg-info", ".egg-info", false},
                                         {"*.egg-info", "mylib.egg-info.bak", false},
                                         {"*.egg-info", "egg-info", false},
                                         {"cmake-build-*", "cmake-build-asan", true},
                                         {"cmake-build-*", "cmake-build-", false},
                                         {"build", "build", true},
                                         {"build", "builds", false}}) {
    // The names differ from the patterns in one respect each. "mylib.egg-info.bak" has the ending
    // in the middle, and "builds" shows that a pattern without a star needs the whole name to
    // match.
    EXPECT_EQ(catalog::project_name_matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

// Checks the length of both lists and a few positions. A name added to either list changes the
// count here.
TEST(CatalogTest, ProjectNameLists) {
  TempHome home;
  const std::vector<std::string>& skip = catalog::recursive_skip();
  // The length is asserted first, because front and back must not be called on an empty vector.
  ASSERT_EQ(skip.size(), 24u);
  EXPECT_EQ(skip.front(), ".cache");
  EXPECT_EQ(skip.back(), "Downloads");

  const std::vector<std::string>& claimed = catalog::recursive_claimed();
  ASSERT_EQ(claimed.size(), 107u);
  EXPECT_EQ(claimed.front(), "node_modules");
  // A position in the middle catches what the length and the two ends miss, such as one name added
  // before it while another one behind it is removed.
  EXPECT_EQ(claimed[77], ".terraform");
  EXPECT_EQ(claimed.back(), ".gradle");
}

// The project search reads the claimed names on a walk thread of its own,
// which may still be starting when the main thread rebuilds the catalog for
// another projects folder; and a folder missing at that moment must not leave
// the search without them.
TEST(CatalogTest, ClaimedNamesDoNotDependOnWhichFoldersExist) {
  // The projects folder is set to a missing one, so no project row is offered. The list must still
  // hold its 107 names and so cannot be gathered from the rows currently in the catalog.
  TempHome home;
  catalog::set_projects_root(home.path("missing"));
  ASSERT_EQ(find(catalog::all(), "nodeModules"), nullptr);
  EXPECT_EQ(catalog::recursive_claimed().size(), 107u);
  catalog::set_projects_root("");
}

// Lets one thread read the list while this one rebuilds the catalog many times. A list rebuilt
// together with the rows could be read half finished, which would show as another count or as a
// crash.
TEST(CatalogTest, ClaimedNamesCanBeReadWhileTheCatalogIsRebuilt) {
  TempHome home;
  size_t claimed = 0;
  // The thread writes to a plain variable of this function. That is sound because the value is
  // read only after the join, which orders the write before the read.
  std::thread walk([&claimed] { claimed = catalog::recursive_claimed().size(); });
  for (int i = 0; i < 200; ++i) {
    // Alternates between a missing folder and the default, since repeating one value would not
    // rebuild anything. Both branches are std::string, so the conditional expression has a single
    // type.
    catalog::set_projects_root(i % 2 ? home.path("missing") : std::string());
    catalog::all();
  }
  walk.join();
  EXPECT_EQ(claimed, 107u);
  // The last round, with i at 199, leaves the missing folder in effect, so the default has to be
  // restored for later tests.
  catalog::set_projects_root("");
}

// The texts are C strings, so EXPECT_STREQ compares their characters where EXPECT_EQ would compare
// addresses. Values outside the enumerations are passed too, to pin down what callers get for
// them.
TEST(CatalogTest, GroupAndSafetyMetadata) {
  EXPECT_STREQ(catalog::group_title(Ides), "IDEs & editors");
  EXPECT_STREQ(catalog::group_title(Logs), "Logs");
  EXPECT_EQ(catalog::group_glyph(OtherLangs), Gear);
  EXPECT_STREQ(catalog::group_color(Projects), "#FF599E");
  // _Count is one past the last group. Its title is an empty string and not null, so a caller can
  // print the result without checking it.
  EXPECT_STREQ(catalog::group_title(_Count), "");
  EXPECT_EQ(catalog::group_glyph(_Count), Box);
  // A group below the range gets the same color that Projects has, so the color alone does not
  // tell a bad value from that group.
  EXPECT_STREQ(catalog::group_color(static_cast<GroupKind>(-1)), "#FF599E");

  EXPECT_STREQ(catalog::safety_title(Caution), "Caution");
  EXPECT_STREQ(catalog::safety_explanation(Risky), "May hold data that cannot be recreated.");
  EXPECT_STREQ(catalog::safety_color(Safe), "#34A853");
  // 3 is the first value behind Risky. It gets a gray that is not a level's own color and, below,
  // an empty title.
  EXPECT_STREQ(catalog::safety_color(static_cast<SafetyLevel>(3)), "#888888");
  EXPECT_STREQ(catalog::safety_title(static_cast<SafetyLevel>(3)), "");
}

// Rows in the catalog and definitions made by hand start from these values. Changing a default
// here silently changes any row that does not set the field itself.
TEST(CatalogTest, DefaultDefinition) {
  CategoryDef d;
  EXPECT_EQ(d.max_depth, 5);
  EXPECT_EQ(d.safety, Safe);
  EXPECT_EQ(d.listing, ChildDirectories);
  EXPECT_EQ(d.group, Ides);
  EXPECT_EQ(d.glyph, Box);
  EXPECT_FALSE(d.keep_newest);
  EXPECT_TRUE(d.child_rules.empty());
  EXPECT_EQ(d.tool_command, "");
}

// Children that are not listed like their siblings, and the stores a clean
// leaves to their own tool; every other row has neither.
TEST(CatalogTest, ChildRulesAndManualRemovalOfTheRows) {
  TempHome home;
  for (const Row& row : kRows)
    if (*row.folder) home.mkdir(row.folder);
  // The parts appear in a fixed order: child rules, tool command, name filter, nesting, newest by
  // date. limaVms, for example, gives "_config hidden; left to: limactl delete".
  auto describe = [](const CategoryDef& d) {
    // Both tables are indexed by the numeric value of an enumerator, so their order has to follow
    // the enumerations. An added kind or level needs its word here before a row uses it.
    static const char* const kKinds[] = {"hidden", "rated", "expanded"};
    static const char* const kLevels[] = {"Safe", "Caution", "Risky"};
    std::string out;
    for (const ChildRule& r : d.child_rules) {
      out += r.name + " " + kKinds[static_cast<int>(r.kind)];
      // A hidden child is not offered at all, so a level would say nothing about it and is left
      // out. Rated and expanded children print theirs.
      if (r.kind != ChildRule::Kind::Hidden) out += std::string(" ") + kLevels[r.safety];
      out += "; ";
    }
    // No separator follows the command, unlike the other parts, so the expected texts for these
    // rows end with the command itself.
    if (!d.tool_command.empty()) out += "left to: " + d.tool_command;
    if (!d.only_names.empty()) {
      out += "only";
      for (const std::string& name : d.only_names) out += " " + name;
      out += "; ";
    }
    if (!d.nesting.empty()) {
      out += "versions below";
      for (const std::string& level : d.nesting) out += " " + level;
      out += "; ";
    }
    if (d.newest_by_date) out += "newest by date; ";
    return out;
  };
  // Only rows with special handling need an entry. An empty text, as for npxCache, means the same
  // as having no entry.
  const std::map<std::string, std::string> expected = {
      {"jetbrainsData", "Toolbox hidden; "},
      {"eclipseConfig", "org.eclipse.equinox.security hidden; "},
      {"poetryCache", "virtualenvs expanded Caution; "},
      {"rubyGems", "ruby rated Caution; "},
      {"pubCache", "bin rated Caution; global_packages rated Caution; "},
      {"podmanStorage", "left to: podman system reset"},
      {"dockerRootless", "left to: docker system prune"},
      // A disk may back other disks, or belong to a machine still defined.
      {"minikubeMachines", "left to: minikube delete"},
      {"libvirtImages", "left to: virsh vol-delete"},
      {"gnomeBoxesImages", "left to: GNOME Boxes"},
      {"gnomeBoxesFlatpakImages", "left to: GNOME Boxes"},
      {"ollamaModels", "left to: ollama rm"},
      {"dockerDesktopVm", "left to: Docker Desktop"},
      {"virtualboxVms", "left to: VBoxManage unregistervm --delete"},
      {"podmanMachines", "left to: podman machine rm"},
      {"limaVms", "_config hidden; left to: limactl delete"},
      {"colima", "left to: colima delete"},
      {"flatpakUser", "left to: flatpak uninstall --unused --user"},
      {"lmstudioModels", "versions below *; "},
      {"lmstudioModelsLegacy", "versions below *; "},
      {"npxCache", ""},
      {"juliaArtifacts", "left to: julia -e 'using Pkg; Pkg.gc()'"},
      {"dotnetSdks", "left to: dotnet workload clean"},
      {"dotnetPacks", "left to: dotnet workload clean"},
      {"dotnetManifests", "left to: dotnet workload clean"},
      {"stackPrograms", "versions below *; "},
      {"huggingfaceHub", "token hidden; stored_tokens hidden; "},
      {"jetbrainsToolboxBuilds", "versions below * ch-*; "},
      {"sdkmanCandidates", "current hidden; versions below *; "},
      {"miseInstalls", "versions below *; "},
      {"asdfInstalls", "versions below *; "},
      // Go's toolchains are a row of their own; GPT4All's chats and LocalDocs are the user's.
      {"goModCache", "golang.org expanded Caution; toolchain@* hidden; "},
      {"goToolchains", "only toolchain@*; "},
      {"gpt4allModels", "only *.gguf *.bin; "},
      // Their links are found, never followed: what they point to is the tool's.
      {"bazelLinks", "left to: bazel clean"},
      {"nixResults", "left to: nix-collect-garbage"},
  };
  const std::vector<CategoryDef>& defs = catalog::all();
  ASSERT_EQ(defs.size(), 240u);
  for (const CategoryDef& d : defs) {
    const auto it = expected.find(d.id);
    // Looked up with find and not with the index operator, which would add an empty entry to a map
    // and does not work on a const one.
    std::string want = it == expected.end() ? "" : it->second;
    // The remote editors' servers are named by commit hashes.
    if (d.id.find("Server") != std::string::npos) want = "newest by date; ";
    EXPECT_EQ(describe(d), want) << d.id;
    if (!d.child_rules.empty()) {
      // A row that offers its folder as a whole lists no children, so a rule on a child would have
      // no effect there.
      EXPECT_NE(d.listing, SelfFolder) << d.id << ": only listed children have rules";
    }
  }
}

// Where each tool's own variable moves its row: the folder below the
// variable's value that the row lists.
struct MovedRow {
  const char* variable;
  const char* below;  // "" for the value itself
  // Usually an id from kRows. condaPkgsDirs and terraformPlugins are not in that table, so the
  // code that looks up the usual row has to cope with finding none.
  const char* id;
};

// The variable names have to match catalog::tool_variables() exactly as a set. A variable newly
// read by the catalog fails the test until it has an entry here.
const MovedRow kMovedRows[] = {
    {"GRADLE_USER_HOME", "caches", "gradleCaches"},
    {"CARGO_HOME", "registry", "cargoRegistry"},
    {"RUSTUP_HOME", "toolchains", "rustupToolchains"},
    {"GOPATH", "pkg/mod", "goModCache"},
    {"GOMODCACHE", "", "goModCache"},
    {"GOCACHE", "", "goBuildCache"},
    {"NUGET_PACKAGES", "", "nugetPackages"},
    {"PUB_CACHE", "", "pubCache"},
    {"npm_config_cache", "_cacache", "npmCache"},
    {"NPM_CONFIG_CACHE", "_logs", "npmLogs"},
    {"YARN_CACHE_FOLDER", "", "yarnCache"},
    {"YARN_GLOBAL_FOLDER", "cache", "yarnBerryCache"},
    {"PLAYWRIGHT_BROWSERS_PATH", "", "playwright"},
    {"PUPPETEER_CACHE_DIR", "", "puppeteer"},
    {"CYPRESS_CACHE_FOLDER", "", "cypress"},
    {"PIP_CACHE_DIR", "", "pipCache"},
    {"UV_CACHE_DIR", "", "uvCache"},
    {"UV_PYTHON_INSTALL_DIR", "", "uvPython"},
    {"UV_TOOL_DIR", "", "uvTools"},
    {"CONDA_PKGS_DIRS", "", "condaPkgsDirs"},
    {"CONAN_HOME", "p", "conan2"},
    {"HF_HOME", "hub", "huggingfaceHub"},
    {"HF_HUB_CACHE", "", "huggingfaceHub"},
    {"OLLAMA_MODELS", "", "ollamaModels"},
    {"TORCH_HOME", "hub", "torchHub"},
    {"MINIKUBE_HOME", ".minikube/cache", "minikubeCache"},
    {"NVM_DIR", "versions/node", "nvmVersions"},
    {"FNM_DIR", "node-versions", "fnmVersions"},
    {"CABAL_DIR", "store", "cabalStore"},
    {"VOLTA_HOME", "tools/image/node", "voltaNode"},
    {"MISE_DATA_DIR", "installs", "miseInstalls"},
    {"MISE_CACHE_DIR", "", "miseCache"},
    {"ASDF_DATA_DIR", "installs", "asdfInstalls"},
    {"SDKMAN_DIR", "candidates", "sdkmanCandidates"},
    {"RBENV_ROOT", "versions", "rbenvVersions"},
    {"PYENV_ROOT", "versions", "pyenvVersions"},
    {"HUGGINGFACE_HUB_CACHE", "", "huggingfaceHub"},
    {"HF_DATASETS_CACHE", "", "huggingfaceDatasets"},
    {"HF_XET_CACHE", "", "huggingfaceXet"},
    {"LLAMA_CACHE", "", "llamaCpp"},
    {"PRE_COMMIT_HOME", "", "preCommit"},
    {"TRITON_CACHE_DIR", "", "tritonCache"},
    {"TORCH_EXTENSIONS_DIR", "", "torchExtensions"},
    {"CUDA_CACHE_PATH", "", "cudaComputeCache"},
    {"COREPACK_HOME", "", "corepack"},
    {"ELECTRON_BUILDER_CACHE", "", "electronBuilder"},
    {"SE_CACHE_PATH", "", "selenium"},
    {"BAZELISK_HOME", "", "bazelisk"},
    {"LIMA_HOME", "", "limaVms"},
    {"COLIMA_HOME", "", "colima"},
    {"PIPX_HOME", "venvs", "pipxVenvs"},
    {"WORKON_HOME", "", "pipenvVenvs"},
    {"RATTLER_CACHE_DIR", "", "rattlerCache"},
    {"KERAS_HOME", "models", "kerasModels"},
    {"TFDS_DATA_DIR", "", "tfds"},
    {"NUGET_HTTP_CACHE_PATH", "", "nugetHttpCache"},
    {"PULUMI_HOME", "plugins", "pulumiPlugins"},
    {"HELM_CACHE_HOME", "", "helmCache"},
    {"STACK_ROOT", "snapshots", "stackSnapshots"},
    {"OPAMROOT", "download-cache", "opamDownloads"},
    {"DENO_DIR", "", "denoCache"},
    {"BUN_INSTALL", "install/cache", "bunCache"},
    {"HEX_HOME", "packages", "hexCache"},
    {"ZIG_GLOBAL_CACHE_DIR", "", "zigCache"},
    {"CCACHE_DIR", "", "ccache"},
    {"SCCACHE_DIR", "", "sccache"},
    {"TF_PLUGIN_CACHE_DIR", "", "terraformPlugins"},
    {"JULIA_DEPOT_PATH", "compiled", "juliaCompiled"},
};

// Gives the folder that the row should list, under a value named after the variable.
// GRADLE_USER_HOME with "caches" becomes moved/GRADLE_USER_HOME/caches below the home, while
// GOCACHE with an empty part stays moved/GOCACHE.
std::string moved_folder(const TempHome& home, const MovedRow& row) {
  const std::string value = home.path(std::string("moved/") + row.variable);
  return *row.below ? value + "/" + row.below : value;
}

// Gives each variable a fresh home in which both the usual and the moved folder exist, so the
// row's path tells which of the two was chosen. At the end it compares the variables tried with
// those the catalog says it reads.
TEST(CatalogTest, EachToolVariableMovesItsRow) {
  std::vector<std::string> tested;
  for (const MovedRow& row : kMovedRows) {
    SCOPED_TRACE(row.variable);
    tested.push_back(row.variable);
    // Created inside the loop, so folders made for one variable cannot satisfy the row of the
    // next.
    TempHome home;
    // One side is made a std::string because two C strings would be compared by address. Ids
    // without a row in kRows match nothing here and simply have no usual folder.
    for (const Row& r : kRows)
      if (r.id == std::string(row.id)) home.mkdir(r.folder);  // the usual place is not looked at
    // mkdir takes a path below the home, while moved_folder returns a full one. Cutting off the
    // length of the root plus one also removes the slash between them.
    home.mkdir(moved_folder(home, row).substr(home.root().size() + 1));
    // The variable gets only the base value. The part below it has to be added by the catalog, and
    // that is what the path comparison checks.
    set_env(row.variable, home.path(std::string("moved/") + row.variable).c_str());
    catalog::set_projects_root(home.root());
    const CategoryDef* d = find(catalog::all(), row.id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->path, moved_folder(home, row));
    // Removed before the next round, so each variable is tested alone and one with precedence for
    // the same row cannot hide another, as GOMODCACHE and GOPATH could.
    set_env(row.variable, nullptr);
  }
  catalog::set_projects_root("");
  // Copied so that the names can be sorted without touching the catalog's own list.
  std::vector<std::string> read(catalog::tool_variables().begin(), catalog::tool_variables().end());
  std::sort(tested.begin(), tested.end());
  // std::unique only drops neighbours that are equal, so the sort before it is needed. The
  // catalog's list is not reduced in this way, so a name listed there twice would make the
  // comparison fail.
  tested.erase(std::unique(tested.begin(), tested.end()), tested.end());
  std::sort(read.begin(), read.end());
  // Works in both directions: a variable the catalog reads but no case covers fails, and so does a
  // case for a variable the catalog does not list.
  EXPECT_EQ(tested, read) << "every variable the catalog reads has its case";
}

// Each tool found where it keeps its files: the XDG folders it follows,
// its legacy folder, and the other places it documents when the variable
// that would name them is not in the program's environment.
TEST(CatalogTest, EachToolIsFoundWhereItKeepsItsFiles) {
  struct Case {
    const char* id;
    // Pairs of name and value. A value that starts with "~/" has its first two characters cut off
    // and the rest placed below the home; another value, such as "lazyvim", is passed on as it is.
    std::vector<std::pair<const char*, const char*>> env;  // value "~/x" is below the home
    std::vector<const char*> folders;
    const char* expected;  // below the home
  };
  // The last case is a trap: "../escape" below .local/share would lead to .local/escape, and that
  // folder is created on purpose. The expected path is the normal nvim folder, so a name that
  // leaves its parent folder must not be followed.
  const std::vector<Case> cases = {
      {"yarnBerryCache", {{"XDG_DATA_HOME", "~/data"}}, {"data/yarn/berry/cache", ".yarn/berry/cache"},
       "data/yarn/berry/cache"},
      {"yarnBerryCache", {}, {".local/share/yarn/berry/cache"}, ".local/share/yarn/berry/cache"},
      {"yarnBerryCache", {}, {".yarn/berry/cache", ".local/share/yarn/berry/cache"}, ".yarn/berry/cache"},
      {"cabalStore", {}, {".cabal/store", ".local/state/cabal/store"}, ".cabal/store"},
      {"cabalStore", {}, {".local/state/cabal/store"}, ".local/state/cabal/store"},
      {"cabalPackages", {{"CABAL_DIR", "~/hs/cabal"}}, {"hs/cabal/packages", ".cabal/packages"}, "hs/cabal/packages"},
      {"nvmVersions", {{"XDG_CONFIG_HOME", "~/conf"}}, {"conf/nvm/versions/node", ".nvm/versions/node"},
       "conf/nvm/versions/node"},
      {"nvmVersions", {}, {".config/nvm/versions/node"}, ".config/nvm/versions/node"},
      {"nvmVersions", {}, {".nvm/versions/node", ".config/nvm/versions/node"}, ".nvm/versions/node"},
      {"fnmVersions", {}, {".fnm/node-versions", ".local/share/fnm/node-versions"}, ".local/share/fnm/node-versions"},
      {"fnmVersions", {}, {".fnm/node-versions"}, ".fnm/node-versions"},
      {"masonPackages", {{"NVIM_APPNAME", "lazyvim"}}, {".local/share/lazyvim/mason/packages"},
       ".local/share/lazyvim/mason/packages"},
      {"masonPackages", {{"NVIM_APPNAME", "../escape"}}, {".local/share/nvim/mason/packages", ".local/escape/mason/packages"},
       ".local/share/nvim/mason/packages"},
  };
  for (const Case& c : cases) {
    TempHome home;
    std::string trace = c.id;
    for (const auto& [name, value] : c.env) {
      // The home differs in each round, so the full path can only be formed here. Adding 2 to the
      // pointer skips the tilde and the slash.
      const std::string v = value[0] == '~' ? home.path(value + 2) : value;
      set_env(name, v.c_str());
      trace += std::string(" ") + name + "=" + value;
    }
    // Set once the trace is complete. Several cases share an id, so the message needs the
    // variables to tell them apart.
    SCOPED_TRACE(trace);
    for (const char* folder : c.folders) home.mkdir(folder);
    catalog::set_projects_root(home.root());
    const CategoryDef* d = find(catalog::all(), c.id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->path, home.path(c.expected));
    // Undoes exactly the variables this case set, since the next case may rely on them being
    // unset.
    for (const auto& [name, value] : c.env) set_env(name, nullptr);
  }
  catalog::set_projects_root("");
}

// Relative values, and values that would make a row of the whole home, are
// not taken; each row then stays in its usual place.
TEST(CatalogTest, ToolVariablesThatAreRelativeOrHoldTheHomeAreIgnored) {
  TempHome home;
  home.mkdir(".gradle/caches");
  home.mkdir(".cargo/registry");
  home.mkdir(".cache/pip");
  home.mkdir(".cache/uv");
  // This folder and registry below are decoys. They are what the relative GRADLE_USER_HOME and a
  // CARGO_HOME equal to the home would lead to, so taking either value would give a wrong but
  // existing path.
  home.mkdir("gradle/caches");
  home.mkdir("registry");
  set_env("GRADLE_USER_HOME", "gradle");
  // The trailing slash makes the value differ from the home as text, so a plain comparison of the
  // two strings would not recognise it.
  set_env("CARGO_HOME", (home.root() + "/").c_str());
  set_env("PIP_CACHE_DIR", "/");
  // The parent of the home holds the home as well, so it has to be refused just like the home and
  // the root directory.
  set_env("UV_CACHE_DIR", su::parent_of(home.root()).c_str());
  // A list separated by commas whose three entries are all unusable: one is relative, one is the
  // root and one is the home. No row may come of it, as the last check confirms.
  set_env("CONDA_PKGS_DIRS", ("relative/pkgs,/," + home.root()).c_str());
  const std::vector<CategoryDef>& defs = catalog::all();
  for (const auto& [id, folder] : {std::pair<const char*, const char*>{"gradleCaches", ".gradle/caches"},
                                   {"cargoRegistry", ".cargo/registry"},
                                   {"pipCache", ".cache/pip"},
                                   {"uvCache", ".cache/uv"}}) {
    const CategoryDef* d = find(defs, id);
    ASSERT_NE(d, nullptr) << id;
    EXPECT_EQ(d->path, home.path(folder)) << id;
  }
  EXPECT_EQ(find(defs, "condaPkgsDirs"), nullptr);
}

// A variable is taken only where it names a folder of its tool's own. Each
// case sets one variable in a home that holds the row's usual folder; a
// refused variable leaves the row there and is reported.
struct VariableCase {
  const char* variable;
  std::string value;  // below the home unless absolute
  const char* id;
  const char* usual;  // the row's folder below the home when the variable is refused
  // Null is the mark for a refused variable, which selects the usual path and also the expectation
  // that one refusal is reported.
  const char* taken;  // the row's folder below the home when taken; null: refused
};

// The refused cases cover personal folders, system folders, folders shared by many programs and
// folders of other rows, each also reachable by another spelling or a link. The last three show
// that ordinary folders still pass.
TEST(CatalogTest, ToolVariablesAreTakenOnlyWhereTheyNameTheToolsOwnFolder) {
  const std::vector<VariableCase> cases = {
      {"PUB_CACHE", "Documents", "pubCache", ".pub-cache", nullptr},
      {"PUB_CACHE", "Documents/", "pubCache", ".pub-cache", nullptr},
      {"PUB_CACHE", "doclink", "pubCache", ".pub-cache", nullptr},
      {"PUB_CACHE", "homelink", "pubCache", ".pub-cache", nullptr},
      {"PUB_CACHE", "Bilder", "pubCache", ".pub-cache", nullptr},
      {"PUB_CACHE", ".ssh", "pubCache", ".pub-cache", nullptr},
      {"PUB_CACHE", ".local/state", "pubCache", ".pub-cache", nullptr},
      {"PUB_CACHE", "/etc", "pubCache", ".pub-cache", nullptr},
      {"PUB_CACHE", "/usr/share", "pubCache", ".pub-cache", nullptr},
      {"PUB_CACHE", "/home", "pubCache", ".pub-cache", nullptr},
      {"GRADLE_USER_HOME", ".local", "gradleCaches", ".gradle/caches", nullptr},
      {"GRADLE_USER_HOME", ".config", "gradleCaches", ".gradle/caches", nullptr},
      // Another row's folder, or one holding it.
      {"PUB_CACHE", ".cargo", "pubCache", ".pub-cache", nullptr},
      {"PUB_CACHE", "cargolink", "pubCache", ".pub-cache", nullptr},
      {"PIP_CACHE_DIR", ".cache/JetBrains", "pipCache", ".cache/pip", nullptr},
      {"GOCACHE", ".cargo/registry", "goBuildCache", ".cache/go-build", nullptr},
      // Ordinary folders of the tool's own.
      {"PUB_CACHE", "dev/pub-cache", "pubCache", ".pub-cache", "dev/pub-cache"},
      {"CARGO_HOME", "dev/cargo", "cargoRegistry", ".cargo/registry", "dev/cargo/registry"},
      {"PIP_CACHE_DIR", "dev/pip", "pipCache", ".cache/pip", "dev/pip"},
  };
  for (const VariableCase& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    TempHome home;
    // The same tree is built for all cases, so the row's usual folder always exists and a refused
    // variable has somewhere to fall back to. The accepted folders carry the layout of their tool.
    for (const char* dir : {".pub-cache/hosted", "Documents/letters", "Bilder/2024", ".ssh", ".local/state/x",
                            ".config/x", ".gradle/caches/modules-2", ".cargo/registry/index", ".cache/JetBrains/x",
                            ".cache/pip", ".cache/go-build", "dev/pub-cache/hosted", "dev/cargo/registry/index",
                            "dev/pip"})
      home.mkdir(dir);
    // Makes Bilder the pictures folder of this user. The case for it can only be refused by
    // reading this file, because the name is not the English one.
    home.write(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    // The three links give another name to the documents folder, to the home and to the cargo
    // folder. Comparing paths as text would let them through, so the catalog has to look at where
    // they lead.
    home.symlink(home.path("Documents"), "doclink");
    home.symlink(home.root(), "homelink");
    home.symlink(home.path(".cargo"), "cargolink");
    // Absolute cases such as /etc are used as they are, and the others are placed below the home,
    // because a relative value would be ignored for a different reason.
    const std::string value = c.value[0] == '/' ? c.value : home.path(c.value);
    set_env(c.variable, value.c_str());
    const std::vector<CategoryDef>& defs = catalog::all();
    const CategoryDef* d = find(defs, c.id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->path, home.path(c.taken ? c.taken : c.usual));
    const std::vector<catalog::RefusedVariable>& refused = catalog::refused_variables();
    if (c.taken) {
      EXPECT_TRUE(refused.empty());
    } else {
      // Asserted before the first element is read. It also shows that one refused variable is
      // reported once, even though it may concern several rows.
      ASSERT_EQ(refused.size(), 1u);
      EXPECT_EQ(refused[0].name, c.variable);
      // The report carries the value as it was set, with a trailing slash or the name of a link,
      // and not the resolved path.
      EXPECT_EQ(refused[0].value, value);
    }
    // Looks at all rows, not only the one under test, because a variable could also move a sibling
    // row of the same tool into the documents.
    for (const CategoryDef& other : defs)
      EXPECT_FALSE(su::is_inside_path(other.path, home.path("Documents"))) << other.id;
    set_env(c.variable, nullptr);
  }
}

// The home bound elsewhere is still the home: a variable naming it, or a
// well-known folder of it, through the bind mount is refused the same way.
TEST(CatalogTest, AToolVariableThroughABindMountOfTheHomeIsRefused) {
  TempHome home;
  home.mkdir(".pub-cache/hosted");
  home.mkdir("Documents/letters");
  home.mkdir("mnt/h");
  // The mount point lies inside the home, so through it the same folders have a second path that
  // contains no symbolic link. Resolving links is therefore not enough to recognise them.
  const std::string view = home.path("mnt/h");
  for (const char* value : {"mnt/h", "mnt/h/Documents"}) {
    SCOPED_TRACE(value);
    const std::string path = home.path(value);
    // The mount is made in a child with a mount namespace of its own, so it neither shows up on
    // the system nor remains after the child. The return type is written out because the returns
    // mix literals and strings.
    const ChildOutcome outcome = run_in_child([&]() -> std::string {
      if (!enter_private_mount_namespace()) return "skip: no private mount namespace here";
      // MS_BIND shows an existing folder at a second place. It needs no file system type or data,
      // hence the null pointers.
      if (::mount(home.root().c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0) return "skip: cannot bind mount";
      set_env("PUB_CACHE", path.c_str());
      const CategoryDef* d = find(catalog::all(), "pubCache");
      // Packs two results into one text: the path of the row and the number of refused variables.
      // The parent expects the usual folder followed by 1.
      return (d ? d->path : std::string("none")) + " " + std::to_string(catalog::refused_variables().size());
    });
    ASSERT_TRUE(outcome.ok()) << "exit " << outcome.exit_code << " signal " << outcome.signal;
    if (outcome.skipped()) GTEST_SKIP() << outcome.output;
    EXPECT_EQ(outcome.output, home.path(".pub-cache") + " 1");
  }
}

// A row whose children or whose folder are offered as Safe, moved by a
// variable to a folder without its tool's layout, offers them with Caution
// only.
TEST(CatalogTest, RowsOfSafeChildrenMovedToAFolderWithoutTheToolsLayoutAreCaution) {
  // Indexes the table by id, so that the level in the usual place can be looked up for each
  // variable. It stores pointers into kRows, which lives as long as the program.
  std::map<std::string, const Row*> rows;
  for (const Row& r : kRows) rows[r.id] = &r;
  int checked = 0;
  for (const MovedRow& moved : kMovedRows) {
    // Checked with count first, because the index operator would insert an empty entry for an id
    // without a row in kRows. Such ids, and rows that are not Safe anyway, have nothing to show
    // here.
    const Row* row = rows.count(moved.id) ? rows[moved.id] : nullptr;
    if (!row || row->safety != Safe) continue;
    SCOPED_TRACE(moved.variable);
    ++checked;
    TempHome home;
    // The folder is not empty, but its only child is a plain version folder, so nothing in it
    // identifies the tool that the variable belongs to.
    home.mkdir(moved_folder(home, moved).substr(home.root().size() + 1) + "/1.0");
    set_env(moved.variable, home.path(std::string("moved/") + moved.variable).c_str());
    const CategoryDef* d = find(catalog::all(), moved.id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->safety, Caution);
    // Children with a level of their own must not stay Safe either, since they would then escape
    // the lowered level of their row.
    for (const ChildRule& rule : d->child_rules) EXPECT_NE(rule.safety, Safe) << rule.name;
    set_env(moved.variable, nullptr);
  }
  // Guards against a loop that passes because it skipped nearly everything, for example after ids
  // in one of the tables were renamed.
  EXPECT_GE(checked, 13);

  // With the layout the tool leaves, the row keeps its level.
  const std::pair<const char*, const char*> layouts[] = {{"PUB_CACHE", "hosted"},
                                                         {"CARGO_HOME", "registry/index"},
                                                         {"GRADLE_USER_HOME", "caches/modules-2"},
                                                         {"PIP_CACHE_DIR", "http-v2"},
                                                         {"GOCACHE", "00"}};
  for (const auto& [variable, layout] : layouts) {
    SCOPED_TRACE(variable);
    TempHome home;
    home.mkdir(std::string("tool/") + layout);
    // Created for each variable, though it matters for CARGO_HOME: git checkouts lie beside the
    // registry there, and their row needs contents of its own to be judged by.
    home.mkdir("tool/git/db");
    set_env(variable, home.path("tool").c_str());
    for (const CategoryDef& d : catalog::all()) {
      // The ids are not listed. Whatever rows the variable brings below the tool folder must be
      // Safe, and rows elsewhere, such as the project rows, are left out of the check.
      if (su::starts_with(d.path, home.path("tool"))) {
        EXPECT_EQ(d.safety, Safe) << d.id;
      }
    }
    set_env(variable, nullptr);
  }
}

// Each absolute entry of CONDA_PKGS_DIRS is a row of its own, unless another
// row lists that folder already.
TEST(CatalogTest, CondaPackageFoldersFromTheVariableAreListedOnce) {
  TempHome home;
  home.mkdir("miniconda3/pkgs");
  home.mkdir("scratch/conda-pkgs");
  home.mkdir("shared/pkgs");
  // Four entries for four outcomes: a folder of its own, one that the Miniconda row already lists,
  // one that does not exist, and one with a trailing slash. Two new rows should come of them.
  set_env("CONDA_PKGS_DIRS",
          (home.path("scratch/conda-pkgs") + "," + home.path("miniconda3/pkgs") + "," + home.path("missing") + "," +
           home.path("shared/pkgs/"))
              .c_str());
  const std::vector<CategoryDef>& defs = catalog::all();
  ASSERT_NE(find(defs, "minicondaPkgs"), nullptr);
  ASSERT_NE(find(defs, "condaPkgsDirs"), nullptr);
  EXPECT_EQ(find(defs, "condaPkgsDirs")->path, home.path("scratch/conda-pkgs"));
  // The subtitle shows the folder, which is what tells several of these rows apart.
  EXPECT_EQ(find(defs, "condaPkgsDirs")->subtitle, home.path("scratch/conda-pkgs"));
  // The number counts the rows made and not the entries read. shared/pkgs is the fourth entry but
  // becomes the second row, because the two before it are dropped. Its path has lost the trailing
  // slash.
  ASSERT_NE(find(defs, "condaPkgsDirs2"), nullptr);
  EXPECT_EQ(find(defs, "condaPkgsDirs2")->path, home.path("shared/pkgs"));
  EXPECT_EQ(find(defs, "condaPkgsDirs3"), nullptr);
}

// Inside a sandbox the variables describe the sandbox, not the host.
TEST(CatalogTest, ToolVariablesAreIgnoredInsideASnap) {
  TempHome home;
  // All moved folders are created and all variables set, so nothing but the sandbox rule can keep
  // these rows away from them.
  for (const MovedRow& row : kMovedRows) {
    home.mkdir(moved_folder(home, row).substr(home.root().size() + 1));
    set_env(row.variable, home.path(std::string("moved/") + row.variable).c_str());
  }
  home.mkdir(".gradle/caches");
  home.mkdir(".pyenv/versions");
  home.mkdir(".cache/huggingface/hub");
  set_env("SNAP", "/snap/brellvane/x1");
  set_env("SNAP_NAME", "brellvane");
  const std::vector<CategoryDef>& defs = catalog::all();
  // The prefix check covers the whole catalog, so a single tool whose variable is still read would
  // be named here. The checks below then show that the usual places remain in use.
  for (const CategoryDef& d : defs) EXPECT_FALSE(su::starts_with(d.path, home.path("moved"))) << d.id;
  ASSERT_NE(find(defs, "gradleCaches"), nullptr);
  EXPECT_EQ(find(defs, "gradleCaches")->path, home.path(".gradle/caches"));
  ASSERT_NE(find(defs, "pyenvVersions"), nullptr);
  EXPECT_EQ(find(defs, "pyenvVersions")->path, home.path(".pyenv/versions"));
  ASSERT_NE(find(defs, "huggingfaceHub"), nullptr);
  EXPECT_EQ(find(defs, "huggingfaceHub")->path, home.path(".cache/huggingface/hub"));
}

// A home holding every location of the catalog, each with something in
// it, and projects beside them: no entry lies inside another, so no byte is
// listed by two categories.
TEST(CatalogTest, NoByteIsListedByTwoCategories) {
  TempHome home;
  for (const Row& row : kRows)
    if (*row.folder) home.write(std::string(row.folder) + "/a/ch-0/1.0/f", std::string(5000, 'x'));
  // Two real projects, and three build or dependency folders that lie inside folders of other
  // rows. The project search must leave those three alone, because their bytes already belong to
  // the conda, rpmbuild and Go rows.
  for (const char* rel : {"code/app/package.json", "code/app/node_modules/x/index.js", "code/tool/CMakeLists.txt",
                          "code/tool/build/CMakeCache.txt", "miniconda3/pkgs/a/b/node_modules/x/index.js",
                          "rpmbuild/BUILD/app/build/CMakeCache.txt", "go/pkg/mod/x/node_modules/y/index.js"})
    home.write(rel);
  std::vector<std::string> entries;
  std::map<std::string, std::string> owner;
  for (const CategoryDef& d : catalog::all())
    for (const ScannedInfo& info : scanner::list(d, nullptr)) {
      entries.push_back(info.path);
      // Ids are appended with a space, so an entry listed twice shows both of its owners in the
      // message.
      owner[info.path] += d.id + " ";
    }
  // Makes sure that the scan found a substantial number of entries. With an empty list the loop
  // below would have nothing to compare and would pass.
  ASSERT_GT(entries.size(), 150u);
  // After sorting, equal paths stand next to each other, so comparing neighbours finds an entry
  // that was listed twice.
  std::sort(entries.begin(), entries.end());
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    EXPECT_NE(entries[i], entries[i + 1]) << "listed by " << owner[entries[i]];
    // The slash added to the prefix keeps siblings apart: "/x/build-2" starts with "/x/build" but
    // does not lie inside it.
    EXPECT_FALSE(su::starts_with(entries[i + 1], entries[i] + "/"))
        << entries[i + 1] << " (" << owner[entries[i + 1]] << ") lies in " << entries[i] << " ("
        << owner[entries[i]] << ")";
  }
  // The exact text, with its one trailing space, proves that a single category lists the folder. A
  // second owner would add another id.
  EXPECT_EQ(owner[home.path("code/app/node_modules")], "nodeModules ");
  EXPECT_EQ(owner[home.path("code/tool/build")], "buildDirs ");
}

// In these cases a run of digits becomes one "#", and a dot, dash, underscore or plus sign joins
// the run only when a digit stands on both sides. So "34.0.0-rc1" becomes "#-rc#", and "v1.2."
// keeps its last dot.
TEST(CatalogTest, ProductKeyTakesOutTheVersionNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {"IntelliJIdea2024.3", "IntelliJIdea#"},
      {"IntelliJIdea2023.2", "IntelliJIdea#"},
      {"PyCharm2024.3", "PyCharm#"},
      {"PyCharmCE2024.3", "PyCharmCE#"},
      {"30.0.3", "#"},
      {"34.0.0", "#"},
      {"34.0.0-rc1", "#-rc#"},
      {"ndk-21.4", "ndk-#"},
      {"android-34", "android-#"},
      {"1.75.0-x86_64-unknown-linux-gnu", "#-x#-unknown-linux-gnu"},
      {"nightly-2024-01-01-x86_64-unknown-linux-gnu", "nightly-#-x#-unknown-linux-gnu"},
      {"stable-x86_64-unknown-linux-gnu", "stable-x#-unknown-linux-gnu"},
      {"toolchain-xtensa@8.4.0+2021r2", "toolchain-xtensa@#r#"},
      {"v1.2.", "v#."},
      {"Toolbox", "Toolbox"},
      {"", ""},
  };
  // Two releases of one product must share a key while different products must not: both
  // IntelliJIdea versions give "IntelliJIdea#", but PyCharm and PyCharmCE stay apart.
  for (const auto& [name, key] : cases) EXPECT_EQ(catalog::product_key(name), key) << name;
}

}  // namespace
