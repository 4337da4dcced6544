// The console's player roster of skirmish and network games: one row per
// player with the name, the team number, a tick that sends the local
// player's chat to that player and one that ignores that player's chat; the
// recipients button (team, all or a hand-made set); the frame's slide.
#include <algorithm>
#include <string>

#include "Audio/SoundManager.h"
#include "Interface/Console.h"
#include "Interface/ConsoleControls.h"
#include "Interface/InterfaceManager.h"
#include "Interface/SortControlList.h"
#include "Models/TeamColors.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Interface/PlayerProfileManager.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "gui/Z_Button.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_Label.h"
#include "gui/Z_Screen.h"
#include "gui/Z_StateButton.h"

namespace {

// Keeps the roster's state in one file-wide table, sRoster, and mirrors it in console controls
// found by fixed ids. Building settles the recipients choice first and fills the rows afterwards,
// because a row's send tick depends on that choice. Opening and closing start in
// TogglePlayerRoster, which records a direction; UpdateRosterSlide then moves the frame on later
// calls and, at the end, brings up the contents or hides the frame. Clicks arrive through OnToggle
// and OnTab, which copy a control's new state into the table. The chat queries read the table and
// not the controls.
constexpr uint32_t kRosterRows = 8;
constexpr uint32_t kRosterSlide = 200;  // ms
constexpr float kRosterShownY = 1.0f;
constexpr float kRosterRowHeight = 0.04f;
constexpr uint32_t kRecipientsButton = 152;
constexpr uint32_t kRosterSlideButton = 55;
// The order matters: the first id is the frame that sets the height, and the other two follow it
// at sRoster.offsets[0] and offsets[1].
constexpr uint32_t kFrameControls[3] = {4, 3, 2};

// What one row shows. The number is the player's team from the game setup, with 0 meaning no team;
// ignored and send repeat the row's two ticks so that chat code need not ask the controls.
struct RosterEntry
{
    int32_t slot = -1;
    Z_String name;
    int32_t number = -1;
    int32_t ignored = 0;
    int32_t send = 0;
};

// Entries are indexed by row, while rowOf and the bits of chatFiltered are indexed by player.
// Convert with rowOf before touching an entry on behalf of a player.
struct RosterState
{
    RosterEntry entries[kRosterRows];
    uint32_t count = 0;
    // -1 marks a player without a row, and loops over players must skip it before indexing
    // entries.
    int32_t rowOf[kRosterRows] = {-1, -1, -1, -1, -1, -1, -1, -1};
    float offsets[2] = {0, 0};
    int32_t recipients = -1;  // 0 team, 1 all, -1 neither
    int32_t shown = 0;
    int32_t sliding = 0;
    // Direction of the current slide, copied from m_RosterOpen on each toggle: 1 moves the frame
    // towards its shown height, 0 towards the hidden one.
    int32_t opening = 0;
    // 0 means the slide has no start time yet; the next UpdateRosterSlide stamps it.
    uint32_t slideStart = 0;
    float shownY = kRosterShownY;
    float y = kRosterShownY;    // where SetRosterY put the frame
    uint32_t chatFiltered = 0;  // ignore ticks by player, kept across rebuilds
};

RosterState sRoster;

Z_Control* NameLabel(uint32_t row)
{
    return Console::FindControl(153 + row);
}
Z_Control* NumberLabel(uint32_t row)
{
    return Console::FindControl(101 + row);
}
Z_Control* SendTick(uint32_t row)
{
    return Console::FindControl(142 + row);
}
// The eight ignore ticks take ids 133 to 140 and the send ticks 142 to 149. OnToggle decodes the
// same ranges, so a change here must be made there too.
Z_Control* IgnoreTick(uint32_t row)
{
    return Console::FindControl(133 + row);
}
Z_Control* ExtraControl(uint32_t row)
{
    return Console::FindControl(117 + row);
}

// A two-state control's state, whatever kind of control holds it.
int32_t TickState(const Z_Control* c)
{
    if (c == nullptr)
        return 0;
    switch (c->GetType()) {
    // A state button gives its raw state, which OnTab relies on to tell team (0) from all (1); the
    // other kinds give just 0 or 1.
    case ZCT_STATEBUTTON:
        return static_cast<int32_t>(static_cast<const Z_StateButton*>(c)->GetState());
    case ZCT_BUTTON:
        return static_cast<const Z_Button*>(c)->IsToggled() ? 1 : 0;
    case ZCT_CHECKBOX:
        return static_cast<const Z_CheckBox*>(c)->m_Checked != 0 ? 1 : 0;
    default:
        return 0;
    }
}

void SetTick(Z_Control* c, int32_t on)
{
    if (c == nullptr)
        return;
    switch (c->GetType()) {
    case ZCT_STATEBUTTON:
        static_cast<Z_StateButton*>(c)->SetState(static_cast<uint32_t>(on));
        break;
    case ZCT_BUTTON:
        // A button can only be flipped, so it is toggled just when its state differs; flipping it
        // regardless would turn a tick that is already right into the wrong one.
        if ((static_cast<Z_Button*>(c)->IsToggled() ? 1 : 0) != (on != 0 ? 1 : 0))
            c->Toggle();
        break;
    case ZCT_CHECKBOX:
        static_cast<Z_CheckBox*>(c)->m_Checked = on != 0 ? 1u : 0u;
        break;
    default:
        break;
    }
}

// Stores the choice and sets the button to match. With -1 the button keeps its present picture,
// since a negative state cast to unsigned would become a huge number.
void SetRecipients(int32_t state)
{
    sRoster.recipients = state;
    Z_Control* c = Console::FindControl(kRecipientsButton);
    if (c != nullptr && c->GetType() == ZCT_STATEBUTTON && state >= 0)
        static_cast<Z_StateButton*>(c)->SetState(static_cast<uint32_t>(state));
}

// Gives 0 when there is no valid local player. Callers test for 0 before comparing teams, so that
// players without a team are not taken for allies of each other.
int32_t LocalTeam()
{
    const int32_t local = PlayerManager::GetLocalPlayer();
    return local >= 0 && local < static_cast<int32_t>(GAME_SETUP_SLOTS) ? gGameSetup.m_Slots[local].m_Team : 0;
}

int32_t PlayersInGame()
{
    int32_t n = 0;
    for (uint32_t p = 0; p < kRosterRows; ++p)
        n += gGameSetup.m_Slots[p].m_bUsed != 0 ? 1 : 0;
    return n;
}

// Finds a player's row entry, or nullptr when the player is out of range, the setup slot is unused
// at this moment, or no row was assigned. The chat queries turn nullptr into 0.
RosterEntry* EntryOf(int32_t player)
{
    if (player < 0 || player >= static_cast<int32_t>(kRosterRows) || gGameSetup.m_Slots[player].m_bUsed == 0)
        return nullptr;
    const int32_t row = sRoster.rowOf[player];
    return row >= 0 ? &sRoster.entries[row] : nullptr;
}

// Changes the entry and its tick together. Setting just one would let the screen disagree with who
// receives the chat.
void SetSend(uint32_t row, int32_t on)
{
    sRoster.entries[row].send = on;
    SetTick(SendTick(row), on);
}

uint32_t RealNow()
{
    return static_cast<uint32_t>(gRealTimer.GetTime());
}

void ShowFrame(bool show)
{
    for (uint32_t id : kFrameControls)
        ShowId(id, show);
}

}  // namespace

void Console::ResetRoster()
{
    // The filter bits are saved before the whole state is overwritten with defaults, then put
    // back.
    const uint32_t filtered = sRoster.chatFiltered;
    sRoster = RosterState();
    sRoster.chatFiltered = filtered;
    // Closed with its frame: a roster left open in the last game would take
    // the next game's first press of its button to close what is not shown.
    m_RosterOpen = 0;
}

void Console::BuildPlayerRoster()
{
    const int32_t mode = gGameOptions.GetGameMode();
    if (mode == GAME_MODE_CAMPAIGN || mode == GAME_MODE_TUTORIAL) {
        // These modes have no roster, so its button is taken away and nothing else is built.
        ShowActiveId(kRosterSlideButton, false);
        return;
    }
    // One absent control abandons the build before any state changes. The code below counts on
    // this when it uses controls 4, 3 and 2 without testing them again.
    for (uint32_t id : {4u, 3u, 2u, kRosterSlideButton, kRecipientsButton, 141u, 489u})
        if (FindControl(id) == nullptr)
            return;
    // The recipients choice stored with the local player's profile.
    const int32_t local = PlayerManager::GetLocalPlayer();
    PlayerProfile profile;
    int32_t stored = -1;
    if (local >= 0 && local < static_cast<int32_t>(GAME_SETUP_SLOTS) &&
        PlayerProfileManager::FindProfile(profile, gGameSetup.m_Slots[local].m_Name) != nullptr)
        stored = static_cast<int32_t>(profile.GetConsoleOption());
    // Must come before the rows are filled, because SetRosterRow asks GetRecipientsState for the
    // default send tick. A stored option other than 0 or 1 becomes -1.
    SetRecipients(stored == 0 || stored == 1 ? stored : -1);
    SetTick(FindControl(141), gGameSetup.m_ChatSound != 0 ? 1 : 0);
    ShowActiveId(kRosterSlideButton, true);
    ShowPlayerRoster(0);
    // The distances are measured from where the controls stand now, so that SetRosterY can move
    // the three as one piece.
    const float frameY = FindControl(4)->GetY();
    sRoster.offsets[0] = FindControl(3)->GetY() - frameY;
    sRoster.offsets[1] = FindControl(2)->GetY() - frameY;
    sRoster.count = 0;
    for (int32_t slot = static_cast<int32_t>(kRosterRows) - 1; slot >= 0; --slot) {
        if (gGameSetup.m_Slots[slot].m_bUsed == 0) {
            sRoster.rowOf[slot] = -1;
            continue;
        }
        SetRosterRow(sRoster.count, slot);
        sRoster.rowOf[slot] = static_cast<int32_t>(sRoster.count);
        ++sRoster.count;
    }
    sRoster.shownY = static_cast<float>(kRosterRows - sRoster.count) * kRosterRowHeight +
                     (m_pLayout != nullptr ? m_pLayout->base : 0.18f);
}

// Fills one row from a setup slot: entry, name in the player's colour, team number and both ticks.
// An out-of-range row or slot is ignored.
void Console::SetRosterRow(uint32_t row, int32_t slot)
{
    if (row >= kRosterRows || slot < 0 || slot >= static_cast<int32_t>(GAME_SETUP_SLOTS))
        return;
    const GameSetupSlot& s = gGameSetup.m_Slots[slot];
    RosterEntry& e = sRoster.entries[row];
    e.slot = slot;
    e.name = s.m_Name;
    e.number = s.m_Team;
    e.ignored = 0;
    if (Z_Control* name = NameLabel(row); name != nullptr && name->GetType() == ZCT_LABEL) {
        static_cast<Z_Label*>(name)->SetText(e.name);
        static_cast<Z_Label*>(name)->SetTextColor(gTeamColors.GetColor(s.m_Colour));
    }
    if (Z_Control* number = NumberLabel(row); number != nullptr && number->GetType() == ZCT_LABEL)
        static_cast<Z_Label*>(number)->SetText(e.number != 0 ? Z_String(std::to_string(e.number).c_str()) : Z_String());
    SetTick(IgnoreTick(row), 0);
    const int32_t team = LocalTeam();
    // The default is to send to oneself and one's team, or to everybody when the choice is all.
    // With the local player on team 2, a team 2 player gets 1 and a team 3 player 0; with local
    // team 0, only the local player gets 1.
    const int32_t send =
        GetRecipientsState() == 1 || slot == PlayerManager::GetLocalPlayer() || (team != 0 && e.number == team) ? 1 : 0;
    SetSend(row, send);
    sRoster.rowOf[slot] = static_cast<int32_t>(row);
    sRoster.count = std::max(sRoster.count, row + 1);
}

// --- Slide -----------------------------------------------------------------------------------

void Console::TogglePlayerRoster()
{
    m_RosterOpen = m_RosterOpen ? 0 : 1;
    sRoster.opening = m_RosterOpen;
    // Example of the reversal below: a slide begun at 1000 and reversed at 1050 gets the start
    // 2100 - 200 - 1000 = 900. It then counts as 150 ms old, and 150 ms in the new direction is
    // the same height as 50 ms in the old one.
    const uint32_t now = RealNow();
    ShowRosterFrame();
    // A slide under way continues from the mirrored point of the old one.
    sRoster.slideStart = sRoster.sliding ? 2 * now - kRosterSlide - sRoster.slideStart : 0;
    // Closing removes the rows before the frame moves; opening adds them only once the slide has
    // ended. This call also resets the shown flag that ShowRosterFrame has just set.
    if (!sRoster.opening)
        ShowPlayerRoster(0);
    sRoster.sliding = 1;
}

void Console::UpdateRosterSlide(uint32_t)
{
    if (!sRoster.sliding)
        return;
    const uint32_t now = RealNow();
    // The time starts at the first update after the toggle, so a delay between the two does not
    // eat into the slide.
    if (sRoster.slideStart == 0)
        sRoster.slideStart = now;
    const float hidden = m_pLayout != nullptr ? m_pLayout->rosterHiddenY : 0.72f;
    if (now < sRoster.slideStart + kRosterSlide) {
        // The fraction runs from 0 to 1 over 200 ms. With a hidden height of 0.72, 50 ms into
        // opening gives 1 + (0.72 - 1) * 0.75 = 0.79, and 50 ms into closing gives 0.93.
        const float f = static_cast<float>(now - sRoster.slideStart) / static_cast<float>(kRosterSlide);
        SetRosterY(kRosterShownY + (hidden - kRosterShownY) * (sRoster.opening ? 1.0f - f : f));
        return;
    }
    // Sets the exact end height, since the last update before the end will usually have stopped a
    // little short of it.
    SetRosterY(sRoster.opening ? kRosterShownY : hidden);
    sRoster.sliding = 0;
    if (sRoster.opening)
        ShowPlayerRoster(1);
    else
        HideRosterFrame();
}

// Without the frame control this answers with the height last asked of SetRosterY, which starts at
// 1.0.
float Console::GetRosterY()
{
    const Z_Control* frame = FindControl(4);
    return frame != nullptr ? frame->GetY() : sRoster.y;
}

// Records the height even when a control is absent, but then moves none of the three, so they are
// not pulled apart.
void Console::SetRosterY(float y)
{
    sRoster.y = y;
    Z_Control* frame = FindControl(kFrameControls[0]);
    Z_Control* first = FindControl(kFrameControls[1]);
    Z_Control* second = FindControl(kFrameControls[2]);
    if (frame == nullptr || first == nullptr || second == nullptr)
        return;
    frame->SetPosition(frame->GetX(), y);
    first->SetPosition(first->GetX(), y + sRoster.offsets[0]);
    second->SetPosition(second->GetX(), y + sRoster.offsets[1]);
}

// Makes the frame visible and switches the screen's tooltips off. HideRosterFrame is the
// counterpart that switches them on again, so the two must stay paired.
void Console::ShowRosterFrame()
{
    ShowFrame(true);
    sRoster.shown = 1;
    if (Z_Screen* screen = GetScreen())
        screen->m_TooltipsOn = 0;
}

void Console::HideRosterFrame()
{
    ShowFrame(false);
    sRoster.shown = 0;
    if (Z_Screen* screen = GetScreen())
        screen->m_TooltipsOn = 1;
}

void Console::ShowPlayerRoster(int32_t show)
{
    // Set before the screen test, so the flag follows the request even when there is no screen to
    // draw on.
    sRoster.shown = show;
    Z_Screen* screen = GetScreen();
    if (screen == nullptr)
        return;
    for (uint32_t id : kFrameControls) {
        if (Z_Control* c = FindControl(id)) {
            if (show)
                screen->ActivateControl(c);
            else
                screen->DeactivateControl(c);
        }
    }
    ShowActiveId(kRecipientsButton, show != 0);
    ShowActiveId(141, show != 0);
    ShowId(489, show != 0);
    // Showing stops at the filled rows; hiding goes through all eight, so rows left from a longer
    // roster disappear as well.
    for (uint32_t row = 0; row < (show ? sRoster.count : kRosterRows); ++row)
        for (Z_Control* c : {NameLabel(row), NumberLabel(row), SendTick(row), IgnoreTick(row), ExtraControl(row)})
            ShowActive(c, show != 0);
    m_ListsChanged = 1;
}

// Already 1 while the frame slides open and already 0 while it slides shut, so it does not tell
// whether the rows are visible yet.
int32_t Console::IsRosterShown()
{
    return sRoster.shown;
}

// --- Recipients --------------------------------------------------------------------------------

int32_t Console::IsChatRecipient(int32_t player)
{
    const RosterEntry* e = EntryOf(player);
    return e != nullptr ? e->send : 0;
}

int32_t Console::IsChatIgnored(int32_t player)
{
    const RosterEntry* e = EntryOf(player);
    return e != nullptr ? e->ignored : 0;
}

// A player is filtered by the row's ignore tick or by the kept bit. The bit also answers for a
// player who has no row.
bool Console::IsChatFiltered(int32_t player)
{
    if (IsChatIgnored(player))
        return true;
    return player >= 0 && player < 32 && (sRoster.chatFiltered >> player & 1u) != 0;
}

void Console::SetChatFiltered(int32_t player, bool filtered)
{
    if (player < 0 || player >= 32)
        return;
    // Player 3 has the bit 1 << 3 = 8. The range test above keeps the shift below the 32 bits of
    // the mask.
    const uint32_t bit = 1u << player;
    sRoster.chatFiltered = filtered ? (sRoster.chatFiltered | bit) : (sRoster.chatFiltered & ~bit);
    if (RosterEntry* e = EntryOf(player)) {
        e->ignored = filtered ? 1 : 0;
        SetTick(IgnoreTick(static_cast<uint32_t>(sRoster.rowOf[player])), e->ignored);
    }
}

// Ticks the local player and the teammates and clears everybody else. It leaves the stored choice
// alone; OnTab has set that beforehand.
void Console::CheckTeamRecipients()
{
    const int32_t team = LocalTeam(), local = PlayerManager::GetLocalPlayer();
    for (int32_t p = 0; p < static_cast<int32_t>(kRosterRows); ++p) {
        const int32_t row = sRoster.rowOf[p];
        if (row < 0)
            continue;
        const RosterEntry& e = sRoster.entries[row];
        SetSend(static_cast<uint32_t>(row), p == local || (team != 0 && e.number == team) ? 1 : 0);
    }
}

void Console::CheckAllRecipients()
{
    for (uint32_t row = 0; row < sRoster.count; ++row)
        SetSend(row, 1);
}

// Works the choice back out of the ticks after one was changed by hand, so the button shows team
// or all again as soon as the ticks amount to it.
void Console::UpdateRecipientsButton()
{
    const int32_t team = LocalTeam(), local = PlayerManager::GetLocalPlayer();
    bool teamOnly = true, outsider = false;
    int32_t count = 0;
    for (int32_t p = 0; p < static_cast<int32_t>(kRosterRows); ++p) {
        const int32_t row = sRoster.rowOf[p];
        if (row < 0)
            continue;
        const RosterEntry& e = sRoster.entries[row];
        if (p == local) {
            // Without the local player's own tick the choice cannot be team, so the remaining rows
            // need no look.
            if (!e.send) {
                teamOnly = false;
                break;
            }
            ++count;
        } else if (team == 0 || e.number != team) {
            if (e.send) {
                ++count;
                outsider = true;
            }
        } else if (e.send) {
            ++count;
        } else {
            teamOnly = false;
        }
    }
    // Say the local player and A are on team 1 and B on team 2. Ticks on the first two give team;
    // on all three, count 3 equals the players in game and gives all; on the local player and B,
    // neither. Team is tested first, so it wins when everybody is on one team.
    if (teamOnly && !outsider)
        SetRecipients(0);
    else if (count == PlayersInGame())
        SetRecipients(1);
    else
        SetRecipients(-1);
}

// Turns the internal -1 into 2, so callers see 0 for team, 1 for all and 2 for a hand-made set.
int32_t Console::GetRecipientsState()
{
    return sRoster.recipients == 0 ? 0 : (sRoster.recipients == 1 ? 1 : 2);
}

void Console::OnToggle(Z_Control* control)
{
    if (control == nullptr)
        return;
    // Read as the new state, so the control must have changed before this handler is called.
    const int32_t on = TickState(control);
    SoundManager::PlayUISound(PlayerManager::GetLocalPlayer(), on ? 8 : 9, 0);
    const uint32_t id = control->GetId();
    if (id >= 133 && id <= 140) {
        // The row is the distance from the first id of the range: 135 is row 2.
        sRoster.entries[id - 133].ignored = on;
    } else if (id == 141) {
        gGameSetup.m_ChatSound = static_cast<uint32_t>(on);
    } else if (id >= 142 && id <= 149) {
        sRoster.entries[id - 142].send = on;
        UpdateRecipientsButton();
    }
}

void Console::OnTab(Z_Control* control)
{
    if (control == nullptr)
        return;
    SoundManager::PlayUISound(PlayerManager::GetLocalPlayer(), 8, 0);
    const int32_t state = TickState(control);
    // Stored directly instead of through SetRecipients, as the button already shows this state. A
    // state other than 0 or 1 leaves the ticks as they are.
    sRoster.recipients = state;
    if (state == 0)
        CheckTeamRecipients();
    else if (state == 1)
        CheckAllRecipients();
}

// Draws a line through the name of each listed player who is now an observer. It needs the roster
// shown and a line routine present.
void Console::StrikeDefeatedPlayers()
{
    if (!sRoster.shown || RastDrawLineStrip == nullptr)
        return;
    uint32_t sw = 0, sh = 0;
    Z_GetScreenSize(&sw, &sh);
    const float W = static_cast<float>(sw), H = static_cast<float>(sh);
    for (uint32_t row = 0; row < sRoster.count; ++row) {
        const Player* p = PlayerManager::GetPlayer(sRoster.entries[row].slot);
        const Z_Control* label = NameLabel(row);
        if (p == nullptr || label == nullptr || !p->IsObserver())
            continue;
        // The rasterizer reads this struct as raw vertex data, so the order and size of the fields
        // must not change.
        struct
        {
            float x, y, z, rhw;
            uint32_t diffuse;
        } line[2];
        // Controls are placed in fractions of the screen and the line in pixels. A label at 0.5
        // with height 0.04 on a screen 600 high is struck at 0.52 * 600 = 312.
        const float y = (label->GetY() + label->GetHeight() * 0.5f) * H;
        line[0] = {label->GetX() * W, y, label->GetZ(), 1.000001f, label->GetColor().packed};
        line[1] = {(label->GetX() + label->GetWidth()) * W, y, label->GetZ(), 1.000001f, label->GetColor().packed};
        RastDrawLineStrip(line, 2, 0x44);
    }
}
