#include <gtest/gtest.h>

#include <string>

#include "app.h"
#include "i18n.h"

namespace {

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

}  // namespace
