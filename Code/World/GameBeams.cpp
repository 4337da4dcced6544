/*
 * Keeps the one beam manager of the game and feeds it: rows of the Beams table become its kinds,
 * and the stored fog of war becomes a fade for each active beam. Init releases every beam before
 * it hands over new kinds. Update ages the beams first and applies the fog after, while Render
 * applies the fog again before culling and drawing. The step time and update count are only kept
 * for their getters.
 */
#include "World/GameBeams.h"

#include <bit>
#include <cstring>

#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "World/FogOfWar.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

namespace {

BeamManager sBeams;
uint32_t sUpdates = 0;
uint32_t sBeamStepTime = 0;

// One fog value, sampled at the newer point, serves the whole segment.
void ApplyFogToAll()
{
    for (BeamSegment* s : sBeams.GetActive())
        BeamManager::ApplyFog(*s, FogOfWar::GetVisibility(s->newerPoint.x, s->newerPoint.y));
}

}  // namespace

BeamKind GameBeams::KindFromRow(const DatBeamsRow& row)
{
    // The stored row: word 0 the id, 1 the style flag, 2..7 a name, then
    // 32-bit values; the table's columns from the third on stand at word
    // column + 5.
    uint32_t words[BEAM_ROW_BYTES / 4] = {};
    words[0] = static_cast<uint32_t>(row.id);
    words[1] = row.c1;
    // Column c3 goes to word 3 + 5 = 8 and c31 to word 36, the last of 37 words (148 bytes). The
    // name is not copied, so words 2 to 7 stay zero.
    const uint32_t values[] = {row.c3, row.c4, row.c5, row.c6, row.c7};
    for (uint32_t k = 0; k < 5; ++k)
        words[8 + k] = values[k];
    const float floats[] = {row.c8,  row.c9,  row.c10, row.c11, row.c12, row.c13, row.c14, row.c15, row.c16, row.c17,
                            row.c18, row.c19, row.c20, row.c21, row.c22, row.c23, row.c24, row.c25, row.c26, row.c27};
    for (uint32_t k = 0; k < 20; ++k)
        words[13 + k] = std::bit_cast<uint32_t>(floats[k]);
    words[33] = row.c28;
    words[34] = row.c29;
    words[35] = row.c30;
    words[36] = std::bit_cast<uint32_t>(row.c31);
    uint8_t bytes[BEAM_ROW_BYTES];
    std::memcpy(bytes, words, sizeof bytes);
    BeamKind kind;
    BeamKindFromRow(bytes, sizeof bytes, kind);
    return kind;
}

int32_t GameBeams::Init()
{
    sBeams.ReleaseAll();
    std::vector<BeamKind> kinds;
    try {
        kinds.resize(GAME_BEAM_KINDS);
    } catch (...) {
        return 0;
    }
    for (uint32_t k = 0; k < GAME_BEAM_KINDS; ++k) {
        const DatBeamsRow* row =
            gDatLoader.IsLoaded()
                ? static_cast<const DatBeamsRow*>(gDatLoader.FindRow(DAT_Beams, static_cast<int32_t>(k)))
                : nullptr;
        if (row != nullptr)
            kinds[k] = KindFromRow(*row);
        // Set after the row is read, so the id equals the place in the list even when the row is
        // missing or carries another id.
        kinds[k].id = k;
    }
    return sBeams.Init(kinds) ? 1 : 0;
}

void GameBeams::Shutdown()
{
    sBeams.ReleaseAll();
}

void GameBeams::Reset()
{
    sBeams.ReleaseAll();
    Init();
}

void GameBeams::Update(uint32_t gameTime)
{
    sBeamStepTime = gameTime;
    ++sUpdates;
    sBeams.Update();
    ApplyFogToAll();
}

void GameBeams::Render()
{
    if (!RasterizerIsReady() || sBeams.GetActiveCount() == 0)
        return;
    ApplyFogToAll();
    sBeams.Cull();
    sBeams.Draw();
}

BeamSegment* GameBeams::Spawn(uint32_t kind, const Z_Vector& start, BeamEndCallback follow, uint32_t userValue,
                              uint32_t callerValue, float lifeSeconds)
{
    return sBeams.Create(kind, start, follow, userValue, callerValue, lifeSeconds);
}

BeamManager& GameBeams::GetManager()
{
    return sBeams;
}
uint32_t GameBeams::GetUpdateCount()
{
    return sUpdates;
}
uint32_t GameBeams::GetStepTime()
{
    return sBeamStepTime;
}
