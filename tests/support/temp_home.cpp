// SPDX-License-Identifier: GPL-3.0-or-later

#include "temp_home.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <stdexcept>

#include "catalog.h"

namespace {

const char* const kClearedVariables[] = {
    "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "SNAP",
    "SNAP_NAME",       "SNAP_REAL_HOME", "SNAP_VERSION",  "SNAP_REVISION",  "ANDROID_HOME",
    "ANDROID_SDK_ROOT",
};

// The tools' own variables would point the catalog at folders outside the
// temporary home.
void clear_tool_variables() {
  for (const char* name : catalog::tool_variables()) ::unsetenv(name);
  for (const char* name : catalog::tool_file_variables()) ::unsetenv(name);
}

void make_parents(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    ::mkdir(path.substr(0, i).c_str(), 0755);
  }
}

int unlock_dir(const char* p, const struct stat* st, int type, struct FTW*) {
  if (type == FTW_D || type == FTW_DNR) ::chmod(p, (st->st_mode & 07777) | S_IRWXU);
  return 0;
}

int remove_entry(const char* p, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP || type == FTW_DNR || type == FTW_D)
    ::rmdir(p);
  else
    ::unlink(p);
  return 0;
}

}  // namespace

void set_env(const char* name, const char* value) {
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

void remove_tree(const std::string& path) {
  ::nftw(path.c_str(), unlock_dir, 64, FTW_PHYS);
  ::nftw(path.c_str(), remove_entry, 64, FTW_PHYS | FTW_DEPTH);
}

TempHome::TempHome() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brellvane-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_root = pattern;
  set_env("HOME", m_root.c_str());
  for (const char* name : kClearedVariables) set_env(name, nullptr);
  clear_tool_variables();
}

TempHome::~TempHome() { remove_tree(m_root); }

std::string TempHome::path(const std::string& rel) const { return rel.empty() ? m_root : m_root + "/" + rel; }

std::string TempHome::mkdir(const std::string& rel) const {
  std::string p = path(rel);
  make_parents(p + "/");
  return p;
}

std::string TempHome::write(const std::string& rel, const std::string& content) const {
  std::string p = path(rel);
  make_parents(p);
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + p);
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
  return p;
}

std::string TempHome::symlink(const std::string& target, const std::string& rel) const {
  std::string p = path(rel);
  make_parents(p);
  if (::symlink(target.c_str(), p.c_str()) != 0) throw std::runtime_error("symlink failed: " + p);
  return p;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}
