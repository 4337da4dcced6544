// Loads the input as a level file of any version and runs the terrain and
// region look-ups over what was loaded.

#include <cstddef>
#include <cstdint>

#include "World/Level.h"

// Each path returns 0 and the look-ups' results are dropped, so an input fails only by crashing or
// tripping a check inside the called code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression turns resource loading off during the first call only, ahead of the
    // level's construction and first load.
    static bool once = (Terrain_SetResourceLoading(false), true);
    (void)once;
    // Kept between inputs, so a load also runs over whatever an earlier input left in it.
    static Level level;
    if (size > LEVEL_MAX_FILE_BYTES)
        return 0;
    if (!level.LoadMemory(data, static_cast<uint32_t>(size), Z_String("fuzz.kdk")))
        return 0;
    if (const Terrain* t = level.GetTerrain()) {
        const float w = static_cast<float>(t->GetWorldWidth()), h = static_cast<float>(t->GetWorldHeight());
        // Twelve steps, from -3.0 to about 0.85: nine fall before the origin and three inside the
        // map.
        for (float f = -3.0f; f <= 1.1f; f += 0.35f) {
            t->GetHeight(f * w, f * h);
            t->IsWaterAt(f * w, 0.5f * h, false);
            t->GetTerrainTypeAt(f * w, f * h);
            float depth;
            t->GetWaterDepth(0.5f * w, f * h, &depth);
        }
        Z_Vector hit;
        // One ray starts and ends outside opposite corners; the next starts on the far x edge.
        t->IntersectRay(Z_Vector(-5, -5, 100), Z_Vector(w + 5, h + 5, -100), &hit, nullptr);
        t->IntersectRay(Z_Vector(w, 1, 50), Z_Vector(0, h, -50), &hit, nullptr);
        const_cast<Terrain*>(t)->ResizeMarks();
    }
    for (int32_t c = 0; c < PATHING_CATEGORY_COUNT; ++c) {
        const PathingRegionMap* map = level.GetPathingCategoryGrid(c);
        const RegionMatrix* matrix = level.GetPathingCategoryObject(c);
        // The ranges ignore the map's real size: y reaches 518 and x 517, halved to 259 and 258
        // for the matrix.
        for (uint32_t y = 0; y < 520; y += 7) {
            for (uint32_t x = 0; x < 520; x += 11) {
                if (map)
                    map->GetRegionId(map->GetRegionAt(static_cast<float>(x), static_cast<float>(y)));
                if (matrix)
                    matrix->Test(x / 2, y / 2);
            }
        }
        if (map) {
            // The cap of 64 bounds the work per input.
            for (uint32_t n = 0; n < map->GetRegionCount() && n < 64; ++n) {
                const PathingRegion* r = map->GetRegion(n);
                float px, py;
                for (uint32_t l = 0; l < r->GetLinkCount(); ++l) {
                    r->GetPortalMidpoint(l, &px, &py);
                    r->CrossPortal(l, 0, 0, 100, 50, &px, &py);
                }
                level.GetRegionValue(n);
                level.CountRegionMarks(n);
            }
        }
    }
    return 0;
}
