/*
 * Keeps one shared copy of the renderer's operation table; g_Installed decides whether callers get
 * its address or null.
 */
#include "z_standard/Z_ViewProvider.h"

namespace {
Z_ViewProvider g_Provider;
bool g_Installed = false;
}  // namespace

void Z_SetViewProvider(const Z_ViewProvider* provider) {
  if (provider) {
    g_Provider = *provider;
    g_Installed = true;
  } else {
    g_Provider = Z_ViewProvider();
    g_Installed = false;
  }
}

const Z_ViewProvider* Z_GetViewProvider() { return g_Installed ? &g_Provider : nullptr; }

int Z_RendererInstalled() { return g_Installed ? 1 : 0; }
