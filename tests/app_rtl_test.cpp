// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <string>

#include "app.h"
#include "i18n.h"
#include "offscreen.h"

namespace {

// The horizontal middle of the cluster that starts at byte `at`, in pixels.
double middle_of(PangoLayout* layout, size_t at) {
  PangoRectangle pos;
  pango_layout_index_to_pos(layout, static_cast<int>(at), &pos);
  return (pos.x + pos.width / 2.0) / PANGO_SCALE;
}

TEST(AppRtl, LeftToRightLeavesEverythingAsItIs) {
  App app;
  app.m_width = 1000;
  EXPECT_FALSE(app.rtl());
  const RectF r = app.mirror(RectF{10, 20, 100, 30});
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 20);
  EXPECT_EQ(r.w, 100);
  EXPECT_EQ(r.h, 30);
  EXPECT_EQ(app.mirror_x(10), 10);
  const std::string path = "/home/u/.cache/pip";
  EXPECT_EQ(app.ltr(path), path);
  EXPECT_EQ(app.ltr(""), "");
}

TEST(AppRtl, RightToLeftMirrorsAndIsolates) {
  App app;
  app.m_width = 1000;
  app.m_rtl = true;
  EXPECT_TRUE(app.rtl());
  const RectF r = app.mirror(RectF{10, 20, 100, 30});
  EXPECT_EQ(r.x, 890);
  EXPECT_EQ(r.y, 20);
  EXPECT_EQ(r.w, 100);
  EXPECT_EQ(r.h, 30);
  EXPECT_EQ(app.mirror(RectF{0, 0, 1000, 5}).x, 0);
  EXPECT_EQ(app.mirror_x(10), 990);
  EXPECT_EQ(app.mirror_x(1000), 0);
  EXPECT_EQ(app.ltr(""), "\xE2\x81\xA6\xE2\x81\xA9");
  EXPECT_EQ(app.ltr("1.50 MB"), "\xE2\x81\xA6" "1.50 MB\xE2\x81\xA9");
}

TEST(AppRtl, BeforeTheFirstFrameTextsStayUnchangedEvenInArabic) {
  I18n::instance().set_language("ar");
  ASSERT_TRUE(I18n::instance().is_rtl());
  App app;
  EXPECT_FALSE(app.rtl());
  EXPECT_EQ(app.ltr("42"), "42");
}

// A right-to-left text that starts with a Latin word still reads right to
// left: the Latin word stands at the right, the words after it to its left,
// and the Latin word keeps its own order ("C/C++", not "++C/C").
TEST(AppRtl, TextStartingWithALatinWordReadsRightToLeftInAnArabicFrame) {
  struct Case {
    const char* code;
    const char* key;
    const char* first;   // the Latin word the translation starts with
    const char* end;     // the last character of that word
    const char* middle;  // a right-to-left word after it
    const char* last;    // a later word, if any, further to the left
  };
  const Case cases[] = {
      {"ar", "C/C++ & build systems", "C/C", "++", "وأنظمة", nullptr},
      {"ar", "VS Code — extensions", "VS", "e", "الامتدادات", nullptr},
      {"ar", "SDK CMake", "CMake", "e", "من", "SDK"},
      {"ar", "Rust, Go & others", "Rust", "t", "وGo", "وغيرها"},
      {"he", "Java & Gradle", "Java", "a", "ו־", "Gradle"},
      {"he", "C/C++ & build systems", "C/C", "++", "ומערכות", nullptr},
      {"fa", "SDK CMake", "CMake", "e", "در", "SDK"},
      {"ur", "C/C++ & build systems", "C/C", "++", "اور", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + ": " + c.key);
    App app;
    render_frame(app, FrameSetup{.language = c.code});
    const std::string text = tr(c.key);
    ASSERT_NE(text, c.key);
    GObjectPtr<PangoLayout> layout = app.layout_for(text, App::Font::Body);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), 0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->resolved_dir, PANGO_DIRECTION_RTL);
    const size_t first = text.find(c.first);
    const size_t end = text.find(c.end, first + std::string(c.first).size() - 1);
    const size_t middle = text.find(c.middle);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    ASSERT_NE(middle, std::string::npos);
    ASSERT_LT(first, middle) << "the translation starts with the Latin word";
    EXPECT_LT(middle_of(layout.get(), first), middle_of(layout.get(), end)) << "the Latin word reads left to right";
    EXPECT_GT(middle_of(layout.get(), first), middle_of(layout.get(), middle)) << "the words after it stand to its left";
    if (c.last) {
      const size_t last = text.rfind(c.last);
      ASSERT_GT(last, middle);
      EXPECT_GT(middle_of(layout.get(), middle), middle_of(layout.get(), last));
    }
  }
}

}  // namespace

namespace {

// Code inside a right-to-left sentence keeps its characters in order: each
// code word is isolated, sentence punctuation stays outside, plain words,
// text already isolated and right-to-left words are left as they are.
TEST(AppRtl, CodeWordsAreIsolatedInRightToLeftText) {
  struct Case {
    const char* text;
    const char* isolated;
  } cases[] = {
      {"فارغ يستخدم الافتراضي. %s يصبح المسار.", "فارغ يستخدم الافتراضي. \u2066%s\u2069 يصبح المسار."},
      {"المجلد ~/.p2 — حزم", "المجلد \u2066~/.p2\u2069 — حزم"},
      {"مجلدات node_modules.", "مجلدات \u2066node_modules\u2069."},
      {"(--yes)", "(\u2066--yes\u2069)"},
      {"C/C++ وأنظمة البناء", "\u2066C/C++\u2069 وأنظمة البناء"},
      {"npm install يستعيدها", "npm install يستعيدها"},
      {"\u20661.5 GB\u2069 و%s", "\u20661.5 GB\u2069 و%s"},
      {"...", "..."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(isolate_code_tokens(c.text), c.isolated) << c.text;
}

// The Settings hint in Arabic shows "%s", not "s%".
TEST(AppRtl, TheSettingsHintIsolatesItsPlaceholder) {
  App app;
  app.m_overlay = App::Overlay::Settings;
  app.m_fm_detected_valid = true;
  app.m_a11y_listening = true;
  render_frame(app, {1100, 720, "ar"});
  const std::string hint = tr("Empty uses the system default. %s becomes the path.");
  ASSERT_NE(hint.find("%s"), std::string::npos);
  bool isolated = false;
  for (const App::PaintedText& t : app.m_painted_texts)
    isolated = isolated || t.text.find("\u2066%s\u2069") != std::string::npos;
  EXPECT_TRUE(isolated) << hint;
}

}  // namespace
