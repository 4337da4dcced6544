#include "Game/FeedbackRecorder.h"

#include <cstdio>

namespace {

std::string Numbers(std::initializer_list<double> values)
{
    std::string out;
    char buffer[32];
    for (double v : values) {
        std::snprintf(buffer, sizeof buffer, "%s%g", out.empty() ? "" : " ", v);
        out += buffer;
    }
    return out;
}

std::string Point(const Z_Vector& at)
{
    return Numbers({at.x, at.y, at.z});
}

FeedbackRecorder sRecorder;
GameFeedback* sDoor = &sRecorder;

}  // namespace

GameFeedback& Feedback()
{
    return *sDoor;
}

void InstallFeedback(GameFeedback* door)
{
    sDoor = door != nullptr ? door : &sRecorder;
}

uint32_t FeedbackRecorder::Count(const std::string& name) const
{
    const auto it = m_Counts.find(name);
    return it != m_Counts.end() ? it->second : 0;
}

void FeedbackRecorder::Clear()
{
    m_Lines.clear();
    m_Counts.clear();
}

void FeedbackRecorder::Note(const char* name, const std::string& args)
{
    ++m_Counts[name];
    if (m_Lines.size() >= LINE_LIMIT)
        m_Lines.pop_front();
    m_Lines.push_back(args.empty() ? std::string(name) : std::string(name) + " " + args);
}

void FeedbackRecorder::AttackAlert(const Z_Vector& at)
{
    Note("AttackAlert", Point(at));
}

void FeedbackRecorder::FireAlert(Building*, int32_t burning)
{
    Note("FireAlert", Numbers({static_cast<double>(burning)}));
}

void FeedbackRecorder::DisturbanceAlert(const Z_Vector& at)
{
    Note("DisturbanceAlert", Point(at));
}

void FeedbackRecorder::MinimapAlert(float x, float y)
{
    Note("MinimapAlert", Numbers({x, y}));
}

void FeedbackRecorder::MinimapChanged(int32_t forced)
{
    Note("MinimapChanged", Numbers({static_cast<double>(forced)}));
}

void FeedbackRecorder::HideBaseControls()
{
    Note("HideBaseControls");
}

void FeedbackRecorder::LookHereMarker(float u, float v)
{
    Note("LookHereMarker", Numbers({u, v}));
}

void FeedbackRecorder::FightHereMarker(float u, float v)
{
    Note("FightHereMarker", Numbers({u, v}));
}

void FeedbackRecorder::DisarmOrder()
{
    Note("DisarmOrder");
}

void FeedbackRecorder::UnitUnselectable(Unit*)
{
    Note("UnitUnselectable");
}

void FeedbackRecorder::UnitUnhighlighted(Unit*)
{
    Note("UnitUnhighlighted");
}

void FeedbackRecorder::BuildingGone(Building*)
{
    Note("BuildingGone");
}

void FeedbackRecorder::DeselectBuilding()
{
    Note("DeselectBuilding");
}

void FeedbackRecorder::CameraEye(Z_Vector& out)
{
    out = Z_Vector(0.0f, 0.0f, 0.0f);
}

uint32_t FeedbackRecorder::PlaySoundEvent(int32_t event, float, float)
{
    Note("SoundEvent", Numbers({static_cast<double>(event)}));
    return 0;
}

uint32_t FeedbackRecorder::PlaySoundEventAt(int32_t event, const float* position, float, int32_t, float, float, float)
{
    Note("SoundEventAt", position != nullptr ? Numbers({static_cast<double>(event), position[0], position[1],
                                                        position[2]})
                                             : Numbers({static_cast<double>(event)}));
    return 0;
}

uint32_t FeedbackRecorder::PlaySoundRow(int32_t row, int32_t loop, float)
{
    Note("SoundRow", Numbers({static_cast<double>(row), static_cast<double>(loop)}));
    return 0;
}

void FeedbackRecorder::PlayInterfaceSound(int32_t player, int32_t kind, int32_t)
{
    Note("InterfaceSound", Numbers({static_cast<double>(player), static_cast<double>(kind)}));
}

uint32_t FeedbackRecorder::PlaySpeechEvent(int32_t event, const float*, int32_t)
{
    Note("SpeechEvent", Numbers({static_cast<double>(event)}));
    return 0;
}

int32_t FeedbackRecorder::LevelStep(enum LevelStep step, int32_t arg)
{
    Note("LevelStep", Numbers({static_cast<double>(step), static_cast<double>(arg)}));
    return 1;
}

void FeedbackRecorder::GeneralMessage(const Z_String& text)
{
    Note("GeneralMessage", text.GetUtf8());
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

void FeedbackRecorder::PushInputMode(int32_t mode)
{
    Note("PushInputMode", Numbers({static_cast<double>(mode)}));
}

void FeedbackRecorder::PopInputMode()
{
    Note("PopInputMode");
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
    Note("UpdateInterface", Numbers({static_cast<double>(now)}));
}

void FeedbackRecorder::UpdateCursor(uint32_t now)
{
    Note("UpdateCursor", Numbers({static_cast<double>(now)}));
}

void FeedbackRecorder::ClearFrameStatistics()
{
    Note("ClearFrameStatistics");
}

void FeedbackRecorder::GameWinners(int32_t team, int32_t winner)
{
    Note("GameWinners", Numbers({static_cast<double>(team), static_cast<double>(winner)}));
}

bool FeedbackRecorder::FindProfileChoices(const Z_String& name, ProfileChoices&)
{
    Note("FindProfileChoices", name.GetUtf8());
    return false;
}

// --- Mission scripts ---------------------------------------------------------------------

// --- Saved games -----------------------------------------------------------------------------
