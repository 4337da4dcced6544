// Loading a 1024 x 1024 texture from disk through the texture manager and
// the back end (on the recording device, so the figure is the file read,
// the decoding and the conversion into the surface format, not a GPU upload):
// a 32-bit TGA and a DXT5 DDS of the same size. Also the TGA reader alone.
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_TextureMgr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds two texture files in memory, writes them to a temporary folder and times how long loading
// takes. Setup owns the device, the renderer and the folder for one benchmark run, and Load does
// the timed work for either file name. The third benchmark skips Setup and the disk and passes the
// TGA bytes straight to the reader. Pixel data comes from a fixed number sequence, so the contents
// are the same in each run.
constexpr uint32_t kSide = 1024;

// Writes the lowest byte first whatever the host's byte order: 1024 becomes 00 04 00 00. The
// vector must already reach at + 4 bytes.
void Put32(std::vector<uint8_t>& o, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        o[at + i] = (uint8_t)(v >> (8 * i));
}

std::vector<uint8_t> Tga32()
{
    // An 18-byte header and four bytes per pixel, 4,194,322 bytes in all.
    std::vector<uint8_t> b(18 + (size_t)kSide * kSide * 4);
    b[2] = 2;
    // Width, then height, as 16-bit values with the low byte first: 1024 gives 0 and 4.
    b[12] = kSide & 255;
    b[13] = kSide >> 8;
    b[14] = kSide & 255;
    b[15] = kSide >> 8;
    b[16] = 32;
    b[17] = 8;
    uint32_t x = 12345;
    for (size_t i = 18; i < b.size(); ++i) {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so the byte is taken from
        // bits 16 to 23. The unsigned multiplication wraps by definition.
        b[i] = (uint8_t)(x >> 16);
    }
    return b;
}

std::vector<uint8_t> Dxt5()
{
    // DXT5 stores 4 x 4 pixels in 16 bytes: 256 x 256 blocks make 1,048,576 bytes, a quarter of
    // the TGA's pixel data.
    const size_t blocks = (size_t)(kSide / 4) * (kSide / 4) * 16;
    std::vector<uint8_t> b(128 + blocks, 0);
    Put32(b, 0, 0x20534444u);
    Put32(b, 4, 124);
    Put32(b, 8, 0x81007u);
    // In a DDS header the height comes before the width, the reverse of the TGA. The square side
    // hides this; other sizes would have to keep the order.
    Put32(b, 12, kSide);
    Put32(b, 16, kSide);
    Put32(b, 20, (uint32_t)blocks);
    Put32(b, 76, 32);
    Put32(b, 80, 4);
    Put32(b, 84, 0x35545844u);
    uint32_t x = 777;
    for (size_t i = 128; i < b.size(); ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = (uint8_t)(x >> 16);  // any bytes are valid DXT5 blocks
    }
    return b;
}

struct Setup {
    PlatDeviceRecorder rec;
    PlatWindow window;
    std::string dir;
    Setup()
    {
        setenv("OT_HEADLESS", "1", 1);
        rec.recordTextureStages = 0;
        // The recorder has to be in place before RasterizerInit, so that the renderer starts on
        // it.
        PlatSetDevice(&rec);
        window.width = 640;
        window.height = 480;
        Z_DisplaySettings settings;
        settings.modeIndex = 10;
        RasterizerInit(1, &settings, &window);
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/texbench.XXXXXX";
        dir = mkdtemp(pattern);
        Write("big.tga", Tga32());
        Write("big.dds", Dxt5());
        // This borrows the characters of dir, which must not be changed while textures are being
        // loaded.
        gTextureFolder = dir.c_str();
    }
    // The renderer shuts down while its device is still set. The files go before the folder,
    // because rmdir removes only an empty one.
    ~Setup()
    {
        RasterizerShutdown();
        PlatSetDevice(nullptr);
        unlink((dir + "/big.tga").c_str());
        unlink((dir + "/big.dds").c_str());
        rmdir(dir.c_str());
    }
    void Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        FILE* f = fopen((dir + "/" + name).c_str(), "wb");
        if (f) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
    }
};

void Load(benchmark::State& state, const char* name)
{
    Setup setup;
    for (auto _ : state) {
        const uint32_t h = Z_TextureMgr::LoadTexture(Z_String(name), 0);
        if (!h) {
            state.SkipWithError("the texture did not load");
            break;
        }
        // The recorder would otherwise gather calls over all iterations and its memory would grow
        // with the run.
        setup.rec.ClearCalls();
        Z_TextureMgr::ReleaseTexture(h);
    }
    // Counts four bytes per pixel for both files, although the DXT5 file is smaller. The two rates
    // therefore compare pixels loaded, not bytes read.
    state.SetBytesProcessed((int64_t)state.iterations() * kSide * kSide * 4);
}

void BM_LoadTga32_1024(benchmark::State& state)
{
    Load(state, "big.tga");
}
BENCHMARK(BM_LoadTga32_1024)->Unit(benchmark::kMillisecond);

void BM_LoadDxt5_1024(benchmark::State& state)
{
    Load(state, "big.dds");
}
BENCHMARK(BM_LoadDxt5_1024)->Unit(benchmark::kMillisecond);

void BM_ReadTgaMemory_1024(benchmark::State& state)
{
    const std::vector<uint8_t> tga = Tga32();
    Z_TextureMgr::Init(256);
    for (auto _ : state) {
        Z_TextureSource s;
        benchmark::DoNotOptimize(Z_TextureMgr::ReadTGAMemory(tga.data(), (uint32_t)tga.size(), &s));
    }
    Z_TextureMgr::Shutdown();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)tga.size());
}
BENCHMARK(BM_ReadTgaMemory_1024)->Unit(benchmark::kMillisecond);

}  // namespace
