// GameFeedback: the one door from the game's state and rules to what the
// player sees and hears. Every call the simulation makes to the console, the
// local selection, the camera, the meters, the message lists, the minimap,
// sounds, speech and music goes through the installed door, synchronously,
// where the rule makes it, so the rules keep their order.
//
// The presentation installs its implementation at start-up
// (PresentationFeedback); until then, and in the headless program, a
// FeedbackRecorder answers: it keeps a line for every call, which tests read.
// Nothing a door call answers may change a game turn: the answers are sound
// voices, the camera's eye and the like, read only by drawing and sound.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_BitArray.h"
#include "Game/MusicPlaylistState.h"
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
    // The interface's rice colour (the paddies' tint).
    virtual Z_Color RicePaddyColour() = 0;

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
    // The steps of a level's load, start and end at which the presentation
    // acts, in the order the level start and end take them. arg is the local
    // player where a step names one, else as the step says.
    enum LevelStep : int32_t {
        LEVEL_LOAD_BEGIN,         // music down, effects muted; answers 1 when they were muted before
        LEVEL_LOAD_DONE,          // effects muted as before the load (arg: LEVEL_LOAD_BEGIN's answer)
        LEVEL_RESET_CAMERA,       // the camera reset
        LEVEL_CLOSE_SCREENS,      // the interface's screens closed
        LEVEL_SHOW_LOADING,       // the loading screen with the set-up's loading texts
        LEVEL_POINTER,            // the pointer's handling
        LEVEL_SCORE_RECORDS,      // the statistics' rows from the set-up, no winner yet
        LEVEL_CAMERA_ON_TERRAIN,  // the camera over the level's terrain
        LEVEL_BOOKMARKS,          // the camera's bookmarks of the local player (arg)
        LEVEL_AMBIENT_SOUNDS,     // the level's ambient sounds
        LEVEL_CONSOLE,            // the console and panel of the local player's (arg) clan
        LEVEL_CONSOLE_FADED,      // a new campaign or tutorial game: the console faded out
        LEVEL_MESSAGE_LISTS,      // the message lists laid out
        LEVEL_DIPLOMACY,          // the console's diplomacy controls shown (arg 1) or hidden
        LEVEL_NETWORK_FLAG,       // the console's network-game flag (arg)
        LEVEL_NETWORK_MESSAGE,    // the general message of the front end's text number arg
        LEVEL_CAMERA_AT_START,    // the camera at the local player's (arg) start
        LEVEL_PLAYER_NAME,        // a new game: the lobby's player name from slot 0
        LEVEL_KEYS,               // the key map and the input bindings
        LEVEL_SCRIPT_PLAYLIST,    // a mission script's fresh start: an empty playlist
        LEVEL_CLAN_PLAYLIST,      // the playlist of the local player's (arg) clan
        LEVEL_NEW_PLAYLIST,       // a new game: a playlist of track 4 alone
        LEVEL_MINIMAP,            // the minimap drawn
        LEVEL_RUNNING,            // input acquired, the music stopped
        LEVEL_END_INTERFACE,      // at the end: dialogue, pointer, screens and message lists reset
        LEVEL_END_DIALOGUE,       // the dialogue reset again once the keeps and crypts are gone
        LEVEL_END_MUSIC,          // the music stopped, theme 2
        LEVEL_END_METERS,         // the meters' batches released
        LEVEL_END_SELECTION,      // the local selection, highlight, focus and hover dropped
        LEVEL_END_SOUND,          // every sound effect stopped
        LEVEL_END_VIEW,           // the minimap and the camera reset
        LEVEL_END_INPUT,          // the input's menu mode
    };
    // The presentation's part of a step; the answer only where the step says.
    virtual int32_t LevelStep(LevelStep step, int32_t arg) = 0;
    // The loading bar (the music keeps streaming while the level loads).
    virtual void LoadingProgress(float fraction) = 0;
    // A line of the general message list.
    virtual void GeneralMessage(const Z_String& text) = 0;
    // The text tables whose entries the rules show as game messages: the
    // in-game messages ("Ingame_Messages") and the front end's ("Front_End").
    enum MessageTable : int32_t {
        MESSAGES_IN_GAME,
        MESSAGES_FRONT_END,
    };
    // An entry of a text table as a line of the general message list (a
    // building complete, a unit trained, a shortage).
    virtual void TableMessage(MessageTable table, int32_t entry) = 0;
    // The console is hidden: the view takes the whole screen, and the local
    // player is not told of shortages.
    virtual int32_t IsConsoleHidden() = 0;

    // --- Network game --------------------------------------------------------------------------
    // Lines of the chat and the announcement message lists.
    virtual void ChatMessage(const Z_String& text) = 0;
    virtual void AnnouncementMessage(const Z_String& text) = 0;
    // The local player filtered that player's chat out.
    virtual int32_t IsChatFiltered(int32_t player) = 0;
    // The menus take over again (the session ended, a join failed, a kick).
    virtual void ReturnToMenus() = 0;
    // (A modal box over the game pushes and pops the input's mode: the
    // scripts' PushInputMode and PopInputMode below.)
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
    // The game camera looks at a ground point at once (following nothing),
    // brought up to the game time.
    virtual void CameraLookAt(float x, float y, uint32_t gameTime) = 0;
    // The point the game camera looks at.
    virtual void CameraTarget(Z_Vector& out) = 0;
    // The game camera scrolls to a ground point over that time (following nothing).
    virtual void CameraScrollTo(float x, float y, float seconds) = 0;
    // The game camera no longer follows a unit.
    virtual void CameraStopFollowing() = 0;
    // The player may scroll the game camera.
    virtual void CameraScrolling(int32_t on) = 0;
    // The game camera yields the view to the cinematic camera.
    virtual void CameraCinematic(int32_t on) = 0;
    // The game view leaves room for the console's bar; the far band is drawn.
    virtual void BarViewport(int32_t on) = 0;
    virtual void FarBand(int32_t on) = 0;
    // The player's control of the game: the pointer and the game's keys.
    virtual void UserControl(int32_t on) = 0;
    // The input's binding sets, a stack: the one in force, a push, a pop.
    virtual int32_t InputMode() = 0;
    virtual void PushInputMode(int32_t mode) = 0;
    virtual void PopInputMode() = 0;
    // The pointer: hidden by the script, or shown again.
    virtual void ScriptCursor(int32_t hidden) = 0;
    // The console's fade in or out over that time, brought up to the game time.
    virtual void FadeConsole(int32_t in, float seconds, uint32_t gameTime) = 0;
    // The console's panel of that number (the mission's console layout).
    virtual void SetConsole(int32_t panel) = 0;
    // The console offers saving and loading.
    virtual void ConsoleSaveLoad(int32_t allowed) = 0;
    // The goals panel opened by the script; the goal it shows (-1 none) or none.
    virtual void ShowGoals() = 0;
    virtual void ShowGoal(int32_t textId) = 0;
    virtual void ClearGoal() = 0;
    // The tutorial's closing menu.
    virtual void ShowTutorialCompleteMenu() = 0;
    // The minimap takes clicks.
    virtual void MinimapInput(int32_t on) = 0;
    // A look-here (fight 0) or fight-here (fight 1) marker at a ground point.
    virtual void MapMarker(float x, float y, int32_t fight) = 0;
    // The console offers demolishing; a technique's button is offered.
    virtual void DemolishAllowed(int32_t on) = 0;
    virtual void TechniqueAllowed(int32_t technique, int32_t on) = 0;
    // The timed text lists of the scripts: the cinematic text (with the
    // console's subtitles) and the titles.
    enum ScriptTextList : int32_t {
        SCRIPT_TEXT_CINEMATIC,
        SCRIPT_TEXT_TITLES,
    };
    virtual void ScriptTextClear(ScriptTextList list) = 0;
    virtual void ScriptTextLine(ScriptTextList list, const Z_String& text, uint32_t ms) = 0;
    virtual void ScriptTextAutoClear(ScriptTextList list, int32_t on) = 0;
    virtual void ScriptTextColour(ScriptTextList list, const Z_Color& colour) = 0;
    virtual void ScriptTextFade(ScriptTextList list, uint32_t fadeInMs, uint32_t fadeOutMs) = 0;
    // A spoken line's subtitle in the speaker's colour, for that long.
    virtual void Subtitle(const Z_String& text, uint32_t ms, const Z_Color& colour) = 0;
    // The local selection and highlight are emptied.
    virtual void DeselectAllLocal() = 0;
    // The campaign overmap: shown, left, redrawn, and its provinces and clans.
    virtual void OvermapShow(int32_t variant) = 0;
    virtual void OvermapExit() = 0;
    virtual void OvermapUpdateProvinces() = 0;
    virtual void OvermapSetProvinceOwner(int32_t province, int32_t clan) = 0;
    virtual int32_t OvermapProvinceOwner(int32_t province) = 0;
    virtual void OvermapSetProvinceTooltip(int32_t province, int32_t textId) = 0;
    virtual int32_t OvermapProvinceTooltip(int32_t province) = 0;
    virtual void OvermapProvinceEnabled(int32_t province, int32_t on) = 0;
    virtual int32_t OvermapIsProvinceEnabled(int32_t province) = 0;
    virtual void OvermapAllProvincesEnabled(int32_t on) = 0;
    virtual void OvermapHighlight(int32_t province, int32_t on) = 0;
    // A clan's colour (highlight 0) or highlight colour (highlight 1).
    virtual void OvermapSetClanColour(int32_t clan, int32_t highlight, const Z_Color& colour) = 0;
    virtual Z_Color OvermapClanColour(int32_t clan, int32_t highlight) = 0;
    // The player picks a province: the pick starts afresh; whether one was
    // picked, and which (-1 none).
    virtual void OvermapStartSelection() = 0;
    virtual int32_t OvermapHasPicked() = 0;
    virtual int32_t OvermapPickedProvince() = 0;
    // The mission's dialogue: an actor's lines loaded or released (actors
    // 0..DIALOGUE_ACTORS-1), speech and subtitles switched.
    static constexpr int32_t DIALOGUE_ACTORS = 37;
    virtual void DialogueActor(int32_t actor, int32_t loaded) = 0;
    virtual void DialogueSpeech(int32_t on) = 0;
    virtual void DialogueSubtitles(int32_t on) = 0;
    // A line of an actor from the game time start; endTime: when it ends
    // (start plus the voice's length). 1 when it was found and started.
    virtual int32_t DialogueLine(int32_t actor, int32_t line, uint32_t start, uint32_t& endTime) = 0;
    // The music: the playlist, the switch, the themes, the volume.
    virtual void MusicClearPlaylist() = 0;
    virtual void MusicAddTrack(int32_t track) = 0;
    virtual void MusicShuffle(int32_t on) = 0;
    virtual void MusicOn(int32_t on) = 0;
    virtual int32_t IsMusicOn() = 0;
    virtual void MusicStopAll(float fade) = 0;
    virtual void MusicTheme(int32_t theme, int32_t value) = 0;
    virtual void MusicAutoThemes(int32_t on) = 0;
    virtual void MusicPause(int32_t paused, float fade) = 0;
    virtual void MusicVolume(float volume, float fade) = 0;
    virtual void MusicThemeVolume(int32_t theme, float volume) = 0;
    // One track of a theme at once, at full volume, fading in over the
    // seconds.
    virtual void MusicPlayTrack(int32_t track, int32_t theme, float fadeIn) = 0;
    // Every sound effect stops, fading over that time.
    virtual void StopAllSounds(float fade) = 0;

    // --- Saved games -----------------------------------------------------------------------------
    // What a saved game keeps of the music: the playlist and the themes.
    virtual void CaptureMusic(MusicPlaylistState& out) = 0;
    virtual void RestoreMusic(const MusicPlaylistState& in) = 0;
    // What it keeps of the game camera.
    struct SavedCamera
    {
        float lookAtX = 0.0f, lookAtY = 0.0f, distance = 0.0f, pitch = 0.0f, viewWidth = 0.0f;
    };
    virtual void CaptureCamera(SavedCamera& out) = 0;
    // The camera stops following, its view is reset, then set as saved.
    virtual void RestoreCamera(const SavedCamera& in) = 0;
    // What it keeps of the in-game interface: the console's fade, the
    // techniques offered and the demolish switch.
    struct SavedInterface
    {
        int32_t fadeMode = 0;  // 0 settled, 1 fading out, 2 fading in
        int32_t fadedOut = 0;
        Z_BitArray techniques;
        int32_t demolish = 1;
        int32_t goal = -1;  // the text id of the goal the goals panel shows, -1 none
        // Applying: the interface is brought up to the game time at once
        // (old files); the techniques and the switch are the saved ones.
        int32_t update = 0;
        int32_t buttons = 0;
    };
    virtual void CaptureInterface(SavedInterface& out) = 0;
    // The game screens hidden or shown at once as saved (a console already
    // as wanted is left alone), then the buttons; a saved goal is shown
    // again.
    virtual void RestoreInterface(const SavedInterface& in) = 0;
    // The local selection: its units in their order and its building.
    struct SavedSelection
    {
        std::vector<Unit*> units;
        Building* building = nullptr;
    };
    virtual void CaptureSelection(SavedSelection& out) = 0;
    // Put back as it was (nulls left out): the flags of the units and the
    // building follow.
    virtual void RestoreSelection(const SavedSelection& in) = 0;
    // The keeps' heroes changed: the console's technique buttons follow.
    virtual void RefreshTechniqueButtons() = 0;
    // A game is loaded: the lobby's player name, the whole screen for the view.
    virtual void LobbyPlayerName(const Z_String& name) = 0;
    virtual void FullScreenViewport() = 0;
};

// The installed door; a FeedbackRecorder until the presentation installs its own.
GameFeedback& Feedback();
// Installs a door (null: the recorder again). The caller keeps it alive.
void InstallFeedback(GameFeedback* door);

// Installs a door for its own lifetime, then puts back the one before.
class ScopedFeedback
{
public:
    explicit ScopedFeedback(GameFeedback* door) : m_Previous(&Feedback()) { InstallFeedback(door); }
    ~ScopedFeedback() { InstallFeedback(m_Previous); }
    ScopedFeedback(const ScopedFeedback&) = delete;
    ScopedFeedback& operator=(const ScopedFeedback&) = delete;

private:
    GameFeedback* m_Previous;
};
