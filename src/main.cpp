#include <clocale>

#include "app.h"

int main(int argc, char** argv) {
  setlocale(LC_ALL, "");
  setlocale(LC_NUMERIC, "C");
  App app;
  return app.run(argc, argv);
}
