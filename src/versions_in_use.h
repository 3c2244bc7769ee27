// SPDX-License-Identifier: GPL-3.0-or-later
// Which of a version manager's installed versions are in use: the tool's
// configured default, read from the tool's own files (never by running the
// tool); the target of a link inside the tool's folder ("current", uv's
// minor-version links, mise's "latest"); and the versions named by the
// version files in the user's projects (".python-version", ".nvmrc",
// ".tool-versions", ".sdkmanrc", …), found by a bounded walk of the
// projects folder. Deleting one of them breaks every project or
// environment that runs on it, so a row keeps them whatever their age.
//
// Threads: every function may run on any thread. ProjectPins is shared by
// the listings of one scan and walks the projects folder once, for the
// first listing that asks; the others wait for that walk, which gives up
// after a time limit.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace in_use {

// Why an entry is kept although a newer one exists.
struct Reason {
  enum class Kind : int {
    None = 0,
    Default,  // the tool's default: `subject` is the tool ("sdkman")
    Link,     // a link of the tool's points into it: `subject` is the link ("cpython-3.12-linux-x86_64-gnu")
    Project,  // a project's version file names it: `subject` is that file's display path; or a
              // program runs from it: `subject` is that program's folder (a run record's)
    Shared,   // a part several models are made of: `subject` names them ("llama3:latest, llama3:8b")
  };
  Kind kind = Kind::None;
  std::string subject;

  bool any() const { return kind != Kind::None; }
};

// One version a file asks for: `tool` as the file names it ("node", "java";
// empty where the file names only one tool), `request` the version as written
// ("20", "v20.11.1", "3.12", "21.0.2-tem", "lts/iron"), `source` the file's
// display path.
struct Pin {
  std::string tool;
  std::string request;
  std::string source;
  std::string file;  // the file's name: ".nvmrc", ".tool-versions"
};

// How a tool's file names its versions.
enum class Format : int {
  Words,           // whitespace-separated versions, "#" comments (.nvmrc, pyenv's version)
  ToolVersions,    // "tool version…" per line (.tool-versions)
  KeyValue,        // "tool=version" per line (.sdkmanrc)
  MiseToml,        // the [tools] table of mise's config
  VoltaPlatform,   // Volta's platform.json
  PackageJson,     // the "volta" pins of a project's package.json
  RustupSettings,  // rustup's settings.toml: the default and the per-folder overrides
  IdeaProject,     // an IntelliJ project's .idea/misc.xml: the name of the project's JDK
};

// The pins of one file's content. Pure; `source` and `file` are copied into
// each pin.
std::vector<Pin> parse(Format format, const std::string& content, const std::string& source,
                       const std::string& file);

// The project files the walk looks for, each with its format. A name with a
// folder (".idea/misc.xml") is read inside that hidden folder of a project.
struct ProjectFile {
  const char* name;
  Format format;
};
const std::vector<ProjectFile>& project_files();

// Every project file below `root`, at most a few levels down, outside hidden
// and tool-made folders, other mounts and the catalog's claimed names; the
// walk stops after a fixed number of folders. `cancel` may be null.
std::vector<Pin> find_project_pins(const std::string& root, const std::atomic<bool>* cancel);

// The project pins of one scan, walked once for all the rows that read them.
class ProjectPins {
 public:
  // The pins below `root`: the walk runs on the first call, under a time
  // limit; later calls (with the same root) return its result.
  std::vector<Pin> get(const std::string& root, const std::atomic<bool>* cancel);

 private:
  std::mutex m_mutex;
  std::optional<std::vector<Pin>> m_pins;  // guarded by m_mutex
};

// What a row of installed versions knows of where its tool records the
// versions in use. Empty `tool`: the row has none.
struct Sources {
  struct File {
    std::string path;  // display path
    Format format;
  };
  std::string tool;                        // as the card names it: "nvm"
  std::vector<File> defaults;              // the tool's files naming its default
  std::vector<std::string> link_folders;   // folders beside the listing whose links name versions in use
  std::string alias_folder;                // nvm: aliases ("lts/iron") are files below it naming a version
  std::vector<std::string> project_files;  // names of the project files the tool reads
  std::string projects;                    // the folder searched for them
  // Whether the links in the row's folders mark their targets in use. Off
  // for tools that link every version they install (mise's "18.19").
  bool follow_links = true;
  // Paths that lead to the tool's default, followed through a few links: a
  // link the tool sets (ghcup's bin/ghc, through bin/ghc-9.4.8), or the
  // folder a variable names (JAVA_HOME).
  std::vector<std::string> pointers = {};
  // Folders whose subfolders belong each to a program that writes the path
  // of the install it last ran from into a file of this name there (a
  // JetBrains IDE's ".home" in its system folder): that install is in use
  // by it, whatever is newer.
  std::vector<std::string> run_record_folders = {};
  std::string run_record_name = {};

  bool empty() const { return tool.empty(); }
};

// One listed version: its display path and its name below the row's folder
// ("v20.11.1", "java/21.0.2-tem").
struct Version {
  std::string path;
  std::string name;
};

// The reason each version is in use (Kind::None for the others), in the
// order given. `folder` is the row's display path. Reads the default files
// and the links; `pins` are the project pins (already walked). Never writes.
std::vector<Reason> reasons(const Sources& sources, const std::string& folder, const std::vector<Version>& versions,
                            const std::vector<Pin>& project_pins);

// Whether a request asks for this version name (the part of the entry's name
// below its tool folder): exactly, without a leading "v", or as a prefix
// ending at a "." or "-" ("3.12" for "3.12.8", "20" for "v20.11.1", "stable"
// for "stable-x86_64-unknown-linux-gnu", "3.12" for uv's
// "cpython-3.12.8-linux-x86_64-gnu"). Exact matches rank 2, prefixes 1,
// none 0.
int match_rank(const std::string& request, const std::string& version);

}  // namespace in_use
