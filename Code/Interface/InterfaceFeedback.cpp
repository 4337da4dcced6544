/*
 * Carries out what the game rules ask of the presentation by handing each request to the static
 * class that owns the subject, such as the console, the selection, the camera, the meters, the
 * sound tables or the message lists. The object keeps no state, so rules about order come from
 * those classes: meter drawing is bracketed by BeginMeters and FlushMeters, and input modes are
 * pushed and popped in pairs. A few methods do more than forward: they turn results into the 0 or
 * 1 that the rules expect, turn a failed sound into voice 0, or copy a player's profile settings.
 */
#include "Interface/InterfaceFeedback.h"

#include "Audio/SfxPlayer.h"
#include "Audio/SoundEventTable.h"
#include "Audio/SoundManager.h"
#include "Audio/SpeechEventTable.h"
#include "FrontEnd/GameResult.h"
#include "Interface/Console.h"
#include "Interface/GameCamera.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceColors.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/InterfaceManager.h"
#include "Interface/MeterGraphic.h"
#include "Interface/MiniMap.h"
#include "Interface/SelectionManager.h"
#include "Interface/TextMessageList.h"
#include "Shell/MainLoop.h"
#include "Shell/PlayerProfileManager.h"

// --- Alerts ------------------------------------------------------------------------------

void InterfaceFeedback::AttackAlert(const Z_Vector& at)
{
    Console::AddAttackAlert(at);
}

void InterfaceFeedback::FireAlert(Building* building, int32_t burning)
{
    // One entry point serves both edges of a fire: nonzero raises the building's alert, and zero
    // takes the same building's alert away.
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
    // Goes through the pointer code, not straight to InterfaceManager::ArmOrder, which would need
    // an order kind as well.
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
    // Opens the meter batch that FlushMeters closes; the bars of a frame belong between the two
    // calls.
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
    // Goes through the event table, while StopVoice below stops the voice directly in the player;
    // the two are separate paths and not interchangeable names.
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
    // PlaySound writes the voice number through the pointer and reports success separately. The
    // conditional reads id only after the call has finished, and a failure gives 0, so callers can
    // take 0 as no voice.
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

int32_t InterfaceFeedback::LevelStep(enum LevelStep, int32_t)
{
    // Answers 1 for every step without reading the step or its argument, so nothing is reported as
    // failed from here.
    return 1;
}

// The fraction is dropped: this implementation shows no progress of its own.
void InterfaceFeedback::LoadingProgress(float)
{
}

void InterfaceFeedback::GeneralMessage(const Z_String& text)
{
    // The general, chat and announcement methods differ only in the list they name, and that list
    // decides where the text appears.
    TextMessageList::AddMessage(MESSAGE_LIST_GENERAL, text);
}

// --- Network game --------------------------------------------------------------------------

void InterfaceFeedback::ChatMessage(const Z_String& text)
{
    TextMessageList::AddMessage(MESSAGE_LIST_CHAT, text);
}

void InterfaceFeedback::AnnouncementMessage(const Z_String& text)
{
    TextMessageList::AddMessage(MESSAGE_LIST_ANNOUNCEMENT, text);
}

int32_t InterfaceFeedback::IsChatFiltered(int32_t player)
{
    return Console::IsChatFiltered(player) ? 1 : 0;
}

void InterfaceFeedback::ReturnToMenus()
{
    // Does more than show the main menu: StartGameFlow also allows saving again, and when a direct
    // launch is still pending it continues that launch.
    InterfaceManager::StartGameFlow();
}

void InterfaceFeedback::PushInputMode(int32_t mode)
{
    // Puts the mode on top of the active one, which comes back with PopInputMode; a push without
    // its pop leaves the game under the wrong bindings.
    InputBindings::PushMode(mode);
}

void InterfaceFeedback::PopInputMode()
{
    InputBindings::PopMode();
}

void InterfaceFeedback::ValidateSelection()
{
    SelectionManager::Validate();
}

void InterfaceFeedback::UpdatePointer()
{
    InterfaceMouse::Update();
}

void InterfaceFeedback::UpdateSounds()
{
    SfxPlayer::Update();
}

void InterfaceFeedback::UpdateInterface(uint32_t now)
{
    // The time passed in drives the game and overmap screens only; in menu mode
    // InterfaceManager::Update takes the wall clock instead.
    InterfaceManager::Update(now);
}

// The leading :: in the body selects the free function of the same name. Without it the method
// would call itself without end.
void InterfaceFeedback::UpdateCursor(uint32_t now)
{
    ::UpdateCursor(now);
}

// As in UpdateCursor, the global qualifier in the body is needed to reach the free function and
// not this method again.
void InterfaceFeedback::ClearFrameStatistics()
{
    ::ClearFrameStatistics();
}

int32_t InterfaceFeedback::CameraExists()
{
    return GameCamera::Exists();
}

void InterfaceFeedback::GameWinners(int32_t team, int32_t winner)
{
    SetGameWinners(team, winner);
}

bool InterfaceFeedback::FindProfileChoices(const Z_String& name, ProfileChoices& out)
{
    // The profile is read into a local object and only five of its settings are copied out, so the
    // caller never holds the profile itself.
    PlayerProfile profile;
    // An unknown name leaves before anything is written, so out keeps what the caller had in it.
    if (PlayerProfileManager::FindProfile(profile, name) == nullptr)
        return false;
    // The profile's setup choice is what the rules receive as the level.
    out.level = profile.GetSetupChoice();
    out.clan = profile.GetClan();
    out.colour = profile.GetColour();
    out.randomClan = profile.GetRandomClan();
    out.consoleMode = profile.GetPreference(PROFILE_PREF_CONSOLE_MODE);
    return true;
}

// --- Mission scripts ---------------------------------------------------------------------

// --- Saved games -----------------------------------------------------------------------------
