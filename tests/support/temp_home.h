// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh temporary directory that stands in for the user's home: HOME points
// at it and the XDG, Snap and Android variables are cleared, so nothing a
// test does reaches the real home. The tree is removed afterwards.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& root() const { return m_root; }
  // Absolute path of rel below the root ("" gives the root).
  std::string path(const std::string& rel) const;
  // Creates rel and its parents; returns the absolute path.
  std::string mkdir(const std::string& rel) const;
  // Writes content to rel, creating parents; returns the absolute path.
  std::string write(const std::string& rel, const std::string& content = "x") const;
  // Creates a symbolic link at rel pointing to target (taken as given).
  std::string symlink(const std::string& target, const std::string& rel) const;

 private:
  std::string m_root;
};

// Removes a tree without following links; makes directories writable first.
void remove_tree(const std::string& path);
// Gives path and everything below it to the user and group uid: links
// themselves, never what they point at. For tests that run as that user.
void give_tree_to(const std::string& path, uid_t uid);
// Sets or, for a null value, unsets an environment variable.
void set_env(const char* name, const char* value);

// The whole file, or empty when it cannot be read.
std::string read_file(const std::string& path);
// The names in a directory, "." and ".." left out, in readdir order.
std::vector<std::string> names_in(const std::string& dir);
