// The units' team-colour textures: a kind's team texture recoloured in its
// owner's colour and given to the model's material beside the base texture.
#include "Models/TeamColors.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"

int32_t gUnitTeamTextureSwitch = 0;

namespace {

// Colours handed to units whose owner has no record, in turn.
int32_t sNextSpareColour = 0;

}  // namespace

bool Unit::WearsTeamColour() const
{
    if (IsHorseKind())
        return false;
    // A player's units show whose they are, the clanless recruits among
    // them; the neutral player's (and an owner without a record) only for
    // the kinds of the clans.
    if (m_Owner != NEUTRAL_PLAYER && PlayerManager::GetPlayer(m_Owner) != nullptr && !m_IsAmbient)
        return true;
    return GetClan() != 4 || m_Kind == 66 || m_Kind == 68;
}

void Unit::LoadTeamTextures()
{
    m_BaseTexture = 0;
    m_TeamTexture = 0;
    if (m_pModel == nullptr || m_pKindData == nullptr)
        return;
    if (!IsHorseKind())
        m_BaseTexture = UnitModel::GetBaseTexture(m_pModel);
    if (!WearsTeamColour())
        return;
    const Z_String& name = gUnitTeamTextureSwitch ? m_pKindData->c4 : m_pKindData->c3;
    if (name.IsEmpty())
        return;
    int32_t colour;
    if (const Player* p = PlayerManager::GetPlayer(m_Owner)) {
        colour = p->GetColour();
    } else {
        colour = sNextSpareColour;
        sNextSpareColour = (sNextSpareColour + 1) % 8;
    }
    m_TeamTexture = gTeamColors.LoadTeamTexture(name, colour);
    if (m_BaseTexture != 0 || m_TeamTexture != 0)
        UnitModel::SetTextures(m_pModel, m_BaseTexture, m_TeamTexture);
}

void UnitManager::RefreshTeamTextures(int32_t textureSwitch)
{
    gUnitTeamTextureSwitch = textureSwitch;
    uint32_t cursor = 0;
    while (Unit* u = NextUnit(&cursor))
        if (PlayerManager::GetPlayer(u->GetOwner()) != nullptr)
            u->LoadTeamTextures();
}
