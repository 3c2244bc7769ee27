// Writes pictures of the main screens as PNG files for people to look at:
//   screens OUTPUT_DIR [NAME...]
// Without names it writes every screen of the table below. Each row sets up
// an App (model, selection, overlay, scroll) and the frame (size, language,
// theme); add a row for a new screen.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app.h"
#include "offscreen.h"
#include "sample_model.h"

namespace {

struct Screen {
  const char* name;
  FrameSetup setup;
  std::function<void(App&)> prepare;
};

void scanned(App& app) { app.m_cats = realistic_model(); }

// Twelve entries to remove by hand: the sidebar shows its subtitle beside a
// two-digit badge.
void with_manual_list(App& app) {
  scanned(app);
  for (int i = 0; i < 12; ++i) app.m_manual.push_back(sample_item("/home/dev/locked/" + std::to_string(i), 10));
}

const std::vector<Screen>& screens() {
  static const std::vector<Screen> table = {
      {"overview-light", {}, scanned},
      {"overview-dark", {1100, 720, "en", true}, scanned},
      {"overview-arabic", {1100, 720, "ar"}, scanned},
      {"overview-german", {1100, 720, "de"}, scanned},
      {"overview-narrow", {600, 720, "en"}, scanned},
      {"overview-highlight", {}, [](App& app) {
         scanned(app);
         app.m_highlight_group = Java;
       }},
      {"overview-scrolled", {1100, 720, "fr"}, [](App& app) {
         scanned(app);
         app.m_scroll = 300;
         app.m_sidebar_scroll = 200;
       }},
      {"scanning", {}, [](App& app) {
         app.m_cats = unscanned_model();
         app.m_cats[0].scanning = true;
         app.m_scanning = true;
       }},
      {"scanning-partial", {1100, 720, "ru"}, [](App& app) {
         app.m_cats = realistic_model();
         for (size_t i = 5; i < app.m_cats.size(); ++i) {
           app.m_cats[i].items.clear();
           app.m_cats[i].did_scan = false;
         }
         app.m_cats[5].scanning = true;
         app.m_scanning = true;
       }},
      {"empty", {}, [](App&) {}},
      {"manual-badge-finnish", {1100, 720, "fi"}, with_manual_list},
      {"manual-badge-german", {1100, 720, "de"}, with_manual_list},
      {"manual-badge-french", {1100, 720, "fr"}, with_manual_list},
      {"manual-badge-portuguese", {1100, 720, "pt"}, with_manual_list},
      {"manual-badge-russian", {1100, 720, "ru"}, with_manual_list},
      {"manual-badge-greek", {1100, 720, "el"}, with_manual_list},
      {"overview-turkish", {1100, 720, "tr"}, scanned},
      {"greek-dark", {1100, 720, "el", true}, scanned},
      {"scripts-hebrew", {1100, 720, "he"}, scanned},
      {"scripts-hindi", {1100, 720, "hi"}, scanned},
      {"scripts-bengali", {1100, 720, "bn"}, scanned},
      {"scripts-thai", {1100, 720, "th"}, scanned},
      {"scripts-chinese", {1100, 720, "zh"}, scanned},
      {"scripts-japanese", {1100, 720, "ja"}, scanned},
  };
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR [NAME...]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::string> wanted(argv + 2, argv + argc);
  int failures = 0;
  for (const Screen& screen : screens()) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), screen.name) == wanted.end()) continue;
    App app;
    screen.prepare(app);
    const Frame frame = render_frame(app, screen.setup);
    const std::string path = dir + "/" + screen.name + ".png";
    if (!frame.save_png(path)) {
      std::fprintf(stderr, "could not write %s\n", path.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
