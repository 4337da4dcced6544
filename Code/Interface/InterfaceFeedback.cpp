#include "Interface/InterfaceFeedback.h"

#include <vector>

#include "Audio/DialogueManager.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SfxPlayer.h"
#include "Audio/SoundEventTable.h"
#include "Audio/SoundManager.h"
#include "Audio/SpeechEventTable.h"
#include "FrontEnd/GameResult.h"
#include "FrontEnd/LoadingScreen.h"
#include "FrontEnd/Lobby.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "Interface/Console.h"
#include "Interface/GameCamera.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceColors.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/KeyMap.h"
#include "Interface/MeterGraphic.h"
#include "Interface/MiniMap.h"
#include "Interface/SelectionManager.h"
#include "Interface/TextMessageList.h"
#include "Shell/PlayerProfileManager.h"
#include "Shell/StartUp.h"
#include "Z_Input/Z_Input.h"
#include "gui/Z_Screen.h"
#include "z_standard/Z_TextTable.h"

// --- Alerts ------------------------------------------------------------------------------

void InterfaceFeedback::AttackAlert(const Z_Vector& at)
{
    Console::AddAttackAlert(at);
}

void InterfaceFeedback::FireAlert(Building* building, int32_t burning)
{
    if (burning)
        Console::AddFireAlert(building);
    else
        Console::RemoveFireAlert(building);
}

void InterfaceFeedback::DisturbanceAlert(const Z_Vector& at)
{
    Console::AddDisturbanceAlert(at);
}

void InterfaceFeedback::MinimapAlert(float x, float y)
{
    Console::ShowMinimapAlert(x, y);
}

void InterfaceFeedback::MinimapChanged(int32_t forced)
{
    MiniMap::Update(forced);
}

// --- Console -----------------------------------------------------------------------------

void InterfaceFeedback::HideBaseControls()
{
    InterfaceManager::HideBaseControls();
}

void InterfaceFeedback::LookHereMarker(float u, float v)
{
    Console::PlaceLookHere(u, v, 0);
}

void InterfaceFeedback::FightHereMarker(float u, float v)
{
    Console::PlaceFightHere(u, v, 0);
}

void InterfaceFeedback::DisarmOrder()
{
    InterfaceMouse::ArmOrder(0);
}

// --- The local selection -------------------------------------------------------------------

void InterfaceFeedback::UnitUnselectable(Unit* unit)
{
    SelectionManager::ForgetUnit(unit);
}

void InterfaceFeedback::UnitUnhighlighted(Unit* unit)
{
    SelectionManager::RemoveHighlight(unit);
}

void InterfaceFeedback::BuildingGone(Building* building)
{
    SelectionManager::ForgetBuilding(building);
}

void InterfaceFeedback::DeselectBuilding()
{
    SelectionManager::DeselectBuilding();
}

Building* InterfaceFeedback::SelectedBuilding()
{
    return SelectionManager::GetSelectedBuilding();
}

Unit* InterfaceFeedback::HoverUnit()
{
    return SelectionManager::GetHoverUnit();
}

// --- Camera, meters, colours ------------------------------------------------------------------

void InterfaceFeedback::CameraEye(Z_Vector& out)
{
    GameCamera::GetEyePositionOnly(out);
}

void InterfaceFeedback::BeginMeters()
{
    MeterGraphic::BeginBatch();
}

void InterfaceFeedback::MeterBars(const Z_Vector& at, uint32_t count, const float* fractions, int32_t look)
{
    MeterGraphic::DrawUnitBars(at, count, fractions, look);
}

void InterfaceFeedback::SelectionBracket(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    MeterGraphic::DrawSelectionBracket(x0, y0, x1, y1);
}

void InterfaceFeedback::GroupLabel(int32_t x, int32_t y, int32_t label)
{
    MeterGraphic::DrawGroupLabel(x, y, label);
}

void InterfaceFeedback::FlushMeters()
{
    MeterGraphic::FlushBatch();
}

void InterfaceFeedback::GroundCorners(const Z_Matrix& placement, float halfX, float halfY, float angle)
{
    MeterGraphic::DrawGroundCorners(placement, halfX, halfY, angle);
}

Z_Color InterfaceFeedback::InterfaceColour(uint32_t id)
{
    return InterfaceColors::Get(id);
}

// --- Sounds and speech ------------------------------------------------------------------------

uint32_t InterfaceFeedback::PlaySoundEvent(int32_t event, float volume, float fadeIn)
{
    return SoundEventTable::PlayEvent(event, volume, fadeIn);
}

uint32_t InterfaceFeedback::PlaySoundEventAt(int32_t event, const float* position, float fadeIn, int32_t fogCheck,
                                             float volume, float minDistance, float maxDistance)
{
    return SoundEventTable::PlayEventAt(event, position, fadeIn, fogCheck, volume, minDistance, maxDistance);
}

void InterfaceFeedback::StopSound(uint32_t voice, float fadeTime)
{
    SoundEventTable::StopSound(voice, fadeTime);
}

void InterfaceFeedback::StopVoice(uint32_t voice, float fadeTime)
{
    SfxPlayer::Stop(voice, fadeTime);
}

void InterfaceFeedback::MoveSound(uint32_t voice, const float position[3])
{
    SoundEventTable::SetSoundPosition(voice, position);
}

void InterfaceFeedback::SetSoundVolume(uint32_t voice, float volume)
{
    SfxPlayer::SetVoiceVolume(voice, volume);
}

int32_t InterfaceFeedback::IsSoundPlaying(uint32_t voice)
{
    return SfxPlayer::IsVoiceActive(voice) ? 1 : 0;
}

int32_t InterfaceFeedback::IsLoopingSoundEvent(int32_t event)
{
    return SoundEventTable::IsLoopingEvent(event);
}

int32_t InterfaceFeedback::SoundEventCategory(int32_t event)
{
    return SoundEventTable::GetEventCategory(event);
}

uint32_t InterfaceFeedback::PlaySoundRow(int32_t row, int32_t loop, float volume)
{
    uint32_t id = 0;
    return SfxPlayer::PlaySound(row, &id, 0, 100, loop, volume, 0.0f, 0.0f) ? id : 0;
}

void InterfaceFeedback::PlayInterfaceSound(int32_t player, int32_t kind, int32_t anyClan)
{
    SoundManager::PlayUISound(player, kind, anyClan);
}

uint32_t InterfaceFeedback::PlaySpeechEvent(int32_t event, const float* position, int32_t positioned)
{
    return SpeechEventTable::PlayEvent(event, position, positioned);
}

// --- Level start and end -----------------------------------------------------------------------

namespace {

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
        if (!KeyMap::ChooseFile(path, 0) || !KeyMap::Read(path))
            KeyMap::LoadDefaultFile();
        return;
    }
    Z_String name;
    Lobby::GetPlayerName(name);
    if (name.IsEmpty() || !KeyMap::CopyFromProfile(name))
        KeyMap::LoadDefaultFile();
}

// The playlist of the local player's clan: from the profile outside campaign
// and tutorial when it has tracks for the clan, else the clan's own tracks.
void BuildClanPlaylist(int32_t local)
{
    const Player* p = PlayerManager::GetPlayer(local);
    if (p == nullptr)
        return;
    if (!IsCampaignOrTutorial()) {
        Z_String name;
        Lobby::GetPlayerName(name);
        std::vector<int32_t> tracks;
        int32_t shuffle = 0;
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

int32_t InterfaceFeedback::LevelStep(enum LevelStep step, int32_t arg)
{
    switch (step) {
    case LEVEL_LOAD_BEGIN: {
        // The music down to two thirds over two seconds.
        MusicPlayer::SetChannelVolume(0, 0.66f, 2.0f);
        const int32_t effectsMuted = SfxPlayer::IsMuted();
        SfxPlayer::SetMute(1);
        return effectsMuted;
    }
    case LEVEL_LOAD_DONE:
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
        if (const Z_TextTable* t = Z_GetTextTable(gFrontEndText)) {
            Z_String text;
            if (Z_GetText(t, text, static_cast<uint32_t>(arg)))
                GeneralMessage(text);
        }
        break;
    case LEVEL_CAMERA_AT_START:
        GameCamera::Enable(1);
        if (const Player* p = PlayerManager::GetPlayer(arg))
            GameCamera::SetLookAt(p->m_StartPosition.x, p->m_StartPosition.y, p->m_StartPosition.z);
        break;
    case LEVEL_PLAYER_NAME:
        Lobby::SetPlayerName(gGameSetup.m_Slots[0].m_Name);
        break;
    case LEVEL_KEYS:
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
        MusicPlayer::ClearPlaylist();
        MusicPlayer::AddTrack(4);
        break;
    case LEVEL_MINIMAP:
        MiniMap::Update(1);
        break;
    case LEVEL_RUNNING:
        Z_Input::SetAcquired(1);
        MusicPlayer::StopAll(1.0f);
        break;
    case LEVEL_END_INTERFACE:
        DialogueManager::Reset();
        InterfaceMouse::Reset();
        InterfaceMouse::Enable(1);
        InterfaceManager::Reset();
        TextMessageList::ClearAll();
        break;
    case LEVEL_END_DIALOGUE:
        DialogueManager::Reset();
        break;
    case LEVEL_END_MUSIC:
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
        SfxPlayer::StopAll(2.0f);
        break;
    case LEVEL_END_VIEW:
        MiniMap::Reset();
        GameCamera::Reset();
        break;
    case LEVEL_END_INPUT:
        InputBindings::PushMode(4);
        break;
    }
    return 1;
}

// The loading screen's bar moves, and the sound manager keeps the music
// streaming during the load.
void InterfaceFeedback::LoadingProgress(float fraction)
{
    LoadingScreen::SetProgress(fraction);
    SoundManager::Update();
}

void InterfaceFeedback::GeneralMessage(const Z_String& text)
{
    TextMessageList::AddMessage(MESSAGE_LIST_GENERAL, text);
}

// --- Network game --------------------------------------------------------------------------

// --- Mission scripts ---------------------------------------------------------------------

// --- Saved games -----------------------------------------------------------------------------
