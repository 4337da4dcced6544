// InterfaceFeedback: the presentation's side of the game's door
// (GameFeedback): the console, the local selection, the camera, the meters,
// the message lists, the minimap, sounds, speech and music, as the rules ask
// for them. The application installs it at start-up.
#pragma once

#include "Game/GameFeedback.h"

// Implements the game's feedback interface with the real presentation, so that the rules can ask
// for alerts, meters, sounds, messages and input modes through virtual calls without naming the
// classes behind them. It adds no data members, so an instance holds no state of its own and its
// answers come from the subsystems at the moment of the call.
class InterfaceFeedback : public GameFeedback
{
public:
    void AttackAlert(const Z_Vector& at) override;
    void FireAlert(Building* building, int32_t burning) override;
    void DisturbanceAlert(const Z_Vector& at) override;
    void MinimapAlert(float x, float y) override;
    void MinimapChanged(int32_t forced) override;
    void HideBaseControls() override;
    void LookHereMarker(float u, float v) override;
    void FightHereMarker(float u, float v) override;
    void DisarmOrder() override;
    void UnitUnselectable(Unit* unit) override;
    void UnitUnhighlighted(Unit* unit) override;
    void BuildingGone(Building* building) override;
    void DeselectBuilding() override;
    Building* SelectedBuilding() override;
    // Can be null when no unit is under the pointer, so the result must be tested before use.
    Unit* HoverUnit() override;
    void CameraEye(Z_Vector& out) override;
    void BeginMeters() override;
    // The pointer carries no length: fractions must hold at least count values.
    void MeterBars(const Z_Vector& at, uint32_t count, const float* fractions, int32_t look) override;
    void SelectionBracket(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
    void GroupLabel(int32_t x, int32_t y, int32_t label) override;
    void FlushMeters() override;
    void GroundCorners(const Z_Matrix& placement, float halfX, float halfY, float angle) override;
    Z_Color InterfaceColour(uint32_t id) override;
    // Takes volume before fadeIn, while PlaySoundEventAt takes fadeIn before volume. Both are
    // floats, so swapped arguments compile without a warning.
    uint32_t PlaySoundEvent(int32_t event, float volume, float fadeIn) override;
    uint32_t PlaySoundEventAt(int32_t event, const float* position, float fadeIn, int32_t fogCheck, float volume,
                              float minDistance, float maxDistance) override;
    void StopSound(uint32_t voice, float fadeTime) override;
    void StopVoice(uint32_t voice, float fadeTime) override;
    // The 3 is not enforced by the language: the parameter is a plain pointer, and the caller must
    // supply three floats.
    void MoveSound(uint32_t voice, const float position[3]) override;
    void SetSoundVolume(uint32_t voice, float volume) override;
    int32_t IsSoundPlaying(uint32_t voice) override;
    int32_t IsLoopingSoundEvent(int32_t event) override;
    int32_t SoundEventCategory(int32_t event) override;
    // Returns the voice number for the later stop and volume calls, or 0 when the sound did not
    // start.
    uint32_t PlaySoundRow(int32_t row, int32_t loop, float volume) override;
    void PlayInterfaceSound(int32_t player, int32_t kind, int32_t anyClan) override;
    uint32_t PlaySpeechEvent(int32_t event, const float* position, int32_t positioned) override;
    // The enum keyword is required: inside the class the plain name LevelStep means this method
    // and hides the type.
    int32_t LevelStep(enum LevelStep step, int32_t arg) override;
    void LoadingProgress(float fraction) override;
    void GeneralMessage(const Z_String& text) override;

    // --- Network game --------------------------------------------------------------------------
    void ChatMessage(const Z_String& text) override;
    void AnnouncementMessage(const Z_String& text) override;
    int32_t IsChatFiltered(int32_t player) override;
    void ReturnToMenus() override;
    void PushInputMode(int32_t mode) override;
    void PopInputMode() override;
    void ValidateSelection() override;
    void UpdatePointer() override;
    void UpdateSounds() override;
    void UpdateInterface(uint32_t now) override;
    void UpdateCursor(uint32_t now) override;
    void ClearFrameStatistics() override;
    int32_t CameraExists() override;
    void GameWinners(int32_t team, int32_t winner) override;
    // Fills out only when it returns true.
    bool FindProfileChoices(const Z_String& name, ProfileChoices& out) override;

    // --- Mission scripts ---------------------------------------------------------------------

    // --- Saved games -----------------------------------------------------------------------------
};
