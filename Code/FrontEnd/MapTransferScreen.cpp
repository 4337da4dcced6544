/*
 * Shows the running file transfers as rows spread over six parallel list boxes and lets one be
 * cancelled. Each frame Refresh copies the transfers into m_Cache and rebuilds the boxes from it,
 * carrying the selection over by transfer id. A cancel goes from AskCancel through a question box
 * to OnCancelAnswer and CancelSelected, which reads the selection afresh, because the lists may
 * have been rebuilt while the question was up.
 */
#include "FrontEnd/MapTransferScreen.h"

#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MenuControls.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/SettingsTexts.h"
#include "NetGame/NetGameManager.h"
#include "Game/GameSetup.h"
#include "gui/Z_ListBox.h"

namespace {

constexpr uint32_t kTransferStateTexts[3] = {328, 329, 336};
constexpr uint32_t kTextCancelTransfer = 335;
// The order must match the cells array in Refresh, which puts cell c into list c.
constexpr uint32_t kTransferLists[] = {TRANSFER_IDS,   TRANSFER_PLAYERS, TRANSFER_STATES,
                                       TRANSFER_FILES, TRANSFER_SIZES,   TRANSFER_PROGRESS};
// A cancelled transfer's reason as the session passes it on.
constexpr uint32_t kCancelledByHost = 1;

TransferSource sTransferSource = nullptr;

void NetworkTransfers(SessionTransferCallback callback, void* user)
{
    gNetGameManager.EnumerateTransfers(callback, user);
}

// Any answer but yes leaves the transfer running.
void OnCancelAnswer(int32_t result, void*)
{
    if (result == MENU_BOX_YES)
        MapTransferScreen::Get().CancelSelected();
}

}  // namespace

MapTransferScreen& MapTransferScreen::Get()
{
    // Never destroyed: the screen cache it refers to may be gone at exit.
    static MapTransferScreen* screen = new MapTransferScreen;
    return *screen;
}

void MapTransferScreen::SetTransferSource(TransferSource source)
{
    sTransferSource = source;
}

// The result indexes kTransferStateTexts. With a size of 1000, done 0 gives 0, done 400 gives 1
// and done 1000 gives 2. Zero is tested first, so an empty file stays at 0.
uint32_t MapTransferScreen::StateOf(const SessionTransfer& t)
{
    if (t.done == 0)
        return 0;
    return t.done >= t.size ? 2u : 1u;
}

void MapTransferScreen::Refresh()
{
    Z_Screen* screen = GetScreen();
    if (screen == nullptr)
        return;
    Z_ListBox* ids = FindListBox(screen, TRANSFER_IDS);
    // Held in 64 bits so that -1, no selection, cannot equal any 32-bit transfer id.
    int64_t remembered = -1;
    if (ids != nullptr && ids->GetSelection() >= 0)
        remembered = ids->GetItemValue(static_cast<uint32_t>(ids->GetSelection()));
    for (uint32_t id : kTransferLists)
        if (Z_ListBox* list = FindListBox(screen, id))
            list->Clear();
    // The lambda captures nothing, so it converts to the plain callback type; the cache reaches it
    // through the user pointer.
    m_Cache.clear();
    (sTransferSource != nullptr ? sTransferSource : NetworkTransfers)(
        [](const SessionTransfer& t, void* user) { static_cast<std::vector<SessionTransfer>*>(user)->push_back(t); },
        &m_Cache);
    int32_t selected = -1;
    for (size_t i = 0; i < m_Cache.size(); ++i) {
        const SessionTransfer& t = m_Cache[i];
        Z_String file;
        file.AssignUtf8(t.name);
        // Sizes are shown in thousands of bytes, rounded down: 1250000 of 2500000 gives total 2500
        // and progress 0.5, shown as "1250 / 2500" and "0.5". A size of 0 shows progress 0.0
        // instead of dividing by zero.
        const uint64_t total = t.size / 1000;
        const double progress = t.size != 0 ? static_cast<double>(t.done) / static_cast<double>(t.size) : 0.0;
        // A player number beyond the set-up slots gets an empty name rather than a read past the
        // array.
        const Z_String player = t.player < GAME_SETUP_SLOTS ? gGameSetup.m_Slots[t.player].m_Name : Z_String();
        const Z_String cells[6] = {Z_String("%u", t.id),
                                   player,
                                   SettingsTexts::Text(kTransferStateTexts[StateOf(t)]),
                                   file,
                                   Z_String("%llu / %llu", static_cast<unsigned long long>(total * progress),
                                            static_cast<unsigned long long>(total)),
                                   Z_String("%.1f", progress)};
        // Every cell carries the transfer id as its item value; Refresh and CancelSelected
        // recognise a row by it.
        for (size_t c = 0; c < 6; ++c)
            if (Z_ListBox* list = FindListBox(screen, kTransferLists[c]))
                list->AddItem(cells[c], t.id);
        // Stays -1 when the remembered transfer has ended, which clears the selection and disables
        // the cancel button below.
        if (static_cast<int64_t>(t.id) == remembered)
            selected = static_cast<int32_t>(i);
    }
    if (ids != nullptr)
        ids->SetSelection(selected);
    if (selected >= 0)
        screen->EnableControl(Find(TRANSFER_CANCEL));
    else
        screen->DisableControl(Find(TRANSFER_CANCEL));
    m_ScrollPosition = -1.0f;
    FollowListScroll(screen, TRANSFER_IDS,
                     {TRANSFER_PLAYERS, TRANSFER_STATES, TRANSFER_FILES, TRANSFER_SIZES, TRANSFER_PROGRESS},
                     &m_ScrollPosition);
    SortLists();
}

void MapTransferScreen::AskCancel()
{
    Z_ListBox* ids = FindListBox(GetScreen(), TRANSFER_IDS);
    if (ids == nullptr || ids->GetSelection() < 0)
        return;
    GetScreen()->SetFocus(nullptr);
    ShowMenuBox(MENU_BOX_QUESTION, 1, SettingsTexts::Text(kTextCancelTransfer), OnCancelAnswer);
}

void MapTransferScreen::CancelSelected()
{
    Z_Screen* screen = GetScreen();
    Z_ListBox* ids = FindListBox(screen, TRANSFER_IDS);
    if (ids == nullptr || ids->GetSelection() < 0)
        return;
    const uint32_t row = static_cast<uint32_t>(ids->GetSelection());
    const uint32_t id = ids->GetItemValue(row);
    // The row number counts only in the list boxes. The cache is searched by id, so the two orders
    // need not agree, and an id it lacks ends the call with nothing changed.
    size_t found = 0;
    while (found < m_Cache.size() && m_Cache[found].id != id)
        ++found;
    if (found == m_Cache.size())
        return;
    const SessionTransfer t = m_Cache[found];
    for (uint32_t list : kTransferLists)
        if (Z_ListBox* l = FindListBox(screen, list)) {
            l->RemoveItem(row);
            // The row that moves up into the gap becomes selected, or the new last row when the
            // last one went: removing row 2 of 3 leaves two rows, so row 1 is selected.
            if (list == TRANSFER_IDS && l->GetRowCount() > 0)
                l->SetSelection(static_cast<int32_t>(row < l->GetRowCount() ? row : l->GetRowCount() - 1));
        }
    if (ids->GetRowCount() > 0)
        screen->EnableControl(Find(TRANSFER_CANCEL));
    else
        screen->DisableControl(Find(TRANSFER_CANCEL));
    gNetGameManager.CancelTransfer(t.id, kCancelledByHost);
    Z_String file;
    file.AssignUtf8(t.name);
    // Only cancelling the file of the map now set up drops the player. The range check comes
    // before the cast to 16 bits, so a large number cannot wrap to another player's slot.
    if (file == gGameSetup.m_MapName && t.player < NET_PLAYER_SLOTS)
        gNetGameManager.DropPlayer(static_cast<uint16_t>(t.player));
    m_Cache.erase(m_Cache.begin() + static_cast<ptrdiff_t>(found));
}

void MapTransferScreen::OnOpen()
{
    m_ScrollPosition = 0.0f;
    Refresh();
}

void MapTransferScreen::OnFrame(uint32_t)
{
    Refresh();
}

void MapTransferScreen::OnClick(uint32_t id)
{
    if (IsOpening() || IsClosing())
        return;
    if (id == TRANSFER_CANCEL)
        AskCancel();
    else if (id == TRANSFER_BACK)
        RequestClose(0);
}

void MapTransferScreen::OnCancel()
{
    RequestClose(0);
}

void MapTransferScreen::OnAction(int32_t)
{
    GetScreen()->DeactivateAll();
    // A message box that is up is dismissed before the room page opens and shown again afterwards,
    // so that the box comes up last.
    const bool boxUp = MessageBoxScreen::IsUp();
    if (boxUp)
        MessageBoxScreen::Dismiss();
    Lobby::OpenRoomPage();
    if (boxUp)
        MessageBoxScreen::Show();
}

void MapTransferScreen::OnListSelected(Z_Control*)
{}

void MapTransferScreen::OnClosed()
{
    if (Z_Screen* screen = GetScreen())
        screen->StopEffects();
    m_Cache.clear();
}

int32_t CreateMapTransferScreen()
{
    MapTransferScreen& s = MapTransferScreen::Get();
    if (s.GetScreen() == nullptr && !s.LoadById(SCREEN_MAP_TRANSFER))
        return 0;
    FrontEndScreens::Register(SCREEN_MAP_TRANSFER, &s);
    // A double click does not pass through OnClick, so the test for an opening or closing screen
    // is repeated here.
    s.GetScreen()->m_Callbacks.listDoubleClick = [](Z_Control* c, Z_Screen*) -> int {
        MapTransferScreen& t = MapTransferScreen::Get();
        if (c != nullptr && c->GetId() == TRANSFER_IDS && !t.IsOpening() && !t.IsClosing())
            t.AskCancel();
        return 1;
    };
    return 1;
}
