/*
 * Runs the playlist editor's functions on list boxes and a check box directly, without starting
 * the game. One test takes rows through a settings block and back, the other moves tracks between
 * two lists. Rows carry a track's index in kNames as their number.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontEnd/PlaylistEditor.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ListBox.h"

namespace {

const std::vector<Z_String> kNames = {Z_String("Dawn"), Z_String("Tide"), Z_String("Ember"), Z_String("Rain")};

std::vector<std::string> Rows(const Z_ListBox& list)
{
    std::vector<std::string> rows;
    for (uint32_t i = 0; i < list.GetRowCount(); ++i) {
        Z_String text;
        list.GetItemText(i, text);
        rows.push_back(text.GetUtf8());
    }
    return rows;
}

TEST(PlaylistEditorTest, APlaylistSurvivesASaveAndFillAndDropsUnknownRows)
{
    ProfileMusicSettings block{};
    Z_ListBox list;
    list.AddItem(Z_String("Ember"), 2);
    // Neither this name nor the number 9 belongs to the four tracks, so three rows save as a count
    // of 2.
    list.AddItem(Z_String("Nowhere"), 9);
    list.AddItem(Z_String("Dawn"), 0);
    SavePlaylist(block, 3, kNames, &list, 1);
    // Arrays in the block are indexed by this result, not by the number passed: 3 gives 2.
    const int32_t b = PlaylistBlockOf(3);
    ASSERT_EQ(b, 2);
    EXPECT_EQ(block.count[b], 2u);
    EXPECT_EQ(block.order[b][0], 2u);
    EXPECT_EQ(block.shuffle[b], 1u);
    EXPECT_EQ(block.count[PlaylistBlockOf(0)], 0u) << "other clans untouched";

    Z_ListBox again;
    Z_CheckBox shuffle;
    FillPlaylist(block, 3, kNames, &again, &shuffle);
    EXPECT_EQ(Rows(again), (std::vector<std::string>{"Ember", "Dawn"}));
    EXPECT_EQ(shuffle.m_Checked, 1u);
}

TEST(PlaylistEditorTest, AddingATrackTwiceChangesNothingAndRemovingTheLastSelectsTheRowAbove)
{
    Z_ListBox all, playlist;
    for (uint32_t t = 0; t < kNames.size(); ++t)
        all.AddItem(kNames[t], t);
    all.SetSelection(1);
    EXPECT_TRUE(AddSelectedTrack(&all, &playlist));
    // Tide is still selected and already in the playlist, so the second call returns false.
    EXPECT_FALSE(AddSelectedTrack(&all, &playlist));
    all.SetSelection(3);
    EXPECT_TRUE(AddSelectedTrack(&all, &playlist));
    EXPECT_EQ(Rows(playlist), (std::vector<std::string>{"Tide", "Rain"}));

    playlist.SetSelection(1);
    RemoveSelectedTrack(&playlist);
    EXPECT_EQ(Rows(playlist), (std::vector<std::string>{"Tide"}));
    // The selection moved from row 1 to row 0, so the next removal needs no new selection.
    EXPECT_EQ(playlist.GetSelection(), 0);
    RemoveSelectedTrack(&playlist);
    RemoveSelectedTrack(&playlist);  // empty: nothing
    EXPECT_EQ(playlist.GetRowCount(), 0u);
}

}  // namespace
