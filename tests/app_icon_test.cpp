// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app.h"
#include "build_info.h"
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

std::string icon_file(const std::string& folder, const std::string& suffix = ".png") {
  return std::string(BRELLVANE_BINARY_DIR) + "/generated/icons/" + folder + "/apps/" + build_info::APP_ID + suffix;
}

GObjectPtr<GdkPixbuf> load(const std::string& path, int size = -1) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(path.c_str(), size, size, &error);
  if (error) {
    ADD_FAILURE() << path << ": " << error->message;
    g_error_free(error);
  }
  return GObjectPtr<GdkPixbuf>(pixbuf);
}

TEST(AppIcon, InstalledFileHoldsTheBytesCompiledIn) {
  const std::string file = read_file(icon_file("128x128"));
  ASSERT_EQ(file.size(), icon_data::PNG_SIZE);
  EXPECT_EQ(file, std::string(reinterpret_cast<const char*>(icon_data::PNG), icon_data::PNG_SIZE));
}

TEST(AppIcon, EveryThemeSizeIsASquareOfItsFolderWithTheChipInside) {
  for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
    SCOPED_TRACE(size);
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    GObjectPtr<GdkPixbuf> icon = load(icon_file(folder));
    ASSERT_TRUE(icon);
    EXPECT_EQ(gdk_pixbuf_get_width(icon.get()), size);
    EXPECT_EQ(gdk_pixbuf_get_height(icon.get()), size);
    ASSERT_EQ(gdk_pixbuf_get_n_channels(icon.get()), 4);
    EXPECT_EQ(pixel_at(icon.get(), 0, 0).a, 0) << "the corners stay see-through";
    // Up and left of the gear, inside the chip: opaque pink.
    const Pixel chip = pixel_at(icon.get(), size / 4, size / 4);
    EXPECT_EQ(chip.a, 255);
    EXPECT_EQ(chip.r, 255);
    EXPECT_LT(chip.g, 200);
  }
}

// Straight-alpha colours of two pixbufs of the same size differ by at most
// tolerance in every channel of every visible pixel, and in alpha everywhere.
int largest_difference(GdkPixbuf* a, GdkPixbuf* b) {
  int largest = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(a); ++y)
    for (int x = 0; x < gdk_pixbuf_get_width(a); ++x) {
      const Pixel p = pixel_at(a, x, y), q = pixel_at(b, x, y);
      largest = std::max(largest, std::abs(p.a - q.a));
      if (p.a > 128 && q.a > 128)
        largest = std::max({largest, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    }
  return largest;
}

TEST(AppIcon, ScalableIconRendersAsThePngOfTheSameSize) {
  GObjectPtr<GdkPixbuf> png = load(icon_file("128x128"));
  GObjectPtr<GdkPixbuf> svg = load(icon_file("scalable", ".svg"), 128);
  ASSERT_TRUE(png && svg);
  ASSERT_EQ(gdk_pixbuf_get_width(svg.get()), 128);
  ASSERT_EQ(gdk_pixbuf_get_n_channels(svg.get()), 4);
  // Two renderers smooth edges a little differently, nothing more.
  EXPECT_LE(largest_difference(png.get(), svg.get()), 24);
}

TEST(AppIcon, SymbolicIconIsOneColourOnTransparency) {
  const std::string path = icon_file("symbolic", "-symbolic.svg");
  GObjectPtr<GdkPixbuf> icon = load(path, 16);
  ASSERT_TRUE(icon);
  ASSERT_EQ(gdk_pixbuf_get_n_channels(icon.get()), 4);
  int opaque = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const Pixel p = pixel_at(icon.get(), x, y);
      if (p.a < 200) continue;
      ++opaque;
      EXPECT_LT(std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}), 12) << "a grey at " << x << "," << y;
    }
  EXPECT_GT(opaque, 20) << "the gear is drawn";
  EXPECT_EQ(pixel_at(icon.get(), 0, 15).a, 0);
  // The desktop repaints a symbolic icon by filling its shapes: a stroke
  // would come out as a filled blob.
  EXPECT_EQ(read_file(path).find("stroke:rgb"), std::string::npos);
}

}  // namespace
