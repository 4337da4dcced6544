// The meters: one batch of screen-space quads over one material.
#include "Interface/MeterGraphic.h"

#include <algorithm>
#include <cmath>

#include "Data/DatLoader.h"
#include "Interface/InterfaceColors.h"
#include "Models/MaterialManager.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "World/TerrainPatchMesh.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/UVAnimation.h"
#include "z_standard/Z_File.h"

namespace {

constexpr float kDepth = 0.0001f;
constexpr float kRhw = 1.000001f;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;
// Must match the field order of MeterVertex: screen position with depth and reciprocal w, colour,
// then one texture coordinate pair.
constexpr uint32_t kMeterFormat = PLAT_FVF_XYZRHW | PLAT_FVF_DIFFUSE | (1u << PLAT_FVF_TEXCOUNT_SHIFT);
// The position in this list is the animation's index. CornerAnimation and DrawGroupNumber add
// offsets to METER_ constants, so the names and those constants have to be changed together.
const char* const kAnimationNames[METER_ANIMATION_COUNT] = {
    "Console_Meter_Small.uva", "Console_Meter_Large.uva", "Console_Meter_Full.uva", "Console_D_Corner.uva",
    "Console_S_Corner.uva",    "Console_L_Corner.uva",    "Console_W_Corner.uva",   "Console_Group_1.uva",
    "Console_Group_2.uva",     "Console_Group_3.uva",     "Console_Group_4.uva",    "Console_Group_5.uva",
    "Console_Group_6.uva",     "Console_Group_7.uva",     "Console_Group_8.uva",    "Console_Group_9.uva",
    "Console_Group_0.uva"};

// The single state shared by all meter calls. Drawing calls append to the vertex and index arrays,
// and Flush hands them over in one draw call and starts again at zero.
struct MeterState
{
    MeterVertex vertices[METER_BATCH_VERTICES];
    uint16_t indices[METER_BATCH_INDICES];
    uint32_t vertexCount = 0, indexCount = 0;
    float screenW = 800.0f, screenH = 600.0f;
    float barGap = 0.0f, insetX = 0.0f, insetY = 0.0f, armX = 0.0f, armY = 0.0f;
    float digitW = 0.0f, digitH = 0.0f, unitDrop = 0.0f;
    UVAnimationCache cache;
    UVAnimator animators[METER_ANIMATION_COUNT];
    // Each animation's four corner UVs (u, v pairs), taken once at Init.
    float uvs[METER_ANIMATION_COUNT][8] = {};
    // The health thresholds of the world variables, read at BeginFrame.
    float poorBelow = 0.0f, fairBelow = 0.0f;
    UVAnimationHandle handles[METER_ANIMATION_COUNT] = {};
    Z_RastHandle material = nullptr;
    TerrainPatchMesh corner;
    int32_t cornerReady = 0;
    uint32_t drawCalls = 0;
    uint32_t meters = 0, brackets = 0, labels = 0;
    // The counts of the last finished batch, kept apart so that GetBatchCounts does not show a
    // batch still being filled.
    uint32_t flushedMeters = 0, flushedBrackets = 0, flushedLabels = 0;
};

MeterState sMeters;

MeterState& M()
{
    return sMeters;
}

// AddQuad reads these copies and not the animators, so this must run again whenever the animators
// are given other animations, as Init and Shutdown do.
void TakeCornerUVs()
{
    MeterState& m = M();
    for (uint32_t a = 0; a < METER_ANIMATION_COUNT; ++a)
        for (uint32_t i = 0; i < 4; ++i)
            m.animators[a].GetCornerUV(i, &m.uvs[a][2 * i], &m.uvs[a][2 * i + 1]);
}

void ReadThresholds()
{
    MeterState& m = M();
    // Without game data both limits stay 0, and any fraction from 0 up then counts as good health.
    m.poorBelow = m.fairBelow = 0.0f;
    if (!gDatLoader.IsLoaded())
        return;
    const DatWorldVariablesRow* wv = gDatLoader.GetWorldVariables(0);
    // Columns 11 and 12: the lower and upper health thresholds in percent.
    m.poorBelow = static_cast<float>(static_cast<int32_t>(wv->c11)) * 0.01f;
    m.fairBelow = static_cast<float>(static_cast<int32_t>(wv->c12)) * 0.01f;
}

Z_Color HealthColorOf(float fraction)
{
    const MeterState& m = M();
    // Both comparisons are strict, so a value on a limit gets the better colour. With limits 0.3
    // and 0.6, 0.29 is poor, 0.3 is fair and 0.6 is good.
    if (fraction < m.poorBelow)
        return COLOR_POOR;
    if (fraction < m.fairBelow)
        return COLOR_FAIR;
    return COLOR_GOOD;
}

// Every size is a share of the screen, so this must follow each change of screenW or screenH. At
// 800 by 600 the bar gap is 1.2, a bracket arm 8 by 9.3, a digit 9.6 by 10.8 and the unit drop
// 21.6 pixels.
void DeriveSizes()
{
    MeterState& m = M();
    const float w = m.screenW, h = m.screenH;
    m.barGap = 0.002f * h;
    m.insetX = 0.0011f * w;
    m.insetY = 0.0012f * h;
    m.armX = 0.01f * w;
    m.armY = 0.0155f * h;
    m.digitW = 0.012f * w;
    m.digitH = 0.018f * h;
    m.unitDrop = 0.036f * h;
}

float Clamp01(float v)
{
    // The self-comparison catches NaN, which fails both range tests and would otherwise reach the
    // bar width; it becomes 0.
    return v < 0.0f || !(v == v) ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Makes room for vertices and indices, flushing a full batch first.
void Reserve(uint32_t vertices, uint32_t indices)
{
    const MeterState& m = M();
    // The counts are unsigned, so a request must be smaller than the batch or the subtraction
    // wraps. Call this before taking vertexCount as a first index, because a flush sets it back to
    // 0.
    if (m.vertexCount > METER_BATCH_VERTICES - vertices - 1 || m.indexCount > METER_BATCH_INDICES - indices - 1)
        MeterGraphic::Flush();
}

void PutVertex(float x, float y, uint32_t colour, float u, float v)
{
    MeterState& m = M();
    // There is no bounds test here; the caller must have reserved the room.
    m.vertices[m.vertexCount++] = MeterVertex{x, y, kDepth, kRhw, colour, u, v};
}

void AddQuad(float x, float y, float w, float h, uint32_t colour, uint32_t animation)
{
    MeterState& m = M();
    // Indices count from the start of the batch and are 16 bits wide, which limits how large
    // METER_BATCH_VERTICES may become.
    const uint16_t first = static_cast<uint16_t>(m.vertexCount);
    const float* uv = m.uvs[animation];
    MeterVertex* v = m.vertices + m.vertexCount;
    // The corners run bottom-left, bottom-right, top-left, top-right, with y growing downwards,
    // and the UV pairs are stored in the same order. The triangles 0-1-2 and 1-3-2 turn the same
    // way round.
    v[0] = MeterVertex{x, y + h, kDepth, kRhw, colour, uv[0], uv[1]};
    v[1] = MeterVertex{x + w, y + h, kDepth, kRhw, colour, uv[2], uv[3]};
    v[2] = MeterVertex{x, y, kDepth, kRhw, colour, uv[4], uv[5]};
    v[3] = MeterVertex{x + w, y, kDepth, kRhw, colour, uv[6], uv[7]};
    m.vertexCount += 4;
    uint16_t* i = m.indices + m.indexCount;
    i[0] = first;
    i[1] = static_cast<uint16_t>(first + 1);
    i[2] = static_cast<uint16_t>(first + 2);
    i[3] = static_cast<uint16_t>(first + 1);
    i[4] = static_cast<uint16_t>(first + 3);
    i[5] = static_cast<uint16_t>(first + 2);
    m.indexCount += 6;
}

// A frame quad in black and the fill inside it in the colour.
void DrawBar(float x, float y, float w, float h, float value, uint32_t colour, uint32_t frame)
{
    MeterState& m = M();
    // Room for both quads is made at once, so a flush cannot fall between the frame and its fill.
    Reserve(8, 12);
    AddQuad(x, y, w, h, kBlack, frame);
    // Added after the frame so that it lies on top. A 40 by 4.56 bar at 800 by 600 has insets of
    // 0.88 and 0.72, so a value of 0.5 fills (40 - 1.76) * 0.5 = 19.12 pixels.
    AddQuad(x + m.insetX, y + m.insetY, (w - 2.0f * m.insetX) * value, h - 2.0f * m.insetY, colour, METER_FULL);
}

bool Project(const Z_Vector& p, float& sx, float& sy)
{
    if (!RasterizerIsReady())
        return false;
    // The projection gives whole pixels, so positions derived from it move in steps of one pixel.
    int32_t x = 0, y = 0;
    RasterizerProjectToScreen(p, &x, &y);
    sx = static_cast<float>(x);
    sy = static_cast<float>(y);
    return true;
}

// Up to three unit bars below a screen point.
void UnitBarsAt(float sx, float sy, uint32_t count, const float* values, int32_t afflicted)
{
    const MeterState& m = M();
    const float w = 0.05f * m.screenW, h = 0.0076f * m.screenH;
    // Centred on the point and dropped below it. At 800 by 600 the bars are 5.76 pixels apart, so
    // the third starts at sy + 21.6 + 11.52.
    const float x = sx - w / 2.0f, y = sy + m.unitDrop;
    // An affliction changes only the colour of the first bar; its length still shows the health.
    const uint32_t health = afflicted != 0 ? COLOR_AFFLICTED.packed : HealthColorOf(Clamp01(values[0])).packed;
    const uint32_t colours[3] = {health, COLOR_PROGRESS.packed, kWhite};
    for (uint32_t i = 0; i < count && i < 3; ++i)
        DrawBar(x, y + static_cast<float>(i) * (h + m.barGap), w, h, Clamp01(values[i]), colours[i], METER_SMALL);
}

void UnitBars(const Z_Vector& anchor, uint32_t count, const float* values, int32_t afflicted)
{
    float sx = 0.0f, sy = 0.0f;
    if (!Project(anchor, sx, sy))
        return;
    UnitBarsAt(sx, sy, count, values, afflicted);
}

// The screen rectangle of a footprint's four ground corners.
void FootprintScreenRect(const MeterFootprint& f, float& left, float& top, float& right, float& bottom)
{
    const Terrain* terrain = gLevel.GetTerrain();
    // The limits start inside out, so the first corner sets all four.
    left = top = 1e30f;
    right = bottom = -1e30f;
    for (int32_t k = 0; k < 4; ++k) {
        // Bit 0 of k picks the x side and bit 1 the y side, which visits the corners (-,-), (+,-),
        // (-,+), (+,+).
        const float x = f.centreX + ((k & 1) ? f.halfX : -f.halfX), y = f.centreY + ((k & 2) ? f.halfY : -f.halfY);
        float sx = 0.0f, sy = 0.0f;
        if (!Project(Z_Vector(x, y, terrain != nullptr ? terrain->GetHeight(x, y) : 0.0f), sx, sy))
            sx = sy = 0.0f;
        left = std::min(left, sx);
        right = std::max(right, sx);
        top = std::min(top, sy);
        bottom = std::max(bottom, sy);
    }
}

// The local player's clan: its bracket animation (-1 for another clan) and
// its ground-corner material (0 for another clan).
int32_t LocalClan()
{
    const Player* p = PlayerManager::GetPlayer(PlayerManager::GetLocalPlayer());
    // With no local player, -1 takes the default branch of both switches below.
    return p != nullptr ? p->GetClan() : -1;
}

// The clan order here differs from CornerMaterial: CLAN_3 comes before CLAN_2 in the animations
// but after it in the materials, so neither result can be worked out from the other.
int32_t CornerAnimation(int32_t clan)
{
    switch (clan) {
    case CLAN_0:
        return METER_CORNER_DRAGON;
    case CLAN_3:
        return METER_CORNER_DRAGON + 1;
    case CLAN_2:
        return METER_CORNER_DRAGON + 2;
    case CLAN_5:
        return METER_CORNER_DRAGON + 3;
    default:
        return -1;
    }
}

uint32_t CornerMaterial(int32_t clan)
{
    switch (clan) {
    case CLAN_0:
        return 2;
    case CLAN_2:
        return 3;
    case CLAN_3:
        return 4;
    case CLAN_5:
        return 5;
    default:
        return 0;
    }
}

}  // namespace

int32_t MeterGraphic::Init()
{
    MeterState& m = M();
    // Lets Init be called again: the handles and the material of an earlier call are released
    // before new ones are stored.
    Shutdown();
    DeriveSizes();
    // Without a rasterizer this still reports success, with sizes set but no animations or
    // material loaded.
    if (!RasterizerIsReady())
        return 1;
    // The animations are read from the console's folder; the current folder
    // is restored afterwards.
    Z_String previous;
    Z_GetCurrentDirectory(previous);
    Z_String folder(Z_GetStartupDirectory());
    folder += u"\\Interface\\Uvas\\Console";
    const bool entered = Z_SetCurrentDirectory(folder);
    for (uint32_t i = 0; i < METER_ANIMATION_COUNT; ++i) {
        Z_String path(folder);
        path += "\\";
        path += kAnimationNames[i];
        // If the folder cannot be entered, no load is tried and every animator gets a null handle.
        m.handles[i] = entered ? UVAnimation::Load(m.cache, path) : nullptr;
        m.animators[i].SetAnimation(&m.cache, m.handles[i]);
    }
    TakeCornerUVs();
    Z_SetCurrentDirectory(previous);
    if (Z_MaterialPool::IsUp()) {
        m.material = Z_MaterialPool::FindOrLoad(Z_String("MeterGraphic_Material"), nullptr, 1);
        if (Z_Material* mat = static_cast<Z_Material*>(RastHandleToObject(m.material))) {
            // All quads are drawn with this one material, so the UVs of every animation are
            // applied to the texture of the small meter's sheet.
            const UVAnimation* sheet = m.cache.Get(m.handles[METER_SMALL]);
            mat->SetTexture(sheet != nullptr ? sheet->GetTexture() : 0);
            mat->diffuseSource = 1;
        }
    }
    return 1;
}

void MeterGraphic::Shutdown()
{
    MeterState& m = M();
    Clear();
    for (uint32_t i = 0; i < METER_ANIMATION_COUNT; ++i) {
        // Each animator lets go of its animation before the cache releases it. Handles are set to
        // null afterwards, so a second Shutdown releases nothing twice.
        m.animators[i].SetAnimation(nullptr, nullptr);
        if (m.handles[i] != nullptr)
            m.cache.Release(m.handles[i]);
        m.handles[i] = nullptr;
    }
    TakeCornerUVs();
    if (m.material != nullptr && Z_MaterialPool::IsUp())
        Z_MaterialPool::Release(m.material);
    m.material = nullptr;
}

void MeterGraphic::ReleaseAll()
{
    // Drops only the queued quads; the animations and the material stay until Shutdown.
    Clear();
}

void MeterGraphic::Clear()
{
    M().vertexCount = 0;
    M().indexCount = 0;
}

void MeterGraphic::BeginFrame()
{
    MeterState& m = M();
    uint32_t w = 0, h = 0;
    if (RasterizerIsReady() && RastGetScreenSize != nullptr)
        RastGetScreenSize(&w, &h);
    // A size of 0, or no rasterizer, falls back to 800 by 600. The size must be known before
    // DeriveSizes runs.
    m.screenW = w != 0 ? static_cast<float>(w) : 800.0f;
    m.screenH = h != 0 ? static_cast<float>(h) : 600.0f;
    DeriveSizes();
    ReadThresholds();
    m.drawCalls = 0;
}

void MeterGraphic::Flush()
{
    MeterState& m = M();
    if (m.vertexCount == 0 || m.indexCount == 0)
        return;
    if (RasterizerIsReady() && RastDrawIndexedTriList != nullptr) {
        RastSetMaterial(static_cast<Z_Material*>(RastHandleToObject(m.material)));
        // The call returns the earlier blend state, which is put back after the draw.
        const uint32_t blend = RastSetAlphaBlend(1, 5, 6);
        // At depth 0.0001 the meters stay in front of what is drawn after them.
        RastDrawIndexedTriList(m.vertices, m.vertexCount, kMeterFormat, m.indices, m.indexCount);
        RastSetAlphaBlend(blend, 5, 6);
    }
    // Counted and emptied even when nothing could be drawn; otherwise the batch would stay full
    // and later quads would run past its end.
    ++m.drawCalls;
    m.vertexCount = 0;
    m.indexCount = 0;
}

void MeterGraphic::DrawUnitBarsAt(float sx, float sy, uint32_t count, const float* values, int32_t afflicted)
{
    // The point is already in screen pixels, so nothing is projected. A count outside 1..3 or null
    // values draw nothing.
    if (count >= 1 && count <= 3 && values != nullptr)
        UnitBarsAt(sx, sy, count, values, afflicted);
}

void MeterGraphic::DrawUnitHealth(const Z_Vector& anchor, float health, int32_t afflicted)
{
    UnitBars(anchor, 1, &health, afflicted);
}

void MeterGraphic::DrawUnitBars(const Z_Vector& anchor, float health, float stamina, int32_t afflicted)
{
    const float values[2] = {health, stamina};
    UnitBars(anchor, 2, values, afflicted);
}

void MeterGraphic::DrawUnitBarsWithLoad(const Z_Vector& anchor, float health, float stamina, float load,
                                        int32_t afflicted)
{
    const float values[3] = {health, stamina, load};
    UnitBars(anchor, 3, values, afflicted);
}

void MeterGraphic::DrawBuildingBar(const MeterFootprint& footprint, float health, float* x, float* y)
{
    MeterState& m = M();
    health = Clamp01(health);
    float left = 0, top = 0, right = 0, bottom = 0;
    FootprintScreenRect(footprint, left, top, right, bottom);
    const float w = 0.25f * m.screenW, h = 0.0076f * m.screenH;
    // Centred under the footprint's screen rectangle. On an 800 pixel wide screen the bar is 200
    // wide, so left 300 and right 460 give a centre of 380 and a start of 280.
    const float bx = (left + right) / 2.0f - w / 2.0f, by = bottom;
    DrawBar(bx, by, w, h, health, HealthColorOf(health).packed, METER_LARGE);
    if (x)
        *x = bx;
    if (y)
        *y = by;
}

void MeterGraphic::DrawBuildingBars(const MeterFootprint& footprint, float health, float second, float* x, float* y,
                                    int32_t technique)
{
    MeterState& m = M();
    float bx = 0.0f, by = 0.0f;
    // The first bar's position places the second one bar height and one gap below it. The caller
    // gets the first bar's top-left corner, not the second's.
    DrawBuildingBar(footprint, health, &bx, &by);
    const float w = 0.25f * m.screenW, h = 0.0076f * m.screenH;
    DrawBar(bx, by + m.barGap + h, w, h, Clamp01(second),
            technique != 0 ? COLOR_TECHNIQUE.packed : COLOR_PROGRESS.packed, METER_LARGE);
    if (x)
        *x = bx;
    if (y)
        *y = by;
}

void MeterGraphic::DrawSelectionCorners(float left, float top, float right, float bottom)
{
    MeterState& m = M();
    Reserve(12, 12);
    const int32_t anim = CornerAnimation(LocalClan());
    float uv[3][2] = {};
    // For another clan the UVs stay 0 and the brackets are still added. Otherwise the corner point
    // takes the UVs of quad corner 1, the next point those of corner 0 and the last those of
    // corner 2.
    if (anim >= 0)
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t c = 0; c < 2; ++c)
                uv[k][c] = m.uvs[anim][2 * (k == 0 ? 1 : (k == 1 ? 0 : 2)) + c];
    // Each bracket: the corner, then the next leg's end, then the other's;
    // the next leg is the horizontal one at bottom-left and top-right.
    struct Corner
    {
        float x, y, sx, sy;
        bool horizontalFirst;
    };
    // The signs point each arm into the rectangle. The horizontalFirst flags make all four
    // triangles turn the same way round as those of AddQuad.
    const Corner corners[4] = {{left, bottom, 1.0f, -1.0f, true},
                               {right, bottom, -1.0f, -1.0f, false},
                               {left, top, 1.0f, 1.0f, false},
                               {right, top, -1.0f, 1.0f, true}};
    for (const Corner& c : corners) {
        const uint16_t first = static_cast<uint16_t>(m.vertexCount);
        // At 800 by 600 a bottom-left corner at (100, 200) has its arm ends at x 108 and y 190.7.
        const float hx = c.x + c.sx * m.armX, vy = c.y + c.sy * m.armY;
        PutVertex(c.x, c.y, kWhite, uv[0][0], uv[0][1]);
        if (c.horizontalFirst) {
            PutVertex(hx, c.y, kWhite, uv[1][0], uv[1][1]);
            PutVertex(c.x, vy, kWhite, uv[2][0], uv[2][1]);
        } else {
            PutVertex(c.x, vy, kWhite, uv[1][0], uv[1][1]);
            PutVertex(hx, c.y, kWhite, uv[2][0], uv[2][1]);
        }
        for (uint16_t k = 0; k < 3; ++k)
            m.indices[m.indexCount++] = static_cast<uint16_t>(first + k);
    }
}

void MeterGraphic::DrawGroupNumber(float x, float y, int32_t group)
{
    if (group < 0 || group > 9)
        return;
    MeterState& m = M();
    Reserve(4, 6);
    // The group is an offset and not the digit itself: 0 picks METER_GROUP_1 and 9 the animation
    // nine places after it.
    AddQuad(x, y, m.digitW, m.digitH, kWhite, METER_GROUP_1 + static_cast<uint32_t>(group));
}

void MeterGraphic::DrawGroundCorners(const Z_Matrix& placement, float halfX, float halfY, float angle)
{
    MeterState& m = M();
    const Terrain* terrain = gLevel.GetTerrain();
    if (terrain == nullptr || !RasterizerIsReady())
        return;
    // The mesh is created on the first draw that needs it and then built anew for each corner.
    // These corners are drawn at once and do not join the quad batch.
    if (!m.cornerReady) {
        m.corner.Create(2.0f, 0);
        m.cornerReady = 1;
    }
    const uint32_t material = CornerMaterial(LocalClan());
    m.corner.SetMaterial(material != 0 ? gMaterialManager.GetMaterialData(material, 0) : nullptr);
    m.corner.SetColor(Z_Color(1.0f, 1.0f, 1.0f, 1.0f));
    m.corner.SetHeightOffset(0.05f);
    const float kHalfPi = 1.57079633f;
    // Offsets from the centre, each with its own turn. The corners are listed row by row and not
    // around the edge, so the quarter turns run 0, 1, 3, 2.
    const float points[4][3] = {{-halfX, -halfY, angle},
                                {halfX, -halfY, angle + kHalfPi},
                                {-halfX, halfY, angle + 3.0f * kHalfPi},
                                {halfX, halfY, angle + 2.0f * kHalfPi}};
    for (const auto& p : points) {
        Z_Vector at(p[0], p[1], 0.0f);
        at.Transform(placement);
        m.corner.Build(terrain, at, 2.0f, 2.0f, p[2]);
        if (!m.corner.IsEmpty())
            m.corner.Draw();
    }
}

Z_Color MeterGraphic::HealthColor(float fraction)
{
    // Reads the limits itself, so it also works outside a BeginFrame. The fraction is not clamped.
    ReadThresholds();
    return HealthColorOf(fraction);
}

void MeterGraphic::BeginBatch()
{
    MeterState& m = M();
    m.meters = m.brackets = m.labels = 0;
    // BeginFrame resets the draw call count but not the queue, so quads not yet flushed stay in
    // the batch.
    BeginFrame();
}

void MeterGraphic::DrawUnitBars(const Z_Vector& at, uint32_t count, const float* fractions, int32_t look)
{
    if (count < 1 || count > 3 || fractions == nullptr)
        return;
    // Counts calls, not bars, and includes those whose point could not be projected.
    ++M().meters;
    UnitBars(at, count, fractions, look);
}

void MeterGraphic::DrawSelectionBracket(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    ++M().brackets;
    DrawSelectionCorners(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                         static_cast<float>(y1));
}

void MeterGraphic::DrawGroupLabel(int32_t x, int32_t y, int32_t label)
{
    if (label < 0 || label > 9)
        return;
    ++M().labels;
    DrawGroupNumber(static_cast<float>(x), static_cast<float>(y), label);
}

void MeterGraphic::FlushBatch()
{
    MeterState& m = M();
    Flush();
    // Taken after the last flush. Reserve may have flushed earlier in the same batch, so these
    // totals can span several draw calls.
    m.flushedMeters = m.meters;
    m.flushedBrackets = m.brackets;
    m.flushedLabels = m.labels;
    m.meters = m.brackets = m.labels = 0;
}

void MeterGraphic::GetBatchCounts(uint32_t* meters, uint32_t* brackets, uint32_t* labels)
{
    const MeterState& m = M();
    if (meters)
        *meters = m.flushedMeters;
    if (brackets)
        *brackets = m.flushedBrackets;
    if (labels)
        *labels = m.flushedLabels;
}

uint32_t MeterGraphic::GetDrawCallCount()
{
    return M().drawCalls;
}
uint32_t MeterGraphic::GetVertexCount()
{
    // Covers only what is queued since the last flush or clear, so it is 0 right after either.
    return M().vertexCount;
}
uint32_t MeterGraphic::GetIndexCount()
{
    return M().indexCount;
}
const MeterVertex* MeterGraphic::GetVertices()
{
    // The live batch array: only the first GetVertexCount() entries belong to the current batch,
    // and later drawing overwrites them after a flush.
    return M().vertices;
}
