/*
 * Draws the minimap as 128 x 128 pixel pictures in memory and copies the finished one to a texture
 * when a renderer runs. Build turns the terrain into a power-of-two square, samples that into the
 * display layer, marks fields and water sources there and derives a grey fog layer. Update then
 * composes the live layer: a fresh copy of the display layer, fog where the local player has no
 * sight, buildings, then units. All of it shares the single state sMini, and the coordinate
 * conversions read the sizes and margins Build stored there, so Build has to come first.
 */
#include "Interface/MiniMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "UnitsAndBuildings/VisualBuilding.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "Models/TeamColors.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/ObjectManager.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"
#include "Z_Rasterizer/Z_TextureMgr.h"

namespace {

// A refresh sets the countdown to 4, so the next four unforced calls only count down and the fifth
// one draws.
constexpr int32_t kRefreshEvery = 4;  // unforced calls skipped after a refresh
constexpr int32_t kNeutralPlayer = 9;
constexpr int32_t kWildHorseKind = 81;
constexpr int32_t kRiddenHorseKind = 79;
// Compared with the clan value of a unit's kind data, not with its kind id.
constexpr uint32_t kWildlifeTypeCode = 4;

struct MiniMapRgb
{
    float r, g, b;
};

// Channels run from 0 to 1. Packed, this one becomes 33, 99, 115, that is 0x216373FF.
constexpr MiniMapRgb kWaterColour{0.13f, 0.39f, 0.45f};
constexpr MiniMapRgb kMidGrey{0.5f, 0.5f, 0.5f};
constexpr MiniMapRgb kFieldColour{1.0f, 1.0f, 1.0f};
constexpr MiniMapRgb kSourceColour{0.0f, 0.25f, 0.5f};
constexpr MiniMapRgb kFogSourceColour{0.0f, 0.2f, 0.4f};
constexpr MiniMapRgb kWildColour{0.44f, 0.34f, 0.22f};

// Clamps before scaling, so a channel above 1 cannot spill into its neighbour when MiniMapPack
// shifts the bytes together.
uint32_t MiniMapByte(float c)
{
    c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    return static_cast<uint32_t>(std::lrint(c * 255.0f));
}

// 0xRRGGBBAA, opaque.
uint32_t MiniMapPack(const MiniMapRgb& c)
{
    return MiniMapByte(c.r) << 24 | MiniMapByte(c.g) << 16 | MiniMapByte(c.b) << 8 | 0xFFu;
}

// Drops the colour's own alpha; the packed pixel is opaque like the rest.
uint32_t MiniMapPack(const Z_Color& c)
{
    return MiniMapPack(MiniMapRgb{c.r, c.g, c.b});
}

// Everything one Build produces. Reset replaces the whole object and carries over only the
// countdown and the update count.
struct MiniMapState
{
    int32_t countdown = 0;
    uint32_t updates = 0;
    // live is what is shown, fog the grey version copied in where there is no sight, and display
    // the clean picture each refresh starts from.
    std::vector<uint32_t> live, fog, display;  // 128 x 128 each while built
    uint32_t width = 0, height = 0;            // cells
    // The smallest power of two that is at least the longer map side: a 100 x 60 map gets 128.
    uint32_t side = 0;                         // S
    // Blank texels left of and above the map in the S x S square: 14 and 34 for a 100 x 60 map.
    uint32_t offsetX = 0, offsetY = 0;
    // The part of the S x S square that is shown, in texture coordinates; corners run top-left,
    // top-right, bottom-left, bottom-right.
    float sourceCorners[4][2] = {};
    // Blank share on each side of the map within the shown square. A 100 x 60 map has fx = 0 and
    // fy = (34 - 14) / 100 = 0.2, so the map fills the middle 0.6 of the height.
    float fx = 0, fy = 0;
    // Black pixels on each side of the display square: (128 - 100) / 2 = 14 for a display size of
    // 100, and 0 from 128 upwards.
    uint32_t marginX = 0, marginY = 0;
    uint32_t displaySize = 0;
    float viewCorners[4][2] = {};
    // Cells of the water sources and ready fields marked at build time.
    std::vector<std::pair<uint32_t, uint32_t>> sourceCells, fieldCells;
    std::unique_ptr<Z_TextureRef> texture;  // the shown texture, with a renderer
};

MiniMapState sMini;

// Fills an n x n dot whose top-left pixel is that of the cell; pixels outside
// the layer are cut off.
void MiniMapDot(std::vector<uint32_t>& layer, float cx, float cy, int32_t n, uint32_t colour)
{
    // A layer that has not been built is left alone; the loops below index it as a full square.
    if (layer.size() != MINIMAP_SIZE * MINIMAP_SIZE)
        return;
    int32_t px = 0, py = 0;
    MiniMap::CellToPixel(cx, cy, &px, &py);
    // Starting at 0 when the corner is negative also keeps the casts to unsigned in range. The n x
    // n area grows right and down from the corner.
    for (int32_t y = std::max(py, 0); y < py + n && y < static_cast<int32_t>(MINIMAP_SIZE); ++y)
        for (int32_t x = std::max(px, 0); x < px + n && x < static_cast<int32_t>(MINIMAP_SIZE); ++x)
            layer[static_cast<uint32_t>(y) * MINIMAP_SIZE + static_cast<uint32_t>(x)] = colour;
}

// Splits a running vertex index back into column and row. A vertex whose texture set has no colour
// counts as mid grey.
MiniMapRgb TypeColour(const Terrain& terrain, uint32_t index)
{
    const uint32_t across = terrain.GetVerticesAcross();
    Z_Color c;
    if (!terrain.GetTextureSetColor(terrain.GetTextureSetIndex(index % across, index / across), &c))
        return kMidGrey;
    return MiniMapRgb{c.r, c.g, c.b};
}

// Plain mean per channel. The list must not be empty, since its size is the divisor.
MiniMapRgb Average(const Terrain& terrain, std::initializer_list<uint32_t> indices)
{
    MiniMapRgb sum{0, 0, 0};
    for (uint32_t i : indices) {
        const MiniMapRgb c = TypeColour(terrain, i);
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
    }
    const float n = static_cast<float>(indices.size());
    return MiniMapRgb{sum.r / n, sum.g / n, sum.b / n};
}

// One pixel per vertex of the map (the last column and row unused), rows
// stored bottom-up in an S x S square, the rest black.
void FillTerrainLayer(const Terrain& terrain, std::vector<uint32_t>& layer)
{
    // A row of vertices is one longer than a row of cells, so i + row is the vertex one row
    // further on.
    const uint32_t w = sMini.width, h = sMini.height, s = sMini.side, row = w + 1;
    layer.assign(static_cast<size_t>(s) * s, 0x000000FFu);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t i = y * row + x;
            MiniMapRgb c = kMidGrey;
            // Water wins over ground. Otherwise only vertices with even x and y use their own
            // texture colour; the others average the even vertices around them, two along a row or
            // column, four on a diagonal. An odd x lies between 1 and w - 1, so x - 1 and x + 1
            // both exist, and the same holds for y.
            if (terrain.IsWaterAtVertex(x, y, true))
                c = kWaterColour;
            else if ((y & 1) == 0 && (x & 1) == 0)
                c = TypeColour(terrain, i);
            else if ((y & 1) == 0)
                c = Average(terrain, {i - 1, i + 1});
            else if ((x & 1) == 0)
                c = Average(terrain, {i - row, i + row});
            else
                c = Average(terrain, {i - row - 1, i - row + 1, i + row - 1, i + row + 1});
            // The vertex light tints the colour channel by channel, water included. Its red sits
            // in bits 16 to 23, unlike the packed minimap pixel, which has red at the top.
            const uint32_t lit = terrain.ComputeVertexLitColor(terrain.GetVertices()[i]);
            c.r *= static_cast<float>((lit >> 16) & 0xFF) / 255.0f;
            c.g *= static_cast<float>((lit >> 8) & 0xFF) / 255.0f;
            c.b *= static_cast<float>(lit & 0xFF) / 255.0f;
            // Flips the rows: with h = 60 and offsetY = 34, map row 0 lands in layer row 93 and
            // map row 59 in row 34.
            layer[static_cast<size_t>(sMini.offsetY + h - y - 1) * s + sMini.offsetX + x] = MiniMapPack(c);
        }
    }
}

// The bilinear sample of an S x S layer at texture coordinates (u, v),
// edges clamped: what a filtered quad draws.
uint32_t SampleLayer(const std::vector<uint32_t>& layer, uint32_t s, float u, float v)
{
    // Texel centres lie at half steps, hence the -0.5. At u = 0, tx is -0.5 and both columns clamp
    // to 0, so the edge texel comes out unblended.
    const float tx = u * static_cast<float>(s) - 0.5f, ty = v * static_cast<float>(s) - 0.5f;
    const float fx0 = std::floor(tx), fy0 = std::floor(ty);
    const float ax = tx - fx0, ay = ty - fy0;
    const int32_t last = static_cast<int32_t>(s) - 1;
    const int32_t x0 = std::clamp(static_cast<int32_t>(fx0), 0, last),
                  x1 = std::clamp(static_cast<int32_t>(fx0) + 1, 0, last);
    const int32_t y0 = std::clamp(static_cast<int32_t>(fy0), 0, last),
                  y1 = std::clamp(static_cast<int32_t>(fy0) + 1, 0, last);
    const uint32_t p00 = layer[static_cast<size_t>(y0) * s + x0], p10 = layer[static_cast<size_t>(y0) * s + x1];
    const uint32_t p01 = layer[static_cast<size_t>(y1) * s + x0], p11 = layer[static_cast<size_t>(y1) * s + x1];
    uint32_t out = 0xFFu;
    // Blends red, green and blue only; alpha is already 0xFF in out.
    for (int shift = 24; shift >= 8; shift -= 8) {
        const float c00 = static_cast<float>((p00 >> shift) & 0xFF), c10 = static_cast<float>((p10 >> shift) & 0xFF);
        const float c01 = static_cast<float>((p01 >> shift) & 0xFF), c11 = static_cast<float>((p11 >> shift) & 0xFF);
        const float top = c00 + (c10 - c00) * ax, bottom = c01 + (c11 - c01) * ax;
        const float c = top + (bottom - top) * ay;
        out |= static_cast<uint32_t>(std::lrint(std::clamp(c, 0.0f, 255.0f))) << shift;
    }
    return out;
}

// The source-corner square of the terrain layer drawn over the display
// square of the display layer, the rest black.
void DrawDisplayLayer(const std::vector<uint32_t>& terrainLayer)
{
    std::vector<uint32_t>& out = sMini.display;
    out.assign(MINIMAP_SIZE * MINIMAP_SIZE, 0x000000FFu);
    // Corners 0 and 3 are opposite ends of an upright square, so these two give the origin and the
    // span of the sampled area.
    const float u0 = sMini.sourceCorners[0][0], v0 = sMini.sourceCorners[0][1];
    const float du = sMini.sourceCorners[3][0] - u0, dv = sMini.sourceCorners[3][1] - v0;
    const uint32_t x0 = sMini.marginX, x1 = MINIMAP_SIZE - sMini.marginX;
    const uint32_t y0 = sMini.marginY, y1 = MINIMAP_SIZE - sMini.marginY;
    const float w = static_cast<float>(x1 - x0), h = static_cast<float>(y1 - y0);
    for (uint32_t y = y0; y < y1; ++y) {
        // Samples at the pixel's centre: in a square 100 pixels high, the first row reads at 0.5 /
        // 100 of the span.
        const float v = v0 + dv * ((static_cast<float>(y - y0) + 0.5f) / h);
        for (uint32_t x = x0; x < x1; ++x) {
            const float u = u0 + du * ((static_cast<float>(x - x0) + 0.5f) / w);
            out[y * MINIMAP_SIZE + x] = SampleLayer(terrainLayer, sMini.side, u, v);
        }
    }
}

// Fields ready to harvest and the cells of water bodies with a water source,
// remembered for the fog layer.
void FindMarks(const Terrain& terrain)
{
    // Called from Build alone, so the marked cells stay as found until the next Build. They are
    // kept as cells, not pixels, because two layers draw them.
    sMini.fieldCells.clear();
    sMini.sourceCells.clear();
    if (ObjectManager::IsInitialised()) {
        Z_List<WorldObject*>::Node* node = nullptr;
        for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node)) {
            if (!o->IsReadyToHarvest())
                continue;
            uint32_t i = 0, j = 0;
            Terrain::WorldToCell(o->m_Position.x, o->m_Position.y, &i, &j);
            sMini.fieldCells.emplace_back(i, j);
        }
    }
    // The source query looks over the whole map for a source of the body, so
    // its answer is asked once per body.
    std::map<uint32_t, int32_t> bodyHasSource;
    for (uint32_t y = 0; y < sMini.height; ++y) {
        for (uint32_t x = 0; x < sMini.width; ++x) {
            uint32_t body = 0;
            if (!terrain.IsWaterAtVertex(x, y, false) || !terrain.GetWaterBodyAtVertex(x, y, &body))
                continue;
            auto found = bodyHasSource.find(body);
            if (found == bodyHasSource.end())
                found =
                    bodyHasSource
                        .emplace(body, PeasantManager::HasWaterSourceOfBody(
                                           static_cast<float>(x), static_cast<float>(y), static_cast<int32_t>(body)))
                        .first;
            // Every water vertex of such a body is remembered, not just the spot of the source, so
            // the whole body gets recoloured.
            if (found->second != 0)
                sMini.sourceCells.emplace_back(x, y);
        }
    }
}

// Sources are drawn after fields and cover them where the 2 x 2 dots overlap.
void ApplyMarks(std::vector<uint32_t>& layer, uint32_t sourceColour)
{
    const uint32_t field = MiniMapPack(kFieldColour);
    for (const auto& [x, y] : sMini.fieldCells)
        MiniMapDot(layer, static_cast<float>(x), static_cast<float>(y), 2, field);
    for (const auto& [x, y] : sMini.sourceCells)
        MiniMapDot(layer, static_cast<float>(x), static_cast<float>(y), 2, sourceColour);
}

// The cell position of every pixel of the display square, stepped per pixel;
// calls visit(pixel index, cx, cy) for those inside the map.
template <typename Visit>
void ForEachMapPixel(Visit visit)
{
    // last and bottom are inclusive here, unlike the end values in DrawDisplayLayer.
    const uint32_t first = sMini.marginX, last = MINIMAP_SIZE - 1 - sMini.marginX;
    const uint32_t top = sMini.marginY, bottom = MINIMAP_SIZE - 1 - sMini.marginY;
    const float w = static_cast<float>(sMini.width), h = static_cast<float>(sMini.height);
    float cxs[MINIMAP_SIZE];
    // A pixel's column does not depend on its row, so the columns are worked out once and reused
    // for each row.
    for (uint32_t x = first; x <= last; ++x) {
        float cy = 0;
        MiniMap::PixelToCell(static_cast<float>(x), 0.0f, &cxs[x], &cy);
    }
    for (uint32_t y = top; y <= bottom; ++y) {
        float cx = 0, cy = 0;
        MiniMap::PixelToCell(0.0f, static_cast<float>(y), &cx, &cy);
        // cy grows with y, so the remaining rows lie outside too. Rows above the map come out
        // negative and are skipped, as are columns left of it.
        if (cy > h)
            break;
        if (cy < 0)
            continue;
        for (uint32_t x = first; x <= last; ++x) {
            if (cxs[x] > w)
                break;
            if (cxs[x] < 0)
                continue;
            visit(y * MINIMAP_SIZE + x, cxs[x], cy);
        }
    }
}

// Expects fog to hold a copy of the marked display layer, which it turns grey in place.
void BuildFogLayer()
{
    // Grey from the pixel's brightness, three quarters of it: the red byte
    // alone leaves green and blue ground black.
    ForEachMapPixel([](uint32_t p, float, float) {
        const uint32_t c = sMini.fog[p];
        // The weights add up to 256, so white stays 255 after the shift; a quarter less gives 192,
        // or 0xC0C0C0FF.
        const uint32_t luma = (((c >> 24) & 0xFF) * 77 + ((c >> 16) & 0xFF) * 150 + ((c >> 8) & 0xFF) * 29) >> 8;
        const uint32_t v = luma - (luma >> 2);
        sMini.fog[p] = v << 24 | v << 16 | v << 8 | 0xFFu;
    });
    // Drawn after the greying, which would otherwise take their blue away. Fields are not redrawn
    // and stay grey in the fog.
    const uint32_t source = MiniMapPack(kFogSourceColour);
    for (const auto& [x, y] : sMini.sourceCells)
        MiniMapDot(sMini.fog, static_cast<float>(x), static_cast<float>(y), 2, source);
}

// Replaces live pixels with fog pixels where the local player's sight bit is clear. With fog
// switched off or no sight map, the live layer stays fully lit.
void ApplyFog()
{
    const int32_t local = PlayerManager::GetLocalPlayer();
    const uint32_t* sight = FogOfWar::GetVisibleMap(local);
    const uint32_t row = FogOfWar::GetCellsAcross();
    if (!FogOfWar::IsEnabled() || sight == nullptr || row == 0 || sMini.fog.size() != sMini.live.size())
        return;
    const uint32_t h = sMini.height;
    const uint32_t bits = row * FogOfWar::GetCellsDown();
    ForEachMapPixel([&](uint32_t p, float cx, float cy) {
        const uint32_t cell = (h - static_cast<uint32_t>(cy)) * row + static_cast<uint32_t>(cx);
        // One bit per cell, 32 to a word: cell 70 is bit 6 of word 2. The bound comes first so
        // that no word past the end of the map is read.
        if (cell < bits && (sight[cell >> 5] & (1u << (cell & 31))) == 0)
            sMini.live[p] = sMini.fog[p];
    });
}

// Both callers skip owners without a player before asking, so they do not reach the -1.
uint32_t TeamColour(int32_t player)
{
    const Player* p = PlayerManager::GetPlayer(player);
    return MiniMapPack(gTeamColors.GetColor(p != nullptr ? p->GetColour() : -1));
}

void DrawBuildings(int32_t local)
{
    const uint32_t count = VisualBuildingManager::GetActiveCount();
    for (uint32_t i = 0; i < count; ++i) {
        const VisualBuilding* b = VisualBuildingManager::GetActive(i);
        if (b == nullptr)
            continue;
        const int32_t owner = b->GetOwner();
        // The local player's buildings show at all times, others once their seen flag is set, even
        // with no sight of them now. Neutral ones stay off the map.
        const bool shown = owner == local || (b->IsSeen() && owner != kNeutralPlayer);
        if (!shown || b->GetDisplayedState() == 2 || PlayerManager::GetPlayer(owner) == nullptr)
            continue;
        // A cell is two world units wide: x = 37 gives cell 18.
        const float cx = std::trunc(b->m_Position.x * 0.5f), cy = std::trunc(b->m_Position.y * 0.5f);
        MiniMapDot(sMini.live, cx, cy, 4, TeamColour(owner));
    }
}

void DrawUnits(int32_t local)
{
    const uint32_t wild = MiniMapPack(kWildColour);
    // Holds the walk's position between calls to NextUnit and has to start at 0.
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::NextUnit(&cursor); u != nullptr; u = UnitManager::NextUnit(&cursor)) {
        const int32_t owner = u->GetOwner();
        const bool foreign = owner != local;
        // Leaves out units of a mounted type, units tied to a world object, camouflaged units of
        // others and the dead.
        if (u->IsMountedType() || u->m_pWorldObject != nullptr || (foreign && u->IsCamouflaged()) || IsObjectDead(u))
            continue;
        const int32_t kind = u->GetKindId();
        uint32_t colour = 0;
        // A foreign unit out of sight is dropped, except a riderless horse of the wild kind, which
        // shows in the wild colour even through fog.
        if (foreign && !FogOfWar::IsPointVisible(local, u->m_Position.x, u->m_Position.y)) {
            if (kind != kWildHorseKind || u->GetRider() != nullptr)
                continue;
            colour = wild;
        } else {
            if (PlayerManager::GetPlayer(owner) == nullptr)
                continue;
            if (kind == kRiddenHorseKind && u->GetRider() != nullptr)
                continue;
            const bool wildlife = u->m_pKindData != nullptr &&
                                  UnitKindData::GetClan(u->m_pKindData) == static_cast<int32_t>(kWildlifeTypeCode);
            // The wild colour needs all of it: the wildlife clan, the neutral owner and a kind
            // other than 66 and 68. Otherwise the owner's team colour is used.
            colour = wildlife && kind != 66 && kind != 68 && owner == kNeutralPlayer ? wild : TeamColour(owner);
        }
        uint32_t i = 0, j = 0;
        Terrain::WorldToCell(u->m_Position.x, u->m_Position.y, &i, &j);
        MiniMapDot(sMini.live, static_cast<float>(i), static_cast<float>(j), 3, colour);
    }
}

bool Upload()
{
    if (!sMini.texture)
        return true;  // no renderer: the pixels are the minimap
    Z_TextureRef& t = *sMini.texture;
    // The copy below writes a full 128 x 128 picture, so a texture of another size is refused.
    if (t.GetPixels() == nullptr || t.GetSize() != MINIMAP_SIZE)
        return false;
    std::memcpy(t.GetPixels(), sMini.live.data(), sMini.live.size() * sizeof(uint32_t));
    return t.Upload();
}

}  // namespace

bool MiniMap::Build(const Z_String& levelName, uint32_t displaySize, const Terrain* terrain)
{
    // Comes before the checks, so a refused terrain leaves an empty minimap and not the previous
    // level's.
    Reset();
    if (terrain == nullptr || terrain->GetVertexCount() == 0 || terrain->GetCellsAcross() == 0 ||
        terrain->GetCellsDown() == 0)
        return false;
    sMini.displaySize = displaySize;
    if (Z_TextureMgr::IsRunning()) {
        sMini.texture = std::make_unique<Z_TextureRef>();
        // A texture that cannot be created is dropped. The minimap then works as it does without a
        // renderer: Upload reports success and GetTexture gives 0.
        if (sMini.texture->Create(Z_String("Code0_") + levelName, MINIMAP_SIZE, TEXFMT_ALPHA32) == 0)
            sMini.texture.reset();
    }

    // Terrain layer.
    sMini.width = terrain->GetCellsAcross();
    sMini.height = terrain->GetCellsDown();
    const uint32_t longest = std::max(sMini.width, sMini.height);
    sMini.side = 1;
    while (sMini.side < longest)
        sMini.side <<= 1;
    sMini.offsetX = (sMini.side - sMini.width) / 2;
    sMini.offsetY = (sMini.side - sMini.height) / 2;
    std::vector<uint32_t> terrainLayer;
    FillTerrainLayer(*terrain, terrainLayer);

    // Display layer: margins, corners, the picture and the marks.
    const uint32_t minOffset = std::min(sMini.offsetX, sMini.offsetY);
    // Cuts off the border common to both axes. For 100 x 60 in a square of 128 it is 14 / 128,
    // leaving a shown square 100 texels wide.
    const float s = static_cast<float>(minOffset) / static_cast<float>(sMini.side);
    const float corners[4][2] = {{s, s}, {1 - s, s}, {s, 1 - s}, {1 - s, 1 - s}};
    std::memcpy(sMini.sourceCorners, corners, sizeof(corners));
    // What remains of the offset after that cut, as a share of the longer side. Has to be set
    // before any mark is drawn, since CellToPixel uses it.
    sMini.fx = static_cast<float>(sMini.offsetX - minOffset) / static_cast<float>(longest);
    sMini.fy = static_cast<float>(sMini.offsetY - minOffset) / static_cast<float>(longest);
    sMini.marginX = sMini.marginY = displaySize < MINIMAP_SIZE ? (MINIMAP_SIZE - displaySize) / 2 : 0;
    const float a = static_cast<float>(sMini.marginX) / MINIMAP_SIZE;
    const float b = static_cast<float>(sMini.marginY) / MINIMAP_SIZE;
    const float view[4][2] = {{a, b}, {1 - a, b}, {a, 1 - b}, {1 - a, 1 - b}};
    std::memcpy(sMini.viewCorners, view, sizeof(view));
    DrawDisplayLayer(terrainLayer);
    FindMarks(*terrain);
    ApplyMarks(sMini.display, MiniMapPack(kSourceColour));

    // Live and fog layers.
    sMini.live.assign(MINIMAP_SIZE * MINIMAP_SIZE, 0x000000FFu);
    // Copied after the marks are in; BuildFogLayer greys this copy and leaves display as it is.
    sMini.fog = sMini.display;
    BuildFogLayer();
    // Forced, so the first picture does not wait for a countdown kept from before; the result is
    // that of the upload.
    return Update(1);
}

// False means either a skipped call or a failed refresh. A forced call ignores the countdown and
// starts it afresh.
bool MiniMap::Update(int32_t forced)
{
    if (forced == 0 && sMini.countdown > 0) {
        --sMini.countdown;
        return false;
    }
    sMini.countdown = kRefreshEvery;
    ++sMini.updates;
    // Before a successful Build the layers are empty, and the refresh ends here, though it has
    // been counted.
    if (sMini.display.size() != MINIMAP_SIZE * MINIMAP_SIZE || sMini.live.size() != sMini.display.size())
        return false;
    // Starting from the clean display layer wipes the dots of the previous refresh. Fog goes on
    // before the dots, which would otherwise be covered by it.
    sMini.live = sMini.display;
    ApplyFog();
    const int32_t local = PlayerManager::GetLocalPlayer();
    DrawBuildings(local);
    DrawUnits(local);
    return Upload();
}

void MiniMap::Reset()
{
    const int32_t countdown = sMini.countdown;
    const uint32_t updates = sMini.updates;
    // Assigning a new state also destroys the texture reference and the pixel layers, so pointers
    // from the pixel getters end here.
    sMini = MiniMapState();
    sMini.countdown = countdown;
    sMini.updates = updates;
}

// Takes fractions of the display square, without the pixel margins, v running down. On a 100 x 60
// map (0.5, 0.5) gives a = b = 0.5, cell (50, 30) and world (100, 60). The result is snapped to
// the cell's corner; on false, x and y are untouched.
bool MiniMap::MapToWorld(float u, float v, float* x, float* y)
{
    if (sMini.width == 0 || sMini.height == 0)
        return false;
    const float a = (u - sMini.fx) / (1 - 2 * sMini.fx);
    const float b = ((1 - v) - sMini.fy) / (1 - 2 * sMini.fy);
    // Written as a negated test so that a NaN is turned down as well.
    if (!(a >= 0 && a <= 1 && b >= 0 && b <= 1))
        return false;
    const uint32_t cx = static_cast<uint32_t>(static_cast<float>(sMini.width) * a);
    const uint32_t cy = static_cast<uint32_t>(static_cast<float>(sMini.height) * b);
    if (cx > sMini.width || cy > sMini.height)
        return false;
    *x = static_cast<float>(2 * cx);
    *y = static_cast<float>(2 * cy);
    return true;
}

// The reverse of MapToWorld without the snapping. Nothing is clamped: a point off the map gives
// fractions off it too.
bool MiniMap::WorldToMap(float x, float y, float* u, float* v)
{
    // Stands in for a missing map, so the division below is never by zero.
    const float w = sMini.width != 0 ? static_cast<float>(sMini.width) : 1.0f;
    const float h = sMini.height != 0 ? static_cast<float>(sMini.height) : 1.0f;
    *u = (1 - 2 * sMini.fx) * (0.5f * x / w) + sMini.fx;
    *v = 1 - ((1 - 2 * sMini.fy) * (0.5f * y / h) + sMini.fy);
    return true;
}

void MiniMap::GetViewCorner(int32_t i, float* u, float* v)
{
    // For an index outside 0..3 the outputs keep what the caller had in them.
    if (i < 0 || i > 3)
        return;
    *u = sMini.viewCorners[i][0];
    *v = sMini.viewCorners[i][1];
}

// Cell y counts from the bottom, pixels from the top, hence h - cy - 1. On a 100 x 60 map without
// margins, cell (50, 0) gives u = 0.5 and v = 0.6 * 59 / 60 + 0.2 = 0.79, so pixel (64, 101).
void MiniMap::CellToPixel(float cx, float cy, int32_t* px, int32_t* py)
{
    const float w = static_cast<float>(sMini.width), h = static_cast<float>(sMini.height);
    const float mx = static_cast<float>(sMini.marginX) / MINIMAP_SIZE;
    const float my = static_cast<float>(sMini.marginY) / MINIMAP_SIZE;
    const float a = w > 0 ? cx / w : 0.0f, b = h > 0 ? (h - cy - 1) / h : 0.0f;
    const float u = (1 - 2 * sMini.fx) * a + sMini.fx, v = (1 - 2 * sMini.fy) * b + sMini.fy;
    *px = static_cast<int32_t>(MINIMAP_SIZE * ((1 - 2 * mx) * u + mx));
    *py = static_cast<int32_t>(MINIMAP_SIZE * ((1 - 2 * my) * v + my));
}

// Undoes margin and blank share but does not flip: cy counts from the top here. In the example of
// CellToPixel, pixel row 101 gives about 58.9, not 0. Results are fractional and can lie outside
// the map, which ForEachMapPixel checks.
void MiniMap::PixelToCell(float px, float py, float* cx, float* cy)
{
    const float mx = static_cast<float>(sMini.marginX) / MINIMAP_SIZE;
    const float my = static_cast<float>(sMini.marginY) / MINIMAP_SIZE;
    *cx = static_cast<float>(sMini.width) * (((px / MINIMAP_SIZE - mx) / (1 - 2 * mx) - sMini.fx) / (1 - 2 * sMini.fx));
    *cy =
        static_cast<float>(sMini.height) * (((py / MINIMAP_SIZE - my) / (1 - 2 * my) - sMini.fy) / (1 - 2 * sMini.fy));
}

uint32_t MiniMap::GetTexture()
{
    return sMini.texture ? sMini.texture->GetHandle() : 0;
}
// Null until a Build has filled the layer, as with the two getters below.
const uint32_t* MiniMap::GetLivePixels()
{
    return sMini.live.empty() ? nullptr : sMini.live.data();
}
const uint32_t* MiniMap::GetDisplayPixels()
{
    return sMini.display.empty() ? nullptr : sMini.display.data();
}
const uint32_t* MiniMap::GetFogPixels()
{
    return sMini.fog.empty() ? nullptr : sMini.fog.data();
}
uint32_t MiniMap::GetDisplayMargin()
{
    // Stands for both axes, as Build sets the two margins to the same value.
    return sMini.marginX;
}
uint32_t MiniMap::GetTerrainSide()
{
    return sMini.side;
}
void MiniMap::GetMapOffset(uint32_t* x, uint32_t* y)
{
    *x = sMini.offsetX;
    *y = sMini.offsetY;
}
void MiniMap::GetMapMargins(float* fx, float* fy)
{
    *fx = sMini.fx;
    *fy = sMini.fy;
}
int32_t MiniMap::GetCountdown()
{
    return sMini.countdown;
}
uint32_t MiniMap::GetUpdateCount()
{
    return sMini.updates;
}
