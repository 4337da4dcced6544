// FeedbackRecorder: the door to the presentation that draws and plays
// nothing. It answers every call as a game with no window would (no voice
// plays, no building is selected, the eye is at the origin) and keeps a line
// for each call ("AttackAlert 12 40 0"), so that tests see what the rules
// told the player and in which order. The headless program installs one.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Game/CallLog.h"
#include "Game/GameFeedback.h"

class FeedbackRecorder : public GameFeedback, public CallLog
{
public:
    // (The lines and counts are the CallLog's; Clear forgets them, not the
    // answers below.)

    // What the recorder answers where a window would have an answer: the
    // selected building, the unit under the pointer, the camera's eye
    // (tests set them; none and the origin by default).
    void SetSelectedBuilding(Building* building) { m_SelectedBuilding = building; }
    void SetHoverUnit(Unit* unit) { m_HoverUnit = unit; }
    void SetCameraEye(const Z_Vector& eye) { m_Eye = eye; }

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
    Building* SelectedBuilding() override { return m_SelectedBuilding; }
    Unit* HoverUnit() override { return m_HoverUnit; }
    void CameraEye(Z_Vector& out) override;
    void BeginMeters() override {}
    void MeterBars(const Z_Vector& at, uint32_t count, const float* fractions, int32_t look) override;
    void SelectionBracket(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
    void GroupLabel(int32_t x, int32_t y, int32_t label) override;
    void FlushMeters() override {}
    void GroundCorners(const Z_Matrix&, float, float, float) override {}
    Z_Color RicePaddyColour() override { return Z_Color(); }
    uint32_t PlaySoundEvent(int32_t event, float volume, float fadeIn) override;
    uint32_t PlaySoundEventAt(int32_t event, const float* position, float fadeIn, int32_t fogCheck, float volume,
                              float minDistance, float maxDistance) override;
    void StopSound(uint32_t, float) override {}
    void StopVoice(uint32_t, float) override {}
    void MoveSound(uint32_t, const float*) override {}
    void SetSoundVolume(uint32_t, float) override {}
    int32_t IsSoundPlaying(uint32_t) override { return 0; }
    int32_t IsLoopingSoundEvent(int32_t) override { return 0; }
    int32_t SoundEventCategory(int32_t) override { return 0; }
    uint32_t PlaySoundRow(int32_t row, int32_t loop, float volume) override;
    void PlayInterfaceSound(int32_t player, int32_t kind, int32_t anyClan) override;
    uint32_t PlaySpeechEvent(int32_t event, const float* position, int32_t positioned) override;
    int32_t LevelStep(enum LevelStep step, int32_t arg) override;
    void LoadingProgress(float) override {}
    void GeneralMessage(const Z_String& text) override;
    void TableMessage(MessageTable table, int32_t entry) override;
    // A game with no window shows its console (the rules tell what they would).
    int32_t IsConsoleHidden() override { return 0; }

    // --- Network game --------------------------------------------------------------------------
    void ChatMessage(const Z_String& text) override;
    void AnnouncementMessage(const Z_String& text) override;
    int32_t IsChatFiltered(int32_t) override { return 0; }
    void ReturnToMenus() override;
    void ValidateSelection() override;
    void UpdatePointer() override;
    void UpdateSounds() override;
    void UpdateInterface(uint32_t now) override;
    void UpdateCursor(uint32_t now) override;
    void ClearFrameStatistics() override;
    void GameWinners(int32_t team, int32_t winner) override;
    bool FindProfileChoices(const Z_String& name, ProfileChoices& out) override;

    // --- Mission scripts ---------------------------------------------------------------------
    // The camera's look-at point is kept (as the saved camera's); the input
    // modes are a stack as the input keeps them; the overmap keeps what the
    // scripts set of its provinces and clans.
    void CameraLookAt(float x, float y, uint32_t gameTime) override;
    void CameraTarget(Z_Vector& out) override;
    void CameraScrollTo(float x, float y, float seconds) override;
    void CameraStopFollowing() override;
    void CameraScrolling(int32_t on) override;
    void CameraCinematic(int32_t on) override;
    void BarViewport(int32_t on) override;
    void FarBand(int32_t on) override;
    void UserControl(int32_t on) override;
    int32_t InputMode() override { return m_InputModes.back(); }
    void PushInputMode(int32_t mode) override;
    void PopInputMode() override;
    void ScriptCursor(int32_t hidden) override;
    void FadeConsole(int32_t in, float seconds, uint32_t gameTime) override;
    void SetConsole(int32_t panel) override;
    void ConsoleSaveLoad(int32_t allowed) override;
    void ShowGoals() override;
    void ShowGoal(int32_t textId) override;
    void ClearGoal() override;
    void ShowTutorialCompleteMenu() override;
    void MinimapInput(int32_t on) override;
    void MapMarker(float x, float y, int32_t fight) override;
    void DemolishAllowed(int32_t on) override;
    void TechniqueAllowed(int32_t technique, int32_t on) override;
    void ScriptTextClear(ScriptTextList list) override;
    void ScriptTextLine(ScriptTextList list, const Z_String& text, uint32_t ms) override;
    void ScriptTextAutoClear(ScriptTextList list, int32_t on) override;
    void ScriptTextColour(ScriptTextList list, const Z_Color& colour) override;
    void ScriptTextFade(ScriptTextList list, uint32_t fadeInMs, uint32_t fadeOutMs) override;
    void Subtitle(const Z_String& text, uint32_t ms, const Z_Color& colour) override;
    void DeselectAllLocal() override;
    void OvermapShow(int32_t variant) override;
    void OvermapExit() override;
    void OvermapUpdateProvinces() override;
    void OvermapSetProvinceOwner(int32_t province, int32_t clan) override;
    int32_t OvermapProvinceOwner(int32_t province) override;
    void OvermapSetProvinceTooltip(int32_t province, int32_t textId) override;
    int32_t OvermapProvinceTooltip(int32_t province) override;
    void OvermapProvinceEnabled(int32_t province, int32_t on) override;
    int32_t OvermapIsProvinceEnabled(int32_t province) override;
    void OvermapAllProvincesEnabled(int32_t on) override;
    void OvermapHighlight(int32_t province, int32_t on) override;
    void OvermapSetClanColour(int32_t clan, int32_t highlight, const Z_Color& colour) override;
    Z_Color OvermapClanColour(int32_t clan, int32_t highlight) override;
    void OvermapStartSelection() override;
    int32_t OvermapHasPicked() override { return 0; }
    int32_t OvermapPickedProvince() override { return -1; }
    void DialogueActor(int32_t actor, int32_t loaded) override;
    void DialogueSpeech(int32_t on) override;
    void DialogueSubtitles(int32_t on) override;
    int32_t DialogueLine(int32_t actor, int32_t line, uint32_t start, uint32_t& endTime) override;
    void MusicClearPlaylist() override;
    void MusicAddTrack(int32_t track) override;
    void MusicShuffle(int32_t on) override;
    void MusicOn(int32_t on) override;
    int32_t IsMusicOn() override { return m_Music.musicOn; }
    void MusicStopAll(float fade) override;
    void MusicTheme(int32_t theme, int32_t value) override;
    void MusicAutoThemes(int32_t on) override;
    void MusicPause(int32_t paused, float fade) override;
    void MusicVolume(float volume, float fade) override;
    void MusicThemeVolume(int32_t theme, float volume) override;
    void MusicPlayTrack(int32_t track, int32_t theme, float fadeIn) override;
    void StopAllSounds(float fade) override;

private:
    std::vector<int32_t> m_InputModes = {0};
    std::map<int32_t, int32_t> m_ProvinceOwners, m_ProvinceTooltips, m_ProvincesEnabled;
    int32_t m_AllProvincesEnabled = 0;
    std::map<int32_t, Z_Color> m_ClanColours[2];

public:
    // --- Saved games -----------------------------------------------------------------------------
    // Each capture answers what the last restore applied (the defaults of a
    // game with no window before any), so that a save, then a load, then a
    // save again write the same bytes.
    void CaptureMusic(MusicPlaylistState& out) override { out = m_Music; }
    void RestoreMusic(const MusicPlaylistState& in) override;
    void CaptureCamera(SavedCamera& out) override { out = m_Camera; }
    void RestoreCamera(const SavedCamera& in) override;
    void CaptureInterface(SavedInterface& out) override { out = m_Interface; }
    void RestoreInterface(const SavedInterface& in) override;
    void CaptureSelection(SavedSelection& out) override { out = m_Selection; }
    void RestoreSelection(const SavedSelection& in) override;
    void RefreshTechniqueButtons() override;
    void LobbyPlayerName(const Z_String& name) override;
    void FullScreenViewport() override;

private:
    MusicPlaylistState m_Music;
    SavedCamera m_Camera;
    SavedInterface m_Interface;
    SavedSelection m_Selection;

private:
    Building* m_SelectedBuilding = nullptr;
    Unit* m_HoverUnit = nullptr;
    Z_Vector m_Eye = Z_Vector(0.0f, 0.0f, 0.0f);
};
