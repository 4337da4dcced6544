/*
 * Turns the level's light records into rasterizer lights and switches them by light set.
 * CreateLevelLights fills one file-wide list with every light off; a draw pass then writes set
 * numbers into the selection table, and SelectLights compares them with each light's set. The list
 * also remembers which lights are on, so the rasterizer is called only for those that change.
 */
#include "World/LightManager.h"

#include <vector>

#include "World/Level.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "z_standard/Z_String.h"

namespace {

struct LevelLight
{
    Z_RastHandle handle = nullptr;
    int32_t set = 0;
    int32_t enabled = 0;
    Z_String name;
};
std::vector<LevelLight> sLights;
// Entries count from 1 to 8, so index 0 stays unused.
int32_t sSelection[9] = {};
uint32_t sSelectedCount = 0;

constexpr int32_t kTypeDirectional = 3;
constexpr int32_t kSkippedSet = 2;

}  // namespace

void LightManager::Reset()
{
    for (int32_t& s : sSelection)
        s = 0;
    sSelectedCount = 0;
    Destroy();
}

void LightManager::CreateLevelLights(Level& level)
{
    // Lights of an earlier level go first; otherwise they would stay in the list beside the new
    // ones.
    Destroy();
    for (const LevelLightRecord& r : level.m_Lights) {
        if (r.m_Type == kTypeDirectional && r.m_LightSet == kSkippedSet)
            continue;
        LevelLight l;
        l.set = r.m_LightSet;
        if (const Z_String* name = level.GetListItem(r.m_NameIndex))
            l.name = *name;
        l.handle = Z_LightMgr::CreateLight();
        if (Z_Light* light = static_cast<Z_Light*>(RastHandleToObject(l.handle))) {
            light->kind = static_cast<uint32_t>(r.m_Type);
            light->diffuse = Z_Color(r.m_Diffuse);
            light->specular = Z_Color(r.m_Specular);
            light->ambient = Z_Color(r.m_Ambient);
            light->position = Z_Vector(r.m_Position[0], r.m_Position[1], r.m_Position[2]);
            light->direction = Z_Vector(r.m_Direction[0], r.m_Direction[1], r.m_Direction[2]);
            light->range = r.m_Range;
            light->attenuation0 = r.m_Attenuation[0];
            light->attenuation1 = r.m_Attenuation[1];
            light->attenuation2 = r.m_Attenuation[2];
            light->theta = r.m_Cone[0];
            light->phi = r.m_Cone[1];
            // Must agree with the enabled = 0 of a new LevelLight, because SelectLights skips a
            // light whose recorded state already matches.
            Z_LightMgr::EnableLight(l.handle, 0);
        }
        sLights.push_back(l);
    }
    level.FreeLights();
}

// The selection table and its count survive this; only Reset clears them.
void LightManager::Destroy()
{
    for (LevelLight& l : sLights)
        if (l.handle != nullptr)
            Z_LightMgr::DestroyLight(l.handle);
    sLights.clear();
}

uint32_t LightManager::GetLightCount()
{
    return static_cast<uint32_t>(sLights.size());
}

void LightManager::SetSelection(uint32_t entry, int32_t set)
{
    if (entry >= 1 && entry <= 8)
        sSelection[entry] = set;
}

int32_t LightManager::GetSelection(uint32_t entry)
{
    return entry >= 1 && entry <= 8 ? sSelection[entry] : 0;
}

void LightManager::SelectSets(std::initializer_list<int32_t> sets)
{
    uint32_t n = 0;
    // Sets after the eighth are dropped. The list {4, 7} puts 4 in entry 1 and 7 in entry 2, then
    // calls SelectLights(2).
    for (const int32_t set : sets)
        if (n < 8)
            SetSelection(++n, set);
    SelectLights(n);
}

void LightManager::SelectLights(uint32_t n)
{
    if (n == 0)
        return;
    n = n > 8 ? 8 : n;
    sSelectedCount = n;
    for (LevelLight& l : sLights) {
        int32_t on = 0;
        // Entries above n may still hold an earlier pass's sets and are ignored: with 4 and 7 in
        // the table and n = 1, only set 4 is lit.
        for (uint32_t e = 1; e <= n; ++e)
            on |= sSelection[e] == l.set ? 1 : 0;
        if (on != l.enabled && l.handle != nullptr)
            Z_LightMgr::EnableLight(l.handle, static_cast<uint32_t>(on));
        l.enabled = on;
    }
}

uint32_t LightManager::GetSelectedCount()
{
    return sSelectedCount;
}
int32_t LightManager::GetLightSet(uint32_t i)
{
    return i < sLights.size() ? sLights[i].set : 0;
}
int32_t LightManager::IsLightEnabled(uint32_t i)
{
    return i < sLights.size() ? sLights[i].enabled : 0;
}
