// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <string>

#include "app.h"
#include "icon_data.h"
#include "temp_home.h"

namespace {

// Straight (not premultiplied) RGBA of one pixel.
struct Pixel {
  int r, g, b, a;
};

Pixel pixel_at(GdkPixbuf* pixbuf, int x, int y) {
  const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                    x * gdk_pixbuf_get_n_channels(pixbuf);
  return {p[0], p[1], p[2], p[3]};
}

TEST(AppIcon, DecodesToASquareIconWithTransparentCornersAndTheGradientChip) {
  GObjectPtr<GdkPixbuf> icon = decode_app_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(gdk_pixbuf_get_width(icon.get()), 128);
  EXPECT_EQ(gdk_pixbuf_get_height(icon.get()), 128);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(icon.get()));
  ASSERT_EQ(gdk_pixbuf_get_n_channels(icon.get()), 4);

  // The corners stay see-through so the icon sits on any panel.
  EXPECT_EQ(pixel_at(icon.get(), 0, 0).a, 0);
  EXPECT_EQ(pixel_at(icon.get(), 127, 0).a, 0);

  // Inside the chip, near its top-left and bottom-right ends: the pink and
  // the orange of the gradient, opaque, away from the white glyph.
  const Pixel pink = pixel_at(icon.get(), 22, 60);
  const Pixel orange = pixel_at(icon.get(), 106, 106);
  EXPECT_EQ(pink.a, 255);
  EXPECT_EQ(orange.a, 255);
  EXPECT_EQ(pink.r, 255);
  EXPECT_GT(pink.b, orange.b + 25) << "the start of the gradient is the bluer pink";
  EXPECT_GT(orange.g, pink.g + 25) << "the end of the gradient is the greener orange";

  // The gear's right-hand spoke is white; the centre of its ring is chip.
  const Pixel spoke = pixel_at(icon.get(), 86, 63);
  const Pixel hub = pixel_at(icon.get(), 65, 63);
  EXPECT_GT(spoke.g, 230);
  EXPECT_GT(spoke.b, 230);
  EXPECT_LT(hub.g, 200);
}

TEST(AppIcon, InstalledFileHoldsTheBytesCompiledIn) {
  const std::string file = read_file(std::string(BRELLVANE_BINARY_DIR) + "/generated/brellvane.png");
  ASSERT_EQ(file.size(), icon_data::PNG_SIZE);
  EXPECT_EQ(file, std::string(reinterpret_cast<const char*>(icon_data::PNG), icon_data::PNG_SIZE));
}

}  // namespace
