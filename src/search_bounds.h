// SPDX-License-Identifier: GPL-3.0-or-later
// Where the project search may go. It looks for folders by name below the
// projects folder, and must keep out of two kinds of folder: the locations of
// the catalog's other categories, whose bytes those categories already list,
// and, when the projects folder is the home, the hidden folders directly in
// it, which belong to applications and tools (~/.nvm, ~/.vscode, ~/.pyenv)
// and hold their own node_modules, build and dist folders. A folder is known
// by its device and inode, so a location reached through a link or written
// differently is still recognised. Built once per search; read-only after.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class SearchBounds {
 public:
  SearchBounds() = default;
  // `fenced`: scan paths of the folders to keep out of (links followed; the
  // ones missing are left out). `skip_hidden_top`: keep out of hidden folders
  // directly in the projects folder.
  SearchBounds(const std::vector<std::string>& fenced, bool skip_hidden_top);

  // Whether the search may report or enter the folder `name`, `depth` levels
  // below the projects folder (0: directly in it), with device `dev` and
  // inode `ino`.
  bool allows(const char* name, int depth, dev_t dev, ino_t ino) const;

 private:
  struct Id {
    dev_t dev;
    ino_t ino;
  };
  std::vector<Id> m_fenced;
  bool m_skip_hidden_top = false;
};
