// Stand-in for the effect manager as start-up brings it up and shut-down
// takes it down, with its detail and maturity values.
#include "Models/EffectManager.h"

int32_t EffectManager::Init() { return 1; }
void EffectManager::Shutdown() {}

namespace {
uint32_t sParticleDetail = 100;
int32_t sMaturity = 1;
}  // namespace

void EffectManager::SetParticleDetail(uint32_t percent) { sParticleDetail = percent; }
uint32_t EffectManager::GetParticleDetail() { return sParticleDetail; }
void EffectManager::SetMaturity(int32_t maturity) { sMaturity = maturity; }
int32_t EffectManager::GetMaturity() { return sMaturity; }
