// Stand-in for the effects side of the graphics managers that start-up brings
// up and shut-down takes down: the effect manager, the game particles and the
// decal manager.
#include "Models/EffectManager.h"
#include "World/DecalManager.h"
#include "World/GameParticles.h"

int32_t EffectManager::Init() { return 1; }
void EffectManager::Shutdown() {}
int32_t GameParticles::Init() { return 1; }
void GameParticles::Shutdown() {}
int32_t DecalManager::Init() { return 1; }
void DecalManager::Shutdown() {}

namespace {
uint32_t sParticleDetail = 100;
int32_t sMaturity = 1;
uint32_t sDecalDetail = 100;
}  // namespace

void EffectManager::SetParticleDetail(uint32_t percent) { sParticleDetail = percent; }
uint32_t EffectManager::GetParticleDetail() { return sParticleDetail; }
void EffectManager::SetMaturity(int32_t maturity) { sMaturity = maturity; }
int32_t EffectManager::GetMaturity() { return sMaturity; }
void DecalManager::SetDetail(uint32_t percent) { sDecalDetail = percent; }
uint32_t DecalManager::GetDetail() { return sDecalDetail; }
void DecalManager::Update(uint32_t) {}
void DecalManager::SpawnDecalAt(int32_t, float, float) {}
uint32_t GameParticles::SpawnTrail(int32_t, const Z_Vector&, uint32_t, uint32_t, float, TrailDone) { return 0; }
