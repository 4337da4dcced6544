// Stand-ins for the draw passes that the world pass calls in subsystems that
// do not draw yet: the visual objects' frame step and boulder shadows.
#include "World/VisualObjectManager.h"

void VisualObjectManager::Update(uint32_t)
{}
void VisualObjectManager::DrawBoulderShadows()
{}
