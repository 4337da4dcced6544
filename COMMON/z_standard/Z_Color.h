#pragma once
// Colour value: four float channels in 0..1 for computation and the packed
// 0xAARRGGBB value that vertex formats and data files use. Every setter
// clamps the channels and keeps `packed` in step with them.

#include <cstdint>

class Z_File;

class Z_Color {
 public:
  float r;
  float g;
  float b;
  float a;
  uint32_t packed;  // 0xAARRGGBB

  constexpr Z_Color() : r(0.0f), g(0.0f), b(0.0f), a(0.0f), packed(0) {}
  explicit Z_Color(uint32_t argb) : r(0.0f), g(0.0f), b(0.0f), a(0.0f), packed(0) { SetARGB(argb); }
  constexpr Z_Color(float cr, float cg, float cb)
      : r(Clamp(cr)), g(Clamp(cg)), b(Clamp(cb)), a(1.0f), packed(PackChannels(r, g, b, a)) {}
  constexpr Z_Color(float cr, float cg, float cb, float ca)
      : r(Clamp(cr)), g(Clamp(cg)), b(Clamp(cb)), a(Clamp(ca)), packed(PackChannels(r, g, b, a)) {}

  // Channels clamped to 0..1, then packed.
  void Set(float cr, float cg, float cb, float ca);
  // packed = argb; each float channel = its byte / 255.
  void SetARGB(uint32_t argb);
  Z_Color& SetARGBValue(uint32_t argb) {
    SetARGB(argb);
    return *this;
  }
  // Four integer channels of which only the low 8 bits are used.
  void SetRGBA8(int cr, int cg, int cb, int ca);
  // Clamps alpha, then rebuilds `packed` from all four channels by
  // truncation (0.5 packs to 127 here, to 128 in Pack).
  void SetAlpha(float ca);
  // 0xRRGGBBAA with each byte the integer part of channel x 255; `packed`
  // is not changed.
  uint32_t GetRGBA() const;
  // this = from + (to - from) t per channel, t clamped to 0..1.
  void Lerp(const Z_Color& from, const Z_Color& to, float t);
  // Each channel times s (clamped, packed); this is unchanged.
  Z_Color operator*(float s) const { return Z_Color(r * s, g * s, b * s, a * s); }
  Z_Color& operator*=(float s);
  // Each channel times the same channel of c.
  void Modulate(const Z_Color& c);
  // Reads the packed 0xAARRGGBB value (4 bytes, little-endian) and unpacks
  // it as SetARGB does; returns 1, or 0 when the read fails (the colour is
  // then unchanged).
  int Read(Z_File* file);
  // Rebuilds `packed` from the channels: each channel x 255 rounded to float,
  // then to the nearest integer (ties to even).
  void Pack() { packed = PackChannels(r, g, b, a); }

  bool operator==(const Z_Color& c) const {
    return r == c.r && g == c.g && b == c.b && a == c.a && packed == c.packed;
  }
  bool operator!=(const Z_Color& c) const { return !(*this == c); }

  // A value that is not >= 0 (negative or NaN) becomes 0; above 1 becomes 1.
  static constexpr float Clamp(float v) { return !(v >= 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }
  static constexpr uint32_t PackChannels(float cr, float cg, float cb, float ca) {
    return ToByte(ca) << 24 | ToByte(cr) << 16 | ToByte(cg) << 8 | ToByte(cb);
  }

  static const Z_Color RED;
  static const Z_Color GREEN;
  static const Z_Color BLUE;
  static const Z_Color CYAN;
  static const Z_Color MAGENTA;
  static const Z_Color YELLOW;
  static const Z_Color ORANGE;
  static const Z_Color WHITE;
  static const Z_Color LIGHT_GREY;
  static const Z_Color GREY;
  static const Z_Color DARK_GREY;
  static const Z_Color BLACK;

 private:
  // channel x 255 rounded to float, then to the nearest integer with ties to
  // even; the low 8 bits are kept. The channel is already clamped to 0..1.
  static constexpr uint32_t ToByte(float channel) {
    const float x = channel * 255.0f;
    uint32_t i = static_cast<uint32_t>(x);
    const float frac = x - static_cast<float>(i);
    if (frac > 0.5f || (frac == 0.5f && (i & 1u))) ++i;
    return i & 255u;
  }
};

// The named colours, constant-initialised so they are valid before any other
// static object reads them.
inline constexpr Z_Color Z_Color::RED{1.0f, 0.0f, 0.0f};
inline constexpr Z_Color Z_Color::GREEN{0.0f, 1.0f, 0.0f};
inline constexpr Z_Color Z_Color::BLUE{0.0f, 0.0f, 1.0f};
inline constexpr Z_Color Z_Color::CYAN{0.0f, 1.0f, 1.0f};
inline constexpr Z_Color Z_Color::MAGENTA{1.0f, 0.0f, 1.0f};
inline constexpr Z_Color Z_Color::YELLOW{1.0f, 1.0f, 0.0f};
inline constexpr Z_Color Z_Color::ORANGE{1.0f, 0.5f, 0.0f};
inline constexpr Z_Color Z_Color::WHITE{1.0f, 1.0f, 1.0f};
inline constexpr Z_Color Z_Color::LIGHT_GREY{0.75f, 0.75f, 0.75f};
inline constexpr Z_Color Z_Color::GREY{0.5f, 0.5f, 0.5f};
inline constexpr Z_Color Z_Color::DARK_GREY{0.25f, 0.25f, 0.25f};
inline constexpr Z_Color Z_Color::BLACK{0.0f, 0.0f, 0.0f};

// From 0xRRGGBBAA to 5-6-5: the top 5, 6 and 5 bits of red, green and blue.
uint32_t ColorToRGB565(uint32_t rgba);
// From 5-6-5 to 0xRRGGBBAA with the alpha byte 1 and the low bits of each
// channel 0.
uint32_t RGB565ToColor(uint32_t rgb);
