// The themes' colours: the dark theme is the VGA palette, and the light
// theme's colours, worked out here by WCAG's contrast ratio against its white
// background, keep 3:1 for the curves and 4.5:1 for the numbers and the axes,
// while the eight curves stay apart from each other and from the grid.
#include "base/palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plot/curve.h"
#include "plot/grid.h"
#include "plot/labels.h"

namespace {

// WCAG's relative luminance of an sRGB colour.
double luminance(PaletteColour c) {
  const auto linear = [](int part) {
    const double v = part / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

double contrast(PaletteColour a, PaletteColour b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// CIE L*a*b* of an sRGB colour (D65 white).
struct Lab {
  double l, a, b;
};
Lab lab_of(PaletteColour c) {
  const auto linear = [](int part) {
    const double v = part / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const double r = linear(c.red), g = linear(c.green), b = linear(c.blue);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, y = 0.2126 * r + 0.7152 * g + 0.0722 * b,
               z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The CIE76 colour difference: about 2.3 is just noticeable, 20 and more
// tells two lines apart at a glance.
double difference(PaletteColour a, PaletteColour b) {
  const Lab p = lab_of(a), q = lab_of(b);
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

constexpr double DISTINCT = 20;

}  // namespace

TEST(palette, the_dark_theme_is_the_vga_palette) {
  EXPECT_EQ(theme_palette(Theme::DARK), VGA_PALETTE_RGB);
  EXPECT_EQ(theme_palette(Theme::LIGHT), LIGHT_PALETTE_RGB);
}

TEST(palette, the_light_theme_keeps_its_contrast_and_its_colours_apart) {
  const PaletteColour* light = theme_palette(Theme::LIGHT);
  const PaletteColour white = light[0];
  EXPECT_EQ(white.red + white.green + white.blue, 3 * 255);
  for (const int curve : CURVE_COLOURS) {
    SCOPED_TRACE("curve colour " + std::to_string(curve));
    EXPECT_GE(contrast(light[curve], white), 3.0);
    EXPECT_GE(difference(light[curve], light[GRID_COLOUR]), DISTINCT);
    for (const int other : CURVE_COLOURS) {
      if (other == curve) continue;
      EXPECT_GE(difference(light[curve], light[other]), DISTINCT) << "against " << other;
    }
  }
  for (const int text_or_axis : {LABEL_COLOUR, X_AXIS_COLOUR, Y_AXIS_COLOUR}) {
    SCOPED_TRACE("colour " + std::to_string(text_or_axis));
    EXPECT_GE(contrast(light[text_or_axis], white), 4.5);
  }
}
