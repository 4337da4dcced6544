// The minimap: the loaded level seen from above in a 128 x 128 picture that
// the console's minimap control shows, greyed where the local player has no
// sight, with a dot for every visible unit and building. It also converts
// between world points and minimap positions (u, v: 0..1 across the
// control, v downwards).
//
// Everything is drawn on the CPU into 0xRRGGBBAA pixel blocks (red in the
// most significant byte):
//   - the display layer: the terrain (one pixel per vertex, coloured by
//     terrain type, water and light) scaled into the display square of the
//     control's size, centred, with the fields ready to harvest and the water
//     sources marked once at build time;
//   - the fog layer: the display layer turned grey;
//   - the live layer: the display layer with the fog and the dots, rebuilt by
//     Update and uploaded as the one texture "Code0_" + level name while the
//     texture manager runs.
// The terrain layer (one pixel per vertex in a power-of-two square) exists
// only while Build runs.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class Terrain;

constexpr uint32_t MINIMAP_SIZE = 128;

class MiniMap
{
public:
    // Builds every layer for the level (its name names the texture) with the
    // control's width in pixels; ends with a forced Update. False, leaving
    // the layers made so far, without terrain or vertex data.
    static bool Build(const Z_String& levelName, uint32_t displaySize, const Terrain* terrain);
    // Refreshes the live layer. Unforced calls refresh every fifth call (the
    // first after a refresh is the fifth); forced ones always. False when
    // the call only counted down, when there are no layers, or when the
    // upload failed.
    static bool Update(int32_t forced);
    // Level end: every layer released, the sizes and the texture zeroed. The
    // refresh countdown is kept.
    static void Reset();

    // A minimap position to the world point of the cell corner under it;
    // false inside the black bands of a map that is not square, or outside.
    static bool MapToWorld(float u, float v, float* x, float* y);
    // A world point to its minimap position; always true (a point outside
    // the map gives a position outside 0..1).
    static bool WorldToMap(float x, float y, float* u, float* v);
    // Corner i (0..3) of the display square in texture coordinates:
    // top-left, top-right, bottom-left, bottom-right.
    static void GetViewCorner(int32_t i, float* u, float* v);
    // A cell's top-left pixel in the 128 x 128 layers (may lie outside).
    static void CellToPixel(float cx, float cy, int32_t* px, int32_t* py);
    // A pixel's cell position, rows running downwards (fractions kept).
    static void PixelToCell(float px, float py, float* cx, float* cy);

    // --- State -------------------------------------------------------------------
    // The shown texture (0 without a renderer or before a build).
    static uint32_t GetTexture();
    // The 128 x 128 layers (null before a build).
    static const uint32_t* GetLivePixels();
    static const uint32_t* GetDisplayPixels();
    static const uint32_t* GetFogPixels();
    static uint32_t GetDisplayMargin();
    // The side S of the terrain layer and where the map lies in it.
    static uint32_t GetTerrainSide();
    static void GetMapOffset(uint32_t* x, uint32_t* y);
    static void GetMapMargins(float* fx, float* fy);
    // Calls left before an unforced refresh.
    static int32_t GetCountdown();
    // Refreshes done since the start (forced or due).
    static uint32_t GetUpdateCount();
};
