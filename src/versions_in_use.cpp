// SPDX-License-Identifier: GPL-3.0-or-later

#include "versions_in_use.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "catalog.h"
#include "deadline.h"
#include "dir_walk.h"
#include "mounts.h"
#include "paths.h"
#include "strutil.h"
#include "text_file.h"

namespace in_use {

namespace {

// A version file is a line or two; anything bigger is not one.
constexpr size_t kMaxFileBytes = 64 * 1024;
// How deep below the projects folder, and how many folders at most, the
// walk for version files goes: projects lie a level or three down.
constexpr int kProjectDepth = 4;
constexpr int kProjectFolders = 20000;
// The walk is given up once it has gone this long without reading a folder.
constexpr double kProjectIdleSeconds = 5.0;
// nvm aliases may name further aliases.
constexpr int kAliasDepth = 4;
// ghcup's bin/ghc leads to bin/ghc-9.4.8, which leads into ghc/9.4.8.
constexpr int kLinkSteps = 8;
// Programs that record the install they ran from: one folder per version of
// each IDE, a few dozen at most on any machine.
constexpr int kMaxRunRecords = 500;

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::vector<std::string> lines_of(const std::string& content) {
  std::vector<std::string> out;
  size_t begin = 0;
  while (begin < content.size()) {
    size_t end = content.find('\n', begin);
    if (end == std::string::npos) end = content.size();
    out.push_back(content.substr(begin, end - begin));
    begin = end + 1;
  }
  return out;
}

std::string without_comment(const std::string& line) {
  const size_t hash = line.find('#');
  return hash == std::string::npos ? line : line.substr(0, hash);
}

std::vector<std::string> words_of(const std::string& s) {
  std::vector<std::string> out;
  std::string word;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) out.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

// Every quoted string in a TOML value, in order ("3.12" and ['a', "b"]).
std::vector<std::string> quoted_strings(const std::string& value) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < value.size()) {
    const char q = value[i];
    if (q != '"' && q != '\'') {
      ++i;
      continue;
    }
    const size_t end = value.find(q, i + 1);
    if (end == std::string::npos) break;
    out.push_back(value.substr(i + 1, end - i - 1));
    i = end + 1;
  }
  return out;
}

std::string unquoted(const std::string& key) {
  const std::string k = trim(key);
  if (k.size() >= 2 && (k.front() == '"' || k.front() == '\'') && k.back() == k.front())
    return k.substr(1, k.size() - 2);
  return k;
}

// The tools a version file may name under another name.
std::string tool_name(const std::string& name) {
  if (name == "nodejs") return "node";
  if (name == "golang") return "go";
  return name;
}

void add(std::vector<Pin>& out, const std::string& tool, const std::string& request, const std::string& source,
         const std::string& file) {
  const std::string s = trim(request);
  if (s.empty() || s == "system") return;
  out.push_back(Pin{tool_name(tool), s, source, file});
}

void parse_toml_tables(const std::string& content, const std::string& source, const std::string& file,
                       bool rustup, std::vector<Pin>& out) {
  std::string table;
  for (const std::string& raw : lines_of(content)) {
    const std::string line = trim(without_comment(raw));
    if (line.empty()) continue;
    if (line.front() == '[') {
      table = trim(line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1));
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = unquoted(line.substr(0, eq));
    const std::string value = trim(line.substr(eq + 1));
    if (rustup) {
      // An override names the folder it applies to: that folder uses it.
      if (table.empty() && key == "default_toolchain")
        for (const std::string& v : quoted_strings(value)) add(out, "", v, source, file);
      else if (table == "overrides")
        for (const std::string& v : quoted_strings(value)) add(out, "", v, key, file);
      continue;
    }
    if (table != "tools") continue;
    if (!value.empty() && value.front() == '{') {
      // node = { version = "20", … }
      const size_t at = value.find("version");
      if (at == std::string::npos) continue;
      const std::vector<std::string> v = quoted_strings(value.substr(at));
      if (!v.empty()) add(out, key, v.front(), source, file);
      continue;
    }
    for (const std::string& v : quoted_strings(value)) add(out, key, v, source, file);
  }
}

// Lexically, without asking the file system: "." and ".." taken out.
std::string normalized(const std::string& path) {
  std::vector<std::string> parts;
  size_t begin = 0;
  while (begin <= path.size()) {
    size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(begin, end - begin);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    begin = end + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

bool inside(const std::string& path, const std::string& folder) {
  return path == folder || su::starts_with(path, folder + "/");
}

struct Link {
  std::string name;    // below the row's folder ("node/latest"), or its own name outside it
  std::string target;  // display path, normalized
};

// The links directly inside `folder` (a display path).
void read_links(const std::string& folder, const std::string& row_folder, std::vector<Link>& out) {
  const std::string scan = to_scan_path(folder);
  const int fd = dirwalk::open_dir(AT_FDCWD, scan.c_str(), 0);
  if (fd < 0) return;
  dirwalk::DirReader reader;
  reader.start(fd);
  dirwalk::DirReader::Entry e;
  while (reader.next(e)) {
    if (e.type != DT_LNK && e.type != DT_UNKNOWN) continue;
    char buf[4096];
    const ssize_t n = ::readlinkat(fd, e.name, buf, sizeof buf - 1);
    if (n <= 0) continue;
    buf[n] = '\0';
    std::string target = buf;
    // An absolute target is a host path, as the tool wrote it.
    target = normalized(target[0] == '/' ? target : folder + "/" + target);
    const std::string path = folder + "/" + e.name;
    const std::string name = inside(path, row_folder) && path != row_folder ? path.substr(row_folder.size() + 1)
                                                                            : std::string(e.name);
    out.push_back(Link{name, target});
  }
  ::close(fd);
}

// The tool folder of a nested name ("java" of "java/21.0.2-tem"); empty for
// a flat one.
std::string tool_of(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

std::string leaf_of(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The version a pin names among `versions`: the best match, of equal
// matches the newest. -1 when none.
int resolve(const Pin& pin, const std::vector<Version>& versions) {
  int best = -1, best_rank = 0;
  for (size_t i = 0; i < versions.size(); ++i) {
    const std::string tool = tool_of(versions[i].name);
    // A nested row's versions belong to the tool named by their folder; a
    // flat row holds one tool's versions, whatever the file calls it.
    if (!tool.empty() && tool_name(leaf_of(tool)) != pin.tool) continue;
    const int rank = match_rank(pin.request, leaf_of(versions[i].name));
    if (rank == 0) continue;
    if (rank > best_rank ||
        (rank == best_rank && su::natural_less(leaf_of(versions[static_cast<size_t>(best)].name),
                                               leaf_of(versions[i].name)))) {
      best = static_cast<int>(i);
      best_rank = rank;
    }
  }
  return best;
}

// The version a link points into, or -1.
int version_of_target(const std::string& target, const std::vector<Version>& versions) {
  for (size_t i = 0; i < versions.size(); ++i)
    if (inside(target, versions[i].path)) return static_cast<int>(i);
  return -1;
}

// Where path really lies, every link on the way taken; empty when it names
// nothing there is.
std::string real_location(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(to_scan_path(path).c_str(), nullptr), &std::free);
  return real ? to_display_path(real.get()) : std::string();
}

// The version a path a variable or a program wrote down leads into: by the
// path as written, else by where both really lie, since such a path may
// pass through a link the listing does not (/home leading to /var/home).
int version_really_at(const std::string& target, const std::vector<Version>& versions) {
  const int i = version_of_target(target, versions);
  if (i >= 0) return i;
  const std::string real = real_location(target);
  if (real.empty()) return -1;
  for (size_t k = 0; k < versions.size(); ++k)
    if (const std::string version = real_location(versions[k].path); !version.empty() && inside(real, version))
      return static_cast<int>(k);
  return -1;
}

// Where a path leads through at most kLinkSteps links, each taken as
// written (a display path, normalized); the path itself when it is no link.
std::string followed(std::string path) {
  for (int step = 0; step < kLinkSteps; ++step) {
    char buf[4096];
    const ssize_t n = ::readlink(to_scan_path(path).c_str(), buf, sizeof buf - 1);
    if (n <= 0) break;
    buf[n] = '\0';
    const std::string target = buf;
    path = normalized(target[0] == '/' ? target : su::parent_of(path) + "/" + target);
  }
  return normalized(path);
}

// The install a program last ran from, as it wrote it down.
struct RunRecord {
  std::string program;  // the program's folder that holds the record (display path)
  std::string install;  // normalized
};

// The run records in the subfolders of the sources' record folders: at most
// kMaxRunRecords folders each, records that name an absolute path only.
std::vector<RunRecord> run_records(const Sources& sources) {
  std::vector<RunRecord> out;
  if (sources.run_record_name.empty()) return out;
  for (const std::string& folder : sources.run_record_folders) {
    const int fd = dirwalk::open_dir(AT_FDCWD, to_scan_path(folder).c_str(), O_NOFOLLOW);
    if (fd < 0) continue;
    dirwalk::DirReader reader;
    reader.start(fd);
    dirwalk::DirReader::Entry e;
    for (int seen = 0; seen < kMaxRunRecords && reader.next(e); ++seen) {
      if (e.name[0] == '.') continue;
      const std::string program = folder + "/" + e.name;
      std::string content;
      if (!text_file::read_small(to_scan_path(program + "/" + sources.run_record_name), kMaxFileBytes, content))
        continue;
      const std::string install = trim(content.substr(0, content.find_first_of("\r\n")));
      if (!install.empty() && install[0] == '/') out.push_back({program, normalized(install)});
    }
    ::close(fd);
  }
  return out;
}

// A link's name that marks the tool's default rather than one link of many.
bool names_default(const std::string& link_name) {
  const std::string leaf = leaf_of(link_name);
  return leaf == "current" || leaf == "default";
}

bool safe_alias(const std::string& request) {
  if (request.empty() || request[0] == '/' || request.size() > 255) return false;
  size_t begin = 0;
  while (begin <= request.size()) {
    size_t end = request.find('/', begin);
    if (end == std::string::npos) end = request.size();
    const std::string part = request.substr(begin, end - begin);
    if (part.empty() || part == "." || part == "..") return false;
    begin = end + 1;
  }
  return true;
}

// nvm's aliases: a request that names a file below the alias folder stands for
// the version that file names ("lts/iron" -> "v20.11.1").
std::string through_aliases(const std::string& alias_folder, std::string request) {
  for (int depth = 0; depth < kAliasDepth && !alias_folder.empty() && safe_alias(request); ++depth) {
    std::string content;
    if (!text_file::read_small(to_scan_path(alias_folder + "/" + request), kMaxFileBytes, content)) break;
    const std::vector<std::string> words = words_of(without_comment(content));
    if (words.empty()) break;
    request = words.front();
  }
  return request;
}

}  // namespace

int match_rank(const std::string& request, const std::string& version) {
  if (request.empty() || version.empty()) return 0;
  auto strip_v = [](const std::string& s) { return s.size() > 1 && s[0] == 'v' && std::isdigit(static_cast<unsigned char>(s[1])) ? s.substr(1) : s; };
  const std::string want = strip_v(request);
  const std::string have = strip_v(version);
  if (request == version || want == have) return 2;
  // Versions and specs may carry the implementation's name: uv's
  // "cpython-3.12.8-…", a .ruby-version's "ruby-3.1.4", uv's "cpython@3.12".
  auto forms_of = [](const std::string& s) {
    std::vector<std::string> forms = {s};
    const size_t cut = s.find_first_of("-@");
    if (cut != std::string::npos && cut > 0 && std::isalpha(static_cast<unsigned char>(s[0])) && cut + 1 < s.size() &&
        std::isdigit(static_cast<unsigned char>(s[cut + 1])))
      forms.push_back(s.substr(cut + 1));
    return forms;
  };
  int best = 0;
  for (const std::string& w : forms_of(want))
    for (const std::string& form : forms_of(have)) {
      if (form == w) return 2;
      if (form.size() > w.size() && form.compare(0, w.size(), w) == 0 && (form[w.size()] == '.' || form[w.size()] == '-'))
        best = 1;
    }
  return best;
}

std::vector<Pin> parse(Format format, const std::string& content, const std::string& source,
                       const std::string& file) {
  std::vector<Pin> out;
  switch (format) {
    case Format::Words:
      for (const std::string& line : lines_of(content))
        for (const std::string& w : words_of(without_comment(line))) add(out, "", w, source, file);
      break;
    case Format::ToolVersions:
      for (const std::string& line : lines_of(content)) {
        const std::vector<std::string> w = words_of(without_comment(line));
        for (size_t i = 1; i < w.size(); ++i) add(out, w[0], w[i], source, file);
      }
      break;
    case Format::KeyValue:
      for (const std::string& line : lines_of(content)) {
        const std::string l = without_comment(line);
        const size_t eq = l.find('=');
        if (eq != std::string::npos) add(out, trim(l.substr(0, eq)), l.substr(eq + 1), source, file);
      }
      break;
    case Format::MiseToml:
      parse_toml_tables(content, source, file, false, out);
      break;
    case Format::RustupSettings:
      parse_toml_tables(content, source, file, true, out);
      break;
    case Format::PackageJson: {
      const nlohmann::json doc = nlohmann::json::parse(content, nullptr, false);
      if (!doc.is_object()) break;
      const auto volta = doc.find("volta");
      if (volta == doc.end() || !volta->is_object()) break;
      const auto node = volta->find("node");
      if (node != volta->end() && node->is_string()) add(out, "node", node->get<std::string>(), source, file);
      break;
    }
    case Format::IdeaProject: {
      // <component name="ProjectRootManager" … project-jdk-name="corretto-17"
      // project-jdk-type="JavaSDK">; PyCharm names its Python there the same way.
      const size_t tag = content.find("<component name=\"ProjectRootManager\"");
      if (tag == std::string::npos) break;
      const std::string attributes = content.substr(tag, content.find('>', tag) - tag);
      auto attribute = [&](const std::string& name) {
        const size_t at = attributes.find(" " + name + "=\"");
        if (at == std::string::npos) return std::string();
        const size_t begin = at + name.size() + 3;
        const size_t end = attributes.find('"', begin);
        return end == std::string::npos ? std::string() : attributes.substr(begin, end - begin);
      };
      const std::string type = attribute("project-jdk-type");
      if (type.empty() || type == "JavaSDK") add(out, "java", attribute("project-jdk-name"), source, file);
      break;
    }
    case Format::VoltaPlatform: {
      const nlohmann::json doc = nlohmann::json::parse(content, nullptr, false);
      if (!doc.is_object()) break;
      const auto node = doc.find("node");
      if (node == doc.end() || !node->is_object()) break;
      const auto runtime = node->find("runtime");
      if (runtime != node->end() && runtime->is_string()) add(out, "node", runtime->get<std::string>(), source, file);
      break;
    }
  }
  return out;
}

const std::vector<ProjectFile>& project_files() {
  static const std::vector<ProjectFile> files = {
      {".python-version", Format::Words}, {".nvmrc", Format::Words},         {".node-version", Format::Words},
      {".ruby-version", Format::Words},   {".tool-versions", Format::ToolVersions}, {".sdkmanrc", Format::KeyValue},
      {"mise.toml", Format::MiseToml},    {".mise.toml", Format::MiseToml},         {"package.json", Format::PackageJson},
      {".idea/misc.xml", Format::IdeaProject},
  };
  return files;
}

namespace {

// What the walk has found so far; shared with the walk, which may outlive
// the caller that gave up on it.
struct Found {
  std::mutex m;
  std::vector<Pin> pins;
};

class PinWalk {
 public:
  PinWalk(const std::atomic<bool>* cancel, Found& found, deadline::Pulse* pulse)
      : m_cancel(cancel), m_found(found), m_pulse(pulse), m_claimed(catalog::recursive_claimed()),
        m_skip_top(catalog::recursive_skip()) {
    for (const mounts::Mount& mount : mounts::all()) m_mounts.insert(mount.point);
  }

  void run(const std::string& root) {
    const std::string scan = to_scan_path(root);
    const int fd = dirwalk::open_dir(AT_FDCWD, scan.c_str(), 0);
    if (fd >= 0) walk(fd, scan, 0);
  }

 private:
  bool stopped() const { return dirwalk::cancelled(m_cancel) || (m_pulse && m_pulse->given_up()) || m_folders >= kProjectFolders; }

  // Takes ownership of fd, the open folder `dir` (a scan path).
  void walk(int fd, const std::string& dir, int depth) {
    ++m_folders;
    if (m_pulse) m_pulse->beat();
    std::vector<std::string> subdirs;
    dirwalk::DirReader reader;
    reader.start(fd);
    dirwalk::DirReader::Entry e;
    while (!stopped() && reader.next(e)) {
      if (e.type == DT_DIR || e.type == DT_UNKNOWN) {
        if (e.name[0] == '.') read_inside(dir, e.name);
        if (e.name[0] == '.' || depth >= kProjectDepth) continue;
        if (depth == 0 && dirwalk::contains(m_skip_top, e.name)) continue;
        // Taken as the project search takes them: a folder named "site" or
        // "deps" is a tool's output only beside its tool's file.
        if (catalog::project_folder_matches(m_claimed, fd, e.name)) continue;
        subdirs.emplace_back(e.name);
        if (e.type == DT_DIR) continue;
      }
      if (e.type != DT_REG && e.type != DT_LNK && e.type != DT_UNKNOWN) continue;
      for (const ProjectFile& f : project_files()) {
        if (std::strcmp(f.name, e.name) != 0) continue;
        read(dir + "/" + e.name, f);
        break;
      }
    }
    for (const std::string& name : subdirs) {
      if (stopped()) break;
      const std::string child = dir + "/" + name;
      // Another file system mounted here may be a share that stopped answering.
      if (m_mounts.count(to_display_path(child))) continue;
      const dirwalk::Stat s = dirwalk::stat_at(fd, name.c_str());
      if (!s.ok || s.is_link || !s.is_dir) continue;
      const int sub = dirwalk::open_dir(fd, name.c_str(), O_NOFOLLOW);
      if (sub >= 0) walk(sub, child, depth + 1);
    }
    ::close(fd);
  }

  void read(const std::string& path, const ProjectFile& f) {
    std::string content;
    if (!text_file::read_small(path, kMaxFileBytes, content)) return;
    std::vector<Pin> pins = parse(f.format, content, to_display_path(path), f.name);
    std::lock_guard<std::mutex> lock(m_found.m);
    for (Pin& p : pins) m_found.pins.push_back(std::move(p));
  }

  // The project files kept in a hidden folder of the project (.idea/misc.xml).
  void read_inside(const std::string& dir, const char* hidden) {
    const size_t length = std::strlen(hidden);
    for (const ProjectFile& f : project_files())
      if (std::strncmp(f.name, hidden, length) == 0 && f.name[length] == '/') read(dir + "/" + f.name, f);
  }

  const std::atomic<bool>* m_cancel;
  Found& m_found;
  deadline::Pulse* m_pulse;
  const std::vector<std::string> m_claimed;
  const std::vector<std::string> m_skip_top;
  std::set<std::string> m_mounts;
  int m_folders = 0;
};

}  // namespace

std::vector<Pin> find_project_pins(const std::string& root, const std::atomic<bool>* cancel) {
  Found found;
  PinWalk(cancel, found, nullptr).run(root);
  return std::move(found.pins);
}

std::vector<Pin> ProjectPins::get(const std::string& root, const std::atomic<bool>* cancel) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_pins) {
    // The walk owns what it writes to: a walk stuck in a folder that does
    // not answer is left behind with it, and what it had found still counts.
    auto found = std::make_shared<Found>();
    deadline::run_while_moving<bool>(
        kProjectIdleSeconds, false,
        [found, root](deadline::Pulse& pulse) {
          PinWalk(nullptr, *found, &pulse).run(root);
          return true;
        },
        cancel);
    std::lock_guard<std::mutex> found_lock(found->m);
    m_pins = found->pins;
  }
  return *m_pins;
}

std::vector<Reason> reasons(const Sources& sources, const std::string& folder, const std::vector<Version>& versions,
                            const std::vector<Pin>& project_pins) {
  std::vector<Reason> out(versions.size());
  if (sources.empty()) return out;
  auto mark = [&](int i, Reason::Kind kind, const std::string& subject) {
    if (i < 0) return;
    Reason& r = out[static_cast<size_t>(i)];
    if (r.any()) return;  // the first reason found stands: defaults, then links, then projects
    r.kind = kind;
    r.subject = subject;
  };

  // The links of the row's folder, of each tool folder between it and the
  // versions, and of the folders beside it that the tool keeps links in.
  std::vector<Link> links;
  std::set<std::string> link_dirs = {folder};
  for (const Version& v : versions) link_dirs.insert(su::parent_of(v.path));
  for (const std::string& dir : sources.link_folders) link_dirs.insert(dir);
  if (sources.follow_links)
    for (const std::string& dir : link_dirs) read_links(dir, folder, links);

  auto resolve_pin = [&](Pin pin) {
    pin.request = through_aliases(sources.alias_folder, pin.request);
    // A request may name one of the tool's links (pyenv's environment names).
    for (const Link& link : links) {
      const std::string expected = pin.tool.empty() || tool_of(link.name).empty() ? pin.request : pin.tool + "/" + pin.request;
      if (link.name == expected) return version_of_target(link.target, versions);
    }
    return resolve(pin, versions);
  };

  for (const Sources::File& file : sources.defaults) {
    std::string content;
    if (!text_file::read_small(to_scan_path(file.path), kMaxFileBytes, content)) continue;
    // A pin from elsewhere (rustup's per-folder overrides) is that folder's.
    for (const Pin& pin : parse(file.format, content, file.path, su::basename_of(file.path)))
      if (pin.source == file.path)
        mark(resolve_pin(pin), Reason::Kind::Default, sources.tool);
      else
        mark(resolve_pin(pin), Reason::Kind::Project, pin.source);
  }
  for (const std::string& pointer : sources.pointers)
    mark(version_really_at(followed(pointer), versions), Reason::Kind::Default, sources.tool);
  for (const RunRecord& record : run_records(sources))
    mark(version_really_at(record.install, versions), Reason::Kind::Project, record.program);
  for (const Link& link : links) {
    const int i = version_of_target(link.target, versions);
    if (names_default(link.name))
      mark(i, Reason::Kind::Default, sources.tool);
  }
  for (const Link& link : links) mark(version_of_target(link.target, versions), Reason::Kind::Link, link.name);
  for (const Pin& pin : project_pins) {
    bool read = false;
    for (const std::string& name : sources.project_files) read = read || name == pin.file;
    if (read) mark(resolve_pin(pin), Reason::Kind::Project, pin.source);
  }
  return out;
}

}  // namespace in_use
