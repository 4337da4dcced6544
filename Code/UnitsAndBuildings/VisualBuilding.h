// VisualBuilding: the drawn side of a building. It shows the building's model
// with its construction or damage look (the model's animation 0, 1 or 2 for
// the states under construction, complete and destroyed, posed at the
// building's construction stage or damage level), the owner's team colours,
// the foundation decal and a fade-in when the local player first sees it. A
// visual can outlive its building as the remembered image that the local
// player last saw under the fog of war; it goes once the place is seen again.
//
// Visuals never feed the simulation: they read their building and the local
// player's view, and their model runs no animation commands.
#pragma once

#include <cstdint>

#include "World/GameObject.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_String.h"

class Building;
class Decal;
class Model;

constexpr int32_t VISUAL_BUILDING_SAVE_VERSION = 101;
// The fade-in on first sight (ms of the drawing clock).
constexpr uint32_t VISUAL_BUILDING_FADE_MS = 1200;

class VisualBuilding : public GameObject
{
public:
    VisualBuilding();
    ~VisualBuilding() override;

    int32_t Load(Z_File& file) override;
    int32_t Save(Z_File& file) override;

    // Takes the building (null for a record that is loaded later).
    void Init(Building* building);
    // A visual without a building: a building of the kind, as it would
    // stand at the place (a ghost of a planned building, a remembered image
    // brought back by a load).
    void InitFree(int32_t kind, int32_t owner, const Z_Vector& position, const Z_Quaternion& orientation);
    // Back to an unused record.
    void Release();
    // The pool record's reset.
    void ResetRecord();

    // Per frame (and per turn from the building manager) at time t.
    void Update(uint32_t t);
    void UpdateStage();
    // Shows a stage (0, 1 and 2 the construction states, -1 none): the model
    // posed in it, its textures and its foundation decal.
    void ShowStage(int32_t state);
    void RefreshTextures();
    void CreateFoundationDecal();
    void PlaceDecal();
    // Pass 0 opaque, pass 1 blended (fading, remains, translucent models).
    void Draw(int32_t pass, uint32_t t);
    int32_t NeedsDeferredPass() const;

    void SetPosition(const Z_Vector& point);
    void SetOrientation(const Z_Quaternion& q);
    // The building is gone: the visual stays as its remembered image.
    void ForgetBuilding();
    void MarkOwnerChanged() { m_OwnerChanged = 1; }
    void SetRevealed(int32_t on) { m_Seen = on != 0 ? 1 : 0; }

    uint32_t GetBaseTexture() const { return m_BaseTexture; }
    uint32_t GetTeamTexture() const { return m_TeamTexture; }
    Building* GetBuilding() const { return m_pBuilding; }
    Model* GetModel() const { return m_pModel; }
    int32_t IsSeen() const { return m_Seen; }
    int32_t IsFadingIn() const { return m_FadingIn; }
    float GetAlpha() const { return m_Alpha; }
    int32_t GetDisplayedState() const { return m_DisplayedState; }
    int32_t GetOwner() const { return m_Owner; }
    int32_t GetClan() const { return m_Clan; }
    int32_t IsHighlighted() const { return m_Highlighted; }
    // The tint of the last draw (pass colour, alpha).
    const Z_Color& GetLastTint() const { return m_LastTint; }

    // Visible to the local player now: its own building, or a seen place.
    int32_t IsVisibleToLocal() const;
    // A complete stable's horses at its horse places: pass 0 those at rest,
    // pass 1 those fading in or out (at their shown fraction).
    void DrawStableHorses(int32_t pass, uint32_t t);
    // Units docked in the building at its dock places: pass 0 those settled,
    // pass 1 those that docked less than a second ago (fading in).
    void DrawDockedUnits(int32_t pass, uint32_t t);

    // --- Record -------------------------------------------------------------------------
    Building* m_pBuilding = nullptr;
    int32_t m_Kind = -1;
    Model* m_pModel = nullptr;
    Decal* m_pDecal = nullptr;
    Z_Vector m_DecalOffset;
    int32_t m_Seen = 0;
    int32_t m_OwnerChanged = 0;
    int32_t m_DisplayedState = -1;
    int32_t m_Owner = -1;
    int32_t m_OnlyForPlayer = -1;
    int32_t m_Clan = 4;
    int32_t m_ModelId = -1;
    uint32_t m_FadeStart = 0;
    int32_t m_FadingIn = 0;
    int32_t m_RevealFade = 0;
    float m_Alpha = 1.0f;
    int32_t m_Highlighted = 0;
    int32_t m_Ghost = 0;  // shows a building planned in the fog
    uint32_t m_HighlightTime = 0;
    int32_t m_HighlightDrawn = 0;  // the blinking footprint was drawn since the highlight began
    int32_t m_DecalPending = 0;
    uint32_t m_BaseTexture = 0;
    uint32_t m_TeamTexture = 0;
    uint32_t m_SecondTeamTexture = 0;
    uint32_t m_LayerTextures[4] = {};
    Z_Color m_LayerColours[4];
    int32_t m_SaveVersion = VISUAL_BUILDING_SAVE_VERSION;
    int32_t m_InGrid = 0;  // filed in the object grid tree
    Z_Color m_LastTint;

    // The global colour counter of team textures for owners without a
    // player record (0..7).
    static int32_t GetSpareColour();
    static void ResetSpareColour();

private:
    // What every new visual starts with: not seen, its kind's model loaded.
    void Start();
    void SetAnimation(int32_t index);
    void SetAnimationPosition(float position);
    void Pose(uint32_t t);
    void FileInGrid();
    void UnfileFromGrid();
    void ApplyTextures();
    void LoadTeamTextures(const Z_String& folder);
    void DrawLayered(const Z_Color& tint, uint32_t t);
    Z_Color TintFor(int32_t pass) const;
};
