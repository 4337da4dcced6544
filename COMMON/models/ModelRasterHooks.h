// The render hooks of the models on the rasterizer: materials from the
// material pool, drawing through the renderer operation table, debug bones
// through the rasterizer's debug shapes. Installed by whoever starts the
// renderer (the game's graphics start-up, the demos); until then models load
// and animate without drawing.
#pragma once

// Installs the hooks (ModelSetRenderHooks); the rasterizer must run.
void ModelInstallRasterizerHooks();
// Removes them again.
void ModelRemoveRasterizerHooks();
