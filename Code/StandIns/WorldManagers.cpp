// Stand-ins for managers that start empty and succeed; the object detail
// value is kept as given.
#include "World/ObjectManager.h"
#include "World/StaticObjectManager.h"
#include "World/VisualObjectManager.h"
#include "World/FogOfWar.h"
#include "World/GameParticles.h"
#include "World/LightningManager.h"
#include "World/Weather.h"
#include "World/TerrainAnimation.h"
#include "StandIns/TurnStepStamp.h"
#include "StandIns/StandInMacros.h"



OT_LIFECYCLE_STANDIN(ObjectManager)
OT_OBJECT_DETAIL_STANDIN(ObjectManager)
OT_OBJECT_DETAIL_STANDIN(StaticObjectManager)
OT_LIFECYCLE_STANDIN(VisualObjectManager)
OT_OBJECT_DETAIL_STANDIN(VisualObjectManager)

// --- Per-turn steps: no objects yet, so each step only records its
// turn-step stamp and game time. ---
namespace {
uint32_t sFogOfWarStamp = 0, sFogOfWarTime = 0;
}  // namespace

void FogOfWar::Update(uint32_t gameTime)
{
    sFogOfWarStamp = NextTurnStepStamp();
    sFogOfWarTime = gameTime;
}

uint32_t FogOfWar::GetStepStamp() { return sFogOfWarStamp; }
uint32_t FogOfWar::GetStepTime() { return sFogOfWarTime; }

namespace {
uint32_t sObjectManagerStamp = 0, sObjectManagerTime = 0;
}  // namespace

void ObjectManager::Update(uint32_t gameTime)
{
    sObjectManagerStamp = NextTurnStepStamp();
    sObjectManagerTime = gameTime;
}

uint32_t ObjectManager::GetStepStamp() { return sObjectManagerStamp; }
uint32_t ObjectManager::GetStepTime() { return sObjectManagerTime; }
uint32_t ObjectManager::LogSyncData(int32_t) { return 0; }

namespace {
uint32_t sStaticObjectManagerStamp = 0, sStaticObjectManagerTime = 0;
}  // namespace

void StaticObjectManager::Update(uint32_t gameTime)
{
    sStaticObjectManagerStamp = NextTurnStepStamp();
    sStaticObjectManagerTime = gameTime;
}

uint32_t StaticObjectManager::GetStepStamp() { return sStaticObjectManagerStamp; }
uint32_t StaticObjectManager::GetStepTime() { return sStaticObjectManagerTime; }

namespace {
uint32_t sGameParticlesStamp = 0, sGameParticlesTime = 0;
}  // namespace

void GameParticles::Update(uint32_t gameTime)
{
    sGameParticlesStamp = NextTurnStepStamp();
    sGameParticlesTime = gameTime;
}

uint32_t GameParticles::GetStepStamp() { return sGameParticlesStamp; }
uint32_t GameParticles::GetStepTime() { return sGameParticlesTime; }

namespace {
uint32_t sLightningManagerStamp = 0, sLightningManagerTime = 0;
}  // namespace

void LightningManager::Update(uint32_t gameTime)
{
    sLightningManagerStamp = NextTurnStepStamp();
    sLightningManagerTime = gameTime;
}

uint32_t LightningManager::GetStepStamp() { return sLightningManagerStamp; }
uint32_t LightningManager::GetStepTime() { return sLightningManagerTime; }

namespace {
uint32_t sWeatherStamp = 0, sWeatherTime = 0;
}  // namespace

void Weather::Update()
{
    sWeatherStamp = NextTurnStepStamp();
}

uint32_t Weather::GetStepStamp() { return sWeatherStamp; }
uint32_t Weather::GetStepTime() { return sWeatherTime; }
float Weather::GetActualHumidity() { return 0.0f; }
float Weather::GetDesiredHumidity() { return 0.0f; }

namespace {
uint32_t sTerrainAnimationStamp = 0, sTerrainAnimationTime = 0;
}  // namespace

void TerrainAnimation::AnimateTurn(uint32_t gameTime)
{
    sTerrainAnimationStamp = NextTurnStepStamp();
    sTerrainAnimationTime = gameTime;
}

uint32_t TerrainAnimation::GetStepStamp() { return sTerrainAnimationStamp; }
uint32_t TerrainAnimation::GetStepTime() { return sTerrainAnimationTime; }

namespace {
uint32_t sSightDirty = 0;
}

void FogOfWar::MarkAllUnitSightDirty() { ++sSightDirty; }
void FogOfWar::MarkAllBuildingSightDirty() { ++sSightDirty; }
uint32_t FogOfWar::GetSightDirtyCount() { return sSightDirty; }

// The placement grid: a spot is free when the footprint lies on the map and
// overlaps no building.
#include "Buildings/Building.h"
#include "Buildings/BuildingManager.h"
#include "World/Level.h"
#include "World/PlacementGrid.h"

namespace {
bool FootprintIsFree(float x, float y, const Z_Vector& half)
{
    if (const Terrain* t = gLevel.GetTerrain()) {
        if (x - half.x < 0.0f || y - half.y < 0.0f || x + half.x > static_cast<float>(t->GetWorldWidth()) ||
            y + half.y > static_cast<float>(t->GetWorldHeight()))
            return false;
    }
    for (int32_t player = -1; player < 10; ++player) {
        const uint32_t n = BuildingManager::GetPlayerBuildingCount(player);
        for (uint32_t i = 0; i < n; ++i) {
            const Building* b = BuildingManager::GetPlayerBuilding(player, i);
            if (b == nullptr || !b->m_Placed)
                continue;  // not placed yet
            const float dx = b->m_Position.x - x, dy = b->m_Position.y - y;
            if ((dx < 0 ? -dx : dx) < half.x + b->m_FootprintHalfExtents.x &&
                (dy < 0 ? -dy : dy) < half.y + b->m_FootprintHalfExtents.y)
                return false;
        }
    }
    return true;
}
}  // namespace

int32_t PlacementGrid::FindFreeSpot(const Z_Vector& centre, float radius, const Z_Vector& halfExtents,
                                    uint32_t tries, Z_Vector* out) const
{
    uint32_t tried = 0;
    const int32_t rings = static_cast<int32_t>(radius);
    for (int32_t r = 0; r <= rings; ++r) {
        for (int32_t dy = -r; dy <= r; ++dy) {
            for (int32_t dx = -r; dx <= r; ++dx) {
                if (dx != -r && dx != r && dy != -r && dy != r)
                    continue;
                if (tried++ >= tries)
                    return 0;
                const float x = centre.x + static_cast<float>(dx), y = centre.y + static_cast<float>(dy);
                if (FootprintIsFree(x, y, halfExtents)) {
                    out->Set(x, y, centre.z);
                    return 1;
                }
            }
        }
    }
    return 0;
}
