// Stand-in for the effects side of the graphics managers that start-up brings
// up and shut-down takes down: the effect manager and the game particles.
#include "Models/EffectManager.h"
#include "World/GameParticles.h"

int32_t EffectManager::Init() { return 1; }
void EffectManager::Shutdown() {}
int32_t GameParticles::Init() { return 1; }
void GameParticles::Shutdown() {}

namespace {
uint32_t sParticleDetail = 100;
int32_t sMaturity = 1;
}  // namespace

void EffectManager::SetParticleDetail(uint32_t percent) { sParticleDetail = percent; }
uint32_t EffectManager::GetParticleDetail() { return sParticleDetail; }
void EffectManager::SetMaturity(int32_t maturity) { sMaturity = maturity; }
int32_t EffectManager::GetMaturity() { return sMaturity; }
