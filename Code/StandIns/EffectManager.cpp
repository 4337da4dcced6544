#include "StandIns/EffectManager.h"

int32_t EffectManager::Init() { return 1; }
void EffectManager::Shutdown() {}
int32_t GameParticles::Init() { return 1; }
void GameParticles::Shutdown() {}
int32_t DecalManager::Init() { return 1; }
void DecalManager::Shutdown() {}
