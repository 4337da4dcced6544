// The largest images the texture readers take, as files a hostile modder
// would ship: each loads within a memory budget of the file and one surface,
// and the reader's conversion buffer gives back what a large image needed.
#include "Platform/PlatDeviceObjects.h"
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "Z_Rasterizer/Z_RastTexture.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "z_standard/tests/support/MemoryLimit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSide = 4096;
constexpr uint64_t kMiB = 1ull << 20;

class HostileTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("OT_HEADLESS", "1", 1);
        RasterizerShutdown();
        RastForgetWindow();
        rec.recordTextureStages = 0;
        PlatSetDevice(&rec);
        window = PlatWindow{};
        window.width = 800;
        window.height = 600;
        char pattern[] = "/tmp/hostiletex.XXXXXX";
        dir = mkdtemp(pattern);
        Z_DisplaySettings settings;
        ASSERT_EQ(RasterizerInit(1, &settings, &window), 0);
        gTextureFolder = dir.c_str();
    }
    void TearDown() override
    {
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(nullptr);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)system(cmd.c_str());
    }
    // Loads the file in a child allowed `budget` more bytes; 1 when the
    // texture loads and the conversion buffer is back to its start size.
    int LoadWithin(const std::string& name, uint64_t budget)
    {
        const uint32_t startSize = Z_TextureMgr::GetBufferSize();
        return ot_test::RunWithMemoryLimit(budget, 4, [&] {
            const uint32_t h = Z_TextureMgr::LoadTexture(Z_String(name.c_str()), 0);
            return h != 0 && Z_TextureMgr::GetBufferSize() == startSize ? 1 : 2;
        });
    }

    PlatDeviceRecorder rec;
    PlatWindow window;
    std::string dir;
};

TEST_F(HostileTextureTest, LargestImagesLoadWithinTheFileAndOneSurface)
{
    OT_SKIP_WITHOUT_ADDRESS_LIMIT();
    std::vector<uint8_t> bytes;
    {
        // 16-bit TGA, 32 MB: the file, then the 64 MB conversion buffer,
        // then a 32 MB surface (the file is gone by then).
        const std::vector<uint32_t> image(size_t(kSide) * kSide, 0x336699FFu);
        ASSERT_TRUE(TgaEncode(image.data(), kSide, kSide, 16, false, bytes));
        ASSERT_TRUE(TexWriteFile(dir + "/big.tga", bytes));
        // Uncompressed 32-bit DDS, 64 MB: the file and one surface.
        ASSERT_TRUE(DdsEncode(image.data(), kSide, kSide, DdsLayout::ARGB8888, bytes));
        ASSERT_TRUE(TexWriteFile(dir + "/big.dds", bytes));
    }
    // DXT1, 8 MB: the file and a 32 MB 16-bit surface.
    ASSERT_TRUE(
        DdsWrapBlocks(PLAT_FOURCC_DXT1, kSide, kSide, std::vector<uint8_t>(size_t(kSide) * kSide / 2, 0x5A), bytes));
    ASSERT_TRUE(TexWriteFile(dir + "/big1.dds", bytes));
    bytes = {};
    EXPECT_EQ(LoadWithin("big.tga", 112 * kMiB), 1);
    EXPECT_EQ(LoadWithin("big.dds", 144 * kMiB), 1);
    EXPECT_EQ(LoadWithin("big1.dds", 56 * kMiB), 1);
}

TEST_F(HostileTextureTest, ConvertedDdsSurfacesKeepEveryTexel)
{
    // A DXT1 image of odd size, converted a band of rows at a time: every
    // texel, the partial last band and column included, decodes as a whole
    // image would.
    const uint32_t w = 9, h = 7;
    std::vector<uint32_t> image(w * h);
    for (uint32_t i = 0; i < w * h; ++i)
        image[i] = (i * 0x01030507u) | 0xFFu;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(DdsEncode(image.data(), w, h, DdsLayout::DXT1, bytes));
    Z_RastTexture stored;
    stored.name = "stored.dds";
    // The stored blocks decoded whole, as the device shows them.
    PlatTexture blocks;
    blocks.width = w;
    blocks.height = h;
    blocks.format.flags = PLAT_PF_FOURCC;
    blocks.format.fourCC = PLAT_FOURCC_DXT1;
    blocks.pitch = (w + 3) / 4 * 8;
    blocks.pixels.assign(bytes.begin() + 128, bytes.end());
    std::vector<uint32_t> want;
    PlatSurfaceToRGBA(&blocks, want);

    ASSERT_GE(RastLoadDdsMemory(&stored, bytes.data(), bytes.size()), 0);
    ASSERT_NE(stored.surface, nullptr);
    std::vector<uint32_t> got;
    PlatSurfaceToRGBA(stored.surface, got);
    ASSERT_EQ(got.size(), want.size());
    // The surface is 4-4-4-4: compare at that precision.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i] & 0xF0F0F0F0u, want[i] & 0xF0F0F0F0u) << i;
    RastReleaseTextureObjectSurface(&stored);
}

}  // namespace
