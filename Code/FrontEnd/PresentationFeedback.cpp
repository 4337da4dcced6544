/*
 * Carries the game's requests for sight and sound to the parts that present them: console, camera,
 * meters, sound, music, campaign map, dialogue and message lists. Much of it forwards straight to
 * one manager; the rest picks between two calls by a flag, guards against missing panels or texts,
 * or keeps steps in a needed order. LevelStep is the hub for starting and ending a level, with the
 * caller choosing the order of its steps. The script calls drive camera, input and texts during
 * missions, and the Capture and Restore pairs move presentation state into and out of saved games.
 */
#include "FrontEnd/PresentationFeedback.h"

#include <cmath>
#include <vector>

#include "Audio/DialogueManager.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SfxPlayer.h"
#include "Audio/SoundEventTable.h"
#include "Audio/SoundManager.h"
#include "Audio/SpeechEventTable.h"
#include "FrontEnd/CampaignOvermap.h"
#include "FrontEnd/GameResult.h"
#include "FrontEnd/LoadingScreen.h"
#include "FrontEnd/Lobby.h"
#include "Game/FrontEndText.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/ProgramLog.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "Interface/ApplicationView.h"
#include "Interface/Console.h"
#include "Interface/GameCamera.h"
#include "Interface/GameMenu.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceColors.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/KeyMap.h"
#include "Interface/MeterGraphic.h"
#include "Interface/MiniMap.h"
#include "Interface/MouseCursor.h"
#include "Interface/SelectionManager.h"
#include "Interface/TextMessageList.h"
#include "Interface/PlayerProfileManager.h"
#include "Z_Input/Z_Input.h"
#include "gui/Z_Screen.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_TextTable.h"

// --- Alerts ------------------------------------------------------------------------------

void PresentationFeedback::AttackAlert(const Z_Vector& at)
{
    Console::AddAttackAlert(at);
}

// One call serves both ends of a fire: nonzero burning adds the building's alert, zero takes it
// away again.
void PresentationFeedback::FireAlert(Building* building, int32_t burning)
{
    if (burning)
        Console::AddFireAlert(building);
    else
        Console::RemoveFireAlert(building);
}

void PresentationFeedback::DisturbanceAlert(const Z_Vector& at)
{
    Console::AddDisturbanceAlert(at);
}

void PresentationFeedback::MinimapAlert(float x, float y)
{
    Console::ShowMinimapAlert(x, y);
}

void PresentationFeedback::MinimapChanged(int32_t forced)
{
    MiniMap::Update(forced);
}

// --- Console -----------------------------------------------------------------------------

void PresentationFeedback::HideBaseControls()
{
    InterfaceManager::HideBaseControls();
}

void PresentationFeedback::LookHereMarker(float u, float v)
{
    Console::PlaceLookHere(u, v, 0);
}

void PresentationFeedback::FightHereMarker(float u, float v)
{
    Console::PlaceFightHere(u, v, 0);
}

void PresentationFeedback::DisarmOrder()
{
    InterfaceMouse::ArmOrder(0);
}

// --- The local selection -------------------------------------------------------------------

void PresentationFeedback::UnitUnselectable(Unit* unit)
{
    SelectionManager::ForgetUnit(unit);
}

void PresentationFeedback::UnitUnhighlighted(Unit* unit)
{
    SelectionManager::RemoveHighlight(unit);
}

void PresentationFeedback::BuildingGone(Building* building)
{
    SelectionManager::ForgetBuilding(building);
}

void PresentationFeedback::DeselectBuilding()
{
    SelectionManager::DeselectBuilding();
}

Building* PresentationFeedback::SelectedBuilding()
{
    return SelectionManager::GetSelectedBuilding();
}

Unit* PresentationFeedback::HoverUnit()
{
    return SelectionManager::GetHoverUnit();
}

// --- Camera, meters, colours ------------------------------------------------------------------

void PresentationFeedback::CameraEye(Z_Vector& out)
{
    GameCamera::GetEyePositionOnly(out);
}

void PresentationFeedback::BeginMeters()
{
    MeterGraphic::BeginBatch();
}

void PresentationFeedback::MeterBars(const Z_Vector& at, uint32_t count, const float* fractions, int32_t look)
{
    MeterGraphic::DrawUnitBars(at, count, fractions, look);
}

void PresentationFeedback::SelectionBracket(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    MeterGraphic::DrawSelectionBracket(x0, y0, x1, y1);
}

void PresentationFeedback::GroupLabel(int32_t x, int32_t y, int32_t label)
{
    MeterGraphic::DrawGroupLabel(x, y, label);
}

void PresentationFeedback::FlushMeters()
{
    MeterGraphic::FlushBatch();
}

void PresentationFeedback::GroundCorners(const Z_Matrix& placement, float halfX, float halfY, float angle)
{
    MeterGraphic::DrawGroundCorners(placement, halfX, halfY, angle);
}

Z_Color PresentationFeedback::RicePaddyColour()
{
    return InterfaceColors::Get(INTERFACE_COLOR_RICE);
}

// --- Sounds and speech ------------------------------------------------------------------------

namespace {

// The log tells the first time each sound event of the game's rules is
// heard in a run (the mixer took it), once per event: what a fight, a fire
// or a collapse sounds like, without a line for every blow.
void NoteEventHeard(int32_t event, uint32_t voice)
{
    // Static, so the marks last for the whole run and a second level does not log the same events
    // again.
    static std::vector<bool> heard(static_cast<size_t>(SOUND_EVENT_COUNT), false);
    // Voice 0 means nothing was played. Such a try does not mark the event, so the first one that
    // is really heard still gets its line. The range test comes before the vector is indexed.
    if (voice == 0 || event < 0 || event >= SOUND_EVENT_COUNT || heard[static_cast<size_t>(event)])
        return;
    heard[static_cast<size_t>(event)] = true;
    ShellLog(Z_String("Sound event %d first heard", event));
}

}  // namespace

// The returned voice is what StopSound, MoveSound and SetSoundVolume take later; 0 means there is
// no sound to act on.
uint32_t PresentationFeedback::PlaySoundEvent(int32_t event, float volume, float fadeIn)
{
    const uint32_t voice = SoundEventTable::PlayEvent(event, volume, fadeIn);
    NoteEventHeard(event, voice);
    return voice;
}

uint32_t PresentationFeedback::PlaySoundEventAt(int32_t event, const float* position, float fadeIn, int32_t fogCheck,
                                                float volume, float minDistance, float maxDistance)
{
    const uint32_t voice =
        SoundEventTable::PlayEventAt(event, position, fadeIn, fogCheck, volume, minDistance, maxDistance);
    NoteEventHeard(event, voice);
    return voice;
}

void PresentationFeedback::StopSound(uint32_t voice, float fadeTime)
{
    SoundEventTable::StopSound(voice, fadeTime);
}

// Goes to the effects player directly, where StopSound goes through the sound event table.
void PresentationFeedback::StopVoice(uint32_t voice, float fadeTime)
{
    SfxPlayer::Stop(voice, fadeTime);
}

void PresentationFeedback::MoveSound(uint32_t voice, const float position[3])
{
    SoundEventTable::SetSoundPosition(voice, position);
}

void PresentationFeedback::SetSoundVolume(uint32_t voice, float volume)
{
    SfxPlayer::SetVoiceVolume(voice, volume);
}

int32_t PresentationFeedback::IsSoundPlaying(uint32_t voice)
{
    return SfxPlayer::IsVoiceActive(voice) ? 1 : 0;
}

int32_t PresentationFeedback::IsLoopingSoundEvent(int32_t event)
{
    return SoundEventTable::IsLoopingEvent(event);
}

int32_t PresentationFeedback::SoundEventCategory(int32_t event)
{
    return SoundEventTable::GetEventCategory(event);
}

// Plays a sound by its row instead of by event, so it passes by the event table and the
// first-heard log. The player writes the voice into id, which is handed on only when the play
// succeeded; a failure gives 0, as with the event calls.
uint32_t PresentationFeedback::PlaySoundRow(int32_t row, int32_t loop, float volume)
{
    uint32_t id = 0;
    return SfxPlayer::PlaySound(row, &id, 0, 100, loop, volume, 0.0f, 0.0f) ? id : 0;
}

void PresentationFeedback::PlayInterfaceSound(int32_t player, int32_t kind, int32_t anyClan)
{
    SoundManager::PlayUISound(player, kind, anyClan);
}

uint32_t PresentationFeedback::PlaySpeechEvent(int32_t event, const float* position, int32_t positioned)
{
    return SpeechEventTable::PlayEvent(event, position, positioned);
}

// --- Level start and end -----------------------------------------------------------------------

namespace {

// Decides where keys and music come from: these two modes do not use the player profile for
// either, the other modes try it first.
bool IsCampaignOrTutorial()
{
    const int32_t mode = gGameOptions.GetGameMode();
    return mode == GAME_MODE_CAMPAIGN || mode == GAME_MODE_TUTORIAL;
}

// Campaign and tutorial read the user's key file (or the default one); other
// games take the key map of the lobby's player profile, or the default file.
void LoadKeyMap()
{
    if (IsCampaignOrTutorial()) {
        Z_String path;
        // Read runs only when ChooseFile found a path. A failure of either one ends in the default
        // file, so a level does not start on the key map of the game before.
        if (!KeyMap::ChooseFile(path, 0) || !KeyMap::Read(path))
            KeyMap::LoadDefaultFile();
        return;
    }
    Z_String name;
    PlayerProfileManager::GetPlayerName(name);
    // With no player name there is no profile to look up, so the test for an empty name comes
    // first and the default file is used.
    if (name.IsEmpty() || !KeyMap::CopyFromProfile(name))
        KeyMap::LoadDefaultFile();
}

// The playlist of the local player's clan: from the profile outside campaign
// and tutorial when it has tracks for the clan, else the clan's own tracks.
void BuildClanPlaylist(int32_t local)
{
    // Without a player there is no clan to choose music by, so the playlist is left as it stands.
    const Player* p = PlayerManager::GetPlayer(local);
    if (p == nullptr)
        return;
    if (!IsCampaignOrTutorial()) {
        Z_String name;
        PlayerProfileManager::GetPlayerName(name);
        std::vector<int32_t> tracks;
        int32_t shuffle = 0;
        // The old list is cleared only once the profile is known to have tracks for this clan.
        // With no name, no profile or no tracks, control falls through to the clan's own tracks
        // below.
        if (!name.IsEmpty() && PlayerProfileManager::GetClanPlaylist(name, p->GetClan(), &tracks, &shuffle)) {
            MusicPlayer::ClearPlaylist();
            for (int32_t t : tracks)
                MusicPlayer::AddTrack(t);
            MusicPlayer::SetShuffle(shuffle);
            return;
        }
    }
    MusicPlayer::AddTracksForKey(p->GetClan());
}

// The console in the skin of the local player's clan, with the clan's panel
// open.
void ShowClanConsole(int32_t local)
{
    // The display mode is set before the console is shown. SetSkin gives back a handle, which is
    // turned into the screen that ShowConsole takes.
    InterfaceManager::SetDisplayMode(0);
    if (const Player* p = PlayerManager::GetPlayer(local)) {
        const int32_t skin = InterfaceManager::SkinOfClan(p->GetClan());
        InterfaceManager::ShowConsole(skin, 0, Z_Screen::FromHandle(Console::SetSkin(skin, 1)));
    }
    if (const Player* p = PlayerManager::GetPlayer(local))
        if (const int32_t panel = InterfaceManager::ConsolePanelOfClan(p->GetClan()); panel > 0)
            InterfaceManager::OpenConsolePanel(panel);
}

}  // namespace

// What arg means depends on the step: a local player for the console and clan playlist, a text
// entry for the network message, a saved mute state for the end of loading. Steps that do not need
// it ignore it. The result matters only for LEVEL_LOAD_BEGIN; the other steps return 1.
int32_t PresentationFeedback::LevelStep(enum LevelStep step, int32_t arg)
{
    switch (step) {
    case LEVEL_LOAD_BEGIN: {
        // The music down to two thirds over two seconds.
        MusicPlayer::SetChannelVolume(0, 0.66f, 2.0f);
        // Read before muting, since it is the earlier state that the caller has to keep and pass
        // back as arg of LEVEL_LOAD_DONE.
        const int32_t effectsMuted = SfxPlayer::IsMuted();
        SfxPlayer::SetMute(1);
        return effectsMuted;
    }
    case LEVEL_LOAD_DONE:
        // Restores rather than unmutes: if effects were already muted when loading began, arg is
        // nonzero and they stay muted.
        SfxPlayer::SetMute(arg);
        break;
    case LEVEL_RESET_CAMERA:
        GameCamera::Reset();
        break;
    case LEVEL_CLOSE_SCREENS: {
        // Closed in display mode 1.
        const int32_t mode = InterfaceManager::GetDisplayMode();
        InterfaceManager::SetDisplayMode(1);
        InterfaceManager::CloseAllScreens();
        InterfaceManager::SetDisplayMode(mode);
        break;
    }
    case LEVEL_SHOW_LOADING:
        // A first text of -1 means the level has no loading texts: the logo screen is shown and
        // SetTexts is skipped. With any other value the loading screen is shown first and then
        // given both texts.
        LoadingScreen::Show(Z_String(gGameSetup.m_LoadingText1 == -1 ? u"\\Interface\\OT_Logo.zsr"
                                                                     : u"\\Interface\\Loading_Screen.zsr"));
        if (gGameSetup.m_LoadingText1 != -1)
            LoadingScreen::SetTexts(gGameSetup.m_LoadingText1, gGameSetup.m_LoadingText2);
        break;
    case LEVEL_POINTER:
        InterfaceMouse::Init();
        break;
    case LEVEL_SCORE_RECORDS:
        ResetScoreRecords();
        break;
    case LEVEL_CAMERA_ON_TERRAIN:
        GameCamera::InitFromTerrain();
        break;
    case LEVEL_BOOKMARKS:
        GameCamera::InitPlayerBookmarks(arg);
        break;
    case LEVEL_AMBIENT_SOUNDS:
        SoundEventTable::StartAmbientSounds();
        break;
    case LEVEL_CONSOLE:
        ShowClanConsole(arg);
        break;
    case LEVEL_CONSOLE_FADED:
        // Skipped when the console is already faded, so the fade is not started twice. The update
        // that follows moves the interface on at once instead of at the next frame.
        if (!InterfaceManager::IsConsoleFaded()) {
            InterfaceManager::FadeConsoleOut();
            InterfaceManager::Update(gGameClock.GetLastReported());
        }
        break;
    case LEVEL_MESSAGE_LISTS:
        TextMessageList::LayOut();
        break;
    case LEVEL_DIPLOMACY:
        Console::ShowDiplomacyControls(arg);
        break;
    case LEVEL_NETWORK_FLAG:
        Console::SetNetworkFlag(arg);
        break;
    case LEVEL_NETWORK_MESSAGE:
        // Without the text table, or without an entry of that number, the message is dropped
        // silently.
        if (const Z_TextTable* t = Z_GetTextTable(gFrontEndText)) {
            Z_String text;
            if (Z_GetText(t, text, static_cast<uint32_t>(arg)))
                GeneralMessage(text);
        }
        break;
    case LEVEL_CAMERA_AT_START:
        // The camera is enabled even when the player does not exist; only the move to the start
        // position needs one.
        GameCamera::Enable(1);
        if (const Player* p = PlayerManager::GetPlayer(arg))
            GameCamera::SetLookAt(p->m_StartPosition.x, p->m_StartPosition.y, p->m_StartPosition.z);
        break;
    case LEVEL_PLAYER_NAME:
        // The key map and clan playlist steps look up the profile by the player name, so this step
        // has to come before them for the name in slot 0 to count.
        PlayerProfileManager::SetPlayerName(gGameSetup.m_Slots[0].m_Name);
        break;
    case LEVEL_KEYS:
        // The map is loaded before Setup, so that the bindings are set up with this game's keys in
        // place. The mode is then set outright to 0 instead of being pushed.
        LoadKeyMap();
        InputBindings::SetClanKeysEnabled(1);
        InputBindings::Setup();
        InputBindings::SetMode(0);
        break;
    case LEVEL_SCRIPT_PLAYLIST:
        MusicPlayer::ClearPlaylist();
        break;
    case LEVEL_CLAN_PLAYLIST:
        BuildClanPlaylist(arg);
        break;
    case LEVEL_NEW_PLAYLIST:
        // Clearing first leaves track 4 as the only entry.
        MusicPlayer::ClearPlaylist();
        MusicPlayer::AddTrack(4);
        break;
    case LEVEL_MINIMAP:
        MiniMap::Update(1);
        break;
    case LEVEL_RUNNING:
        // Input is taken and the music that played during loading fades out over one second.
        Z_Input::SetAcquired(1);
        MusicPlayer::StopAll(1.0f);
        break;
    case LEVEL_END_INTERFACE:
        DialogueManager::Reset();
        InterfaceMouse::Reset();
        InterfaceMouse::Enable(1);
        // The interface is reset before the console, whose screens it has been showing; the
        // message lists are emptied last.
        InterfaceManager::Reset();
        // The console's screens, panels and textures are the level's: the
        // next level builds its clan's console afresh.
        Console::Reset();
        TextMessageList::ClearAll();
        break;
    case LEVEL_END_DIALOGUE:
        DialogueManager::Reset();
        break;
    case LEVEL_END_MUSIC:
        // The running music fades over a second before the theme is changed to 2.
        MusicPlayer::StopAll(1.0f);
        MusicPlayer::ChangeTheme(2, 0);
        break;
    case LEVEL_END_METERS:
        MeterGraphic::ReleaseAll();
        break;
    case LEVEL_END_SELECTION:
        SelectionManager::ResetLocal();
        break;
    case LEVEL_END_SOUND:
        // Effects fade over two seconds instead of being cut off with the level.
        SfxPlayer::StopAll(2.0f);
        break;
    case LEVEL_END_VIEW:
        MiniMap::Reset();
        GameCamera::Reset();
        break;
    case LEVEL_END_INPUT:
        // Pushed on top of the current mode; LEVEL_KEYS sets mode 0 again for the next level.
        InputBindings::PushMode(4);
        break;
    }
    return 1;
}

// The loading screen's bar moves, and the sound manager keeps the music
// streaming during the load.
void PresentationFeedback::LoadingProgress(float fraction)
{
    LoadingScreen::SetProgress(fraction);
    // The load keeps the normal frame loop from running, so the sound manager gets its update from
    // each progress report. Progress calls that lie far apart also leave the music without updates
    // for that long.
    SoundManager::Update();
}

void PresentationFeedback::GeneralMessage(const Z_String& text)
{
    TextMessageList::AddMessage(MESSAGE_LIST_GENERAL, text);
}

namespace {

// The in-game messages' table, loaded at its first use and kept for the run
// (looked for again while it cannot be read).
const Z_TextTable* IngameMessages()
{
    static Z_TextTableHandle sTable = nullptr;
    if (sTable == nullptr) {
        Z_String path(Z_GetStartupDirectory());
        path += u"\\Interface\\Text\\Ingame_Messages";
        sTable = Z_LoadTextTable(path);
    }
    return Z_GetTextTable(sTable);
}

}  // namespace

void PresentationFeedback::TableMessage(MessageTable table, int32_t entry)
{
    // Either table may be missing, and then the message is dropped like one with an unknown entry.
    const Z_TextTable* t = table == MESSAGES_IN_GAME ? IngameMessages() : Z_GetTextTable(gFrontEndText);
    Z_String text;
    // Negative entries are turned away before the cast, which would make 4294967295 out of -1.
    if (t == nullptr || entry < 0 || !Z_GetText(t, text, static_cast<uint32_t>(entry)))
        return;
    TextMessageList::AddMessage(MESSAGE_LIST_GENERAL, text);
}

int32_t PresentationFeedback::IsConsoleHidden()
{
    return InterfaceManager::IsHudHidden();
}

// --- Network game --------------------------------------------------------------------------

void PresentationFeedback::ChatMessage(const Z_String& text)
{
    TextMessageList::AddMessage(MESSAGE_LIST_CHAT, text);
}

void PresentationFeedback::AnnouncementMessage(const Z_String& text)
{
    TextMessageList::AddMessage(MESSAGE_LIST_ANNOUNCEMENT, text);
}

int32_t PresentationFeedback::IsChatFiltered(int32_t player)
{
    return Console::IsChatFiltered(player) ? 1 : 0;
}

void PresentationFeedback::ReturnToMenus()
{
    InterfaceManager::StartGameFlow();
}

void PresentationFeedback::ValidateSelection()
{
    SelectionManager::Validate();
}

void PresentationFeedback::UpdatePointer()
{
    InterfaceMouse::Update();
}

void PresentationFeedback::UpdateSounds()
{
    SfxPlayer::Update();
}

void PresentationFeedback::UpdateInterface(uint32_t now)
{
    InterfaceManager::Update(now);
}

void PresentationFeedback::UpdateCursor(uint32_t now)
{
    Application().UpdateCursor(now);
}

void PresentationFeedback::ClearFrameStatistics()
{
    Application().ClearFrameStatistics();
}

void PresentationFeedback::GameWinners(int32_t team, int32_t winner)
{
    SetGameWinners(team, winner);
}

// Copies out the profile's lobby choices. When no profile has this name the result is false and
// out is not touched, so the caller's defaults survive.
bool PresentationFeedback::FindProfileChoices(const Z_String& name, ProfileChoices& out)
{
    PlayerProfile profile;
    if (PlayerProfileManager::FindProfile(profile, name) == nullptr)
        return false;
    out.level = profile.GetSetupChoice();
    out.clan = profile.GetClan();
    out.colour = profile.GetColour();
    out.randomClan = profile.GetRandomClan();
    out.consoleMode = profile.GetPreference(PROFILE_PREF_CONSOLE_MODE);
    return true;
}

// --- Mission scripts ---------------------------------------------------------------------

namespace {

// The input mode of the scripts' cinematics, the pointer they hide behind.
constexpr int32_t kCinematicInputMode = 2;
constexpr int32_t kHiddenCursor = 26;
constexpr int32_t kTutorialCompletePanel = 7;

// The cinematic text list first, then the console's subtitle list; or the titles.
template <typename F>
void ForEachScriptList(GameFeedback::ScriptTextList list, F&& f)
{
    if (list == GameFeedback::SCRIPT_TEXT_TITLES) {
        f(TopScriptMessages);
        return;
    }
    f(BoxedSubtitleMessages);
    f(SubtitleMessages);
}

}  // namespace

void PresentationFeedback::CameraLookAt(float x, float y, uint32_t gameTime)
{
    // A camera that follows something would leave the new point again, so following ends first.
    // The update at the end applies the move at the given game time, without waiting for the next
    // frame.
    GameCamera::StopFollowing();
    GameCamera::SetLookAt(x, y);
    GameCamera::Update(gameTime);
}

void PresentationFeedback::CameraTarget(Z_Vector& out)
{
    GameCamera::GetLookAt(&out.x, &out.y, &out.z);
}

// Adds a point to the camera's path instead of jumping there as CameraLookAt does; following ends
// first so that it does not compete with the path.
void PresentationFeedback::CameraScrollTo(float x, float y, float seconds)
{
    GameCamera::StopFollowing();
    GameCamera::AddPathPoint(x, y, seconds);
}

void PresentationFeedback::CameraStopFollowing()
{
    GameCamera::StopFollowing();
}

void PresentationFeedback::CameraScrolling(int32_t on)
{
    GameCamera::Enable(on);
}

void PresentationFeedback::CameraCinematic(int32_t on)
{
    GameCamera::SetCinematic(on);
}

void PresentationFeedback::BarViewport(int32_t on)
{
    GameCamera::SetBarViewport(on);
}

void PresentationFeedback::FarBand(int32_t on)
{
    GameCamera::SetDrawBand(on);
}

// Turns the player's control off by pushing the cinematic input mode and on again by popping it.
// The mode is checked first, so repeated calls do not stack up: off, off, on pushes once, skips
// once and pops once, which brings back the mode from before. Turning control on pops nothing when
// another mode is on top.
void PresentationFeedback::UserControl(int32_t on)
{
    if (on) {
        if (InputBindings::GetMode() == kCinematicInputMode)
            InputBindings::PopMode();
    } else if (InputBindings::GetMode() != kCinematicInputMode) {
        InputBindings::PushMode(kCinematicInputMode);
    }
    // Outside the mode checks, so the pointer follows the request even when no mode was pushed or
    // popped.
    InterfaceMouse::Enable(on ? 1 : 0);
}

int32_t PresentationFeedback::InputMode()
{
    return InputBindings::GetMode();
}

void PresentationFeedback::PushInputMode(int32_t mode)
{
    InputBindings::PushMode(mode);
}

void PresentationFeedback::PopInputMode()
{
    InputBindings::PopMode();
}

void PresentationFeedback::ScriptCursor(int32_t hidden)
{
    // The hidden cursor is chosen only when it is not the current one already. Showing the pointer
    // again only clears the hidden flag and does not pick a cursor.
    if (hidden && MouseCursor::GetCurrentId() != kHiddenCursor)
        MouseCursor::Show(kHiddenCursor);
    MouseCursor::SetHidden(hidden ? 1 : 0);
}

void PresentationFeedback::FadeConsole(int32_t in, float seconds, uint32_t gameTime)
{
    if (in)
        InterfaceManager::FadeConsoleIn(seconds);
    else
        InterfaceManager::FadeConsoleOut(seconds);
    // Brings the interface up to the script's game time, so the fade starts from there and not
    // from the last frame.
    InterfaceManager::Update(gameTime);
}

void PresentationFeedback::SetConsole(int32_t panel)
{
    InterfaceManager::OpenConsolePanel(panel);
}

void PresentationFeedback::ConsoleSaveLoad(int32_t allowed)
{
    Console::SetSaveLoadFlag(allowed);
}

void PresentationFeedback::ShowGoals()
{
    // The panel is marked as opened by the script before it opens; without console panels the mark
    // is skipped.
    if (ConsolePanels* p = GetConsolePanels())
        p->goals.SetOpenedByScript(1);
    Console::OpenPanel(CONSOLE_PANEL_GOALS, 1);
    // A drag the player had under way is dropped, so it does not carry on behind the panel.
    InterfaceMouse::CancelDrags();
}

void PresentationFeedback::ShowGoal(int32_t textId)
{
    // The goal belongs to the console's panels; while there are none, the request is dropped.
    if (ConsolePanels* p = GetConsolePanels())
        p->goals.ShowGoal(textId);
}

void PresentationFeedback::ClearGoal()
{
    if (ConsolePanels* p = GetConsolePanels())
        p->goals.ClearGoal();
}

void PresentationFeedback::ShowTutorialCompleteMenu()
{
    Console::OpenPanel(kTutorialCompletePanel, 1);
}

void PresentationFeedback::MinimapInput(int32_t on)
{
    Console::EnableMiniMapInput(on);
}

// Takes world coordinates, unlike LookHereMarker and FightHereMarker, whose u and v are already
// map coordinates. A point that WorldToMap cannot convert gets no marker.
void PresentationFeedback::MapMarker(float x, float y, int32_t fight)
{
    float u = 0.0f, v = 0.0f;
    if (!MiniMap::WorldToMap(x, y, &u, &v))
        return;
    if (fight)
        Console::PlaceFightHere(u, v, 0);
    else
        Console::PlaceLookHere(u, v, 0);
}

void PresentationFeedback::DemolishAllowed(int32_t on)
{
    Console::EnableDemolish(on);
}

void PresentationFeedback::TechniqueAllowed(int32_t technique, int32_t on)
{
    Console::EnableTechnique(technique, on);
}

void PresentationFeedback::ScriptTextClear(ScriptTextList list)
{
    ForEachScriptList(list, [](TextMessageList& l) { l.Clear(); });
}

// The text goes with its own display time to each list the choice covers, so a cinematic line is
// added to both the boxed and the console subtitles and times out in each by itself.
void PresentationFeedback::ScriptTextLine(ScriptTextList list, const Z_String& text, uint32_t ms)
{
    ForEachScriptList(list, [&](TextMessageList& l) { l.AddTimedMessage(text, ms); });
}

void PresentationFeedback::ScriptTextAutoClear(ScriptTextList list, int32_t on)
{
    ForEachScriptList(list, [on](TextMessageList& l) { l.SetReplaceMode(on); });
}

void PresentationFeedback::ScriptTextColour(ScriptTextList list, const Z_Color& colour)
{
    ForEachScriptList(list, [&colour](TextMessageList& l) { l.SetDefaultColour(colour); });
}

void PresentationFeedback::ScriptTextFade(ScriptTextList list, uint32_t fadeInMs, uint32_t fadeOutMs)
{
    ForEachScriptList(list, [=](TextMessageList& l) { l.SetFadeTimes(fadeInMs, fadeOutMs); });
}

// Uses both cinematic lists and gives the line its own colour; the default set through
// ScriptTextColour is not changed.
void PresentationFeedback::Subtitle(const Z_String& text, uint32_t ms, const Z_Color& colour)
{
    ForEachScriptList(SCRIPT_TEXT_CINEMATIC, [&](TextMessageList& l) { l.AddTimedColouredMessage(text, ms, colour); });
}

// Clears the highlight as well as the selection, since the selection manager keeps the two apart.
// A selected building is not dealt with here; DeselectBuilding does that.
void PresentationFeedback::DeselectAllLocal()
{
    SelectionManager::DeselectAllUnits();
    SelectionManager::ClearHighlight();
}

void PresentationFeedback::OvermapShow(int32_t variant)
{
    gOvermap.Show(variant);
}

void PresentationFeedback::OvermapExit()
{
    gOvermap.Exit();
}

void PresentationFeedback::OvermapUpdateProvinces()
{
    gOvermap.UpdateProvinces();
}

void PresentationFeedback::OvermapSetProvinceOwner(int32_t province, int32_t clan)
{
    gOvermap.SetProvinceOwner(province, clan);
}

int32_t PresentationFeedback::OvermapProvinceOwner(int32_t province)
{
    return gOvermap.GetProvinceOwner(province);
}

void PresentationFeedback::OvermapSetProvinceTooltip(int32_t province, int32_t textId)
{
    gOvermap.SetProvinceTooltip(province, textId);
}

int32_t PresentationFeedback::OvermapProvinceTooltip(int32_t province)
{
    return gOvermap.GetProvinceTooltip(province);
}

void PresentationFeedback::OvermapProvinceEnabled(int32_t province, int32_t on)
{
    if (on)
        gOvermap.EnableProvince(province);
    else
        gOvermap.DisableProvince(province);
}

int32_t PresentationFeedback::OvermapIsProvinceEnabled(int32_t province)
{
    return gOvermap.IsProvinceEnabled(province);
}

void PresentationFeedback::OvermapAllProvincesEnabled(int32_t on)
{
    if (on)
        gOvermap.EnableAllProvinces();
    else
        gOvermap.DisableAllProvinces();
}

void PresentationFeedback::OvermapHighlight(int32_t province, int32_t on)
{
    if (on)
        gOvermap.HighlightProvince(province);
    else
        gOvermap.UnhighlightProvince(province);
}

void PresentationFeedback::OvermapSetClanColour(int32_t clan, int32_t highlight, const Z_Color& colour)
{
    if (highlight)
        gOvermap.SetClanHighlightColor(clan, colour);
    else
        gOvermap.SetClanColor(clan, colour);
}

// Reads back what OvermapSetClanColour stored: the same highlight flag picks the same one of the
// clan's two colours.
Z_Color PresentationFeedback::OvermapClanColour(int32_t clan, int32_t highlight)
{
    return highlight ? gOvermap.GetClanHighlightColor(clan) : gOvermap.GetClanColor(clan);
}

void PresentationFeedback::OvermapStartSelection()
{
    // A pick of an earlier selection does not end this one.
    gOvermap.ClearPick();
    gOvermap.StartSelection();
}

// Scripts poll this after OvermapStartSelection, which clears the old pick; once it is nonzero,
// OvermapPickedProvince tells which province was chosen.
int32_t PresentationFeedback::OvermapHasPicked()
{
    return gOvermap.HasPicked();
}

int32_t PresentationFeedback::OvermapPickedProvince()
{
    return gOvermap.GetPickedProvince();
}

// Actor numbers are passed to the dialogue manager unchanged, so the two counts have to agree; the
// build stops when only one side gains an actor.
static_assert(GameFeedback::DIALOGUE_ACTORS == DIALOGUE_ACTOR_COUNT, "the scripts' actors are the dialogue's");

void PresentationFeedback::DialogueActor(int32_t actor, int32_t loaded)
{
    if (loaded)
        DialogueManager::LoadActor(actor);
    else
        DialogueManager::UnloadActor(actor);
}

void PresentationFeedback::DialogueSpeech(int32_t on)
{
    if (on)
        DialogueManager::EnableSpeech();
    else
        DialogueManager::DisableSpeech();
}

void PresentationFeedback::DialogueSubtitles(int32_t on)
{
    if (on)
        DialogueManager::EnableSubtitles();
    else
        DialogueManager::DisableSubtitles();
}

// The manager fills endTime through the pointer, which lets a script wait for the line to finish.
int32_t PresentationFeedback::DialogueLine(int32_t actor, int32_t line, uint32_t start, uint32_t& endTime)
{
    return DialogueManager::PlayLine(actor, line, start, &endTime);
}

void PresentationFeedback::MusicClearPlaylist()
{
    MusicPlayer::ClearPlaylist();
}

void PresentationFeedback::MusicAddTrack(int32_t track)
{
    MusicPlayer::AddTrack(track);
}

void PresentationFeedback::MusicShuffle(int32_t on)
{
    MusicPlayer::SetShuffle(on);
}

void PresentationFeedback::MusicOn(int32_t on)
{
    MusicPlayer::SetMusicOn(on);
}

int32_t PresentationFeedback::IsMusicOn()
{
    return MusicPlayer::IsMusicOn();
}

void PresentationFeedback::MusicStopAll(float fade)
{
    MusicPlayer::StopAll(fade);
}

void PresentationFeedback::MusicTheme(int32_t theme, int32_t value)
{
    MusicPlayer::ChangeTheme(theme, value);
}

void PresentationFeedback::MusicAutoThemes(int32_t on)
{
    SoundManager::SetAutoThemeSwitching(on);
}

void PresentationFeedback::MusicPause(int32_t paused, float fade)
{
    if (paused)
        MusicPlayer::PauseMusic(fade);
    else
        MusicPlayer::ResumeMusic(fade);
}

// Sets channel 0, the same one that LEVEL_LOAD_BEGIN turns down to 0.66, so the later of the two
// calls decides the music's volume.
void PresentationFeedback::MusicVolume(float volume, float fade)
{
    MusicPlayer::SetChannelVolume(0, volume, fade);
}

void PresentationFeedback::MusicThemeVolume(int32_t theme, float volume)
{
    MusicPlayer::SetThemeVolume(theme, volume);
}

// The handle is needed by the player's interface but is not kept, so a script cannot stop this one
// track by it; MusicStopAll still fades out the music.
void PresentationFeedback::MusicPlayTrack(int32_t track, int32_t theme, float fadeIn)
{
    uint32_t handle = 0;
    MusicPlayer::PlayTrack(track, theme, &handle, 1.0f, 0, 0.0f, fadeIn);
}

void PresentationFeedback::StopAllSounds(float fade)
{
    SfxPlayer::StopAll(fade);
}

// --- Saved games -----------------------------------------------------------------------------

void PresentationFeedback::CaptureMusic(MusicPlaylistState& out)
{
    MusicPlayer::CapturePlaylistState(out);
}

void PresentationFeedback::RestoreMusic(const MusicPlaylistState& in)
{
    MusicPlayer::RestorePlaylistState(in);
}

void PresentationFeedback::CaptureCamera(SavedCamera& out)
{
    // The height is fetched because GetLookAt wants all three values, but it is not saved:
    // RestoreCamera sets the point by x and y alone.
    float z = 0.0f;
    GameCamera::GetLookAt(&out.lookAtX, &out.lookAtY, &z);
    out.distance = GameCamera::GetDistance();
    out.pitch = GameCamera::GetPitch();
    out.viewWidth = GameCamera::GetViewWidth();
}

void PresentationFeedback::RestoreCamera(const SavedCamera& in)
{
    // Following and the current view are cleared first, so that whatever the save cannot supply
    // falls back to the reset view and not to the view of the game before.
    GameCamera::StopFollowing();
    GameCamera::ResetView();
    // The point is checked apart from the view values: a save with a good point but a distance of
    // 0 still moves the camera there and keeps the reset distance, pitch and width. Infinite and
    // NaN coordinates are skipped.
    if (std::isfinite(in.lookAtX) && std::isfinite(in.lookAtY))
        GameCamera::SetLookAt(in.lookAtX, in.lookAtY);
    // A game saved where nothing was drawn (the headless harness's) holds no
    // view: the reset view stays then.
    if (!std::isfinite(in.distance) || in.distance <= 0.0f || !std::isfinite(in.pitch) ||
        !std::isfinite(in.viewWidth) || in.viewWidth <= 0.0f)
        return;
    // Reached only when all three values are usable, so the view is restored as a whole or not at
    // all.
    GameCamera::SetDistance(in.distance);
    GameCamera::SetPitch(in.pitch);
    GameCamera::SetViewWidth(in.viewWidth);
}

void PresentationFeedback::CaptureInterface(SavedInterface& out)
{
    const ScreenStack& stack = InterfaceManager::GetStack(0);
    Console::SaveTechniqueBits(out.techniques);
    // The fade mode is saved along with the faded state, because during a fade the state alone
    // does not tell which way the console is going.
    out.fadeMode = static_cast<int32_t>(stack.GetFadeMode());
    out.fadedOut = stack.IsFadedOut() ? 1 : 0;
    out.demolish = Console::IsDemolishEnabled();
    const ConsolePanels* p = GetConsolePanels();
    // Without console panels the goal is saved as -1, which RestoreInterface takes as no goal.
    out.goal = p != nullptr ? p->goals.GetGoal() : -1;
}

void PresentationFeedback::RestoreInterface(const SavedInterface& in)
{
    ScreenStack& stack = InterfaceManager::GetStack(0);
    // A saved fade is finished instead of replayed. Mode 1, or mode 0 with the faded flag set,
    // ends with the console hidden and the full-screen viewport; mode 2, or mode 0 without the
    // flag, ends with it shown and the normal viewport. Thus a game saved halfway through a fade
    // out comes back with the console hidden. Any other mode changes nothing.
    if (in.fadeMode == 1 || (in.fadeMode == 0 && in.fadedOut != 0)) {
        // No fade is started when the console already rests in the wanted state. The viewport is
        // applied in either case, since it may not match.
        if (!stack.IsFadedOut() || stack.GetFadeMode() != 0)
            InterfaceManager::FadeConsoleOut(0.0f);
        GameCamera::ApplyFullScreenViewport();
    } else if (in.fadeMode == 2 || in.fadeMode == 0) {
        if (stack.IsFadedOut() || stack.GetFadeMode() != 0)
            InterfaceManager::FadeConsoleIn(0.0f);
        GameCamera::ApplyViewport();
    }
    // Comes after the fades of zero length, so that the update sees them, and uses the game time.
    if (in.update)
        InterfaceManager::Update(gGameClock.GetGameTime());
    if (in.buttons) {
        // An empty set of technique bits is not loaded, which leaves the buttons as they are; the
        // demolish flag is restored either way.
        if (in.techniques.GetSetCount() > 0)
            Console::LoadTechniqueBits(in.techniques);
        Console::EnableDemolish(in.demolish);
    }
    // With -1 nothing is shown, but a goal already on the panel is not cleared either.
    if (in.goal != -1)
        ShowGoal(in.goal);
}

// Saves only the local player's units and building. The selections of the players in the captured
// state are left out, as the game saves those itself.
void PresentationFeedback::CaptureSelection(SavedSelection& out)
{
    SelectionManager::SavedState s;
    SelectionManager::CaptureSavedState(s);
    out.units = s.local;
    out.building = s.localBuilding;
}

void PresentationFeedback::RestoreSelection(const SavedSelection& in)
{
    // The replicated selections are the game's, restored by the saved game
    // itself: they are handed back as they stand.
    SelectionManager::SavedState s;
    s.local = in.units;
    s.localBuilding = in.building;
    // RestoreSavedState takes local and player selections together, so the current player part is
    // filled in first; left empty, it would overwrite the players' selections. The game's own
    // selections must therefore be restored before this call.
    PlayerSelections::CaptureSavedState(s.players);
    SelectionManager::RestoreSavedState(s);
}

void PresentationFeedback::RefreshTechniqueButtons()
{
    Console::RefreshTechniqueButtons();
}

// Sets the same name as LEVEL_PLAYER_NAME, so it also decides which profile the key map and clan
// playlist of the next game are taken from.
void PresentationFeedback::LobbyPlayerName(const Z_String& name)
{
    PlayerProfileManager::SetPlayerName(name);
}

void PresentationFeedback::FullScreenViewport()
{
    GameCamera::ApplyFullScreenViewport();
}
