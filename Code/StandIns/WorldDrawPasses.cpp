// Stand-ins for the draw passes that the world pass calls in subsystems that
// do not draw yet: the interface draws no screens and asks for no camera of
// its own, and the mouse shows no feedback.
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"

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
