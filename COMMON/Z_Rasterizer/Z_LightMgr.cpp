/*
 * Keeps a fixed array of lights and lends them out as handles, which are nodes of the used list.
 * Creating a light moves it from the free list to the used list and gives it the lowest free
 * device index; destroying it reverses this. Three bit sets over those indices record which lights
 * exist, which are on, and which were on when the group was switched off. Init must run first,
 * since it fills the free list. New values in a light reach the device when EnableLight or Reapply
 * applies it.
 */
#include "Z_Rasterizer/Z_LightMgr.h"

#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_List.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

Z_Light::Z_Light()
    : kind(1),
      index(0),
      diffuse(1.0f, 1.0f, 1.0f, 1.0f),
      specular(0.0f, 0.0f, 0.0f, 0.0f),
      ambient(0.0f, 0.0f, 0.0f, 0.0f),
      position(0.0f, 0.0f, 0.0f),
      direction(0.0f, 0.0f, -1.0f),
      range(1.0f),
      attenuation0(1.0f),
      attenuation1(0.0f),
      attenuation2(0.0f),
      theta(0.0f),
      phi(0.0f)
{
}

void Z_Light::SetDirectional(const Z_Color& colour, const Z_Vector& dir)
{
    kind = 3;
    diffuse = colour;
    direction = dir;
    specular = Z_Color(0.0f, 0.0f, 0.0f, 0.0f);
    ambient = Z_Color(0.0f, 0.0f, 0.0f, 0.0f);
    // The square root of FLT_MAX is about the largest range whose square still fits in a float.
    range = std::sqrt(FLT_MAX);
    attenuation0 = 1.0f;
    attenuation1 = attenuation2 = 0.0f;
    theta = phi = 0.0f;
}

void Z_Light::SetAmbient(const Z_Color& colour, float intensity)
{
    kind = 4;
    ambient = colour;
    range = intensity;
}

Z_Color Z_LightMgr::sAmbientColor(1.0f, 1.0f, 1.0f, 1.0f);
float Z_LightMgr::sAmbientIntensity = 0.0f;

namespace {

typedef Z_List<void*>::Node Node;

uint32_t sCount = 0;
Z_Light* sLights = nullptr;
Z_List<void*> sFree;
Z_List<void*> sUsed;
// Bit sets of light indices: in use, enabled on the device, saved while off.
std::vector<uint32_t> sIndexSet, sEnabledSet, sSavedSet;

// Index 40 is bit 8 of word 1. An index past the end reads as unset, so IsEnabled accepts any
// number.
bool Test(const std::vector<uint32_t>& set, uint32_t bit)
{
    return bit / 32 < set.size() && (set[bit / 32] >> (bit % 32)) & 1u;
}

void Put(std::vector<uint32_t>& set, uint32_t bit, bool on)
{
    if (bit / 32 >= set.size())
        return;
    if (on)
        set[bit / 32] |= 1u << (bit % 32);
    else
        set[bit / 32] &= ~(1u << (bit % 32));
}

Z_Light* LightOf(Z_RastHandle handle)
{
    return static_cast<Z_Light*>(RastHandleToObject(handle));
}

void EnableAmbient(const Z_Light& light)
{
    Z_LightMgr::sAmbientColor = light.ambient;
    Z_LightMgr::sAmbientIntensity = light.range;
    if (RastSetAmbientLight)
        RastSetAmbientLight(Z_LightMgr::sAmbientIntensity, Z_LightMgr::sAmbientColor);
}

}  // namespace

void Z_LightMgr::Init(uint32_t count)
{
    Shutdown();
    sCount = count > 256 ? 256 : count;
    sFree.Init(sCount, sCount);
    sUsed.Init(sCount, sCount);
    if (sCount) {
        sLights = new Z_Light[sCount];
        for (uint32_t i = 0; i < sCount; ++i)
            sFree.AddTail(&sLights[i]);
    }
    sIndexSet.assign(sCount / 32 + 1, 0);
    sEnabledSet.assign(sCount / 32 + 1, 0);
    sSavedSet.assign(sCount / 32 + 1, 0);
}

void Z_LightMgr::Shutdown()
{
    delete[] sLights;
    sLights = nullptr;
    sCount = 0;
    sFree.Init(256, 256);
    sUsed.Init(256, 256);
    std::fill(sIndexSet.begin(), sIndexSet.end(), 0u);
    std::fill(sEnabledSet.begin(), sEnabledSet.end(), 0u);
    std::fill(sSavedSet.begin(), sSavedSet.end(), 0u);
    sAmbientColor = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
    sAmbientIntensity = 0.0f;
}

Z_RastHandle Z_LightMgr::CreateLight()
{
    Z_Light* light = static_cast<Z_Light*>(sFree.RemoveHead());
    if (!light)
        return nullptr;
    uint32_t index = 0;
    // A free light implies a free index below sCount, since each used light holds exactly one.
    // With 0, 1 and 3 taken, the search stops at 2.
    while (index < sCount && Test(sIndexSet, index))
        ++index;
    Put(sIndexSet, index, true);
    light->index = index;
    return sUsed.AddTail(light);
}

Z_RastHandle Z_LightMgr::DestroyLight(Z_RastHandle handle)
{
    Z_Light* light = LightOf(handle);
    if (!light)
        return nullptr;
    Put(sIndexSet, light->index, false);
    // This must come before the node loses its data, because EnableLight finds the light through
    // the handle.
    EnableLight(handle, 0);
    // The node goes back to the pool without its light, so a handle used
    // again after this finds no light and does nothing.
    Node* node = static_cast<Node*>(handle);
    node->Data() = nullptr;
    sUsed.RemoveNode(node);
    sFree.AddTail(light);
    return handle;
}

// Returns 1 if the light was on before, and 0 if it was off or the handle finds no light.
// Switching off an ambient light clears its bit but sends nothing to the device.
uint32_t Z_LightMgr::EnableLight(Z_RastHandle handle, uint32_t on)
{
    Z_Light* light = LightOf(handle);
    if (!light)
        return 0;
    if (light->kind == 4) {
        if (on)
            EnableAmbient(*light);
    } else if (RastApplyLight) {
        RastApplyLight(*light, on);
    }
    uint32_t was = Test(sEnabledSet, light->index) ? 1 : 0;
    Put(sEnabledSet, light->index, on != 0);
    return was;
}

// With restore set, a call with on at 0 saves the enabled set and switches the used lights off,
// and a later call with on at 1 brings back just the saved ones. Without restore, each used light
// is switched to the given state, whatever it was before.
void Z_LightMgr::Reapply(uint32_t on, uint32_t restore)
{
    if (sCount == 0 || !RasterizerIsReady())
        return;
    if (restore && on) {
        for (Node* n = sUsed.GetHead(); n; n = n->Next()) {
            Z_Light* light = static_cast<Z_Light*>(n->Data());
            if (!Test(sSavedSet, light->index))
                continue;
            if (light->kind == 4)
                EnableAmbient(*light);
            else if (RastApplyLight)
                RastApplyLight(*light, 1);
            Put(sEnabledSet, light->index, true);
        }
        std::fill(sSavedSet.begin(), sSavedSet.end(), 0u);
        return;
    }
    // The copy must be taken before the loop below clears the enabled bits. A second such call in
    // a row would save an empty set, so off and on calls have to alternate.
    if (restore && !on)
        sSavedSet = sEnabledSet;
    for (Node* n = sUsed.GetHead(); n; n = n->Next()) {
        Z_Light* light = static_cast<Z_Light*>(n->Data());
        // Switching off sends zero ambient light to the device but leaves sAmbientColor and
        // sAmbientIntensity as they were for their readers.
        if (light->kind == 4) {
            if (on)
                EnableAmbient(*light);
            else if (RastSetAmbientLight)
                RastSetAmbientLight(0.0f, Z_Color(0.0f, 0.0f, 0.0f, 0.0f));
        } else if (RastApplyLight) {
            RastApplyLight(*light, on);
        }
        Put(sEnabledSet, light->index, on != 0);
    }
}

int32_t Z_LightMgr::SetAmbient(float intensity, const Z_Color& colour)
{
    sAmbientColor = colour;
    sAmbientIntensity = intensity;
    return RastSetAmbientLight ? RastSetAmbientLight(intensity, colour) : 0;
}

int32_t Z_LightMgr::SetAmbientIntensity(float intensity)
{
    sAmbientIntensity = intensity;
    return RastSetAmbientLight ? RastSetAmbientLight(intensity, sAmbientColor) : 0;
}

uint32_t Z_LightMgr::GetLightCount()
{
    return sCount;
}

bool Z_LightMgr::IsEnabled(uint32_t index)
{
    return Test(sEnabledSet, index);
}
