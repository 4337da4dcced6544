// Writes the level and texture-set readers' fuzz seeds when OT_WRITE_FUZZ_SEEDS
// names the fuzz-seeds folder (small levels of every reader's layout, and
// texture sets); otherwise checks that they load.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Tools/LevelWriter/LevelWriter.h"
#include "z_standard/Z_File.h"

namespace {

// Builds a tiny level from script text, writes it in eleven format versions and loads each result
// back from memory. A second test does the same round trip for a texture set, then feeds the
// reader cut-short copies of it. In both, the fatal load checks come before any file output, so
// bytes that fail to load are not saved as a seed.
TEST(LevelFuzzSeedTest, SmallLevelsOfEveryLayout)
{
    Terrain_SetResourceLoading(false);
    // One loaded object takes all the versions in turn, so every pass after the first also loads
    // over an already filled level.
    static Level built, loaded;
    std::string error;
    ASSERT_TRUE(LevelWriter::BuildLevel("size 3 2\nheight hill 3 2 3 2\nwater 1 0.5\nplayer 0 0 0 0\nstart 1 1\n"
                                        "unit 5 0 2 2 \"a\"\nhorse 1 3 3 2 1\nvaluepair 1 2\n"
                                        "camera \"c\" 0 0 5 3 2 0\nalert 56 1 1 2 3\n",
                                        built, &error))
        << error;
    const char* dir = std::getenv("OT_WRITE_FUZZ_SEEDS");
    for (float v : {0.49f, 0.50f, 0.55f, 0.57f, 0.58f, 0.60f, 0.61f, 0.62f, 0.64f, 0.66f, 0.68f}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(LevelWriter::WriteLevel(built, v, bytes, &error));
        ASSERT_TRUE(loaded.LoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), Z_String("seed")));
        if (v < 0.65f) {
            EXPECT_LT(bytes.size(), 4096u);  // fits the fuzzers' input limit whole
        }
        if (dir) {
            char name[64];
            // Adding 0.5 before the cast rounds instead of truncating, so a product that lands
            // just under 57 still names level_057.
            std::snprintf(name, sizeof name, "/World_LevelLoadFuzz/level_%03d.kdk",
                          static_cast<int>(v * 100.0f + 0.5f));
            // fopen creates the file but not its folder, so World_LevelLoadFuzz must already exist
            // under dir.
            FILE* f = std::fopen((std::string(dir) + name).c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
}

}  // namespace

namespace {

TEST(LevelFuzzSeedTest, TextureSetsReadBackAsWritten)
{
    const char* text = "textureset \"Stone\"\ngroundstyle 1\ntsentry 7 70 FF102030 \"a.tga\"\n"
                       "tsentry 9 90 FF405060 \"b.tga\"\ntsentry 7 71 FF708090 \"c.tga\"\n";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(LevelWriter::BuildTextureSet(text, bytes, &error)) << error;
    static Terrain t;
    ASSERT_TRUE(t.Create(4, 4));
    Z_File file;
    ASSERT_TRUE(file.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size())));
    ASSERT_TRUE(t.ReadTextureSet(file));
    EXPECT_EQ(t.GetGroundStyle(), 1);
    ASSERT_EQ(t.GetTextureSet().size(), 3u);  // the list keeps both entries of index 7
    Z_Color c;
    ASSERT_TRUE(t.GetTextureSetColor(7, &c));
    EXPECT_EQ(c.packed, 0xFF708090u);  // the table points at the later one
    t.SetTextureSetIndex(0, 0, 7);
    EXPECT_EQ(t.GetTerrainTypeAt(0.0f, 0.0f), 70);  // type look-up takes the first in list order
    // Each proper prefix, from one byte to one short of the whole, must be refused. The full read
    // above left the ground style at 1, so the -1 shows that a failed read also drops the earlier
    // state.
    for (size_t n = 1; n < bytes.size(); ++n) {
        Z_File part;
        ASSERT_TRUE(part.OpenBlock(bytes.data(), static_cast<uint32_t>(n)));
        EXPECT_FALSE(t.ReadTextureSet(part)) << n;
        EXPECT_EQ(t.GetGroundStyle(), -1);
    }
    if (const char* dir = std::getenv("OT_WRITE_FUZZ_SEEDS")) {
        FILE* f = std::fopen((std::string(dir) + "/World_TextureSetFuzz/stone.tts").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace
