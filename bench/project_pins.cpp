// SPDX-License-Identifier: GPL-3.0-or-later
// Times the walk for the projects' version files below a folder (the one a
// scan makes once for every row of installed versions) and prints what it
// found: "<milliseconds>\t<files>" and then one "<file>\t<tool>\t<version>"
// per version named.
#include <chrono>
#include <cstdio>
#include <set>

#include "versions_in_use.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PROJECTS_FOLDER\n", argv[0]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const std::vector<in_use::Pin> pins = in_use::find_project_pins(argv[1], nullptr);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::set<std::string> files;
  for (const in_use::Pin& p : pins) files.insert(p.source);
  std::printf("%.1f\t%zu\n", ms, files.size());
  for (const in_use::Pin& p : pins) std::printf("%s\t%s\t%s\n", p.source.c_str(), p.tool.c_str(), p.request.c_str());
  return 0;
}
