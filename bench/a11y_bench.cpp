// SPDX-License-Identifier: GPL-3.0-or-later
// What an assistive technology costs a frame, offscreen at 1100 x 720:
//   a11y_bench [FRAMES]
// For the overview of 100,000 entries, detail screens of 10,000 and 100,000
// entries scrolled to the middle and the language chooser, the median time
// of a frame nobody listens to, of a frame that records its texts for a
// client, and of building the accessible tree and the entries' list from
// that frame; the ratio of the last two together to the first; and what
// one entry out of view costs when a client asks for it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "app.h"
#include "offscreen.h"
#include "sample_model.h"

namespace {

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  struct Case {
    const char* name;
    std::function<void(App&)> prepare;
  } cases[] = {
      {"overview, 100000 entries", [](App& app) { app.m_cats = large_model(100000); }},
      {"detail, 10000 entries, middle",
       [](App& app) {
         app.m_cats = realistic_model();
         app.m_cats.push_back(long_list_category(10000));
         app.m_selection = app.m_cats.back().def.id;
         app.m_scroll = 5000 * ITEM_H;
       }},
      {"detail, 100000 entries, middle",
       [](App& app) {
         app.m_cats = realistic_model();
         app.m_cats.push_back(long_list_category(100000));
         app.m_selection = app.m_cats.back().def.id;
         app.m_scroll = 50000 * ITEM_H;
       }},
      {"language chooser",
       [](App& app) {
         app.m_cats = realistic_model();
         app.m_overlay = App::Overlay::Language;
       }},
  };
  const FrameSetup setup{1100, 720, "en", false};
  for (const Case& c : cases) {
    App app;
    c.prepare(app);
    std::vector<double> plain, listened, tree, asked;
    size_t nodes = 0;
    for (int i = 0; i < 5; ++i) render_frame(app, setup);  // fill the text cache
    for (int i = 0; i < frames; ++i) {
      app.m_a11y_listening = false;
      auto start = std::chrono::steady_clock::now();
      render_frame(app, setup);
      plain.push_back(ms_since(start));
      app.m_a11y_listening = true;
      start = std::chrono::steady_clock::now();
      render_frame(app, setup);
      listened.push_back(ms_since(start));
      start = std::chrono::steady_clock::now();
      const std::vector<App::A11yNode> built = app.accessible_tree();
      const std::optional<App::A11yNode> list = app.accessible_list();
      tree.push_back(ms_since(start));
      if (list && list->total > 0) {
        start = std::chrono::steady_clock::now();
        const App::A11yNode entry = app.accessible_entry(list->items, (i * 7919) % list->total);
        asked.push_back(ms_since(start));
      }
      nodes = built.size() == 1 ? built.front().children.size() : built.size();
    }
    const double with_client = median(listened) + median(tree);
    std::printf("%-30s frame %7.3f ms, recording texts %7.3f ms, tree %6.3f ms (%zu nodes; medians of %d); "
                "with a client %.2f times the frame",
                c.name, median(plain), median(listened), median(tree), nodes, frames, with_client / median(plain));
    if (!asked.empty()) std::printf(", an entry asked for %.4f ms", median(asked));
    std::printf("\n");
  }
  return 0;
}
