// The console icons of unit kinds, building kinds and techniques, loaded
// from icon files on disk into the one icon cache: each row's own icon, none
// for a row that names none or a kind out of range, and icons loaded again
// (not pointers to freed records) after the cache has been emptied, as at
// every level start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "models/UVAnimation.h"
#include "z_standard/Z_File.h"

namespace {

class ConsoleIconCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::map<std::string, std::string> sources = {
            {"Data_Buildings", "default C2=-1\nrow 6 C2=1 C67=\"Icon_B.uva\"\nrow 10 C2=1\n"},
            {"Data_Units", "default C15=-1\nrow 5 C60=\"Icon_U.uva\"\n"},
            {"Data_Techniques", "default C11=-1\nrow 4 C10=\"Icon_T.uva\"\n"},
        };
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
        gDatLoader.Free();
        ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);

        char pattern[] = "/tmp/console_icons.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
        const std::string folder = m_Dir + "/Interface/uvas/Console";
        std::filesystem::create_directories(folder);
        float cell = 0.0f;
        for (const char* name : {"Icon_B.uva", "Icon_U.uva", "Icon_T.uva"}) {
            UvaDescription d;
            d.firstU = cell;
            d.cellWidth = d.cellHeight = 0.25f;
            cell += 0.25f;
            ASSERT_TRUE(TexWriteFile(folder + "/" + name, UvaEncode(d)));
        }
        Z_GetCurrentDirectory(m_Before);
        // The icons are read from the console's folder below the start-up
        // folder.
        ASSERT_TRUE(Z_SetCurrentDirectory(Z_String(m_Dir.c_str())));
        Z_RefreshStartupDirectory();
        UnitManager::ClearIconCaches();
    }

    void TearDown() override
    {
        UnitManager::ClearIconCaches();
        Z_SetCurrentDirectory(m_Before);
        Z_RefreshStartupDirectory();
        std::filesystem::remove_all(m_Dir);
        gDatLoader.Free();
    }

    static bool Cached(const UVAnimation* icon) { return UnitManager::GetIconCache().Get(const_cast<UVAnimation*>(icon)) != nullptr; }

    std::string m_Dir;
    Z_String m_Before;
};

TEST_F(ConsoleIconCacheTest, EachRowShowsItsOwnIconAndRowsWithoutOneShowNone)
{
    UVAnimation* hut = BuildingManager::GetKindIcon(6);
    UVAnimation* peasant = UnitManager::GetKindIcon(5);
    UVAnimation* technique = UnitManager::GetTechniqueIcon(4);
    ASSERT_NE(hut, nullptr);
    ASSERT_NE(peasant, nullptr);
    ASSERT_NE(technique, nullptr);
    EXPECT_TRUE(Cached(hut) && Cached(peasant) && Cached(technique));
    EXPECT_FLOAT_EQ(hut->m_FirstU, 0.0f);
    EXPECT_FLOAT_EQ(peasant->m_FirstU, 0.25f);
    EXPECT_FLOAT_EQ(technique->m_FirstU, 0.5f);
    // Loaded once: the second ask gives the same record.
    EXPECT_EQ(BuildingManager::GetKindIcon(6), hut);
    // A kind that names no icon, a kind beyond the table, a technique
    // without an icon.
    EXPECT_EQ(BuildingManager::GetKindIcon(10), nullptr);
    EXPECT_EQ(BuildingManager::GetKindIcon(200), nullptr);
    EXPECT_EQ(BuildingManager::GetKindIcon(-1), nullptr);
    EXPECT_EQ(UnitManager::GetTechniqueIcon(5), nullptr);
}

TEST_F(ConsoleIconCacheTest, EmptyingTheCacheForgetsTheBuildingIconsToo)
{
    ASSERT_NE(BuildingManager::GetKindIcon(6), nullptr);
    ASSERT_NE(UnitManager::GetKindIcon(5), nullptr);
    // As a level starts: every icon record is freed.
    UnitManager::ClearIconCaches();
    EXPECT_EQ(UnitManager::GetIconCache().GetCount(), 0u);
    UVAnimation* hut = BuildingManager::GetKindIcon(6);
    UVAnimation* peasant = UnitManager::GetKindIcon(5);
    ASSERT_NE(hut, nullptr);
    ASSERT_NE(peasant, nullptr);
    EXPECT_TRUE(Cached(hut)) << "the building kind's icon still names a freed record";
    EXPECT_TRUE(Cached(peasant));
    EXPECT_FLOAT_EQ(hut->m_FirstU, 0.0f);
}

}  // namespace
