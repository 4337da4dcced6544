/*
 * Checks a colour type that keeps four float channels together with a packed 32-bit ARGB value.
 * The tests change a colour through constructors, setters, arithmetic or a file read, then compare
 * the floats and the packed value, since both must stay in step. Much of the expected data turns
 * on rounding: some paths round to nearest with ties to even, while SetAlpha and GetRGBA truncate.
 * The free functions that convert between RGBA and 5-6-5 are checked on plain integers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_File.h"

namespace {

// NaN has to end up as 0 in a channel; a stored NaN would fail the checks because it never
// compares equal, even to itself.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Channels are clamped to 0..1 before packing, so (2, -1, NaN, 0.5) becomes (1, 0, 0, 0.5). A tiny
// alpha of 1e-9 survives as a float but packs to 0.
TEST(Z_ColorTest, ConstructorsClampAndPack) {
  struct Case {
    Z_Color c;
    float r, g, b, a;
    // Alpha sits in the top byte, followed by red, green and blue: 0x80FF0000 is red at half
    // alpha.
    uint32_t packed;
  } cases[] = {
      {Z_Color(), 0, 0, 0, 0, 0x00000000u},
      // 127.5 rounds to the even 128.
      {Z_Color(1, 0.5f, 0), 1, 0.5f, 0, 1, 0xFFFF8000u},
      {Z_Color(2, -1, kNaN, 0.5f), 1, 0, 0, 0.5f, 0x80FF0000u},
      {Z_Color(0.25f, 0.75f, 1, 0), 0.25f, 0.75f, 1, 0, 0x0040BFFFu},
      // Exact ties: 1.5 and 2.5 round to 2, 3.5 to 4.
      {Z_Color(1.5f / 255, 2.5f / 255, 3.5f / 255, 1), 1.5f / 255, 2.5f / 255, 3.5f / 255, 1,
       0xFF020204u},
      {Z_Color(-0.0f, std::numeric_limits<float>::infinity(), -kNaN, 1e-9f), 0, 1, 0, 1e-9f,
       0x0000FF00u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.c.r, c.r);
    EXPECT_EQ(c.c.g, c.g);
    EXPECT_EQ(c.c.b, c.b);
    EXPECT_EQ(c.c.a, c.a);
    EXPECT_EQ(c.c.packed, c.packed) << std::hex << c.c.packed;
  }
  Z_Color s;
  s.Set(3, 0.5f, -2, kNaN);
  EXPECT_EQ(s.packed, 0x00FF8000u);
  EXPECT_EQ(s.a, 0.0f);
}

// The greys show the rounding: 0.75 * 255 = 191.25 gives 0xBF, and 0.25 * 255 = 63.75 gives 0x40.
TEST(Z_ColorTest, NamedColours) {
  struct Case {
    const Z_Color& c;
    uint32_t packed;
  } cases[] = {
      {Z_Color::RED, 0xFFFF0000u},        {Z_Color::GREEN, 0xFF00FF00u},
      {Z_Color::BLUE, 0xFF0000FFu},       {Z_Color::CYAN, 0xFF00FFFFu},
      {Z_Color::MAGENTA, 0xFFFF00FFu},    {Z_Color::YELLOW, 0xFFFFFF00u},
      {Z_Color::ORANGE, 0xFFFF8000u},     {Z_Color::WHITE, 0xFFFFFFFFu},
      {Z_Color::LIGHT_GREY, 0xFFBFBFBFu}, {Z_Color::GREY, 0xFF808080u},
      {Z_Color::DARK_GREY, 0xFF404040u},  {Z_Color::BLACK, 0xFF000000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.c.packed, c.packed) << std::hex << c.packed;
    EXPECT_EQ(c.c.a, 1.0f);
  }
  // The compile-time packing agrees with the run-time one.
  Z_Color grey;
  grey.Set(0.75f, 0.75f, 0.75f, 1);
  EXPECT_EQ(grey, Z_Color::LIGHT_GREY);
}

TEST(Z_ColorTest, ArgbAndByteSetters) {
  Z_Color c(0x80FF0000u);
  EXPECT_EQ(c.packed, 0x80FF0000u);
  // A byte becomes a float by division by 255, so 0x80 gives about 0.50196 and not exactly 0.5.
  EXPECT_EQ(c.a, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.a, 0.50196081f);
  EXPECT_EQ(c.r, 1.0f);
  EXPECT_EQ(c.g, 0.0f);
  EXPECT_EQ(c.b, 0.0f);
  EXPECT_EQ(&c.SetARGBValue(0x01020304u), &c);
  EXPECT_EQ(c.r, 2.0f / 255.0f);
  EXPECT_EQ(c.b, 4.0f / 255.0f);

  // Only the low 8 bits of each integer channel count.
  c.SetRGBA8(0x1FF, 0x80, -1, 0x240);
  // The arguments are red, green, blue and alpha, while the packed value starts with alpha: 0x240
  // keeps 0x40 and -1 keeps 0xFF.
  EXPECT_EQ(c.packed, 0x40FF80FFu);
  EXPECT_EQ(c.r, 1.0f);
  EXPECT_EQ(c.g, 128.0f / 255.0f);
  EXPECT_EQ(c.b, 1.0f);
  EXPECT_EQ(c.a, 64.0f / 255.0f);
  // Round trip through the bytes.
  Z_Color d;
  d.Set(c.r, c.g, c.b, c.a);
  EXPECT_EQ(d.packed, c.packed);
}

TEST(Z_ColorTest, TruncatingPacksDifferFromPack) {
  Z_Color c(1, 0.5f, 0);
  // SetAlpha packs the whole colour again with truncation, so green drops from 0x80 to 0x7F
  // although only alpha was set.
  c.SetAlpha(1);
  EXPECT_EQ(c.packed, 0xFFFF7F00u);  // green 127.5 truncated
  c.SetAlpha(-3);
  EXPECT_EQ(c.a, 0.0f);
  EXPECT_EQ(c.packed, 0x00FF7F00u);

  EXPECT_EQ(Z_Color::WHITE.GetRGBA(), 0xFFFFFFFFu);
  const Z_Color o(1, 0.5f, 0);
  // Here red is in the top byte and alpha in the lowest, the reverse placement of alpha compared
  // with packed.
  EXPECT_EQ(o.GetRGBA(), 0xFF7F00FFu);
  EXPECT_EQ(o.packed, 0xFFFF8000u);  // unchanged by GetRGBA
}

TEST(Z_ColorTest, ArithmeticClampsAndPacks) {
  Z_Color l;
  // A factor beyond 0..1 gives the nearer end colour: 2 ends at white and -1 at black.
  l.Lerp(Z_Color::BLACK, Z_Color::WHITE, 2);
  EXPECT_EQ(l, Z_Color::WHITE);
  l.Lerp(Z_Color::BLACK, Z_Color::WHITE, -1);
  EXPECT_EQ(l, Z_Color::BLACK);
  l.Lerp(Z_Color(0, 0, 0, 0), Z_Color(1, 1, 1, 1), 0.25f);
  EXPECT_EQ(l, Z_Color(0.25f, 0.25f, 0.25f, 0.25f));
  EXPECT_EQ(l.packed, 0x40404040u);

  const Z_Color g(0.5f, 0.25f, 0.1f, 0.5f);
  // Alpha is scaled like the other channels: 0.5 * 4 = 2 is clamped to 1, while 0.1 * 4 stays at
  // 0.4.
  const Z_Color twice = g * 4;
  EXPECT_EQ(twice, Z_Color(1, 1, 0.4f, 1));
  EXPECT_EQ(g, Z_Color(0.5f, 0.25f, 0.1f, 0.5f));  // left operand unchanged
  Z_Color h(g);
  h *= -1;
  EXPECT_EQ(h, Z_Color(0, 0, 0, 0));

  Z_Color m(0.5f, 1, 1, 1);
  m.Modulate(Z_Color(0.5f, 0, 1, 0.5f));
  EXPECT_EQ(m, Z_Color(0.25f, 0, 1, 0.5f));
}

TEST(Z_ColorTest, Rgb565Conversions) {
  // Red keeps 5 bits, green 6 and blue 5. For 0x08040800 each channel is left with 1, giving
  // 0x0800 + 0x0020 + 0x0001 = 0x0821.
  struct Case {
    uint32_t rgba;
    uint32_t rgb565;
  } to565[] = {
      {0xFFFFFFFFu, 0xFFFFu}, {0x000000FFu, 0x0000u}, {0xFF0000FFu, 0xF800u},
      {0x00FF00FFu, 0x07E0u}, {0x0000FFFFu, 0x001Fu}, {0x08040800u, 0x0821u},
      {0x07030700u, 0x0000u},  // bits below each channel's top bits are dropped
  };
  for (const Case& c : to565) EXPECT_EQ(ColorToRGB565(c.rgba), c.rgb565) << std::hex << c.rgba;

  // The dropped low bits come back as zeros, so full red returns as 0xF8 and full green as 0xFC.
  // The alpha byte is 1 in these results.
  struct Back {
    uint32_t rgb565;
    uint32_t rgba;
  } from565[] = {
      {0xFFFFu, 0xF8FCF801u}, {0x0000u, 0x00000001u}, {0xF800u, 0xF8000001u},
      {0x07E0u, 0x00FC0001u}, {0x001Fu, 0x0000F801u},
  };
  for (const Back& c : from565) EXPECT_EQ(RGB565ToColor(c.rgb565), c.rgba) << std::hex << c.rgb565;
  // Round trip keeps the 5-6-5 value.
  for (uint32_t v = 0; v < 0x10000u; v += 0x123u) EXPECT_EQ(ColorToRGB565(RGB565ToColor(v)), v);
}

TEST(Z_ColorTest, ReadFromFile) {
  const unsigned char bytes[] = {0x00, 0x00, 0xFF, 0x80, 0x11, 0x22};  // 0x80FF0000, then 2 bytes
  Z_File f;
  ASSERT_TRUE(f.OpenBlock(bytes, sizeof(bytes)));
  // Starting from green makes a read that changes nothing show up in the checks below.
  Z_Color c(Z_Color::GREEN);
  EXPECT_EQ(c.Read(&f), 1);
  EXPECT_EQ(c.packed, 0x80FF0000u);
  EXPECT_EQ(c.r, 1.0f);
  EXPECT_EQ(c.a, 128.0f / 255.0f);
  // Only two bytes left: the read fails and the colour is unchanged.
  EXPECT_EQ(c.Read(&f), 0);
  EXPECT_EQ(c.packed, 0x80FF0000u);
  EXPECT_EQ(c.r, 1.0f);
  EXPECT_EQ(c.Read(nullptr), 0);
}

}  // namespace
