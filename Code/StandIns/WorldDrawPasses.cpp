// Stand-ins for the draw passes that the world pass calls in subsystems that
// do not draw yet: visual buildings and projectiles draw nothing, the interface draws no screens and asks for no camera of its own,
// and the mouse shows no feedback.
#include "Buildings/ProjectileManager.h"
#include "Buildings/VisualBuildingManager.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"

void VisualBuildingManager::DrawPass(int32_t)
{}
void VisualBuildingManager::DrawInterface()
{}
void ProjectileManager::UpdateFrame(uint32_t)
{}
void ProjectileManager::Draw()
{}
void InterfaceManager::Render(uint32_t)
{}
int32_t InterfaceManager::UsesOwnCamera()
{
    return 0;
}
void InterfaceMouse::Render()
{}

#include "World/VisualObjectManager.h"

void VisualObjectManager::Update(uint32_t)
{}
void VisualObjectManager::DrawBoulderShadows()
{}
