// Stand-ins for the draw passes that the world pass calls in subsystems that
// do not draw yet: visual buildings, projectiles and magic objects draw
// nothing.
#include "Buildings/MagicObjectManager.h"
#include "Buildings/ProjectileManager.h"
#include "Buildings/VisualBuildingManager.h"

void VisualBuildingManager::DrawPass(int32_t)
{}
void VisualBuildingManager::DrawInterface()
{}
void ProjectileManager::UpdateFrame(uint32_t)
{}
void ProjectileManager::Draw()
{}
void MagicObjectManager::Draw(int32_t)
{}

#include "World/VisualObjectManager.h"

void VisualObjectManager::Update(uint32_t)
{}
void VisualObjectManager::DrawBoulderShadows()
{}
