#include <clocale>

#include "app.h"
#include "crash_handler.h"

int main(int argc, char** argv) {
  CrashHandler::install();
  setlocale(LC_ALL, "");
  setlocale(LC_NUMERIC, "C");
  App app;
  return app.run(argc, argv);
}
