// The meters: health, stamina and load bars over units, health and progress
// bars under buildings, the clan's selection brackets and group digits of
// selected units, and the ground corners of a selected building. Every meter
// of a frame goes into one batch of screen-space quads that share one
// material, sent to the renderer in as few draw calls as the batch's size
// allows; nothing is allocated while drawing.
#pragma once

#include <cstdint>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_Vector.h"

struct Z_Matrix;

// The batch: vertices and indices of one draw call.
constexpr uint32_t METER_BATCH_VERTICES = 8192;
constexpr uint32_t METER_BATCH_INDICES = METER_BATCH_VERTICES / 4 * 6;
// The animations of the meter sheet, in load order.
enum MeterAnimation : uint32_t {
    METER_SMALL = 0,
    METER_LARGE = 1,
    METER_FULL = 2,
    METER_CORNER_DRAGON = 3,  // then Serpent, Lotus, Wolf
    METER_GROUP_1 = 7,        // group digits 1..9, then 0
    METER_ANIMATION_COUNT = 17
};

// A footprint on the ground: centre and half extents.
struct MeterFootprint
{
    float centreX, centreY, halfX, halfY;
};

// One screen-space vertex of the batch.
struct MeterVertex
{
    float x, y, depth, rhw;
    uint32_t colour;  // 0xAARRGGBB
    float u, v;
};

class MeterGraphic
{
public:
    // Start-up: the seventeen animations of "\Interface\Uvas\Console" and the
    // material "MeterGraphic_Material" (without a renderer nothing is loaded
    // and the batch is counted but not drawn). 1 always.
    static int32_t Init();
    static void Shutdown();
    // Level end: empties the batch.
    static void ReleaseAll();
    static void Clear();

    // A frame's meters: BeginFrame reads the screen size (800 x 600 without a
    // renderer) and selects the material; Flush draws what the batch holds.
    static void BeginFrame();
    static void Flush();

    // Unit bars at a world point (clamped to 0..1; afflicted: damage over
    // time, the health bar turns orange): health; health and stamina; health,
    // stamina and load.
    static void DrawUnitHealth(const Z_Vector& anchor, float health, int32_t afflicted);
    static void DrawUnitBars(const Z_Vector& anchor, float health, float stamina, int32_t afflicted);
    static void DrawUnitBarsWithLoad(const Z_Vector& anchor, float health, float stamina, float load,
                                     int32_t afflicted);
    // The same below a point already on the screen (pixels).
    static void DrawUnitBarsAt(float sx, float sy, uint32_t count, const float* values, int32_t afflicted);
    // A building's health bar, and a second bar below it (progress, or a
    // technique's colour), centred under the footprint's screen rectangle; x
    // and y receive the first bar's top-left corner.
    static void DrawBuildingBar(const MeterFootprint& footprint, float health, float* x, float* y);
    static void DrawBuildingBars(const MeterFootprint& footprint, float health, float second, float* x, float* y,
                                 int32_t technique);
    // The local player's clan brackets at the corners of a screen rectangle.
    static void DrawSelectionCorners(float left, float top, float right, float bottom);
    // The digit of control group 0..9 (group 0 shows "1", group 9 "0"); nothing
    // for -1.
    static void DrawGroupNumber(float x, float y, int32_t group);
    // Four ground corners around a footprint (half extents, turned by the
    // placement's transform and the angle), in the local player's clan.
    static void DrawGroundCorners(const Z_Matrix& placement, float halfX, float halfY, float angle);

    // The health colour rule: poor below the lower threshold of the world
    // variables, fair below the upper one, else good.
    static Z_Color HealthColor(float fraction);

    // The batch the unit renderer fills: begin; a meter of one to three bars
    // (health, stamina, load; look 1 shows damage over time) at a world
    // point; a selection bracket over a screen rectangle; a group label at a
    // screen point; flush draws the batch.
    static void BeginBatch();
    static void DrawUnitBars(const Z_Vector& at, uint32_t count, const float* fractions, int32_t look);
    static void DrawSelectionBracket(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    static void DrawGroupLabel(int32_t x, int32_t y, int32_t label);
    static void FlushBatch();
    // What the last flushed batch held: meters, brackets and labels.
    static void GetBatchCounts(uint32_t* meters, uint32_t* brackets, uint32_t* labels);
    // Draw calls since BeginBatch (or BeginFrame).
    static uint32_t GetDrawCallCount();
    // The batch as it stands (tests).
    static uint32_t GetVertexCount();
    static uint32_t GetIndexCount();
    static const MeterVertex* GetVertices();
};
