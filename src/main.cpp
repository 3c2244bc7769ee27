// SPDX-License-Identifier: GPL-3.0-or-later

#include <clocale>

#include "app.h"
#include "cli.h"
#include "crash_handler.h"

// Crash handling and locale are set first; LC_NUMERIC follows LC_ALL, which would otherwise
// replace its "C" setting.
int main(int argc, char** argv) {
  CrashHandler::install();
  setlocale(LC_ALL, "");
  setlocale(LC_NUMERIC, "C");
  if (cli::wanted(argc, argv)) return cli::run(argc, argv);
  App app;
  return app.run(argc, argv);
}
