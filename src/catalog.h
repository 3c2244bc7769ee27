// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in catalog of places where developer tools leave disk space
// behind: one CategoryDef per location, in a fixed order, for the folders
// that exist on this machine; plus the project-search name lists and the
// titles, icons and colours of groups and safety levels.
#pragma once

#include <string>
#include <vector>

#include "paths.h"
#include "versions_in_use.h"

enum SafetyLevel : int { Safe = 0, Caution = 1, Risky = 2 };

enum GroupKind : int {
  Ides = 0,
  Android = 1,
  Java = 2,
  JavaScript = 3,
  Python = 4,
  Models = 5,
  OtherLangs = 6,
  Native = 7,
  Containers = 8,
  Embedded = 9,
  Projects = 10,
  Logs = 11,
  _Count = 12,
};

enum Glyph : int {
  Box = 0,
  Cube = 1,
  Phone = 2,
  Doc = 3,
  Wrench = 4,
  Code = 5,
  Layers = 6,
  Puzzle = 7,
  Snake = 8,
  Gear = 9,
  Folder = 10,
  Pencil = 11,
  Clock = 12,
  Network = 13,
};

enum ListingKind : int {
  ChildDirectories = 0,  // every non-hidden subdirectory of the path
  ChildItems = 1,        // every non-hidden file or subdirectory of the path
  SelfFolder = 2,        // the path itself
  Recursive = 3,         // folders named in `names` below the path
  ModelStore = 4,        // Ollama's store: one entry per model, and one per part models share
};

// A child of a listed folder that is not listed like its siblings, matched by
// its name or a pattern of the project search's kind ("toolchain@*"). Only
// the ChildDirectories and ChildItems rules consult them; Hidden rules also
// apply inside an Expanded child.
struct ChildRule {
  enum class Kind : int {
    Hidden,    // never listed: it holds what no clean may offer (an installer, saved passwords)
    Rated,     // listed with a safety level of its own
    Expanded,  // its own entries are listed in its place, each with the rule's safety level
  };
  std::string name;
  Kind kind = Kind::Hidden;
  SafetyLevel safety = Safe;
};

struct CategoryDef {
  std::string id;
  GroupKind group = Ides;
  std::string title;
  std::string subtitle;
  Glyph glyph = Box;
  std::string path;  // display path
  ListingKind listing = ChildDirectories;
  std::vector<std::string> names;
  int max_depth = 5;
  SafetyLevel safety = Safe;
  // Marks the newest entry of each product (product_key) as the one to keep.
  bool keep_newest = false;
  // With keep_newest: the entries are one product whose names say nothing of
  // their age (hashes), so the most recently modified one is kept.
  bool newest_by_date = false;
  // With keep_newest: the newest of each minor version is kept, for tools
  // that link every minor version to one of its builds (uv's cpython-3.12).
  bool keep_per_minor = false;
  // ChildDirectories rows of installed versions: where the tool records the
  // versions in use, which are kept whatever their age.
  in_use::Sources in_use;
  // ChildDirectories rows: the folder inside each entry that holds virtual
  // environments made on it (pyenv-virtualenv's "envs"). An entry holding
  // any, or being one itself (a pyvenv.cfg at its top), is Risky.
  std::string environments;
  // ChildDirectories only: the levels of tool folders between the path and
  // the version folders that are listed, one pattern each ("*" any name,
  // "ch-*" any name starting "ch-"). An entry is named by its path below the
  // category's folder ("node/20.11.1"), so each tool keeps its own newest.
  // Hidden child rules apply at every level.
  std::vector<std::string> nesting;
  // With keep_newest: entries named after another entry with this suffix
  // belong to it (Toolbox keeps a build's plugins in "<build>.plugins").
  std::string companion_suffix;
  std::vector<ChildRule> child_rules;
  // ChildDirectories and ChildItems: when not empty, only the entries whose
  // names match one of these patterns ("*.gguf", "toolchain@*") are listed;
  // whatever else lies in the folder is the user's or another row's.
  std::vector<std::string> only_names;
  // Non-empty for stores that only their own tool can take apart (parts of
  // them belong to other user ids): the command that does it, given to
  // every entry (Item::tool_command). No clean deletes such an entry.
  std::string tool_command;
  // With tool_command, for a store whose tool removes one entry at a time
  // (Ollama's `ollama rm NAME`): where the tool is installed, an entry the
  // user selects goes through that command, run by the clean, instead of
  // being left to the tool. Its shared parts stay left to it.
  bool tool_removes_entries = false;
  // Recursive only: the locations of the catalog's other categories, which
  // the search never enters, and whether it keeps out of the hidden folders
  // directly in its folder (when that folder is the home).
  std::vector<std::string> fenced;
  bool skip_hidden_top = false;
  // Recursive only: the names of `names` found at Caution in a Safe row
  // (a notebook's checkpoints may be its only earlier copy).
  std::vector<std::string> caution_names;
  // Recursive only: the search finds symbolic links of these names (never
  // folders) and never follows them; each shows the size of what it points
  // to where that lies outside the home and every other row's folder (Nix's
  // store), else none. They are left to `tool_command`.
  bool finds_links = false;
};

namespace catalog {

// Built on first use and rebuilt only when the projects folder in effect
// changes. Call from the main thread while no scan runs. A build waits for
// the folders it looks at about `answer_seconds` at most, together; a folder
// that has not answered by then is left out, like a missing one.
const std::vector<CategoryDef>& all(double answer_seconds = FOLDER_ANSWER_SECONDS);
std::string projects_root();
void set_projects_root(const std::string& path);
// Whether id names a row of the catalog, whether or not its folder exists on
// this machine.
bool known_id(const std::string& id);

// The tools' own variables that move a category's folder, each read with
// the rules of the XDG variables (absolute values only, none in a sandbox).
const std::vector<const char*>& tool_variables();
// The tools' other variables: those that move the files in which they
// record the versions in use (mise's global config), the JDK in use
// (JAVA_HOME), and those that name a folder rather than giving its path
// (NVIM_APPNAME); none read in a sandbox.
const std::vector<const char*>& tool_file_variables();

// A tool's variable that the last build of all() did not take: it named no
// folder of the tool's own (the home or one holding it, a well-known folder,
// a system folder, another row's folder), and the row stayed in its usual
// place.
struct RefusedVariable {
  std::string name;
  std::string value;  // as set
};
const std::vector<RefusedVariable>& refused_variables();

// Names the project search ignores directly inside the projects folder.
const std::vector<std::string>& recursive_skip();
// Every name any Recursive category looks for, each once. A name ending in
// "*" matches every folder name that begins with the part before it, one
// starting with "*" every longer name that ends with the part after it. A
// name with a "/" ("parent/name") matches only inside a folder named parent;
// "*/path" matches a folder of any name that holds the regular file path
// (a Meson build folder holds meson-private/coredata.dat).
const std::vector<std::string>& recursive_claimed();

// Whether a folder the project search never walks (.cache, see
// dirwalk::always_skipped) holds one of `patterns` (".cache/clangd"): such a
// folder is opened only to look at its own entries, and of those only the
// ones `patterns` names with it are taken (project_search_peeks_at).
bool project_search_looks_into(const std::vector<std::string>& patterns, const char* skipped);
bool project_search_peeks_at(const std::vector<std::string>& patterns, const std::string& skipped, const char* name);
// The level of a folder the project search found for `def`.
SafetyLevel project_find_safety(const CategoryDef& def, int parent_fd, const char* name);

// Whether the project search's name (or prefix pattern) matches a folder name;
// a "parent/name" pattern needs the folder's parent too (project_folder_matches).
bool project_name_matches(const std::string& pattern, const char* name);
// Whether the folder `name`, inside the open folder `parent_fd`, is one the
// project search takes for one of `patterns`. Some names count only beside
// their tool's project file (.NET's bin and obj beside a .csproj): elsewhere
// they are ordinary folders that the search walks through.
bool project_folder_matches(const std::vector<std::string>& patterns, int parent_fd, const char* name);

// What remains of an entry's name once its version numbers are taken out:
// every run of digits, together with the single dots, dashes, underscores
// and plus signs that join it to further digits, becomes one "#". Entries
// with the same key are versions of one product ("IntelliJIdea2023.2" and
// "IntelliJIdea2024.3", "30.0.3" and "34.0.0"); different keys are different
// tools ("PyCharm2024.3").
// With by_minor, the first version's major and minor number stay in the key
// ("cpython-3.12#-linux-x#-gnu"), so each minor version is a product.
std::string product_key(const std::string& name, bool by_minor = false);

const char* group_title(GroupKind g);
Glyph group_glyph(GroupKind g);
const char* group_color(GroupKind g);
const char* safety_title(SafetyLevel s);
const char* safety_explanation(SafetyLevel s);
const char* safety_color(SafetyLevel s);

}  // namespace catalog
