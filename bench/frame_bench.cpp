// SPDX-License-Identifier: GPL-3.0-or-later
// Draws whole frames offscreen at 1100 x 720 and prints the median time per
// frame of each case:
//   frame_bench [FRAMES]
// The overview with the sidebar: a model of 10 entries in all against one of
// 100,000 spread over the categories (long paths, every third selected),
// each in English and Arabic. A category's detail screen holding 10 and
// 10,000 entries with long paths, scrolled to the top and to the middle,
// and a page further down every frame (no text cached). The Settings panel
// (the field being edited) and the language chooser. The page of projects
// for 2,000 projects (4,000 entries in three categories), at the top, in the
// middle, paging, and in the middle with twenty rows open, against the
// overview of the same model.
// A frame should cost the same however many entries there are.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app.h"
#include "offscreen.h"
#include "sample_model.h"

namespace {

// step, when given, changes the state before each frame (and is not timed).
double median_ms(App& app, const FrameSetup& setup, int frames, const std::function<void(App&)>& step) {
  for (int i = 0; i < 5; ++i) render_frame(app, setup);  // fill the text cache
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    if (step) step(app);
    const auto start = std::chrono::steady_clock::now();
    render_frame(app, setup);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void overview(App& app, int entries) { app.m_cats = large_model(entries); }

// The sample machine and one more category of entries, shown scrolled to
// the given share of its list.
void detail(App& app, int entries, double share) {
  app.m_cats = realistic_model();
  app.m_cats.push_back(long_list_category(entries));
  app.m_selection = app.m_cats.back().def.id;
  app.m_scroll = share * entries * ITEM_H;
}

// The page of 2,000 projects scrolled to the share of its list, with
// `open` rows around there showing their leftovers.
void projects_page(App& app, double share, int open = 0) {
  projects_page_model(app, 2000);
  render_frame(app);  // lays the list out
  const std::vector<projects::Project>& rows = app.m_projects.rows;
  const size_t middle = static_cast<size_t>(share * static_cast<double>(rows.size()));
  for (size_t i = middle; i < rows.size() && i < middle + static_cast<size_t>(open); ++i)
    app.m_open_projects.insert(rows[i].path);
  render_frame(app);
  app.m_scroll = share * app.m_content_height;
}

void settings(App& app) {
  app.m_cats = realistic_model();
  app.m_overlay = App::Overlay::Settings;
  app.m_fm_detected = "Files";
  app.m_fm_detected_valid = true;
  app.m_fm_text = "nautilus --new-window --select %s";
  app.fm_begin_edit();
}

void language(App& app) {
  app.m_cats = realistic_model();
  app.m_overlay = App::Overlay::Language;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  struct Case {
    const char* name;
    const char* language;
    std::function<void(App&)> prepare;
    std::function<void(App&)> step = nullptr;
    double ms = 0;
  } cases[] = {
      {"overview, 10 entries, en", "en", [](App& app) { overview(app, 10); }},
      {"overview, 10 entries, ar", "ar", [](App& app) { overview(app, 10); }},
      {"overview, 100000 entries, en", "en", [](App& app) { overview(app, 100000); }},
      {"overview, 100000 entries, ar", "ar", [](App& app) { overview(app, 100000); }},
      {"detail, 10 entries, top", "en", [](App& app) { detail(app, 10, 0); }},
      {"detail, 10 entries, middle", "en", [](App& app) { detail(app, 10, 0.5); }},
      {"detail, 10000 entries, top", "en", [](App& app) { detail(app, 10000, 0); }},
      {"detail, 10000 entries, middle", "en", [](App& app) { detail(app, 10000, 0.5); }},
      // A page further down every frame: every card and its texts are new.
      {"detail, 10000 entries, paging", "en", [](App& app) { detail(app, 10000, 0.25); },
       [](App& app) { app.m_scroll += 600; }},
      {"overview, 2000 projects", "en",
       [](App& app) {
         projects_page_model(app, 2000);
         app.m_selection.clear();
       }},
      {"projects, 2000, top", "en", [](App& app) { projects_page(app, 0); }},
      {"projects, 2000, middle", "en", [](App& app) { projects_page(app, 0.5); }},
      {"projects, 2000, paging", "en", [](App& app) { projects_page(app, 0.25); },
       [](App& app) { app.m_scroll += 600; }},
      {"projects, 2000, 20 open", "en", [](App& app) { projects_page(app, 0.5, 20); }},
      {"projects, 2000, middle, ar", "ar", [](App& app) { projects_page(app, 0.5); }},
      {"settings", "en", settings},
      {"language chooser", "en", language},
  };
  for (Case& c : cases) {
    App app;
    c.prepare(app);
    c.ms = median_ms(app, {1100, 720, c.language}, frames, c.step);
    std::printf("%-30s %7.3f ms per frame (median of %d)\n", c.name, c.ms, frames);
  }
  std::printf("overview 100000 / 10 entries: en %.2f, ar %.2f; ar / en: 10 entries %.2f, 100000 entries %.2f\n",
              cases[2].ms / cases[0].ms, cases[3].ms / cases[1].ms, cases[1].ms / cases[0].ms,
              cases[3].ms / cases[2].ms);
  std::printf("detail 10000 / 10 entries: top %.2f, middle %.2f\n", cases[6].ms / cases[4].ms,
              cases[7].ms / cases[5].ms);
  std::printf("projects page / overview of 2000 projects: top %.2f, middle %.2f, paging %.2f, 20 open %.2f\n",
              cases[10].ms / cases[9].ms, cases[11].ms / cases[9].ms, cases[12].ms / cases[9].ms,
              cases[13].ms / cases[9].ms);
  return 0;
}
