/*
 * Drives the table loader with the compiled default game data and with file images that a fixture
 * assembles in memory, then reads the rows back through the typed and numbered look-ups. A typical
 * test sets the fixture's cells, raw bytes or directory options, calls Build and hands the image
 * to LoadMemory. Some rows are written from hand-kept column lists, so that a wrong loader layout
 * cannot confirm itself. Several refusal cases also check that the loader ends up empty. Fatal
 * look-ups run as death tests, and the shared-block case runs under a memory limit.
 */
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/DatLoader.h"
#include "Tools/ArchivePacker/ArchivePacker.h"
#include "support/GameDataFixture.h"
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_TableReader.h"
#include "z_standard/tests/support/MemoryLimit.h"

namespace {

// Total rows over all tables.
uint64_t TotalRows(const DatLoader& l)
{
    // A sum of zero shows that no table kept any rows, which is how the tests below recognise an
    // empty loader.
    uint64_t n = 0;
    for (int t = 0; t < DAT_TABLE_COUNT; ++t)
        n += l.GetRowCount(t);
    return n;
}

uint32_t Bits(float f)
{
    // Copying the bytes gives the exact bit pattern without breaking the aliasing rules, so values
    // can be compared with no float tolerance.
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Rows written byte by byte, as the file lays them out, from each table's
// own list of string and one-byte columns (not from the loader's layouts):
// every other column is four bytes holding 1000 + its number, every string
// "s" + its number, every byte its number.
std::vector<uint8_t> HandWrittenRows(int columns, std::initializer_list<int> strings,
                                     std::initializer_list<int> bytes, int rows)
{
    std::vector<uint8_t> out;
    for (int id = 0; id < rows; ++id)
    {
        for (int c = 0; c < columns; ++c)
        {
            if (std::find(strings.begin(), strings.end(), c) != strings.end())
            {
                DatTableWriter::AppendString(out, "s" + std::to_string(c));
            }
            else if (std::find(bytes.begin(), bytes.end(), c) != bytes.end())
            {
                out.push_back(static_cast<uint8_t>(c));
            }
            else
            {
                // Column 0 is the id, so the rows get ids 0, 1 and so on. Other values differ by
                // column, so a field read from the wrong place shows which column it came from.
                const uint32_t v = c == 0 ? static_cast<uint32_t>(id) : 1000u + c;
                // Lowest byte first: 1002 is 0x3EA and is written as EA 03 00 00.
                for (int k = 0; k < 4; ++k)
                    out.push_back(static_cast<uint8_t>(v >> (8 * k)));
            }
        }
    }
    return out;
}

// The overloads let a test check a column without knowing its field's type. A float field filled
// with the integer 1004 does not equal 1004.0f, but its bits are still 1004.
uint32_t FieldBits(float f)
{
    return Bits(f);
}
uint32_t FieldBits(uint32_t v)
{
    return v;
}
uint32_t FieldBits(int32_t v)
{
    return static_cast<uint32_t>(v);
}

} // namespace

TEST(DatLoaderTest, CompiledDefaultFileLoadsWithARowForEveryId)
{
    DatLoader loader;
    ASSERT_TRUE(loader.Load(Z_String(OT_GAME_DATA_FILE)));
    for (int t = 0; t < DAT_TABLE_COUNT; ++t)
    {
        const DatTableInfo& info = DatLoader::GetTableInfo(t);
        // As many rows as the bound, together with a row found for every id below it, means that
        // each id occurs exactly once and no row lies outside the bound.
        EXPECT_EQ(loader.GetRowCount(t), static_cast<uint32_t>(info.idBound)) << info.name;
        for (int id = 0; id < info.idBound; ++id)
            ASSERT_NE(loader.FindRow(t, id), nullptr) << info.name << " id " << id;
    }
    EXPECT_EQ(loader.GetScriptCommandsCount(), 54u);
    EXPECT_TRUE(loader.GetScriptCommandsRows()[0].c1 == Z_String("WeaponHit"));
    EXPECT_EQ(loader.GetUnits(115)->id, 115);
    EXPECT_EQ(loader.GetUnits(4)->firstWeapon, -1); // no first weapon unless the source gives one
    EXPECT_EQ(loader.GetWeapons(0)->c30, -1);
    EXPECT_FLOAT_EQ(loader.GetWorldVariables(0)->c9, 1.0f);

    // The texture names are in ascending order, as the bisection search needs.
    const DatTexturesRow* tex = loader.GetTexturesRows();
    // Starts at 1 because each name is compared with the one before it; equal neighbours are
    // allowed.
    for (uint32_t i = 1; i < loader.GetTexturesCount(); ++i)
        EXPECT_LE(tex[i - 1].c1.Compare(tex[i].c1), 0) << i;
    EXPECT_TRUE(loader.GetTextures(2)->c1 == Z_String("grass"));
}

TEST(DatTableReaderTest, ReadsTheScriptCommandsOfTheCompiledFile)
{
    DatTableReader r;
    ASSERT_TRUE(r.Open(Z_String(OT_GAME_DATA_FILE)));
    const int t = r.FindTable(Z_String("Data_ScriptCommands"));
    // FindTable returns the table's place in the directory, so this also pins the fixed place.
    ASSERT_EQ(t, 46);
    ASSERT_EQ(r.GetRowCount(t), 54u);
    ASSERT_TRUE(r.SelectTable(t));
    Z_String index, name;
    ASSERT_TRUE(r.BindColumn(0, &index));
    ASSERT_TRUE(r.BindColumn(1, &name));
    uint32_t rows = 0;
    while (r.ReadRow())
    {
        // The bound strings hold the current row only, so they are checked inside the loop.
        EXPECT_EQ(index.ToULong(), rows);
        EXPECT_FALSE(name.IsEmpty()) << rows;
        ++rows;
    }
    // Catches a reader that stops early, which the loop alone would not notice.
    EXPECT_EQ(rows, 54u);
}

TEST(DatLoaderTest, TableOffItsDirectoryPlaceFailsTheLoad)
{
    // "Data_Units" moved from 66 to 68 (a spare place); its name still exists.
    GameDataFixture f;
    f.swaps = {{66, 68}};
    const std::vector<uint8_t> image = f.Build();
    DatLoader loader;
    EXPECT_FALSE(loader.LoadMemory(image.data(), image.size()));
    EXPECT_EQ(TotalRows(loader), 0u);

    // Two named tables changing places fails too.
    GameDataFixture g;
    // Both names are still in the directory, so a loader that merely searched for them would
    // accept this file.
    g.swaps = {{0, 1}};
    const std::vector<uint8_t> image2 = g.Build();
    // The same loader is used again after a refusal, so a failed load must not spoil the next
    // call.
    EXPECT_FALSE(loader.LoadMemory(image2.data(), image2.size()));
}

TEST(DatLoaderTest, AcceptsAnyVersionAndLargerDirectoriesButNotSmallerOnes)
{
    DatLoader loader;
    // One loader takes all three images in turn, so each load must also replace the tables of the
    // one before.
    for (uint32_t version : {1u, 2u, 3u})
    {
        GameDataFixture f;
        f.version = version;
        const std::vector<uint8_t> image = f.Build();
        EXPECT_TRUE(loader.LoadMemory(image.data(), image.size())) << version;
    }
    // Whatever the reserved bytes hold is not looked at.
    GameDataFixture reserved;
    // All bits set, so that a loader reading any part of these bytes as a size or an offset would
    // be likely to fail.
    reserved.reserved = 0xFFFFFFFFFFFFFFFFull;
    std::vector<uint8_t> image = reserved.Build();
    EXPECT_TRUE(loader.LoadMemory(image.data(), image.size()));

    GameDataFixture more;
    // Eleven entries more than the 79 needed; the tables still stand at their fixed places.
    more.directorySize = 90;
    image = more.Build();
    EXPECT_TRUE(loader.LoadMemory(image.data(), image.size()));

    // 78 entries: "Data_WorldVariables" has no place.
    GameDataFixture fewer;
    // One below DAT_MIN_DIRECTORY: the last place is then 77, while the table needs 78.
    fewer.directorySize = 78;
    image = fewer.Build();
    EXPECT_FALSE(loader.LoadMemory(image.data(), image.size()));
}

TEST(DatLoaderTest, IndexKeepsTheFirstRowOfAnIdAndCountsUnreachableRows)
{
    GameDataFixture f;
    // The level in column 4 serves as a mark that tells rows with the same id apart.
    auto row = [](int32_t id, double level) {
        std::vector<DatCell> r = GameDataFixture::DefaultRow(DAT_Sounds, id);
        r[4] = DatCell::Real(level);
        return r;
    };
    // Two rows of id 1, one of id 2000 (beyond the bound) and one of id -1.
    f.rows[DAT_Sounds] = {row(1, 0.25), row(1, 0.5), row(2000, 0.75), row(-1, 1.0), row(0, 2.0)};
    // "Data_WorldVariables": several rows, only the first with id 0 reachable.
    std::vector<DatCell> wv0 = GameDataFixture::DefaultRow(DAT_WorldVariables, 0);
    std::vector<DatCell> wv0b = wv0;
    wv0[9] = DatCell::Real(3.0);
    wv0b[9] = DatCell::Real(4.0);
    // The row with id 1 stands first, so id 0 must lead to position 1 (3.0), not to position 0 or
    // to the later duplicate (4.0).
    f.rows[DAT_WorldVariables] = {GameDataFixture::DefaultRow(DAT_WorldVariables, 1), wv0, wv0b};
    // A table with no rows.
    f.rows[DAT_Beams] = {};
    const std::vector<uint8_t> image = f.Build();

    DatLoader loader;
    ASSERT_TRUE(loader.LoadMemory(image.data(), image.size()));
    EXPECT_EQ(loader.GetSoundsCount(), 5u);
    EXPECT_FLOAT_EQ(loader.GetSounds(1)->c4, 0.25f);
    // Id 0 is in the last of the five rows, so the index has to lead to position 4; using the id
    // as a position would give 0.25.
    EXPECT_FLOAT_EQ(loader.GetSounds(0)->c4, 2.0f);
    EXPECT_EQ(loader.FindRow(DAT_Sounds, 5), nullptr);
    EXPECT_EQ(loader.FindRow(DAT_Sounds, -1), nullptr);
    // A row whose id is beyond the bound cannot be found by id but keeps its position in file
    // order.
    EXPECT_EQ(loader.GetSoundsRows()[2].id, 2000);
    EXPECT_FLOAT_EQ(loader.GetWorldVariables(0)->c9, 3.0f);
    EXPECT_EQ(loader.GetBeamsCount(), 0u);
    for (int id = 0; id < 22; ++id)
        EXPECT_EQ(loader.FindRow(DAT_Beams, id), nullptr);
    // The typed look-up answers as the numbered one, the bound's edges, a
    // doubled id, a hole and an empty table included.
    for (int id = -2; id <= 2001; ++id) {
        EXPECT_EQ(loader.FindSounds(id), loader.FindRow(DAT_Sounds, id)) << id;
        EXPECT_EQ(loader.FindBeams(id), loader.FindRow(DAT_Beams, id)) << id;
        EXPECT_EQ(loader.FindWorldVariables(id), loader.FindRow(DAT_WorldVariables, id)) << id;
    }
    // Compares addresses: both look-ups must return the same stored row, not merely equal values.
    EXPECT_EQ(loader.FindSounds(1), loader.GetSounds(1));
}

TEST(DatLoaderTest, ReadsOddWidthColumnsAndStringsInPlace)
{
    GameDataFixture f;
    std::vector<DatCell> b = GameDataFixture::DefaultRow(DAT_Buildings, 7);
    b[1] = DatCell::Text("Keep");
    b[67] = DatCell::Text("na\xC3\xAFve", true); // an 8-bit record
    // Above the int32 range, so a field of the wrong signedness would show.
    b[87] = DatCell::Bits(0xDEADBEEF);
    // Above 127, so the byte must be read as unsigned.
    b[88] = DatCell::Int(200);
    std::vector<DatCell> m = GameDataFixture::DefaultRow(DAT_Models, 3);
    m[2] = DatCell::Text("Tower.mdl");
    m[3] = DatCell::Int(9);
    m[4] = DatCell::Real(1.5);
    m[5] = DatCell::Int(-4);
    m[6] = DatCell::Int(1);
    f.rows[DAT_Buildings] = {b, GameDataFixture::DefaultRow(DAT_Buildings, 8)};
    f.rows[DAT_Models] = {m};
    const std::vector<uint8_t> image = f.Build();

    DatLoader loader;
    ASSERT_TRUE(loader.LoadMemory(image.data(), image.size()));
    const DatBuildingsRow* row = loader.GetBuildings(7);
    EXPECT_TRUE(row->c1 == Z_String("Keep"));
    // The two UTF-8 bytes of the accented letter stay separate characters: n, a, C3, AF, v, e.
    EXPECT_EQ(row->iconName.GetLength(), 6u); // one 8-bit character per byte
    EXPECT_EQ(row->iconName.GetWide()[2], 0x00C3);
    EXPECT_EQ(row->c87, 0xDEADBEEFu);
    EXPECT_EQ(row->trainPermission, 200);
    // If the one-byte column before it were read as four bytes, this id would start three bytes
    // late.
    EXPECT_EQ(loader.GetBuildings(8)->id, 8); // the next row starts right after the byte
    const DatModelsRow* model = loader.GetModels(3);
    EXPECT_TRUE(model->c2 == Z_String("Tower.mdl"));
    EXPECT_EQ(model->c3, 9);
    EXPECT_EQ(Bits(model->c4), Bits(1.5f));
    EXPECT_EQ(model->c5, -4);
    EXPECT_EQ(model->c6, 1);
}

TEST(DatLoaderTest, RowWidthsFollowTheFileLayout)
{
    // A raw entry gives a table's row count and its row bytes directly, in place of cells, so the
    // fixture's own idea of the layout plays no part.
    GameDataFixture f;
    // "Data_Units": 103 columns, strings at 1, 3, 4 and 60.
    f.raw[DAT_Units] = {2, HandWrittenRows(103, {1, 3, 4, 60}, {}, 2)};
    // "Data_Buildings": 88 four-byte or string columns, then one byte.
    f.raw[DAT_Buildings] = {2, HandWrittenRows(89, {1, 12, 13, 67, 68}, {88}, 2)};
    // "Data_Models": the byte of column 3 sits between a string and a
    // four-byte column, with nothing padding it.
    f.raw[DAT_Models] = {2, HandWrittenRows(7, {1, 2}, {3}, 2)};
    // "Data_Sounds" and "Data_SpeechFX" share one shape: five columns in the
    // same widths.
    f.raw[DAT_Sounds] = {2, HandWrittenRows(5, {1}, {}, 2)};
    f.raw[DAT_SpeechFX] = {2, HandWrittenRows(5, {1}, {}, 2)};
    const std::vector<uint8_t> image = f.Build();
    DatLoader loader;
    ASSERT_TRUE(loader.LoadMemory(image.data(), image.size()));

    // The second row matters as much as the first: a column width that is wrong anywhere in row 0
    // shifts all of row 1.
    for (int32_t id = 0; id < 2; ++id)
    {
        const DatUnitsRow* u = loader.GetUnits(id);
        EXPECT_TRUE(u->c1 == Z_String("s1") && u->c3 == Z_String("s3") && u->c4 == Z_String("s4"));
        EXPECT_TRUE(u->c60 == Z_String("s60"));
        EXPECT_EQ(FieldBits(u->c2), 1002u);
        EXPECT_EQ(FieldBits(u->c5), 1005u);
        EXPECT_EQ(FieldBits(u->c8), 1008u);
        EXPECT_EQ(FieldBits(u->c59), 1059u);
        EXPECT_EQ(FieldBits(u->c61), 1061u);
        EXPECT_EQ(FieldBits(u->c99), 1099u);
        // Fields with descriptive names are tied to their columns by value: 1021 can only have
        // come from column 21.
        EXPECT_EQ(FieldBits(u->firstWeapon), 1021u);
        EXPECT_EQ(FieldBits(u->secondWeapon), 1022u);
        EXPECT_EQ(FieldBits(u->materialClass), 1053u);

        const DatBuildingsRow* b = loader.GetBuildings(id);
        EXPECT_TRUE(b->onePerPlayer == Z_String("s68"));
        EXPECT_EQ(FieldBits(b->c66), 1066u);
        EXPECT_EQ(FieldBits(b->c69), 1069u);
        EXPECT_EQ(FieldBits(b->c87), 1087u);
        EXPECT_EQ(FieldBits(b->materialClass), 1058u);
        // A one-byte column holds its own number, without the 1000 that four-byte columns add.
        EXPECT_EQ(b->trainPermission, 88);

        const DatModelsRow* m = loader.GetModels(id);
        EXPECT_TRUE(m->c2 == Z_String("s2"));
        EXPECT_EQ(m->c3, 3);
        EXPECT_EQ(FieldBits(m->c4), 1004u);
        EXPECT_EQ(FieldBits(m->c5), 1005u);
        EXPECT_EQ(FieldBits(m->c6), 1006u);

        const DatSoundsRow* so = loader.GetSounds(id);
        const DatSpeechFXRow* sp = loader.GetSpeechFX(id);
        EXPECT_TRUE(so->c1 == Z_String("s1") && sp->c1 == Z_String("s1"));
        EXPECT_EQ(FieldBits(so->c2), FieldBits(sp->c2));
        EXPECT_EQ(FieldBits(so->c3), FieldBits(sp->c3));
        EXPECT_EQ(FieldBits(so->c4), 1004u);
        EXPECT_EQ(FieldBits(sp->c4), 1004u);
    }
    EXPECT_EQ(loader.GetUnitsCount(), 2u);
}

TEST(DatLoaderTest, FailedLoadLeavesNothingAndLoadingTwiceGivesTheSameRows)
{
    GameDataFixture f;
    std::vector<uint8_t> image = f.Build();
    DatLoader loader;
    ASSERT_TRUE(loader.LoadMemory(image.data(), image.size()));
    const uint64_t total = TotalRows(loader);
    // The second load must replace the first; if rows were added instead, the total would double.
    ASSERT_TRUE(loader.LoadMemory(image.data(), image.size()));
    EXPECT_EQ(TotalRows(loader), total);

    // Table 40 ("Data_StartingArmies") claims more rows than the file holds.
    GameDataFixture g;
    // 65536 rows are claimed, but only 36 bytes are supplied for them.
    g.raw[DAT_StartingArmies] = {0x10000u, std::vector<uint8_t>(36, 0)};
    image = g.Build();
    // The loader still held the good tables before this call, so the zero total below shows that a
    // failed load discards earlier data too.
    EXPECT_FALSE(loader.LoadMemory(image.data(), image.size()));
    EXPECT_EQ(TotalRows(loader), 0u);
    EXPECT_FALSE(loader.IsLoaded());

    // A row count that no file could hold is refused before anything is
    // allocated.
    g.raw[DAT_StartingArmies] = {0xFFFFFFFFu, {}};
    image = g.Build();
    EXPECT_FALSE(loader.LoadMemory(image.data(), image.size()));
}

TEST(DatLoaderTest, LastRowEndingTheFileLoadsAndOneByteLessFails)
{
    // With the directory first, "Data_WorldVariables" (index 78) ends the file.
    GameDataFixture f;
    // Row data then lies at the end of the image, so cutting one byte damages the last row and not
    // the directory.
    f.directoryFirst = true;
    std::vector<DatCell> u = GameDataFixture::DefaultRow(DAT_Units, 0);
    u[60] = DatCell::Text("last");
    f.rows[DAT_Units] = {u};
    std::vector<uint8_t> image = f.Build();
    DatLoader loader;
    ASSERT_TRUE(loader.LoadMemory(image.data(), image.size()));
    EXPECT_TRUE(loader.GetUnits(0)->c60 == Z_String("last"));
    EXPECT_FALSE(loader.LoadMemory(image.data(), image.size() - 1));

    // A "Data_Units" row whose string in column 60 claims more characters
    // than the file holds.
    GameDataFixture g;
    // Builds columns 0 to 59 correctly, so that the reader reaches the string in column 60 before
    // anything is wrong.
    std::vector<uint8_t> row;
    for (int c = 0; c < 60; ++c)
    {
        // Takes the column kinds from the loader's layout; whatever is not a string here is
        // written as four zero bytes.
        const char k = DatLoader::GetTableInfo(DAT_Units).layout[c];
        if (k == 'S')
            DatTableWriter::AppendString(row, "x");
        else
            row.insert(row.end(), 4, 0);
    }
    // A kind byte, then the character count as a little-endian 32-bit number: 40 42 0F 00 is
    // 0x000F4240. No characters follow it.
    const uint8_t longRecord[] = {0, 0x40, 0x42, 0x0F, 0}; // 1000000 characters
    row.insert(row.end(), longRecord, longRecord + 5);
    g.raw[DAT_Units] = {1, row};
    image = g.Build();
    EXPECT_FALSE(loader.LoadMemory(image.data(), image.size()));

    // Prefixes of a whole file fail cleanly.
    image = GameDataFixture().Build();
    // The cuts at 19 and 20 fall just inside and exactly at the end of the 20-byte file header; 0
    // is an empty input.
    for (size_t cut : {size_t(0), size_t(19), size_t(20), image.size() / 2, image.size() - 1})
        EXPECT_FALSE(loader.LoadMemory(image.data(), cut)) << cut;
}

TEST(DatLoaderDeathTest, AccessorWithABadIdIsFatalAndNamesTableAndId)
{
    GameDataFixture f;
    // Music gets a single row with id 0, which leaves its higher ids in range but without a row.
    f.rows[DAT_Music] = {GameDataFixture::DefaultRow(DAT_Music, 0)};
    const std::vector<uint8_t> image = f.Build();
    DatLoader loader;
    ASSERT_TRUE(loader.LoadMemory(image.data(), image.size()));
    // Set before the first death check, so that the child process of each one inherits it.
    setenv("OT_HEADLESS", "1", 1);
    EXPECT_DEATH(loader.GetUnits(116), "Data_Units.*116");
    // As an unsigned number -1 is beyond every bound, so one comparison refuses it, yet the
    // message must still show the signed id.
    EXPECT_DEATH(loader.GetUnits(-1), "Data_Units.*-1");
    EXPECT_DEATH(loader.GetMusic(4), "Data_Music.*4"); // in range, but no row
    // Never loaded, so its tables have no index array at all; the accessor must notice that before
    // looking up even id 0.
    DatLoader empty;
    EXPECT_DEATH(empty.GetWeapons(0), "Data_Weapons");
}

TEST(DatLoaderTest, LoadsFromAMountedArchiveWhenTheDiskHasNoFile)
{
    GameDataFixture f;
    std::vector<DatCell> row = GameDataFixture::DefaultRow(DAT_Music, 2);
    // This text marks the row, so that the check below can tell that the data came out of the
    // archive.
    row[1] = DatCell::Text("Archived");
    f.rows[DAT_Music] = {row};
    ArchivePacker::Packer packer;
    std::string error;
    ASSERT_TRUE(packer.AddFile("", "ot_archived_game_data.dat", f.Build(), true, &error)) << error;
    std::vector<uint8_t> archive;
    ASSERT_TRUE(packer.Build(&archive, &error)) << error;
    const std::string path = WriteTempFile(archive, "Data.kpx");
    ASSERT_FALSE(path.empty());

    Z_MountHandle mount = Z_MountArchive(Z_String(path.c_str()));
    ASSERT_NE(mount, nullptr);
    DatLoader loader;
    EXPECT_TRUE(loader.Load(Z_String("ot_archived_game_data.dat")));
    EXPECT_TRUE(loader.GetMusic(2)->c1 == Z_String("Archived"));
    DatTableReader reader;
    // The table reader opens the same name, so it has to find files in mounted archives as the
    // loader does.
    EXPECT_TRUE(reader.Open(Z_String("ot_archived_game_data.dat")));
    EXPECT_EQ(reader.GetRowCount(40), 1u);
    // Closed while the archive is still mounted, so the reader is finished with the file before
    // its source goes away.
    reader.Close();
    Z_UnmountArchive(mount);
    // The same name fails once the archive is unmounted, which proves that the earlier success did
    // not come from a file on disk.
    EXPECT_FALSE(loader.Load(Z_String("ot_archived_game_data.dat")));
}

TEST(DatLoaderTest, TablesSharingOneBlockOfRowsAreRefusedWithinASmallMemoryBudget)
{
    OT_SKIP_WITHOUT_ADDRESS_LIMIT();
    // Every table points at one 8 MB block of zero bytes that holds as many
    // rows as the widest layout needs: each table alone fits the file, but
    // all of them together would take many times its size.
    uint32_t widest = 0;
    // Adds up the smallest size of a row in the file: a string record takes at least five bytes, a
    // kind byte and a four-byte count, even when empty.
    for (int t = 0; t < DAT_TABLE_COUNT; ++t)
    {
        uint32_t n = 0;
        for (const char* p = DatLoader::GetTableInfo(t).layout; *p; ++p)
            n += *p == 'B' ? 1 : *p == 'S' ? 5 : 4;
        widest = std::max(widest, n);
    }
    // Rounded down, so rows times widest never exceeds 8 MB; for narrower layouts the same row
    // count uses only part of the block.
    const uint32_t rows = (8u << 20) / widest;
    std::vector<uint8_t> file;
    // Appends the low bytes of v, lowest first, which is the byte order of the file's numbers.
    auto put = [&file](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The header is a 4-byte version, 8 reserved bytes and the 8-byte directory offset, 20 bytes
    // in all, which is why the block starts at 20.
    put(2, 4);
    put(0, 8);
    const uint64_t block = 20;
    // The block opens with its 4-byte row count, and the directory follows the last row directly.
    const uint64_t directory = block + 4 + uint64_t(rows) * widest;
    put(directory, 8);
    put(rows, 4);
    // The zero bytes read as rows with id 0 and empty strings, so the contents give no reason to
    // refuse the file.
    file.resize(directory, 0);
    // Places that no table claims keep a filler name; the others get the name the loader expects
    // there, so the directory check passes.
    std::vector<std::string> names(DAT_MIN_DIRECTORY, "Data_Unused");
    for (int t = 0; t < DAT_TABLE_COUNT; ++t)
        names[DatLoader::GetTableInfo(t).directoryIndex] = DatLoader::GetTableInfo(t).name;
    // The directory is the entry count, then eight zero bytes per entry, then all the block
    // offsets, then all the names, so it takes three separate loops.
    put(DAT_MIN_DIRECTORY, 4);
    for (uint32_t i = 0; i < DAT_MIN_DIRECTORY; ++i)
        put(0, 8);
    // Every entry gets the same offset, and this is what makes the tables share their rows.
    for (uint32_t i = 0; i < DAT_MIN_DIRECTORY; ++i)
        put(block, 8);
    for (const std::string& n : names)
    {
        // An 8-bit string record: kind 1, a count that includes the closing zero, the characters
        // and then that zero.
        put(1, 1);
        put(n.size() + 1, 4);
        file.insert(file.end(), n.begin(), n.end());
        put(0, 1);
    }
    // The budget is 64 MB for an image of little more than 8 MB, so the load must be refused
    // before copies of the shared rows pile up.
    const int status = ot_test::RunWithMemoryLimit(64ull << 20, 1, [&] {
        DatLoader loader;
        return loader.LoadMemory(file.data(), file.size());
    });
    // Zero is the value LoadMemory returns for a refused file.
    EXPECT_EQ(status, 0);
}
