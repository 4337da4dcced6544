// ParticleDemo: a generated smoke-and-sparks effect (textured smoke puffs
// drifting up in the wind, sparks thrown out and falling, drawn as streaks
// along their flight) run through the particle manager on a fixed clock and
// drawn at 1.0 s into an off-screen window. The frame is written as a PNG
// and, given a folder of reference images, compared with "smoke_sparks.png"
// (each channel within 8, at most 0.5% of the pixels off). Exit codes: 0 a
// match, 1 a mismatch or failure, 77 no display.
//
//   ParticleDemo --out DIR [--reference DIR]
#include "Platform/PlatDevice.h"
#include "Platform/PlatWindow.h"
#include "Tools/ParticleWriter/ParticleWriter.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "models/ParticleManager.h"
#include "models/ParticleRendering.h"
#include "models/ParticleSystem.h"
#include "models/ParticleTemplateCache.h"
#include "Tools/DemoImage/DemoImage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const uint32_t kWidth = 320, kHeight = 240;
const uint32_t kStepMs = 33;
const uint32_t kShotMs = 1000;

using DemoImage::Image;
using DemoImage::PixelsOff;
using DemoImage::ReadPng;
using DemoImage::WritePng;

// A round white spot whose alpha falls off from the centre (0xRRGGBBAA).
std::vector<uint32_t> Spot(uint32_t size, float hardness)
{
    std::vector<uint32_t> texels(size * size);
    const float half = size * 0.5f;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = (x + 0.5f - half) / half, dy = (y + 0.5f - half) / half;
            float a = 1.0f - std::sqrt(dx * dx + dy * dy);
            a = a <= 0.0f ? 0.0f : std::pow(a, hardness);
            texels[y * size + x] = 0xFFFFFF00u | static_cast<uint32_t>(a * 255.0f + 0.5f);
        }
    return texels;
}

bool WriteTexture(const std::string& dir, const std::string& name, const std::vector<uint32_t>& texels,
                  uint32_t size)
{
    std::vector<uint8_t> tga;
    if (!TgaEncode(texels.data(), size, size, 32, true, tga) || !TexWriteFile(dir + "/" + name + ".tga", tga))
        return false;
    UvaDescription uva;
    uva.texture = name + ".tga";
    return TexWriteFile(dir + "/" + name + ".uva", UvaEncode(uva));
}

// Smoke puffs rising from a small disc and sparks thrown up and out, in
// burst and in a stream.
ParticleDescription SmokeAndSparks()
{
    ParticleDescription d;
    d.capacity = 400;
    d.cullRadius = 6.0f;

    ParticleWriterEmitter smoke;
    smoke.name = "smoke";
    smoke.type = "puff";
    smoke.block.shape = 6;  // disc
    smoke.block.radius = 0.4f;
    smoke.block.emissionMode = 0;
    smoke.block.rate = 40.0f;
    smoke.block.limit = 120;
    smoke.block.speed = 2.4f;
    smoke.block.speedVariation = 0.4f;
    smoke.block.baseAxis[0] = 1.0f;
    smoke.block.baseAxis[2] = 0.0f;
    smoke.block.baseAngle = 90.0f;  // the cone turned from +y to straight up
    smoke.block.yawVariation = 40.0f;
    smoke.block.pitchVariation = 25.0f;
    d.primary.push_back(smoke);

    ParticleWriterEmitter burst = smoke;
    burst.name = "burst";
    burst.type = "spark";
    burst.block.shape = 0;
    burst.block.emissionMode = 3;
    burst.block.limit = 40;
    burst.block.speed = 6.0f;
    burst.block.speedVariation = 3.0f;
    burst.block.yawVariation = 360.0f;
    burst.block.pitchVariation = 70.0f;
    d.primary.push_back(burst);

    ParticleWriterEmitter stream = burst;
    stream.name = "stream";
    stream.block.emissionMode = 1;  // timed
    stream.block.rate = 30.0f;
    stream.block.duration = 3.0f;
    stream.block.limit = 200;
    stream.block.speed = 5.0f;
    stream.block.pitchVariation = 50.0f;
    d.primary.push_back(stream);

    ParticleWriterType puff;
    puff.name = "puff";
    puff.uvAnimation = "puff.uva";
    puff.block.life = 2.4f;
    puff.block.lifeVariation = 0.6f;
    puff.block.startWidth = puff.block.startHeight = 1.0f;
    puff.block.endWidth = puff.block.endHeight = 3.4f;
    puff.block.startWidthVariation = puff.block.startHeightVariation = 0.2f;
    puff.block.startColor = 0xB0A09890u;
    puff.block.endColor = 0x00505058u;
    puff.block.alphaHold = 0.3f;
    puff.block.wind = 1;
    puff.block.acceleration[0] = 0.5f;  // drifts to the right
    puff.block.facingMode = 3;          // turned at random and spinning
    puff.block.spin = 40.0f;
    puff.block.spinVariation = 30.0f;
    puff.block.randomSpinDirection = 1;
    d.types.push_back(puff);

    ParticleWriterType spark;
    spark.name = "spark";
    spark.uvAnimation = "spark.uva";
    spark.block.life = 1.3f;
    spark.block.lifeVariation = 0.6f;
    spark.block.startWidth = 0.12f;
    spark.block.startHeight = 0.5f;
    spark.block.endWidth = 0.06f;
    spark.block.endHeight = 0.3f;
    spark.block.startColor = 0xFFFFE070u;
    spark.block.endColor = 0x40FF3000u;
    spark.block.gravity = 1;
    spark.block.facingMode = 1;  // streaks along the flight
    spark.block.sourceBlend = 5;
    spark.block.destBlend = 2;   // additive
    d.types.push_back(spark);
    return d;
}

}  // namespace

int main(int argc, char** argv)
{
    DemoImage::Args args;
    args.width = kWidth;
    args.height = kHeight;
    const int parsed = DemoImage::ParseArgs("ParticleDemo", argc, argv, args);
    if (parsed >= 0)
        return parsed;
    if (args.width != kWidth || args.height != kHeight) {
        fprintf(stderr, "ParticleDemo: draws at %ux%u only\n", kWidth, kHeight);
        return 2;
    }
    const std::string& outDir = args.outDir;
    const std::string& refDir = args.reference;

    const DemoImage::ScratchFolder scratch("ParticleDemo", "/tmp/particledemo.XXXXXX");
    const std::string& dir = scratch.Path();
    if (dir.empty() || !WriteTexture(dir, "puff", Spot(32, 1.5f), 32) || !WriteTexture(dir, "spark", Spot(8, 0.7f), 8) ||
        !ParticleWriteFile(SmokeAndSparks(), dir + "/smoke_sparks.psys")) {
        fprintf(stderr, "ParticleDemo: cannot write the effect files\n");
        return 1;
    }
    PlatWindow* window = nullptr;
    if (const int opened = DemoImage::OpenWindow("ParticleDemo", kWidth, kHeight, window); opened >= 0)
        return opened;
    Z_DisplaySettings settings;
    settings.modeIndex = RasterizerSizeToDisplayMode(&kWidth, &kHeight);
    const int32_t r = RasterizerInit(1, &settings, window);
    if (r != 0) {
        fprintf(stderr, "ParticleDemo: RasterizerInit failed (0x%08x)\n", (unsigned)r);
        return 1;
    }
    gTextureFolder = dir.c_str();
    if (!InitParticleRendering()) {
        fprintf(stderr, "ParticleDemo: no particle buffer or material\n");
        return 1;
    }
    const ParticleTemplateHandle effect = LoadParticleTemplate(Z_String((dir + "/smoke_sparks.psys").c_str()), false);
    if (!effect) {
        fprintf(stderr, "ParticleDemo: the effect did not load\n");
        return 1;
    }

    Z_Matrix m;
    RasterizerSetPerspective(m, 1.2f, (float)kWidth / kHeight, 1.0f, 100.0f);
    const Z_Vector eye(0.0f, -10.0f, 2.5f), target(0.0f, 0.0f, 1.2f), up(0.0f, 0.0f, 1.0f);
    RasterizerSetView(m, &eye, &target, &up);
    RasterizerSetWorldMatrix(Z_Matrix());

    // A fixed clock: the frames of a 30 Hz display up to 1.0 s.
    ParticleManager manager;
    manager.Update(0);
    ParticleSystem* system = nullptr;
    if (!manager.Spawn(effect, &system)) {
        fprintf(stderr, "ParticleDemo: the effect did not spawn\n");
        return 1;
    }
    system->SetPosition(Z_Vector(0.0f, 0.0f, 0.0f));
    Image image;
    image.width = kWidth;
    image.height = kHeight;
    image.argb.assign(kWidth * kHeight, 0);
    bool drawn = false;
    for (uint32_t t = kStepMs; !drawn; t += kStepMs) {
        const uint32_t now = t < kShotMs ? t : kShotMs;
        manager.Update(now);
        if (RastClear(3, Z_Color(0xFF182030u)) < 0 || RastBeginScene() < 0) {
            fprintf(stderr, "ParticleDemo: cannot begin a frame\n");
                return 1;
        }
        DrawParticles();
        RastEndScene();
        if (now == kShotMs) {
            if (PlatGetDevice()->ReadPixels(image.argb.data(), kWidth, kHeight) < 0) {
                fprintf(stderr, "ParticleDemo: cannot read the frame\n");
                        return 1;
            }
            drawn = true;
        }
        RastPresent();
    }
    printf("particles alive at %u ms: %u\n", kShotMs, system ? system->GetUsedCount() : 0u);

    int failures = 0;
    const std::string path = outDir + "/smoke_sparks.png";
    if (!WritePng(path, image)) {
        fprintf(stderr, "ParticleDemo: cannot write %s\n", path.c_str());
        failures = 1;
    } else if (!refDir.empty()) {
        Image ref;
        if (!ReadPng(refDir + "/smoke_sparks.png", ref)) {
            fprintf(stderr, "ParticleDemo: no reference image smoke_sparks.png\n");
            failures = 1;
        } else {
            const uint32_t off = PixelsOff(image, ref);
            const bool ok = DemoImage::FewEnoughOff(off, image, 0.005);
            printf("smoke_sparks: %u pixels off: %s\n", off, ok ? "ok" : "MISMATCH");
            failures = ok ? 0 : 1;
        }
    }

    manager.Clear();
    ShutdownParticleRendering();
    RasterizerShutdown();
    PlatWindowDestroy(window);
    return failures;
}

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
