// GameFeedback: the one door from the game's state and rules to what the
// player sees and hears. Every call the simulation makes to the console, the
// local selection, the camera, the meters, the message lists, the minimap,
// sounds, speech and music goes through the installed door, synchronously,
// where the rule makes it, so the rules keep their order.
//
// The presentation installs its implementation at start-up
// (InterfaceFeedback); until then, and in the headless program, a
// FeedbackRecorder answers: it keeps a line for every call, which tests read.
// Nothing a door call answers may change a game turn: the answers are sound
// voices, the camera's eye and the like, read only by drawing and sound.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class Unit;
class Building;

class GameFeedback
{
public:
    virtual ~GameFeedback() = default;

    // --- Alerts: the console's markers and the minimap's flashes -------------------------
    // One of the local player's units or buildings was attacked there.
    virtual void AttackAlert(const Z_Vector& at) = 0;
    // A building of the local player caught fire, or its fire went out.
    virtual void FireAlert(Building* building, int32_t burning) = 0;
    // Wildlife was disturbed near the local player's units.
    virtual void DisturbanceAlert(const Z_Vector& at) = 0;
    // The minimap flashes at a ground point (a peasant at its hut, a hero
    // called, a unit summoned).
    virtual void MinimapAlert(float x, float y) = 0;
    // The fog changed: the minimap redraws (forced: at once).
    virtual void MinimapChanged(int32_t forced) = 0;

    // --- Console ---------------------------------------------------------------------------
    // The local player is out: the console hides its base controls.
    virtual void HideBaseControls() = 0;
    // An allied player's look-here or fight-here marker at a minimap point
    // (fractions of the minimap).
    virtual void LookHereMarker(float u, float v) = 0;
    virtual void FightHereMarker(float u, float v) = 0;
    // The order armed on the pointer is dropped (a tower's special fired).
    virtual void DisarmOrder() = 0;

    // --- The local selection -----------------------------------------------------------------
    // A unit left play or went where it cannot be selected: it leaves the
    // local selection, the highlight, the focus and the hover.
    virtual void UnitUnselectable(Unit* unit) = 0;
    // A unit leaves the local highlight.
    virtual void UnitUnhighlighted(Unit* unit) = 0;
    // A building left play: it is no longer the selected one.
    virtual void BuildingGone(Building* building) = 0;
    // A selected building was destroyed, or the local player's buildings are
    // deselected: the local building selection is dropped (with its command).
    virtual void DeselectBuilding() = 0;
    // The building the local player has selected, and the unit under the
    // pointer; null when none.
    virtual Building* SelectedBuilding() = 0;
    virtual Unit* HoverUnit() = 0;

    // --- Camera ----------------------------------------------------------------------------------
    // Where the camera's eye is (trees fade, silhouettes show).
    virtual void CameraEye(Z_Vector& out) = 0;

    // --- Meters and ground markers, drawn by the frame passes -----------------------------
    virtual void BeginMeters() = 0;
    virtual void MeterBars(const Z_Vector& at, uint32_t count, const float* fractions, int32_t look) = 0;
    virtual void SelectionBracket(int32_t x0, int32_t y0, int32_t x1, int32_t y1) = 0;
    virtual void GroupLabel(int32_t x, int32_t y, int32_t label) = 0;
    virtual void FlushMeters() = 0;
    virtual void GroundCorners(const Z_Matrix& placement, float halfX, float halfY, float angle) = 0;
    // A colour of the interface's table (the rice paddies' tint).
    virtual Z_Color InterfaceColour(uint32_t id) = 0;

    // --- Sounds and speech ----------------------------------------------------------------------
    // A sound event, positioned or not; the voice (0 when nothing plays).
    virtual uint32_t PlaySoundEvent(int32_t event, float volume, float fadeIn) = 0;
    virtual uint32_t PlaySoundEventAt(int32_t event, const float* position, float fadeIn, int32_t fogCheck,
                                      float volume, float minDistance, float maxDistance) = 0;
    virtual void StopSound(uint32_t voice, float fadeTime) = 0;
    // Stops a voice whatever the sound table's state (the rain's loop).
    virtual void StopVoice(uint32_t voice, float fadeTime) = 0;
    virtual void MoveSound(uint32_t voice, const float position[3]) = 0;
    virtual void SetSoundVolume(uint32_t voice, float volume) = 0;
    virtual int32_t IsSoundPlaying(uint32_t voice) = 0;
    virtual int32_t IsLoopingSoundEvent(int32_t event) = 0;
    virtual int32_t SoundEventCategory(int32_t event) = 0;
    // A sound of the sound table's row (the rain's loop); the voice or 0.
    virtual uint32_t PlaySoundRow(int32_t row, int32_t loop, float volume) = 0;
    // An interface sound of the player's clan.
    virtual void PlayInterfaceSound(int32_t player, int32_t kind, int32_t anyClan) = 0;
    // A speech event, positioned or not; the voice or 0.
    virtual uint32_t PlaySpeechEvent(int32_t event, const float* position, int32_t positioned) = 0;

    // --- Level start and end ------------------------------------------------------------------
    // The steps of a level's start and end at which the presentation acts,
    // in the order the level start takes them.
    enum LevelStep : int32_t {
        LEVEL_RESET_VIEW,         // the camera reset, the screens closed
        LEVEL_SHOW_LOADING,       // the loading screen
        LEVEL_POINTER,            // the pointer's handling
        LEVEL_CAMERA_ON_TERRAIN,  // the camera over the level's terrain
        LEVEL_LOCAL_PLAYER,       // the camera's bookmarks of the local player
        LEVEL_AMBIENT_SOUNDS,     // the level's ambient sounds
        LEVEL_CONSOLE,            // the local clan's console and panel
        LEVEL_MESSAGE_LISTS,      // the message lists laid out
        LEVEL_DIPLOMACY,          // the console's diplomacy controls
        LEVEL_CAMERA_AT_START,    // the camera at the local player's start
        LEVEL_PLAYER_NAME,        // the lobby's player name
        LEVEL_KEYS,               // the key map and the input bindings
        LEVEL_MUSIC,              // the playlist
        LEVEL_MINIMAP,            // the minimap drawn
        LEVEL_RUNNING,            // input acquired, the loading music stopped
        LEVEL_END_INTERFACE,      // at the end: the interface reset
        LEVEL_END_MUSIC,          // the music stopped
        LEVEL_END_VIEW,           // meters, selection, sounds, minimap, camera
        LEVEL_END_INPUT,          // the input's menu mode
    };
    // arg: the step's one value (the progress fraction, the local player,
    // 1 for a restored game), as the step says.
    virtual int32_t LevelStep(LevelStep step, int32_t arg) = 0;
    // The loading bar.
    virtual void LoadingProgress(float fraction) = 0;
    // A line of the general message list.
    virtual void GeneralMessage(const Z_String& text) = 0;

    // --- Network game --------------------------------------------------------------------------
    // Lines of the chat and the announcement message lists.
    virtual void ChatMessage(const Z_String& text) = 0;
    virtual void AnnouncementMessage(const Z_String& text) = 0;
    // The local player filtered that player's chat out.
    virtual int32_t IsChatFiltered(int32_t player) = 0;
    // The menus take over again (the session ended, a join failed, a kick).
    virtual void ReturnToMenus() = 0;
    // The input's mode pushed (a modal box over the game) and popped again.
    virtual void PushInputMode(int32_t mode) = 0;
    virtual void PopInputMode() = 0;
    // Once a game turn: the local selection drops what can no longer be selected.
    virtual void ValidateSelection() = 0;
    // The front end's tick, around the decals' step: the pointer, the sounds,
    // then the interface and the cursor's image.
    virtual void UpdatePointer() = 0;
    virtual void UpdateSounds() = 0;
    virtual void UpdateInterface(uint32_t now) = 0;
    virtual void UpdateCursor(uint32_t now) = 0;
    // A game starts: the frames' statistics begin anew.
    virtual void ClearFrameStatistics() = 0;
    // The game's camera is set over a level (the end-of-game checks run only then).
    virtual int32_t CameraExists() = 0;
    // The winners the statistics screen marks: the winner's team (0: none) and slot.
    virtual void GameWinners(int32_t team, int32_t winner) = 0;
    // A multiplayer slot's choices of a player profile: level, clan, colour,
    // a random clan, and the console mode (the chat sound).
    struct ProfileChoices
    {
        uint32_t level = 0;
        uint32_t clan = 0;
        uint32_t colour = 0;
        uint32_t randomClan = 0;
        uint32_t consoleMode = 0;
    };
    // The choices of the player profile of that name; false when there is none.
    virtual bool FindProfileChoices(const Z_String& name, ProfileChoices& out) = 0;

    // --- Mission scripts ---------------------------------------------------------------------

    // --- Saved games -----------------------------------------------------------------------------
};

// The installed door; a FeedbackRecorder until the presentation installs its own.
GameFeedback& Feedback();
// Installs a door (null: the recorder again). The caller keeps it alive.
void InstallFeedback(GameFeedback* door);
