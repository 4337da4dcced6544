// The command-buffer fuzz target's seeds are the command buffer builders'
// own records for its skirmish. Set OT_WRITE_COMMAND_SEEDS to a folder to
// write them there (the seeds folder, after a change of the builders or the
// skirmish).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "NetGame/NetCommandBuffer.h"
#include "Tools/Headless/HeadlessCommandSkirmish.h"
#include "Tools/Headless/HeadlessGame.h"
#include "support/CommandBufferSeeds.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CommandBufferSeedsTest, TheFuzzSeedsAreTheBuildersRecordsForTheSkirmish)
{
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(StartHeadlessCommandSkirmish(game, OT_GAME_DIR, &error)) << error;
    const std::vector<CommandBufferSeed> seeds = MakeCommandBufferSeeds();
    ASSERT_EQ(seeds.size(), 7u);
    if (const char* folder = std::getenv("OT_WRITE_COMMAND_SEEDS")) {
        for (const CommandBufferSeed& s : seeds) {
            std::ofstream out(std::string(folder) + "/" + s.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(s.bytes.data()), static_cast<std::streamsize>(s.bytes.size()));
        }
    }
    for (const CommandBufferSeed& s : seeds) {
        ASSERT_GT(s.bytes.size(), 1u) << s.name;
        ASSERT_LE(s.bytes.size(), 1u + NET_COMMAND_BUFFER_SIZE) << s.name;
        // Whole records, each of its id's size.
        size_t at = 1;
        while (at + 2 <= s.bytes.size()) {
            const uint32_t id = (s.bytes[at] | (s.bytes[at + 1] << 8)) & 0x7FFFu;
            ASSERT_NE(NetCommandSize(id), 0u) << s.name;
            at += NetCommandSize(id);
        }
        EXPECT_EQ(at, s.bytes.size()) << s.name;
        EXPECT_EQ(ReadBytes(OT_FUZZ_SEEDS "/Headless_CommandBuffers/" + s.name), s.bytes)
            << s.name << ": write the seeds again (OT_WRITE_COMMAND_SEEDS)";
    }
    game.Stop();
}

}  // namespace
