/*
 * Turns calls to the game's feedback door into lines of a call log, and serves as the door until
 * another is installed. Nothing is drawn or played; unnamed parameters are ignored and do not
 * appear in the line. Some calls also change small pieces of state (camera, input modes,
 * provinces, selection, music) that readers such as CameraTarget and OvermapProvinceOwner give
 * back, so rules that set and then ask get a consistent answer. Those plain readers write no line.
 */
#include "Game/FeedbackRecorder.h"

#include <cstdio>

namespace {

// Gives the free helpers of this file the log's own number format.
std::string Numbers(std::initializer_list<double> values)
{
    return CallLog::Numbers(values);
}

std::string Point(const Z_Vector& at)
{
    return Numbers({at.x, at.y, at.z});
}

FeedbackRecorder sRecorder;
// Points at the recorder from the start, so Feedback has a door to return before any installation.
GameFeedback* sDoor = &sRecorder;

}  // namespace

GameFeedback& Feedback()
{
    return *sDoor;
}

void InstallFeedback(GameFeedback* door)
{
    // Null brings the recorder back with the lines and state it already had; nothing is cleared.
    // The caller keeps ownership of an installed door.
    sDoor = door != nullptr ? door : &sRecorder;
}

void FeedbackRecorder::AttackAlert(const Z_Vector& at)
{
    // A point at (1, 2.5, 0) gives the line "AttackAlert 1 2.5 0".
    Note("AttackAlert", Point(at));
}

void FeedbackRecorder::FireAlert(Building*, int32_t burning)
{
    // The cast is required: inside braces an int32_t variable does not convert to double, as that
    // counts as narrowing. A float does, so coordinates are passed without one.
    NoteNumbers("FireAlert", {static_cast<double>(burning)});
}

void FeedbackRecorder::DisturbanceAlert(const Z_Vector& at)
{
    Note("DisturbanceAlert", Point(at));
}

void FeedbackRecorder::MinimapAlert(float x, float y)
{
    NoteNumbers("MinimapAlert", {x, y});
}

void FeedbackRecorder::MinimapChanged(int32_t forced)
{
    NoteNumbers("MinimapChanged", {static_cast<double>(forced)});
}

void FeedbackRecorder::HideBaseControls()
{
    Note("HideBaseControls");
}

void FeedbackRecorder::LookHereMarker(float u, float v)
{
    NoteNumbers("LookHereMarker", {u, v});
}

void FeedbackRecorder::FightHereMarker(float u, float v)
{
    NoteNumbers("FightHereMarker", {u, v});
}

void FeedbackRecorder::DisarmOrder()
{
    Note("DisarmOrder");
}

void FeedbackRecorder::UnitUnselectable(Unit* unit)
{
    // Only the pointer is compared, the unit is not read. The hover is dropped when it is this
    // unit, so no pointer to it stays behind; any other hovered unit remains.
    if (m_HoverUnit == unit)
        m_HoverUnit = nullptr;
    Note("UnitUnselectable");
}

void FeedbackRecorder::UnitUnhighlighted(Unit*)
{
    Note("UnitUnhighlighted");
}

void FeedbackRecorder::BuildingGone(Building* building)
{
    // The same rule as for the hovered unit: the selection is dropped only if it is this building.
    if (m_SelectedBuilding == building)
        m_SelectedBuilding = nullptr;
    Note("BuildingGone");
}

void FeedbackRecorder::DeselectBuilding()
{
    Note("DeselectBuilding");
}

void FeedbackRecorder::CameraEye(Z_Vector& out)
{
    // A query, answered from the stored eye without a line in the log.
    out = m_Eye;
}

void FeedbackRecorder::MeterBars(const Z_Vector& at, uint32_t count, const float*, int32_t look)
{
    // The bar values themselves are not recorded, only how many there are. Two bars with look 1 at
    // (5, 6, 0) give "MeterBars 5 6 0 2 1".
    Note("MeterBars", Point(at) + " " + Numbers({static_cast<double>(count), static_cast<double>(look)}));
}

void FeedbackRecorder::SelectionBracket(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    Note("SelectionBracket",
         Numbers({static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1), static_cast<double>(y1)}));
}

void FeedbackRecorder::GroupLabel(int32_t x, int32_t y, int32_t label)
{
    NoteNumbers("GroupLabel", {static_cast<double>(x), static_cast<double>(y), static_cast<double>(label)});
}

uint32_t FeedbackRecorder::PlaySoundEvent(int32_t event, float, float)
{
    NoteNumbers("SoundEvent", {static_cast<double>(event)});
    // No sound starts, so the result is 0 whatever the event.
    return 0;
}

uint32_t FeedbackRecorder::PlaySoundEventAt(int32_t event, const float* position, float, int32_t, float, float, float)
{
    // A null position is allowed and must not be indexed. The line then holds the event alone:
    // event 12 at (1, 2, 3) gives "SoundEventAt 12 1 2 3", without a position "SoundEventAt 12".
    if (position != nullptr)
        NoteNumbers("SoundEventAt", {static_cast<double>(event), position[0], position[1], position[2]});
    else
        NoteNumbers("SoundEventAt", {static_cast<double>(event)});
    return 0;
}

uint32_t FeedbackRecorder::PlaySoundRow(int32_t row, int32_t loop, float)
{
    NoteNumbers("SoundRow", {static_cast<double>(row), static_cast<double>(loop)});
    return 0;
}

void FeedbackRecorder::PlayInterfaceSound(int32_t player, int32_t kind, int32_t)
{
    NoteNumbers("InterfaceSound", {static_cast<double>(player), static_cast<double>(kind)});
}

uint32_t FeedbackRecorder::PlaySpeechEvent(int32_t event, const float*, int32_t)
{
    NoteNumbers("SpeechEvent", {static_cast<double>(event)});
    return 0;
}

// The parameter's type needs the word enum because the method's own name hides the enumeration
// here. The step is only noted, and 1 is returned for each one.
int32_t FeedbackRecorder::LevelStep(enum LevelStep step, int32_t arg)
{
    NoteNumbers("LevelStep", {static_cast<double>(step), static_cast<double>(arg)});
    return 1;
}

void FeedbackRecorder::GeneralMessage(const Z_String& text)
{
    // The text goes into the line as it is, without quotes. An empty text leaves just the name,
    // since Note adds its space only before arguments.
    Note("GeneralMessage", text.GetUtf8());
}

void FeedbackRecorder::TableMessage(MessageTable table, int32_t entry)
{
    NoteNumbers("TableMessage", {static_cast<double>(table), static_cast<double>(entry)});
}

// --- Network game --------------------------------------------------------------------------

void FeedbackRecorder::ChatMessage(const Z_String& text)
{
    Note("ChatMessage", text.GetUtf8());
}

void FeedbackRecorder::AnnouncementMessage(const Z_String& text)
{
    Note("AnnouncementMessage", text.GetUtf8());
}

void FeedbackRecorder::ReturnToMenus()
{
    Note("ReturnToMenus");
}

void FeedbackRecorder::ValidateSelection()
{
    Note("ValidateSelection");
}

void FeedbackRecorder::UpdatePointer()
{
    Note("UpdatePointer");
}

void FeedbackRecorder::UpdateSounds()
{
    Note("UpdateSounds");
}

void FeedbackRecorder::UpdateInterface(uint32_t now)
{
    // Six digits are kept, so larger clock values are rounded in the line: 1234567 is written as
    // "1.23457e+06". Tests that compare the text must expect that form.
    NoteNumbers("UpdateInterface", {static_cast<double>(now)});
}

void FeedbackRecorder::UpdateCursor(uint32_t now)
{
    NoteNumbers("UpdateCursor", {static_cast<double>(now)});
}

void FeedbackRecorder::ClearFrameStatistics()
{
    Note("ClearFrameStatistics");
}

void FeedbackRecorder::GameWinners(int32_t team, int32_t winner)
{
    NoteNumbers("GameWinners", {static_cast<double>(team), static_cast<double>(winner)});
}

bool FeedbackRecorder::FindProfileChoices(const Z_String& name, ProfileChoices&)
{
    Note("FindProfileChoices", name.GetUtf8());
    // No profile is ever found, and the caller's choices are left untouched.
    return false;
}

// --- Mission scripts ---------------------------------------------------------------------

namespace {

// The input's binding sets hold this many modes, the first never popped.
constexpr size_t kInputModeDepth = 32;
// The mode the scripts' cinematics push while the player has no control.
constexpr int32_t kCinematicInputMode = 2;

// Short form of the cast that the braced lists need. It also takes the ScriptTextList values,
// which convert to int32_t by themselves.
double Number(int32_t v)
{
    return static_cast<double>(v);
}

std::string ColourText(const Z_Color& c)
{
    return Numbers({c.r, c.g, c.b, c.a});
}

}  // namespace

void FeedbackRecorder::CameraLookAt(float x, float y, uint32_t)
{
    // Kept so that CameraTarget can answer with the same point. CameraScrollTo, by contrast, is
    // only noted and does not move it.
    m_Camera.lookAtX = x;
    m_Camera.lookAtY = y;
    NoteNumbers("CameraLookAt", {x, y});
}

void FeedbackRecorder::CameraTarget(Z_Vector& out)
{
    // Only x and y are stored, so the height is always 0.
    out = Z_Vector(m_Camera.lookAtX, m_Camera.lookAtY, 0.0f);
}

void FeedbackRecorder::CameraScrollTo(float x, float y, float seconds)
{
    NoteNumbers("CameraScrollTo", {x, y, seconds});
}

void FeedbackRecorder::CameraStopFollowing()
{
    Note("CameraStopFollowing");
}

void FeedbackRecorder::CameraScrolling(int32_t on)
{
    NoteNumbers("CameraScrolling", {Number(on)});
}

void FeedbackRecorder::CameraCinematic(int32_t on)
{
    NoteNumbers("CameraCinematic", {Number(on)});
}

void FeedbackRecorder::BarViewport(int32_t on)
{
    NoteNumbers("BarViewport", {Number(on)});
}

void FeedbackRecorder::FarBand(int32_t on)
{
    NoteNumbers("FarBand", {Number(on)});
}

void FeedbackRecorder::UserControl(int32_t on)
{
    // Taking control away pushes the cinematic mode once, and giving it back pops that mode only
    // if it is the current one. From a lone mode 0, off gives 0, 2; a second off changes nothing;
    // on gives 0 again. Repeated calls therefore do not pile up modes, and the size tests keep the
    // first mode and the depth limit.
    if (on && InputMode() == kCinematicInputMode && m_InputModes.size() > 1)
        m_InputModes.pop_back();
    else if (!on && InputMode() != kCinematicInputMode && m_InputModes.size() < kInputModeDepth)
        m_InputModes.push_back(kCinematicInputMode);
    NoteNumbers("UserControl", {Number(on)});
}

void FeedbackRecorder::PushInputMode(int32_t mode)
{
    // At 32 modes the push is ignored, but the call is still noted.
    if (m_InputModes.size() < kInputModeDepth)
        m_InputModes.push_back(mode);
    NoteNumbers("PushInputMode", {Number(mode)});
}

void FeedbackRecorder::PopInputMode()
{
    // The first mode stays, so the list never runs empty through a pop; the surplus call is noted
    // all the same.
    if (m_InputModes.size() > 1)
        m_InputModes.pop_back();
    Note("PopInputMode");
}

void FeedbackRecorder::ScriptCursor(int32_t hidden)
{
    NoteNumbers("ScriptCursor", {Number(hidden)});
}

void FeedbackRecorder::FadeConsole(int32_t in, float seconds, uint32_t)
{
    NoteNumbers("FadeConsole", {Number(in), seconds});
}

void FeedbackRecorder::SetConsole(int32_t panel)
{
    NoteNumbers("SetConsole", {Number(panel)});
}

void FeedbackRecorder::ConsoleSaveLoad(int32_t allowed)
{
    NoteNumbers("ConsoleSaveLoad", {Number(allowed)});
}

void FeedbackRecorder::ShowGoals()
{
    Note("ShowGoals");
}

void FeedbackRecorder::ShowGoal(int32_t textId)
{
    m_Interface.goal = textId;
    NoteNumbers("ShowGoal", {Number(textId)});
}

void FeedbackRecorder::ClearGoal()
{
    // -1 stands for no goal, the same value RestoreInterface tests for.
    m_Interface.goal = -1;
    Note("ClearGoal");
}

void FeedbackRecorder::ShowTutorialCompleteMenu()
{
    Note("ShowTutorialCompleteMenu");
}

void FeedbackRecorder::MinimapInput(int32_t on)
{
    NoteNumbers("MinimapInput", {Number(on)});
}

void FeedbackRecorder::MapMarker(float x, float y, int32_t fight)
{
    NoteNumbers("MapMarker", {x, y, Number(fight)});
}

void FeedbackRecorder::DemolishAllowed(int32_t on)
{
    m_Interface.demolish = on;
    NoteNumbers("DemolishAllowed", {Number(on)});
}

void FeedbackRecorder::TechniqueAllowed(int32_t technique, int32_t on)
{
    NoteNumbers("TechniqueAllowed", {Number(technique), Number(on)});
}

void FeedbackRecorder::ScriptTextClear(ScriptTextList list)
{
    NoteNumbers("ScriptTextClear", {Number(list)});
}

void FeedbackRecorder::ScriptTextLine(ScriptTextList list, const Z_String& text, uint32_t ms)
{
    // The text comes last because it may contain spaces; the two numbers before it can still be
    // told apart. List 0, "Go north" and 5000 ms give "ScriptTextLine 0 5000 Go north".
    Note("ScriptTextLine", Numbers({Number(list), static_cast<double>(ms)}) + " " + text.GetUtf8());
}

void FeedbackRecorder::ScriptTextAutoClear(ScriptTextList list, int32_t on)
{
    NoteNumbers("ScriptTextAutoClear", {Number(list), Number(on)});
}

void FeedbackRecorder::ScriptTextColour(ScriptTextList list, const Z_Color& colour)
{
    // List and colour make five numbers, one more than the log can queue, so the line is written
    // in full here.
    Note("ScriptTextColour", Numbers({Number(list)}) + " " + ColourText(colour));
}

void FeedbackRecorder::ScriptTextFade(ScriptTextList list, uint32_t fadeInMs, uint32_t fadeOutMs)
{
    NoteNumbers("ScriptTextFade", {Number(list), static_cast<double>(fadeInMs), static_cast<double>(fadeOutMs)});
}

void FeedbackRecorder::Subtitle(const Z_String& text, uint32_t ms, const Z_Color& colour)
{
    // The order is duration, the four colour parts, then the free text at the end.
    Note("Subtitle", Numbers({static_cast<double>(ms)}) + " " + ColourText(colour) + " " + text.GetUtf8());
}

void FeedbackRecorder::DeselectAllLocal()
{
    // A default selection replaces the old one, which clears the units and the building together.
    m_Selection = SavedSelection();
    Note("DeselectAllLocal");
}

void FeedbackRecorder::OvermapShow(int32_t variant)
{
    NoteNumbers("OvermapShow", {Number(variant)});
}

void FeedbackRecorder::OvermapExit()
{
    Note("OvermapExit");
}

void FeedbackRecorder::OvermapUpdateProvinces()
{
    Note("OvermapUpdateProvinces");
}

void FeedbackRecorder::OvermapSetProvinceOwner(int32_t province, int32_t clan)
{
    m_ProvinceOwners[province] = clan;
    NoteNumbers("OvermapSetProvinceOwner", {Number(province), Number(clan)});
}

int32_t FeedbackRecorder::OvermapProvinceOwner(int32_t province)
{
    const auto it = m_ProvinceOwners.find(province);
    // -1 is the answer for a province whose owner was never set. Looking it up with find keeps a
    // question from adding an entry, as operator[] would.
    return it != m_ProvinceOwners.end() ? it->second : -1;
}

void FeedbackRecorder::OvermapSetProvinceTooltip(int32_t province, int32_t textId)
{
    m_ProvinceTooltips[province] = textId;
    NoteNumbers("OvermapSetProvinceTooltip", {Number(province), Number(textId)});
}

int32_t FeedbackRecorder::OvermapProvinceTooltip(int32_t province)
{
    const auto it = m_ProvinceTooltips.find(province);
    // Like the owner, a tooltip that was never set reads as -1.
    return it != m_ProvinceTooltips.end() ? it->second : -1;
}

void FeedbackRecorder::OvermapProvinceEnabled(int32_t province, int32_t on)
{
    // The stored flag is 0 or 1 while the line shows the value passed: 5 is kept as 1 but noted as
    // 5.
    m_ProvincesEnabled[province] = on ? 1 : 0;
    NoteNumbers("OvermapProvinceEnabled", {Number(province), Number(on)});
}

int32_t FeedbackRecorder::OvermapIsProvinceEnabled(int32_t province)
{
    const auto it = m_ProvincesEnabled.find(province);
    // A province's own setting wins; one without a setting follows the value last given for all
    // provinces.
    return it != m_ProvincesEnabled.end() ? it->second : m_AllProvincesEnabled;
}

void FeedbackRecorder::OvermapAllProvincesEnabled(int32_t on)
{
    // The single settings must go first, or they would override the new common value. If province
    // 3 was disabled and all are then enabled, 3 reads 1; disabling 3 again affects 3 alone.
    m_ProvincesEnabled.clear();
    m_AllProvincesEnabled = on ? 1 : 0;
    NoteNumbers("OvermapAllProvincesEnabled", {Number(on)});
}

void FeedbackRecorder::OvermapHighlight(int32_t province, int32_t on)
{
    NoteNumbers("OvermapHighlight", {Number(province), Number(on)});
}

void FeedbackRecorder::OvermapSetClanColour(int32_t clan, int32_t highlight, const Z_Color& colour)
{
    // Normal and highlight colours live in separate maps, and any nonzero highlight picks the
    // second. Setting one leaves the clan's other colour alone.
    m_ClanColours[highlight ? 1 : 0][clan] = colour;
    Note("OvermapSetClanColour", Numbers({Number(clan), Number(highlight)}) + " " + ColourText(colour));
}

Z_Color FeedbackRecorder::OvermapClanColour(int32_t clan, int32_t highlight)
{
    const std::map<int32_t, Z_Color>& colours = m_ClanColours[highlight ? 1 : 0];
    const auto it = colours.find(clan);
    // A clan without a colour of that kind gets a default-constructed one; the other kind is not
    // tried.
    return it != colours.end() ? it->second : Z_Color();
}

void FeedbackRecorder::OvermapStartSelection()
{
    Note("OvermapStartSelection");
}

void FeedbackRecorder::DialogueActor(int32_t actor, int32_t loaded)
{
    NoteNumbers("DialogueActor", {Number(actor), Number(loaded)});
}

void FeedbackRecorder::DialogueSpeech(int32_t on)
{
    NoteNumbers("DialogueSpeech", {Number(on)});
}

void FeedbackRecorder::DialogueSubtitles(int32_t on)
{
    NoteNumbers("DialogueSubtitles", {Number(on)});
}

// The end time is written on each call, so the caller may read it although the result is 0.
int32_t FeedbackRecorder::DialogueLine(int32_t actor, int32_t line, uint32_t start, uint32_t& endTime)
{
    // No voice file is at hand: the line lasts nothing.
    endTime = start;
    NoteNumbers("DialogueLine", {Number(actor), Number(line)});
    return 0;
}

void FeedbackRecorder::MusicClearPlaylist()
{
    Note("MusicClearPlaylist");
}

void FeedbackRecorder::MusicAddTrack(int32_t track)
{
    NoteNumbers("MusicAddTrack", {Number(track)});
}

void FeedbackRecorder::MusicShuffle(int32_t on)
{
    NoteNumbers("MusicShuffle", {Number(on)});
}

void FeedbackRecorder::MusicOn(int32_t on)
{
    // Only this field of the music state follows the calls; tracks, themes and volumes are noted
    // without changing m_Music.
    m_Music.musicOn = on ? 1 : 0;
    NoteNumbers("MusicOn", {Number(on)});
}

void FeedbackRecorder::MusicStopAll(float fade)
{
    NoteNumbers("MusicStopAll", {fade});
}

void FeedbackRecorder::MusicTheme(int32_t theme, int32_t value)
{
    NoteNumbers("MusicTheme", {Number(theme), Number(value)});
}

void FeedbackRecorder::MusicAutoThemes(int32_t on)
{
    NoteNumbers("MusicAutoThemes", {Number(on)});
}

void FeedbackRecorder::MusicPause(int32_t paused, float fade)
{
    NoteNumbers("MusicPause", {Number(paused), fade});
}

void FeedbackRecorder::MusicVolume(float volume, float fade)
{
    NoteNumbers("MusicVolume", {volume, fade});
}

void FeedbackRecorder::MusicThemeVolume(int32_t theme, float volume)
{
    NoteNumbers("MusicThemeVolume", {Number(theme), volume});
}

void FeedbackRecorder::MusicPlayTrack(int32_t track, int32_t theme, float fadeIn)
{
    NoteNumbers("MusicPlayTrack", {Number(track), Number(theme), fadeIn});
}

void FeedbackRecorder::StopAllSounds(float fade)
{
    NoteNumbers("StopAllSounds", {fade});
}

// --- Saved games -----------------------------------------------------------------------------

void FeedbackRecorder::RestoreMusic(const MusicPlaylistState& in)
{
    // The whole state is replaced, including the flag an earlier MusicOn set. The line carries no
    // values.
    m_Music = in;
    Note("RestoreMusic");
}

void FeedbackRecorder::RestoreCamera(const SavedCamera& in)
{
    // From here CameraTarget answers with the saved point. A later CameraLookAt changes that point
    // and leaves the saved distance, pitch and width.
    m_Camera = in;
    NoteNumbers("RestoreCamera", {in.lookAtX, in.lookAtY, in.distance, in.pitch, in.viewWidth});
}

void FeedbackRecorder::RestoreInterface(const SavedInterface& in)
{
    m_Interface.fadeMode = in.fadeMode;
    m_Interface.fadedOut = in.fadedOut;
    // Without the buttons flag, the techniques and the demolish setting stay as they are; the fade
    // fields above are taken over in either case.
    if (in.buttons) {
        // An empty set counts as nothing saved and does not wipe the current techniques.
        if (in.techniques.GetSetCount() > 0)
            m_Interface.techniques = in.techniques;
        m_Interface.demolish = in.demolish;
    }
    NoteNumbers("RestoreInterface", {Number(in.fadeMode), Number(in.fadedOut), Number(in.buttons)});
    // Going through ShowGoal stores the goal and adds a second line: goal 7 gives
    // "RestoreInterface ..." followed by "ShowGoal 7". With -1 the current goal is kept, not
    // cleared.
    if (in.goal != -1)
        ShowGoal(in.goal);
}

void FeedbackRecorder::RestoreSelection(const SavedSelection& in)
{
    // The old selection is emptied before the argument is read, so the argument must not be
    // m_Selection itself.
    m_Selection = SavedSelection();
    // Null entries are skipped, so the list holds real pointers only and the noted count is of
    // those kept: five saved units with two null give "RestoreSelection 3". The building is copied
    // even when null.
    for (Unit* u : in.units)
        if (u != nullptr)
            m_Selection.units.push_back(u);
    m_Selection.building = in.building;
    NoteNumbers("RestoreSelection", {static_cast<double>(m_Selection.units.size())});
}

void FeedbackRecorder::RefreshTechniqueButtons()
{
    Note("RefreshTechniqueButtons");
}

void FeedbackRecorder::LobbyPlayerName(const Z_String& name)
{
    Note("LobbyPlayerName", name.GetUtf8());
}

void FeedbackRecorder::FullScreenViewport()
{
    Note("FullScreenViewport");
}
