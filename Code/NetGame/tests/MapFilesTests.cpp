// Where the host's map lies on a joining player's computer: the player's own
// file of the map's name when it is the host's map, a copy received before,
// or a new file beside (never one that exists), and the copies' names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "NetGame/MapFiles.h"
#include "NetGame/NetCommandBuffer.h"
#include "z_standard/Z_Compress.h"
#include "z_standard/Z_File.h"

namespace {

// Runs ChooseMapFile against small sets of files on disk and checks the names MapCopyName builds.
// The fixture makes a fresh temporary folder the current one, so that the choice looks in a Levels
// folder the test controls. Levels() fills that folder from a map of names to bytes, and
// LevelsNow() reads it back into the same form, so one comparison shows that choosing a file
// changed nothing on disk. The copy names need no folder and are tested without the fixture.
class MapFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/netgame-map-files-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_Dir = dir;
        Z_GetCurrentDirectory(m_OldFolder);
        ASSERT_TRUE(Z_SetCurrentDirectory(Z_String(m_Dir.c_str())));
        Z_RefreshStartupDirectory();
    }
    void TearDown() override
    {
        // The process leaves the temporary folder before it is deleted; otherwise the next test
        // would start in a current folder that no longer exists.
        Z_SetCurrentDirectory(m_OldFolder);
        Z_RefreshStartupDirectory();
        std::filesystem::remove_all(m_Dir);
    }
    // The Levels folder holding exactly the files.
    void Levels(const std::map<std::string, std::string>& files)
    {
        // Files of the case before must go first: a leftover copy could be found as the host's map
        // and change the next choice.
        std::filesystem::remove_all(m_Dir + "/Levels");
        std::filesystem::create_directories(m_Dir + "/Levels");
        for (const auto& [name, bytes] : files)
            std::ofstream(m_Dir + "/Levels/" + name, std::ios::binary) << bytes;
    }
    std::map<std::string, std::string> LevelsNow() const
    {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(m_Dir + "/Levels")) {
            std::ifstream in(e.path(), std::ios::binary);
            files[e.path().filename().string()] =
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        return files;
    }
    static uint32_t Crc(const std::string& bytes)
    {
        return Z_Crc32(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    std::string m_Dir;
    Z_String m_OldFolder;
};

TEST_F(MapFilesTest, TheHostsMapIsPlayedFromAFileThatHoldsItOrComesAsAFileNoneHas)
{
    std::string hosts(400, '\0');
    for (size_t i = 0; i < hosts.size(); ++i)
        hosts[i] = static_cast<char>(i * 7u + 1u);
    const std::string sameSize(400, 's');
    const std::string longer(777, 'l');
    // The cases of equal size rest on this: with equal CRCs, sameSize would count as the host's
    // map.
    ASSERT_NE(Crc(sameSize), Crc(hosts));
    // The cases fix the order of the search. The player's own file wins if it matches, then any
    // matching copy, even past a gap: with ~3 matching and ~2 absent the answer is ~3, held.
    // Otherwise the lowest free name is received, and a name differing only in letter case counts
    // as taken. Without an own file the plain name is received, even if a copy matches.
    struct Case
    {
        const char* what;
        std::map<std::string, std::string> files;
        MapFileDecision decision;
        const char* file;
    } cases[] = {
        {"no file of the name", {}, MAP_FILE_RECEIVE, "Map (2).kdk"},
        {"the same size and CRC", {{"Map (2).kdk", hosts}}, MAP_FILE_HELD, "Map (2).kdk"},
        {"the same size, another CRC", {{"Map (2).kdk", sameSize}}, MAP_FILE_RECEIVE, "Map (2)~2.kdk"},
        {"another size", {{"Map (2).kdk", longer}}, MAP_FILE_RECEIVE, "Map (2)~2.kdk"},
        {"copy 2 another map",
         {{"Map (2).kdk", sameSize}, {"Map (2)~2.kdk", longer}},
         MAP_FILE_RECEIVE,
         "Map (2)~3.kdk"},
        {"copy 2 another map under other letter cases",
         {{"Map (2).kdk", sameSize}, {"MAP (2)~2.KDK", sameSize}},
         MAP_FILE_RECEIVE,
         "Map (2)~3.kdk"},
        {"copy 2 received before", {{"Map (2).kdk", sameSize}, {"Map (2)~2.kdk", hosts}}, MAP_FILE_HELD,
         "Map (2)~2.kdk"},
        {"a copy received before past a free name",
         {{"Map (2).kdk", longer}, {"Map (2)~3.kdk", hosts}},
         MAP_FILE_HELD,
         "Map (2)~3.kdk"},
        {"the own file beats a copy", {{"Map (2).kdk", hosts}, {"Map (2)~2.kdk", hosts}}, MAP_FILE_HELD,
         "Map (2).kdk"},
        {"a copy without the own file", {{"Map (2)~2.kdk", hosts}}, MAP_FILE_RECEIVE, "Map (2).kdk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Levels(c.files);
        const MapFileChoice choice = ChooseMapFile(Z_String("Map (2).kdk"), hosts.size(), Crc(hosts));
        EXPECT_EQ(choice.decision, c.decision);
        EXPECT_EQ(choice.file.GetUtf8(), c.file);
        EXPECT_EQ(LevelsNow(), c.files) << "the choice wrote or deleted a file";
        if (c.decision == MAP_FILE_RECEIVE) {
            // A name to be received must still be free on disk, or the incoming map would
            // overwrite a file of the player's.
            EXPECT_FALSE(Z_FileExists(LobbyMapPath(choice.file)));
        }
    }

    // Every copy name taken by other maps: no room, nothing chosen.
    std::map<std::string, std::string> full = {{"Map (2).kdk", sameSize}};
    // Copy numbers start at 2, the plain name being the first.
    for (uint32_t n = 2; n <= MAP_COPY_LAST; ++n)
        full[MapCopyName(Z_String("Map (2).kdk"), n).GetUtf8()] = longer;
    Levels(full);
    const MapFileChoice none = ChooseMapFile(Z_String("Map (2).kdk"), hosts.size(), Crc(hosts));
    EXPECT_EQ(none.decision, MAP_FILE_NO_ROOM);
    EXPECT_TRUE(none.file.IsEmpty());
    EXPECT_EQ(LevelsNow(), full);
}

TEST(MapCopyNameTest, CopiesAreBareLevelNamesNoLongerThanAMapName)
{
    // 31 + 8 = 39 characters, exactly the limit, so any suffix forces a cut. "~2.kdk" takes 6 and
    // leaves 33 for the stem, the A's and " ("; "~10.kdk" takes 7 and leaves 32, so the bracket
    // goes too.
    const std::string long39 = std::string(31, 'A') + " (8).kdk";
    ASSERT_EQ(long39.size(), LOBBY_MAP_NAME_MAX);
    // Two UTF-16 units at the cut (U+1F600): kept whole or not at all.
    const std::string wide = std::string(32, 'a') + "\xF0\x9F\x98\x80" + ".kdk";
    // An empty copy means refusal: a number outside 2 to MAP_COPY_LAST, a folder or drive in the
    // name, another extension, no stem, or a name already too long. The extension matches in any
    // letter case but is written in lower case.
    struct Case
    {
        std::string name;
        uint32_t n;
        std::string copy;
    } cases[] = {
        {"Map (2).kdk", 2, "Map (2)~2.kdk"},
        {"Map (2).KDK", 99, "Map (2)~99.kdk"},
        {long39, 2, std::string(31, 'A') + " (~2.kdk"},
        {long39, 10, std::string(31, 'A') + " ~10.kdk"},
        {wide, 2, std::string(32, 'a') + "~2.kdk"},
        {"Map (2).kdk", 1, ""},
        {"Map (2).kdk", MAP_COPY_LAST + 1, ""},
        {"..\\Map (2).kdk", 2, ""},
        {"Levels/Map (2).kdk", 2, ""},
        {"C:Map (2).kdk", 2, ""},
        {"Map (2).txt", 2, ""},
        {".kdk", 2, ""},
        {long39 + "x.kdk", 2, ""},
    };
    for (const Case& c : cases) {
        Z_String name;
        name.AssignUtf8(c.name.c_str());
        const Z_String copy = MapCopyName(name, c.n);
        EXPECT_EQ(copy.GetUtf8(), c.copy) << c.name << " #" << c.n;
        EXPECT_LE(copy.GetLength(), LOBBY_MAP_NAME_MAX);
    }
}

}  // namespace
