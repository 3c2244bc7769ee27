// SPDX-License-Identifier: GPL-3.0-or-later
// Writes pictures of the main screens (screen_table.h) as PNG files for
// people to look at:
//   screens OUTPUT_DIR [NAME...]
// Without names it writes every screen of the table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app.h"
#include "offscreen.h"
#include "screen_table.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR [NAME...]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::string> wanted(argv + 2, argv + argc);
  // The sample models live in /home/dev: the pictures show it as ~, as a
  // user's window shows their own home.
  setenv("HOME", "/home/dev", 1);
  int failures = 0;
  for (const Screen& screen : screens()) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), screen.name) == wanted.end()) continue;
    App app;
    prepare_screen(screen, app);
    const Frame frame = render_frame(app, screen.setup);
    const std::string path = dir + "/" + screen.name + ".png";
    if (!frame.save_png(path)) {
      std::fprintf(stderr, "could not write %s\n", path.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
