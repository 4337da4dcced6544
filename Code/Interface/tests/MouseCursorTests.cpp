/*
 * Exercises the mouse cursor against a generated cursor table and its image files: choosing a set,
 * showing an id, reloading, and following the interface controller. The fixture writes the table
 * and the files first, then each test calls MouseCursor::Init and reads the result back through
 * the cursor's getters. File names carry both set and id, so the end of an image path tells which
 * image is shown. The cursor, the controller and the data loader are shared by the whole program,
 * which is why the fixture releases cursor and table after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "Data/DatLoader.h"
#include "Interface/InterfaceManager.h"
#include "Interface/MouseCursor.h"
#include "Game/GlobalObjects.h"
#include "Tools/CursorWriter/CursorWriter.h"
#include "support/InterfaceScratch.h"
#include "support/InterfaceTestData.h"

namespace {

// Cursor files of four sets in a scratch start-up folder: every id of set k
// shows "S<k>_<id>.cur", except id 7, whose file is missing in every set.
class MouseCursorTest : public InterfaceScratchTest
{
protected:
    MouseCursorTest() : InterfaceScratchTest("cursor") {}
    void SetUp() override
    {
        InterfaceScratchTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this one has to
        // stop by itself.
        if (HasFatalFailure())
            return;
        std::string rows;
        for (int id = 0; id < CURSOR_COUNT; ++id) {
            // One row for each cursor id and one column for each set: row 12 holds C1="S1_12.cur"
            // up to C4="S4_12.cur".
            rows += "row " + std::to_string(id);
            for (int set = 1; set <= 4; ++set)
                rows += " C" + std::to_string(set) + "=\"" + Name(set, id) + "\"";
            rows += "\n";
        }
        ASSERT_TRUE(LoadInterfaceTestData({{"Data_Cursors", rows}}));
        MakeFolder("Interface/Cursors");
        // The files are identical in content; their names are what tells them apart.
        Z_CursorFileData file;
        file.version = 1;
        file.width = 0.04f;
        file.height = 0.05f;
        for (int set = 1; set <= 4; ++set)
            for (int id = 0; id < CURSOR_COUNT; ++id)
                if (id != 7)
                    Put("Interface/Cursors/" + Name(set, id), CursorFileEncode(file));
    }
    void TearDown() override
    {
        MouseCursor::Release();
        gDatLoader.Free();
        InterfaceScratchTest::TearDown();
    }
    static std::string Name(int set, int id) { return "S" + std::to_string(set) + "_" + std::to_string(id) + ".cur"; }
    static bool Shows(int set, int id)
    {
        // Compares the tail, because the path may begin with folders. An empty path, as for id 7,
        // is too short and gives false.
        const std::string path = MouseCursor::GetImagePath(id);
        const std::string tail = Name(set, id);
        return path.size() > tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
    }
};

TEST_F(MouseCursorTest, InitLoadsTheFirstSetAndShowsTheArrow)
{
    ASSERT_EQ(MouseCursor::Init(), 1);
    EXPECT_EQ(MouseCursor::GetCursorSet(), 1);
    EXPECT_EQ(MouseCursor::GetCurrentId(), CURSOR_ARROW);
    EXPECT_EQ(MouseCursor::IsHidden(), 0);
    EXPECT_TRUE(Shows(1, CURSOR_ARROW));
    EXPECT_TRUE(Shows(1, 0));
    EXPECT_TRUE(Shows(1, 52));
    // A missing file leaves its id without an image; showing it is harmless.
    EXPECT_STREQ(MouseCursor::GetImagePath(7), "");
    MouseCursor::Show(7);
    EXPECT_EQ(MouseCursor::GetCurrentId(), 7);
    // 53 and -1 lie outside the ids, so both calls leave 7 current.
    MouseCursor::Show(53);
    MouseCursor::Show(-1);
    EXPECT_EQ(MouseCursor::GetCurrentId(), 7);
}

TEST_F(MouseCursorTest, TheCurrentSetIsNotLoadedAgainAndAnotherReplacesIt)
{
    MouseCursor::Init();
    const uint32_t loads = MouseCursor::GetSetLoadCount();
    MouseCursor::SetCursorSet(1);
    EXPECT_EQ(MouseCursor::GetSetLoadCount(), loads);
    MouseCursor::SetCursorSet(3);
    EXPECT_EQ(MouseCursor::GetSetLoadCount(), loads + 1);
    EXPECT_EQ(MouseCursor::GetCursorSet(), 3);
    EXPECT_TRUE(Shows(3, CURSOR_ARROW));
    EXPECT_TRUE(Shows(3, CURSOR_FRONT_END));
    // Sets run from 1 to 4; 0 and 5 are ignored and set 3 stays.
    MouseCursor::SetCursorSet(0);
    MouseCursor::SetCursorSet(5);
    EXPECT_EQ(MouseCursor::GetCursorSet(), 3);
}

TEST_F(MouseCursorTest, ReloadShowsTheSameSetAndCursor)
{
    MouseCursor::Init();
    MouseCursor::SetCursorSet(4);
    MouseCursor::Show(12);
    // Hidden on purpose, so that the check below proves that a reload makes the cursor visible
    // again.
    MouseCursor::SetHidden(1);
    const uint32_t loads = MouseCursor::GetSetLoadCount();
    MouseCursor::Reload();
    EXPECT_EQ(MouseCursor::GetCursorSet(), 4);
    EXPECT_EQ(MouseCursor::GetCurrentId(), 12);
    EXPECT_TRUE(Shows(4, 12));
    EXPECT_GT(MouseCursor::GetSetLoadCount(), loads);
    EXPECT_EQ(MouseCursor::IsHidden(), 0);
    MouseCursor::MoveImage(30, 40);
    int32_t x = 0, y = 0;
    MouseCursor::GetImagePosition(&x, &y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
}

// The interface controller's cursor id is what the player sees: a new id
// shows its image of the current set at once (the attack blade over an
// enemy, the move arrows over the ground), an unchanged one rebinds nothing.
TEST_F(MouseCursorTest, TheControllersCursorIdShowsItsImage)
{
    MouseCursor::Init();
    MouseCursor::SetCursorSet(2);
    InterfaceManager::SetCursor(CURSOR_ARROW);
    for (int32_t id : {1, 6, 24, 25, CURSOR_ARROW}) {
        InterfaceManager::SetCursor(id);
        EXPECT_EQ(InterfaceManager::GetCursor(), id);
        EXPECT_EQ(MouseCursor::GetCurrentId(), id);
        EXPECT_TRUE(Shows(2, id)) << id;
    }
    // Goes past the controller, whose id is still the arrow from the loop's last turn. Setting the
    // arrow again is no change for it, so 12 stays on show.
    MouseCursor::Show(12);
    InterfaceManager::SetCursor(CURSOR_ARROW);
    EXPECT_EQ(MouseCursor::GetCurrentId(), 12);
}

}  // namespace
