/*
 * Keeps its own copy of the installed drawing table and hands out its address only while one is
 * installed.
 */
#include "models/ModelRenderHooks.h"

namespace {
ModelRenderHooks g_Hooks;
bool g_Installed = false;
}  // namespace

void ModelSetRenderHooks(const ModelRenderHooks* hooks)
{
    if (hooks) {
        g_Hooks = *hooks;
        g_Installed = true;
    } else {
        g_Hooks = ModelRenderHooks();
        g_Installed = false;
    }
}

const ModelRenderHooks* ModelGetRenderHooks()
{
    return g_Installed ? &g_Hooks : nullptr;
}
