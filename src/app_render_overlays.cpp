// The overlays drawn over the window: dialog, about, settings, languages.
#include "app.h"

void App::draw_overlay() {}
