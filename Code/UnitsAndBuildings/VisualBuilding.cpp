/*
 * Keeps each visual's look in step with the building it points to and draws it. Init or InitFree
 * fills a pooled record and Start loads the model; from then on Update settles fade, visibility,
 * owner and stage in that order, and UpdateStage goes through ShowStage when the building's state
 * differs from the one shown. Draw works from what Update has left in the record: the seen flag,
 * alpha, texture handles and stage. A visual whose building is gone is handed back to the manager
 * from inside Update. Release undoes all of it, after which the record can serve again.
 */
#include "UnitsAndBuildings/VisualBuilding.h"

#include <algorithm>
#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingGeometry.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "Models/TeamColors.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "World/DecalManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "World/WorldModel.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/Model.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Matrix.h"

namespace {

// Colours handed to visuals whose owner has no player record, in turn.
int32_t sVisualSpareColour = 0;

// The clan whose buildings wear four team-coloured layers.
constexpr int32_t kLayeredClan = BUILDING_LAYERED_CLAN;

// The model's effects that show while the building works.
constexpr uint32_t kVisualWorkEffectGroup = 1;

const DatBuildingsRow* RowOf(int32_t kind)
{
    return BuildingData::FindRow(kind);
}

// The level's ground style (its texture set's), -1 without a terrain.
int32_t GroundStyle()
{
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr ? t->GetGroundStyle() : -1;
}

// Which of a displayed state's three foundation columns a ground style
// reads: styles 1 and 2 their own, any other the first.
int32_t FoundationColumnOfStyle(int32_t style)
{
    return style == 1 || style == 2 ? style : 0;
}

int32_t IsTranslucentModel(int32_t modelId)
{
    const auto* row =
        modelId >= 0 ? static_cast<const DatModelsRow*>(gDatLoader.FindRow(DAT_Models, modelId)) : nullptr;
    return row != nullptr && row->c6 != 0 ? 1 : 0;
}

}  // namespace

int32_t VisualBuilding::GetSpareColour()
{
    return sVisualSpareColour;
}
void VisualBuilding::ResetSpareColour()
{
    sVisualSpareColour = 0;
}

VisualBuilding::VisualBuilding()
{
    ResetRecord();
}

VisualBuilding::~VisualBuilding()
{
    if (m_pModel != nullptr)
        WorldModel::Free(m_pModel);
    m_pModel = nullptr;
}

// Overwrites fields without freeing anything: the decal pointer is dropped and m_pModel is not
// touched. A record in use must go through Release first, or its decal and grid entry would be
// left behind.
void VisualBuilding::ResetRecord()
{
    m_Position = Z_Vector(0.0f, 0.0f, 0.0f);
    m_Orientation = Z_Quaternion();
    m_Alpha = 1.0f;
    m_Kind = m_DisplayedState = m_Owner = m_OnlyForPlayer = m_ModelId = -1;
    m_pBuilding = nullptr;
    m_pDecal = nullptr;
    m_Seen = m_OwnerChanged = 0;
    // Clan 4 means no team colours here: RefreshTextures stops before the team textures for it,
    // and ApplyTextures shows the skin alone.
    m_Clan = 4;
    m_FadeStart = 0;
    m_FadingIn = m_RevealFade = m_Highlighted = m_DecalPending = 0;
    m_HighlightTime = 0;
    m_HighlightDrawn = 0;
    m_SaveVersion = VISUAL_BUILDING_SAVE_VERSION;
    m_BaseTexture = m_TeamTexture = m_SecondTeamTexture = 0;
    for (int32_t i = 0; i < 4; ++i) {
        m_LayerTextures[i] = 0;
        m_LayerColours[i] = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
    }
    m_InGrid = 0;
    m_LastTint = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
}

int32_t VisualBuilding::IsVisibleToLocal() const
{
    return FogOfWar::IsVisibleToLocalPlayer(m_Owner, this);
}

// The flag keeps a second call from adding the object twice. While the tree is not built it stays
// 0, so a later call can still file the visual.
void VisualBuilding::FileInGrid()
{
    if (!m_InGrid && gObjectGridTree.IsBuilt()) {
        gObjectGridTree.AddObject(this);
        m_InGrid = 1;
    }
}

void VisualBuilding::UnfileFromGrid()
{
    if (m_InGrid && gObjectGridTree.IsBuilt())
        gObjectGridTree.DetachObject(this);
    m_InGrid = 0;
}

// Copies what it needs from the building before Start, because Start looks up the model by m_Kind,
// tests visibility with m_Owner and files the record in the grid. A null building leaves those
// fields as the last reset left them.
void VisualBuilding::Init(Building* building)
{
    Activate();
    m_pBuilding = building;
    m_Ghost = 0;
    if (building != nullptr) {
        m_Owner = building->GetOwner();
        m_OnlyForPlayer = -1;
        m_Kind = building->GetKind();
        const DatBuildingsRow* row = RowOf(m_Kind);
        m_Clan = row != nullptr ? row->clan : 4;
        m_BoxHalfExtents = building->m_BoxHalfExtents;
        m_FootprintHalfExtents = building->m_BoxHalfExtents;
        m_Position = building->m_Position;
        m_Orientation = building->m_Orientation;
    }
    Start();
}

// Works in two halves around Start. Kind, owner and place must be set before it, while the extents
// can only be read after it, from the model it loaded.
void VisualBuilding::InitFree(int32_t kind, int32_t owner, const Z_Vector& position, const Z_Quaternion& orientation)
{
    Activate();
    m_pBuilding = nullptr;
    m_Ghost = 0;
    m_Owner = owner;
    m_OnlyForPlayer = -1;
    m_Kind = kind;
    const DatBuildingsRow* row = RowOf(m_Kind);
    m_Clan = row != nullptr ? row->clan : 4;
    m_Position = position;
    m_Orientation = orientation;
    Start();
    // The extents a building of the kind would have: those of its model.
    Z_Vector box, footprint;
    BuildingGeometry::GetModelExtents(m_pModel, &box, &footprint);
    m_BoxHalfExtents = m_FootprintHalfExtents = box;
    SetOrientation(orientation);
    // Called last although m_Position is already set: this clamps the place to the terrain and
    // moves the grid entry that Start made.
    SetPosition(position);
}

void VisualBuilding::Start()
{
    m_Seen = 0;
    // Differs from the states 0, 1 and 2, so the first UpdateStage with a building goes through
    // ShowStage and sets pose, textures and decal.
    m_DisplayedState = -1;
    m_FadingIn = 0;
    m_Highlighted = 0;
    m_HighlightTime = 0;
    m_HighlightDrawn = 0;
    m_DecalPending = 0;
    // Decided once, here: a visual that the local player can see from the start appears at full
    // strength, while one that begins hidden fades in at first sight.
    m_RevealFade = IsVisibleToLocal() ? 0 : 1;
    FileInGrid();

    const DatBuildingsRow* row = RowOf(m_Kind);
    m_ModelId = row != nullptr ? row->modelId : -1;
    if (m_pModel != nullptr)
        WorldModel::Free(m_pModel);
    m_pModel = nullptr;
    if (m_ModelId >= 0 && WorldModel::IsAvailable()) {
        const Z_String name = WorldModel::GetFileName(m_ModelId);
        if (!name.IsEmpty()) {
            m_pModel = WorldModel::Load(m_ModelId, VisualBuildingManager::GetEntryRandom());
            if (m_pModel == nullptr)
                Z_FATAL("Model Initialization Failed : (%s)", name.GetNarrow());
        }
    }
    if (m_pModel != nullptr) {
        // The drawn model never runs animation commands: drawing must not
        // act on the game.
        m_pModel->SetEventsEnabled(0);
        m_pModel->SetEventOwner(this);
        SetAnimation(-1);
        m_pModel->RewindAnimation(0);
        SetAnimationPosition(0.0f);
    }
}

// Leaves the grid before GameObject::Release, while the record still counts as in use. Model and
// decal belong to the visual and go here; the building does not and merely loses its pointer.
void VisualBuilding::Release()
{
    UnfileFromGrid();
    if (!IsFree())
        GameObject::Release();
    if (m_pModel != nullptr)
        WorldModel::Free(m_pModel);
    m_pModel = nullptr;
    if (m_pDecal != nullptr)
        DecalManager::RemoveDecal(m_pDecal);
    m_pDecal = nullptr;
    // Cleared only if it names this record, so releasing one visual cannot cut the building off
    // from another.
    if (m_pBuilding != nullptr && m_pBuilding->m_pVisual == this)
        m_pBuilding->m_pVisual = nullptr;
    m_pBuilding = nullptr;
    m_Kind = -1;
    m_Seen = m_OwnerChanged = 0;
    m_DisplayedState = m_Owner = m_OnlyForPlayer = -1;
    m_BaseTexture = m_TeamTexture = m_SecondTeamTexture = 0;
    for (int32_t i = 0; i < 4; ++i) {
        m_LayerTextures[i] = 0;
        m_LayerColours[i] = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
    }
    m_Position = Z_Vector(0.0f, 0.0f, 0.0f);
    m_Orientation = Z_Quaternion();
}

void VisualBuilding::ForgetBuilding()
{
    // From now on the record lives until an Update finds its place visible, or finds a seen image
    // in the destroyed state. That Update hands it back to the pool, so pointers to it must not be
    // kept.
    m_pBuilding = nullptr;
}

// --- Model wrappers -------------------------------------------------------------------

void VisualBuilding::SetAnimation(int32_t index)
{
    if (m_pModel == nullptr)
        return;
    if (index < 0)
        index = m_pModel->FindFirstAnimation();
    // An animation without entries is refused and the current one stays, so ShowStage can ask for
    // a stage that the model does not have.
    if (index < 0 || m_pModel->GetAnimationEntryCount(index) == 0)
        return;
    m_pModel->SetAnimation(index, 0, VisualBuildingManager::GetFrameTime(), 0, 0, 0, 0, 0);
}

void VisualBuilding::SetAnimationPosition(float position)
{
    if (m_pModel == nullptr)
        return;
    // Positions are fractions of the animation: 0.4 is kept, 1.3 becomes 1 and -0.2 becomes 0.
    position = position < 0.0f ? 0.0f : (position > 1.0f ? 1.0f : position);
    m_pModel->SetAnimationPosition(position, 1, 0, 0);
}

void VisualBuilding::Pose(uint32_t t)
{
    if (m_pModel == nullptr)
        return;
    const Z_Matrix world(m_Position, m_Orientation);
    m_pModel->Pose(t, world);
}

// --- Update -------------------------------------------------------------------------------

void VisualBuilding::Update(uint32_t t)
{
    // 1. Fade-in.
    if (m_FadingIn) {
        // With a start at 5000 and the fade of 1200 ms, t = 5300 gives 300 / 1200 = 0.25; from
        // 6200 on the fade is over and visual and decal are set to 1.
        if (t >= m_FadeStart + VISUAL_BUILDING_FADE_MS) {
            m_FadingIn = 0;
            m_Alpha = 1.0f;
            if (m_pDecal != nullptr)
                m_pDecal->m_Alpha = 1.0f;
        } else {
            m_Alpha = static_cast<float>(t - m_FadeStart) / static_cast<float>(VISUAL_BUILDING_FADE_MS);
        }
    } else {
        m_Alpha = 1.0f;
    }
    // 2. Highlight.
    if (m_Highlighted && (m_pBuilding == nullptr || gGameClock.GetGameTime() - m_HighlightTime >= 1000))
        VisualBuildingManager::Unhighlight(this);
    // 3. Visibility.
    if (!IsVisibleToLocal()) {
        if (!m_Seen)
            return;
        // A remembered image is still posed, because Draw goes by m_Seen and not by present
        // visibility. The alpha of 0 does not blank it: TintFor reads m_Alpha only while
        // m_FadingIn is set.
        if (VisualBuildingManager::IsInView(this)) {
            m_Alpha = 0.0f;
            Pose(t);
        }
        // This return is what freezes a remembered image: changes of owner and stage in the steps
        // below do not reach it until the place is seen again. Only a displayed ruin goes on.
        if (m_DisplayedState != BUILDING_STATE_DESTROYED)
            return;
    }
    // 4. No building: the remembered image is seen again (or the remains
    // are gone).
    if (m_pBuilding == nullptr) {
        if (IsInProximityIndex())
            gVisualBuildingProximity.RemoveObject(this);
        VisualBuildingManager::DestroyVisualBuilding(this);
        // The call above has released this very record and put it on the free list, so no later
        // step may run on it.
        return;
    }
    // 5. First sight.
    if (!m_Seen) {
        // ForgetUnseen removes the decal of a hidden building and sets m_DecalPending; the decal
        // comes back here at the next sight.
        if (m_DecalPending && m_pDecal == nullptr)
            CreateFoundationDecal();
        m_DecalPending = 0;
        m_Seen = 1;
        // m_RevealFade is not cleared, so a visual that ForgetUnseen has marked unseen fades in
        // again.
        if (m_RevealFade) {
            m_FadingIn = 1;
            m_FadeStart = t;
            m_Alpha = 0.0f;
            if (m_pDecal != nullptr)
                m_pDecal->m_Alpha = 0.0f;
        }
    }
    // 6. Owner changed.
    if (m_OwnerChanged) {
        m_Owner = m_pBuilding->GetOwner();
        // LoadTeamTextures loads a player's pair only while both handles are 0, so they must be
        // cleared before the refresh or the old owner's colours would stay.
        m_TeamTexture = m_SecondTeamTexture = 0;
        RefreshTextures();
        m_OwnerChanged = 0;
    }
    // 7. Stage.
    UpdateStage();
    // 8. The model's work effects (effect group 1) show while the building
    // trains, fits gear or researches, unless the detail level is 0; a
    // hidden effect's particles die away by themselves.
    if (m_pModel != nullptr) {
        const uint32_t work = m_pBuilding->m_WorkEffects != 0 && gGameOptions.GetGlobalLOD() != 0 ? 1u : 0u;
        m_pModel->SetEffectGroupVisible(0, kVisualWorkEffectGroup, work);
        m_pModel->SetEffectGroupVisible(1, kVisualWorkEffectGroup, work);
    }
    // 9. Pose when in view.
    if (VisualBuildingManager::IsInView(this))
        Pose(t);
}

void VisualBuilding::UpdateStage()
{
    if (m_pBuilding == nullptr)
        return;
    const int32_t state = m_pBuilding->GetState();
    if (state != m_DisplayedState)
        ShowStage(state);
    if ((m_DisplayedState == 0 || m_DisplayedState == 1) && m_pModel != nullptr) {
        // The level serves as the animation position in both states: 0.4 poses the model 40
        // percent through its construction or damage animation. The ruin takes no level.
        const float level = m_pBuilding->GetDamageLevel();
        if (m_pModel->GetAnimationPosition() != level) {
            SetAnimationPosition(level);
            if (m_DisplayedState == 1)
                m_SecondTeamTexture = 0;
            RefreshTextures();
        }
    }
}

void VisualBuilding::ShowStage(int32_t state)
{
    // Stored before the rest because CreateFoundationDecal picks its image by it.
    m_DisplayedState = state;
    if (m_pDecal != nullptr)
        DecalManager::RemoveDecal(m_pDecal);
    m_pDecal = nullptr;
    UnfileFromGrid();
    SetAnimation(state >= 0 && state <= 2 ? state : -1);
    if (m_pModel != nullptr)
        m_pModel->RewindAnimation(0);
    SetAnimationPosition(0.0f);
    RefreshTextures();
    if (m_OnlyForPlayer == -1 || m_OnlyForPlayer == PlayerManager::GetLocalPlayer())
        CreateFoundationDecal();
    FileInGrid();
}

void VisualBuilding::RefreshTextures()
{
    m_BaseTexture = m_pModel != nullptr ? m_pModel->GetSkinTexture() : 0;
    // Without the players' colours a team texture would come out black.
    if (m_Clan == 4 || !gTeamColors.HasColors())
        return;
    // The team textures lie beside the model's own skin.
    Z_String folder;
    if (m_pModel != nullptr)
        m_pModel->GetModelFolder(folder);
    LoadTeamTextures(folder);
}

void VisualBuilding::LoadTeamTextures(const Z_String& folder)
{
    const DatBuildingsRow* row = RowOf(m_Kind);
    const Z_String first = BuildingData::TeamTexturePath(row, 0, folder);
    const Z_String second = BuildingData::TeamTexturePath(row, 1, folder);
    if (const Player* p = PlayerManager::GetPlayer(m_Owner)) {
        if (m_Clan == kLayeredClan) {
            bool all = true;
            for (int32_t i = 0; i < 4; ++i)
                all = all && m_LayerTextures[i] != 0;
            if (!all)
                for (int32_t i = 0; i < 4; ++i)
                    m_LayerTextures[i] =
                        gTeamColors.LoadTeamTexture(BuildingData::LayerTexturePath(i, folder), p->GetColour());
            return;
        }
        if (m_TeamTexture == 0 && m_SecondTeamTexture == 0) {
            m_TeamTexture = gTeamColors.LoadTeamTexture(first, p->GetColour());
            m_SecondTeamTexture = gTeamColors.LoadTeamTexture(second, p->GetColour());
        }
        return;
    }
    // Without a player record each call takes the current spare colour and steps the counter:
    // colour 7 is followed by (7 + 1) % 8 = 0.
    m_TeamTexture = gTeamColors.LoadTeamTexture(first, sVisualSpareColour);
    m_SecondTeamTexture = gTeamColors.LoadTeamTexture(second, sVisualSpareColour);
    sVisualSpareColour = (sVisualSpareColour + 1) % 8;
}

// --- Foundation decal ---------------------------------------------------------------------

void VisualBuilding::CreateFoundationDecal()
{
    if (m_DisplayedState == -1)
        UpdateStage();
    const DatBuildingsRow* row = RowOf(m_Kind);
    if (row == nullptr || m_DisplayedState < 0 || m_DisplayedState > 2 || m_pModel == nullptr)
        return;
    // Columns 3..11: for each displayed state the image (a material) for
    // each ground style of the level: any other than 1 and 2 (a level
    // without a style too), 1, 2; -1, or a material that names no
    // texture, lays none.
    const uint32_t materials[9] = {row->c3, row->c4, row->c5, row->c6, row->c7, row->c8, row->c9, row->c10, row->c11};
    // State 1 on ground style 2 gives 1 * 3 + 2 = 5, which is c8. The range check on the state
    // above keeps the column within 0 to 8.
    const int32_t column = m_DisplayedState * 3 + FoundationColumnOfStyle(GroundStyle());
    const int32_t material = static_cast<int32_t>(materials[column]);
    const auto* image =
        material >= 0 ? static_cast<const DatMaterialsRow*>(gDatLoader.FindRow(DAT_Materials, material)) : nullptr;
    if (image == nullptr || image->c2.IsEmpty())
        return;
    // Two flagged bones mark opposite corners of the foundation. Where several carry the same flag
    // the last one counts, and without both there is no decal.
    int32_t a = -1, b = -1;
    for (uint32_t i = 0; i < m_pModel->GetBoneCount(); ++i) {
        if (m_pModel->GetBoneFlags(i) & 2u)
            a = static_cast<int32_t>(i);
        if (m_pModel->GetBoneFlags(i) & 1u)
            b = static_cast<int32_t>(i);
    }
    if (a < 0 || b < 0)
        return;
    Z_Vector pa, pb;
    WorldModel::GetBonePosition(m_pModel, static_cast<uint32_t>(a), pa);
    WorldModel::GetBonePosition(m_pModel, static_cast<uint32_t>(b), pb);
    // Corners at (-4, -3) and (4, 5) give the centre (0, 1) here and a size of 8 by 8 below. The
    // offset is in model space; PlaceDecal carries it into the world.
    m_DecalOffset = Z_Vector((pa.x + pb.x) * 0.5f, (pa.y + pb.y) * 0.5f, (pa.z + pb.z) * 0.5f);
    if (gGameOptions.GetGlobalLOD() < 2)
        return;
    m_pDecal = DecalManager::SpawnDecal(material, 0);
    if (m_pDecal == nullptr)
        return;
    m_pDecal->SetSize(std::fabs(pa.x - pb.x), std::fabs(pa.y - pb.y));
    PlaceDecal();
    m_pDecal->m_Alpha = m_Alpha;
}

void VisualBuilding::PlaceDecal()
{
    if (m_pDecal == nullptr)
        return;
    // A copy is rotated, so the stored offset stays in model space and the function can run again
    // after each move or turn. The decal takes x and y alone.
    Z_Vector p = m_DecalOffset;
    m_Orientation.Rotate(p);
    m_pDecal->SetPosition(p.x + m_Position.x, p.y + m_Position.y);
    Z_Vector y(0.0f, 1.0f, 0.0f);
    m_Orientation.Rotate(y);
    m_pDecal->SetAngle(Decal::AngleFromForward(y.x, y.y));
}

// Everything tied to the place follows in one call: clamped position, the building's extents,
// decal and grid entry. Writing m_Position directly would leave the last two behind.
void VisualBuilding::SetPosition(const Z_Vector& point)
{
    m_Position = point;
    const Terrain* terrain = gLevel.GetTerrain();
    if (terrain != nullptr) {
        const float w = static_cast<float>(terrain->GetWorldWidth());
        const float h = static_cast<float>(terrain->GetWorldHeight());
        // On a terrain 512 wide an x of 520 becomes 512 and one of -3 becomes 0. The height is not
        // clamped.
        m_Position.x = m_Position.x < 0.0f ? 0.0f : (m_Position.x > w ? w : m_Position.x);
        m_Position.y = m_Position.y < 0.0f ? 0.0f : (m_Position.y > h ? h : m_Position.y);
    }
    if (m_pBuilding != nullptr) {
        m_BoxHalfExtents = m_pBuilding->m_BoxHalfExtents;
        m_FootprintHalfExtents = m_pBuilding->m_BoxHalfExtents;
    }
    PlaceDecal();
    if (m_InGrid && gObjectGridTree.IsBuilt())
        gObjectGridTree.MoveObject(this);
}

void VisualBuilding::SetOrientation(const Z_Quaternion& q)
{
    m_Orientation = q;
    PlaceDecal();
}

// --- Drawing ----------------------------------------------------------------------------------

int32_t VisualBuilding::NeedsDeferredPass() const
{
    if (m_Seen && m_FadingIn)
        return 1;
    if (m_DisplayedState == BUILDING_STATE_DESTROYED)
        return 1;
    if (IsTranslucentModel(m_ModelId))
        return 1;
    // Partly faded remains blend if the place is visible or the image already shows the building's
    // present state. A hidden image that still shows an older state stays opaque, so its fade does
    // not give away what happened in the fog.
    if (m_pBuilding != nullptr && m_pBuilding->GetRemainsFade() < 1.0f)
        return IsVisibleToLocal() || m_DisplayedState == m_pBuilding->GetState() ? 1 : 0;
    return 0;
}

Z_Color VisualBuilding::TintFor(int32_t pass) const
{
    Z_Color tint(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_pBuilding != nullptr)
        m_pBuilding->GetRainTint(tint);
    if (pass == 0)
        return tint;
    float a = 1.0f;
    if (m_pBuilding != nullptr && (IsVisibleToLocal() || m_pBuilding->IsDestroyed()))
        a = m_pBuilding->GetRemainsFade();
    // The stronger of the two fades wins: remains at 0.8 and a fade-in at 0.25 give 0.25.
    if (m_FadingIn && m_Alpha < a)
        a = m_Alpha;
    return Z_Color(1.0f, 1.0f, 1.0f, a);
}

// Needs a model, which Draw has checked. The team texture shows on the complete building alone; in
// the other states, and where none is loaded, the skin stands by itself.
void VisualBuilding::ApplyTextures()
{
    Z_Material* material = m_pModel->GetMaterial();
    if (material == nullptr || m_BaseTexture == 0)
        return;
    if (m_Clan == 4 || m_DisplayedState != BUILDING_STATE_COMPLETE || m_TeamTexture == 0) {
        material->SetStageTextureHandle(0, 1);
        material->SetTexture(m_BaseTexture);
    } else {
        material->SetTwoTextures(m_BaseTexture, m_TeamTexture);
    }
}

void VisualBuilding::DrawLayered(const Z_Color& tint, uint32_t t)
{
    // The layered look: the model's own colour under the first team-coloured
    // layer texture (shown and built states; the ruin shows its base alone),
    // tinted as the pass says; the captured layer colour follows the tint.
    Z_Material* material = m_pModel->GetMaterial();
    if (material != nullptr && m_BaseTexture != 0) {
        if ((m_DisplayedState == 0 || m_DisplayedState == 1) && m_LayerTextures[0] != 0) {
            material->SetTwoTextures(m_BaseTexture, m_LayerTextures[0]);
        } else {
            material->SetStageTextureHandle(0, 1);
            material->SetTexture(m_BaseTexture);
        }
    }
    const Z_Color& own = m_LayerColours[0];
    // The colours multiply while the alpha comes from the tint alone: a layer red of 0.5 under a
    // tint of 0.8 gives 0.4.
    const Z_Color colour(own.r * tint.r, own.g * tint.g, own.b * tint.b, tint.a);
    m_pModel->SetHighlight(0, colour);
    m_pModel->SetAlpha(0, colour.a);
    const Z_Matrix world(m_Position, m_Orientation);
    m_pModel->Pose(t, world);
    m_pModel->Render(world);
}

void VisualBuilding::Draw(int32_t pass, uint32_t t)
{
    if (!m_Seen || m_pModel == nullptr)
        return;
    if (m_OnlyForPlayer != -1 && m_OnlyForPlayer != PlayerManager::GetLocalPlayer())
        return;
    const Z_Color tint = TintFor(pass);
    m_LastTint = tint;
    if (m_pDecal != nullptr && pass == 1)
        m_pDecal->m_Alpha = tint.a;
    const bool blend = pass == 1 && RastSetAlphaBlend != nullptr;
    const uint32_t oldBlend = blend ? RastSetAlphaBlend(1, 5, 6) : 0;
    if (m_Clan == kLayeredClan) {
        DrawLayered(tint, t);
    } else {
        m_pModel->SetHighlight(0, tint);
        m_pModel->SetAlpha(0, tint.a);
        ApplyTextures();
        const Z_Matrix world(m_Position, m_Orientation);
        m_pModel->Pose(t, world);
        m_pModel->Render(world);
    }
    if (blend)
        RastSetAlphaBlend(oldBlend, 5, 6);
    // Pass 0 draws the settled occupants with their building. Those still fading are drawn by the
    // manager's RenderFadingOccupants after the deferred visuals.
    if (pass == 0) {
        DrawStableHorses(0, t);
        DrawDockedUnits(0, t);
    }
}

void VisualBuilding::DrawStableHorses(int32_t pass, uint32_t t)
{
    Building* b = m_pBuilding;
    if (b == nullptr || m_pModel == nullptr || b->GetKind() == 68 || !b->IsStable(1) ||
        !FogOfWar::IsBuildingVisible(PlayerManager::GetLocalPlayer(), b))
        return;
    Model* horse = VisualBuildingManager::GetUnitKindModel(UNIT_KIND_HORSE);
    if (horse == nullptr)
        return;
    for (const BuildingStableSlot& s : b->m_StableSlots) {
        const bool fading = s.direction != 0;
        // Pass 0 draws slots that are taken and at rest, pass 1 those with a direction, taken or
        // not, so a horse that is leaving is still drawn while it fades.
        if ((pass == 0 && (fading || !s.taken)) || (pass == 1 && !fading))
            continue;
        Z_Vector place;
        if (!WorldModel::GetBonePosition(m_pModel, static_cast<uint32_t>(s.bone), place))
            continue;
        m_Orientation.Rotate(place);
        Z_Matrix world(m_Position + place, m_Orientation);
        world.Scale(0.9f, 0.9f, 0.9f);
        // One horse model serves all slots, so the texture set has to be chosen before each
        // render.
        horse->SetTextureSet(s.variant);
        WorldModel::Render(horse, world, t, s.shown);
    }
}

void VisualBuilding::DrawDockedUnits(int32_t pass, uint32_t t)
{
    Building* b = m_pBuilding;
    if (b == nullptr || m_pModel == nullptr || DockingManager::CountDocked(b) == 0 ||
        !FogOfWar::IsBuildingVisible(PlayerManager::GetLocalPlayer(), b))
        return;
    // The dock places: the model's bones flagged 0x80, in bone order.
    uint32_t places[4];
    uint32_t n = 0;
    const uint32_t bones = WorldModel::GetBoneCount(m_pModel);
    for (uint32_t i = 0; i < bones && n < 4; ++i)
        if (m_pModel->GetBoneFlags(i) & 0x80u)
            places[n++] = i;
    for (uint32_t k = 0; k < DockingManager::CountDocked(b); ++k) {
        const DockedRecord r = DockingManager::GetDockedRecord(b, k);
        // Only the n bones found, at most four, are in places; a record for a slot beyond them has
        // nowhere to stand and is skipped.
        if (r.slot < 0 || static_cast<uint32_t>(r.slot) >= n)
            continue;
        // The difference is read as signed, so a docking time ahead of t, such as 5200 against
        // 5000, gives -200 and clamps to 0 instead of becoming a huge number. A time of 4750 gives
        // 0.25.
        const float alpha = std::clamp(static_cast<float>(static_cast<int32_t>(t - r.time)) / 1000.0f, 0.0f, 1.0f);
        if ((pass == 0) != (alpha >= 1.0f))
            continue;
        // The building kind's shared dock model, else the unit's own.
        Model* unit = VisualBuildingManager::GetDockModel(b->GetKind());
        if (unit == nullptr)
            unit = VisualBuildingManager::GetUnitKindModel(r.kind);
        Z_Vector place;
        if (unit == nullptr || !WorldModel::GetBonePosition(m_pModel, places[r.slot], place))
            continue;
        m_Orientation.Rotate(place);
        WorldModel::Render(unit, Z_Matrix(m_Position + place, m_Orientation), t, alpha);
    }
}

// --- Saved record --------------------------------------------------------------------------

int32_t VisualBuilding::Save(Z_File& file)
{
    if (!GameObject::Save(file))
        return 0;
    // Load reads these eight words by position, so their order and count must change in both
    // functions together.
    const int32_t words[] = {
        VISUAL_BUILDING_SAVE_VERSION, m_Kind, m_Seen, m_DisplayedState, m_Owner, m_OnlyForPlayer, m_Clan, m_ModelId};
    return file.Write(words, sizeof(int32_t), sizeof(words) / sizeof(words[0])) ? 1 : 0;
}

int32_t VisualBuilding::Load(Z_File& file)
{
    if (!GameObject::Load(file))
        return 0;
    int32_t words[8] = {};
    if (!file.Read(words, sizeof(int32_t), 8) || (words[0] != 100 && words[0] != 101))
        return 0;
    // kind, seen, displayed state, owner, only for player, clan, model id:
    // each within what a record can hold, or the record is refused.
    const int32_t kind = words[1], seen = words[2], state = words[3], owner = words[4], only = words[5],
                  clan = words[6], model = words[7];
    // Checked in full before the first assignment, so a refused record leaves this class's own
    // fields as they were.
    if (kind < -1 || kind >= BUILDING_KIND_COUNT || (seen != 0 && seen != 1) || state < -1 || state > 2 || owner < -1 ||
        owner > 9 || only < -1 || only > 9 || clan < 0 || clan > 5 || model < -1)
        return 0;
    m_Kind = kind;
    m_Seen = seen;
    m_DisplayedState = state;
    m_Owner = owner;
    m_OnlyForPlayer = only;
    m_Clan = clan;
    m_ModelId = model;
    m_SaveVersion = VISUAL_BUILDING_SAVE_VERSION;
    return 1;
}
