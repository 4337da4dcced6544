// Writes the level reader's fuzz seeds when OT_WRITE_FUZZ_SEEDS names a
// folder (small levels of every reader's layout); otherwise checks that such
// levels load.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Tools/LevelWriter/LevelWriter.h"

namespace {

TEST(LevelFuzzSeeds, SmallLevelsOfEveryLayout)
{
    Terrain_SetResourceLoading(false);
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
        if (v < 0.65f)
            EXPECT_LT(bytes.size(), 4096u);  // fits the fuzzers' input limit whole
        if (dir) {
            char name[64];
            std::snprintf(name, sizeof name, "/level_%03d.kdk", static_cast<int>(v * 100.0f + 0.5f));
            FILE* f = std::fopen((std::string(dir) + name).c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
}

}  // namespace
