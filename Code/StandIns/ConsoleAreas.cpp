// Stand-in for the console's minimap area (markers, alerts, status line) and
// its player roster: nothing is marked, no roster is shown. The alerts and
// chat filter that callers record are in UnitNotices.cpp and
// LevelServices.cpp.
#include "Interface/Console.h"

void Console::Render()
{}
void Console::AddFireAlert(Building*)
{}
void Console::RemoveFireAlert(Building*)
{}
void Console::AddJumpPoint(const Z_Vector&)
{}
void Console::JumpToNextPoint()
{}
void Console::JumpToNextAttack()
{}
// With no alerts kept, this answers 0, in step with CountAlerts and GetJumpPointCount.
int32_t Console::HasActiveAttackAlert()
{
    return 0;
}
int32_t Console::IsMinimapDragging()
{
    return 0;
}
void Console::UpdateTimers(uint32_t)
{}
void Console::ResetMinimapArea()
{}
// The minimap mouse handlers all return 0 and touch no state, while the two draw handlers below
// return 1.
int Console::OnMinimapMouseDown(float, float, uint32_t, Z_Screen*)
{
    return 0;
}
int Console::OnMouseUp(float, float, uint32_t, Z_Screen*)
{
    return 0;
}
int Console::OnMinimapCommand(float, float, uint32_t, Z_Screen*)
{
    return 0;
}
int Console::OnMinimapAttackCommand(float, float, uint32_t, Z_Screen*)
{
    return 0;
}
int Console::OnMinimapDrag(float, float, uint32_t, Z_Screen*)
{
    return 0;
}
int Console::OnPostDraw(uint32_t, Z_Screen*)
{
    return 1;
}
int Console::OnDrawTooltip(uint32_t, Z_Screen*)
{
    return 1;
}
void Console::DrawMinimapView()
{}
void Console::DrawStatusLine()
{}
int32_t Console::CountAlerts(uint32_t)
{
    return 0;
}
uint32_t Console::GetJumpPointCount()
{
    return 0;
}
// Returns the origin for whatever index is given. Since GetJumpPointCount is 0, a loop bounded by
// the count does not get here.
Z_Vector Console::GetJumpPoint(uint32_t)
{
    return Z_Vector(0.0f, 0.0f, 0.0f);
}

void Console::BuildPlayerRoster()
{}
void Console::SetRosterRow(uint32_t, int32_t)
{}
void Console::TogglePlayerRoster()
{
    // Only the flag flips; no frame is shown or moved, and IsRosterShown keeps answering 0
    // whatever the flag holds.
    m_RosterOpen = m_RosterOpen ? 0 : 1;
}
void Console::UpdateRosterSlide(uint32_t)
{}
void Console::ShowPlayerRoster(int32_t)
{}
void Console::ShowRosterFrame()
{}
void Console::HideRosterFrame()
{}
void Console::SetRosterY(float)
{}
// Every player counts as a recipient, whatever the roster's check boxes would say, because the
// recipient calls below keep no state.
int32_t Console::IsChatRecipient(int32_t)
{
    return 1;
}
// Defers to the chat filter kept outside the roster and turns its answer into 0 or 1.
int32_t Console::IsChatIgnored(int32_t player)
{
    return IsChatFiltered(player) ? 1 : 0;
}
void Console::CheckTeamRecipients()
{}
void Console::CheckAllRecipients()
{}
void Console::UpdateRecipientsButton()
{}
int32_t Console::GetRecipientsState()
{
    // The same fixed answer whatever CheckTeamRecipients or CheckAllRecipients was asked to do.
    return -1;
}
void Console::OnToggle(Z_Control*)
{}
void Console::OnTab(Z_Control*)
{}
void Console::StrikeDefeatedPlayers()
{}
int32_t Console::IsRosterShown()
{
    return 0;
}
float Console::GetRosterY()
{
    // The roster rests at the layout's hidden position. Without a layout the answer is 0, which
    // avoids reading through a null pointer.
    return m_pLayout != nullptr ? m_pLayout->rosterHiddenY : 0.0f;
}
void Console::ResetRoster()
{
    // Clears the flag outright, so the next toggle opens the roster whatever its state was before.
    m_RosterOpen = 0;
}
