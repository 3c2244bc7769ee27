// Draws whole frames offscreen at 1100 x 720 — the overview with the
// sidebar — and prints the median time per frame of each case:
//   frame_bench [FRAMES]
// A model of 10 entries in all against one of 100,000 spread over the
// categories (long paths, every third selected), each in English and Arabic.
// A frame should cost the same however many entries there are.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app.h"
#include "offscreen.h"
#include "sample_model.h"

namespace {

double median_ms(App& app, const FrameSetup& setup, int frames) {
  for (int i = 0; i < 5; ++i) render_frame(app, setup);  // fill the text cache
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    render_frame(app, setup);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  struct Case {
    const char* name;
    int entries;
    const char* language;
    double ms = 0;
  } cases[] = {
      {"10 entries, en", 10, "en"},
      {"10 entries, ar", 10, "ar"},
      {"100000 entries, en", 100000, "en"},
      {"100000 entries, ar", 100000, "ar"},
  };
  for (Case& c : cases) {
    App app;
    app.m_cats = large_model(c.entries);
    c.ms = median_ms(app, {1100, 720, c.language}, frames);
    std::printf("%-20s %7.3f ms per frame (median of %d)\n", c.name, c.ms, frames);
  }
  std::printf("100000 / 10 entries: en %.2f, ar %.2f; ar / en: 10 entries %.2f, 100000 entries %.2f\n",
              cases[2].ms / cases[0].ms, cases[3].ms / cases[1].ms, cases[1].ms / cases[0].ms,
              cases[3].ms / cases[2].ms);
  return 0;
}
