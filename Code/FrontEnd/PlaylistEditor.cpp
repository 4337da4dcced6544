/*
 * Runs the playlist editing screen on a private copy of a profile's music block. SetTarget takes
 * the copy, OnOpen shows one clan's part of it, and the buttons change only the list controls.
 * SaveCurrent carries the controls back into the copy when the clan changes or the edits are
 * applied, and ApplyEdits then writes the whole copy over the caller's block. Leaving by OK or
 * Cancel ends a running preview first, and the close hook fires once the close action arrives.
 */
#include "FrontEnd/PlaylistEditor.h"

#include "Audio/MusicPlayer.h"
#include "Audio/SoundManager.h"
#include "Data/DatLoader.h"
#include "FrontEnd/FrontEndScreens.h"
#include "Game/GlobalObjects.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"

namespace {

constexpr uint32_t kTitle = 693;
constexpr uint32_t kClanCombo = 466;
constexpr uint32_t kAllTracks = 691;
constexpr uint32_t kPlaylist = 692;
constexpr uint32_t kShuffle = 690;
constexpr uint32_t kAdd = 684;
constexpr uint32_t kRemove = 689;
constexpr uint32_t kPlay = 686;
constexpr uint32_t kStop = 688;
constexpr uint32_t kDefaults = 195;
constexpr uint32_t kApply = 196;
constexpr uint32_t kOk = 687;
constexpr uint32_t kCancel = 685;
constexpr float kPreviewFade = 1.0f;
constexpr int32_t kActionClose = 1;

// Finds a control by id and checks its type before the static_cast, so a layout that lacks the
// control, or has another kind under that id, gives null instead of a bad cast.
template <typename T>
T* Control(const MenuScreen& s, uint32_t id, int32_t type)
{
    Z_Control* c = s.Find(id);
    return c != nullptr && c->GetType() == type ? static_cast<T*>(c) : nullptr;
}

}  // namespace

// --- The editor screen -----------------------------------------------------------------------

MusicPlaylistEditor& MusicPlaylistEditor::Get()
{
    // Never destroyed: the screen cache it refers to may be gone at exit.
    static MusicPlaylistEditor* editor = new MusicPlaylistEditor;
    return *editor;
}

// The block stays the caller's and must outlive the edits, because ApplyEdits writes through the
// pointer. Set it before the screen opens: the lists are filled in OnOpen, not here. A null block
// leaves the earlier target and copy as they were.
int32_t MusicPlaylistEditor::SetTarget(ProfileMusicSettings* block)
{
    if (block == nullptr)
        return 0;
    m_Target = block;
    m_Edit = *block;
    return 1;
}

void MusicPlaylistEditor::SetTitleColor(const Z_Color& colour)
{
    if (auto* title = Control<Z_Label>(*this, kTitle, ZCT_LABEL))
        title->SetTextColor(colour);
}

void MusicPlaylistEditor::FillCurrent()
{
    FillPlaylist(m_Edit, m_Clan, m_Names, Control<Z_ListBox>(*this, kPlaylist, ZCT_LISTBOX),
                 Control<Z_CheckBox>(*this, kShuffle, ZCT_CHECKBOX));
}

void MusicPlaylistEditor::SaveCurrent()
{
    const Z_CheckBox* shuffle = Control<Z_CheckBox>(*this, kShuffle, ZCT_CHECKBOX);
    SavePlaylist(m_Edit, m_Clan, m_Names, Control<Z_ListBox>(*this, kPlaylist, ZCT_LISTBOX),
                 shuffle != nullptr ? shuffle->m_Checked : 0);
}

void MusicPlaylistEditor::OnOpen()
{
    // A negative clan means none was chosen with SetClan; OnClosed puts -1 back, so each opening
    // without a new SetClan starts at clan 0.
    if (m_Clan < 0)
        m_Clan = 0;
    if (Z_Screen* s = GetScreen())
        s->SetFocus(nullptr);
    if (auto* shuffle = Control<Z_CheckBox>(*this, kShuffle, ZCT_CHECKBOX))
        shuffle->m_Checked = 0;
    // Combo rows are not clan numbers: PLAYLIST_COMBO_CLANS gives the clan of each row, so the row
    // to show is found by searching for m_Clan.
    if (auto* combo = Control<Z_ComboBox>(*this, kClanCombo, ZCT_COMBOBOX))
        for (int32_t row = 0; row < 4; ++row)
            if (PLAYLIST_COMBO_CLANS[row] == m_Clan)
                combo->SetSelection(row);
    FillCurrent();
    if (auto* all = Control<Z_ListBox>(*this, kAllTracks, ZCT_LISTBOX))
        all->SetSelection(0);
}

void MusicPlaylistEditor::OnComboChanged(Z_Control* control)
{
    if (control == nullptr || control->GetId() != kClanCombo || control->GetType() != ZCT_COMBOBOX)
        return;
    Z_ComboBox* combo = static_cast<Z_ComboBox*>(control);
    if (combo->GetList().GetSelection() < 0)
        combo->SetSelection(0);
    // Must run while m_Clan still names the clan being left; after the change the old clan's
    // tracks would be stored under the new one.
    SaveCurrent();
    const int32_t row = combo->GetList().GetSelection();
    m_Clan = row >= 0 && row < 4 ? PLAYLIST_COMBO_CLANS[row] : -1;
    FillCurrent();
}

void MusicPlaylistEditor::OnToggled(Z_Control* control)
{
    if (control != nullptr && control->GetId() == kShuffle && control->GetType() == ZCT_CHECKBOX)
        SoundManager::PlayUISound(-1, static_cast<Z_CheckBox*>(control)->m_Checked ? 8 : 9, 1);
}

void MusicPlaylistEditor::Add()
{
    AddSelectedTrack(Control<Z_ListBox>(*this, kAllTracks, ZCT_LISTBOX),
                     Control<Z_ListBox>(*this, kPlaylist, ZCT_LISTBOX));
}

void MusicPlaylistEditor::Remove()
{
    RemoveSelectedTrack(Control<Z_ListBox>(*this, kPlaylist, ZCT_LISTBOX));
}

void MusicPlaylistEditor::Play()
{
    const Z_ListBox* all = Control<Z_ListBox>(*this, kAllTracks, ZCT_LISTBOX);
    if (all == nullptr || all->GetSelection() < 0)
        return;
    // The preview takes over the shared music playlist: the list becomes the one selected track,
    // and what was playing fades out over a second.
    MusicPlayer::ClearPlaylist();
    MusicPlayer::AddTrack(static_cast<int32_t>(all->GetItemValue(static_cast<uint32_t>(all->GetSelection()))));
    MusicPlayer::StopAll(kPreviewFade);
    m_Preview = 1;
}

void MusicPlaylistEditor::Stop()
{
    // Only a preview started by Play is ended, so leaving the editor without one does not touch
    // the music.
    if (!m_Preview)
        return;
    MusicPlayer::ClearPlaylist();
    MusicPlayer::StopAll(kPreviewFade);
    m_Preview = 0;
}

// Replaces the copy for every clan, not just the shown one. The profile's block keeps its old
// contents until Apply or OK.
void MusicPlaylistEditor::Defaults()
{
    m_Edit = DefaultMusicSettings();
    FillCurrent();
}

void MusicPlaylistEditor::ApplyEdits()
{
    // The shown clan's edits live only in the controls until now; without this step the block
    // would get that clan's old list.
    SaveCurrent();
    if (m_Target != nullptr)
        *m_Target = m_Edit;
}

// Does nothing while the screen is opening or closing, so a second click cannot request another
// close.
void MusicPlaylistEditor::RequestLeave()
{
    if (IsOpening() || IsClosing())
        return;
    Stop();
    RequestClose(kActionClose);
}

void MusicPlaylistEditor::Cancel()
{
    RequestLeave();
}

void MusicPlaylistEditor::OnClick(uint32_t id)
{
    switch (id) {
    case kAdd:
        Add();
        break;
    case kRemove:
        Remove();
        break;
    case kPlay:
        Play();
        break;
    case kStop:
        Stop();
        break;
    case kDefaults:
        Defaults();
        break;
    case kApply:
        ApplyEdits();
        break;
    case kOk:
        ApplyEdits();
        RequestLeave();
        break;
    case kCancel:
        Cancel();
        break;
    default:
        break;
    }
}

// The screen is off the stack (its closed handler ran) when the action
// comes: the hook is taken here, once.
void MusicPlaylistEditor::OnAction(int32_t)
{
    // Cleared before the call, so the hook may install a new one without it being wiped
    // afterwards.
    void (*hook)() = m_CloseHook;
    m_CloseHook = nullptr;
    if (hook != nullptr)
        hook();
}

void MusicPlaylistEditor::OnClosed()
{
    if (Z_Screen* s = GetScreen())
        s->StopEffects();
    m_Clan = -1;
}

int32_t CreateMusicPlaylistEditor()
{
    MusicPlaylistEditor& editor = MusicPlaylistEditor::Get();
    if (!editor.LoadById(SCREEN_MUSIC_PLAYLIST))
        return 0;
    editor.m_Edit = ProfileMusicSettings{};
    editor.m_Names = MusicTrackNames();
    if (auto* all = Control<Z_ListBox>(editor, kAllTracks, ZCT_LISTBOX)) {
        all->Clear();
        // The item value is the track's index in m_Names; Play reads it back and hands it to the
        // music player as the track number.
        for (uint32_t t = 0; t < editor.m_Names.size(); ++t)
            all->AddItem(editor.m_Names[t], t);
    }
    FrontEndScreens::Register(SCREEN_MUSIC_PLAYLIST, &editor);
    return 1;
}
