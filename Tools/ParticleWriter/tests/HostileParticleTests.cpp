// Particle systems with hostile numbers: huge or infinite speeds and steps
// and the largest burst are played for a few frames, in bounded time, and
// every value the update works with stays finite.
#include "Tools/ParticleWriter/ParticleWriter.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/ParticleRendering.h"
#include "models/ParticleSystem.h"
#include "z_standard/tests/support/MemoryLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Finite itself, but squaring it overflows a float to infinity.
constexpr float kHuge = 1.0e30f;
constexpr float kInfinite = std::numeric_limits<float>::infinity();

// One continuous emitter on a two-point path and one particle type.
ParticleDescription Plain()
{
    ParticleDescription d;
    ParticleWriterEmitter e;
    e.name = "e";
    e.type = "t";
    // One particle every 50 ms, the same as the frame step in Play.
    e.block.rate = 20.0f;
    e.path = {0, 0, 0, 1, 0, 0};
    d.primary.push_back(e);
    ParticleWriterType t;
    t.name = "t";
    d.types.push_back(t);
    return d;
}

// Looks at the angle and position only, not at the particle's other values.
bool Finite(const Particle& p)
{
    return std::isfinite(p.angle) && std::isfinite(p.position.x) && std::isfinite(p.position.y) &&
           std::isfinite(p.position.z);
}

// Loads and plays ten frames; 1 when every live particle stays finite.
int Play(const std::vector<uint8_t>& bytes)
{
    // The result tells the outcomes apart: 1 for success, 2 for a refused file, 3 for a value that
    // stopped being finite.
    ParticleSystem system;
    if (!system.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), false))
        return 2;
    system.Start(0);
    bool finite = true;
    // Times are in milliseconds: ten updates, 50 apart, follow the start at 0.
    for (uint32_t t = 50; t <= 500; t += 50) {
        system.Update(gRastView, gRastViewMatrix, t);
        for (const Particle* p : ParticleDrawList())
            finite = finite && Finite(*p);
        // The draw list outlives the local system and holds pointers to particles, so it is
        // emptied after each frame. The next frame then checks only what its own update added.
        ParticleDrawList().clear();
    }
    return finite ? 1 : 3;
}

// Each case changes a few fields of a new Plain description, so a failure points to one feature.
// The values pass through the writer and the loader, as those of a real file would.
TEST(HostileParticleTest, HugeSpeedsStepsAndBurstsPlayInBoundedTime)
{
    struct Case
    {
        const char* what;
        std::function<void(ParticleDescription&)> make;
    };
    const Case cases[] = {
        {"system spin", [](ParticleDescription& d) { d.spinSpeed = kInfinite; }},
        {"emitter spin", [](ParticleDescription& d) { d.primary[0].block.spinSpeed = kHuge; }},
        {"orbit",
         [](ParticleDescription& d) {
             d.primary[0].block.orbitOn = 1;
             d.primary[0].block.orbitRadius = 1.0f;
             d.primary[0].block.orbitSpeed = -kHuge;
         }},
        {"path loop",
         [](ParticleDescription& d) {
             d.primary[0].block.pathMode = 2;
             d.primary[0].block.pathSpeed = kHuge;
         }},
        {"sequential step",
         [](ParticleDescription& d) {
             d.primary[0].block.shape = 1;
             d.primary[0].sequential = 1;
             d.primary[0].sequentialStep = -kHuge;
         }},
        {"particle spin",
         [](ParticleDescription& d) {
             d.types[0].block.facingMode = 3;
             d.types[0].block.spin = kHuge;
         }},
        {"not a number",
         [](ParticleDescription& d) {
             // Ordered comparisons with a NaN are false, so a limit written as a plain
             // greater-than test would let it through.
             d.primary[0].block.speed = std::nanf("");
             d.types[0].block.life = std::nanf("");
         }},
        {"largest burst",
         [](ParticleDescription& d) {
             // The capacity is the largest the loader accepts, while the requested burst is far
             // beyond it and has to be cut down.
             d.capacity = ParticleFormat::kMaxCapacity;
             d.primary[0].block.emissionMode = 3;
             d.primary[0].block.limit = 0xFFFFFFFFu;
         }},
    };
    for (const Case& c : cases) {
        ParticleDescription d = Plain();
        c.make(d);
        // The bytes are built outside the limited run, which gets 128 MiB (128 << 20 bytes) for
        // loading and playing.
        const std::vector<uint8_t> bytes = ParticleWrite(d);
        // Under the sanitizers the limits do not apply and the run is direct.
        const int result = OT_ADDRESS_LIMIT_USABLE
                               ? ot_test::RunWithMemoryLimit(128ull << 20, 2, [&] { return Play(bytes); })
                               : Play(bytes);
        EXPECT_EQ(result, 1) << c.what;
    }
}

// Infinities are cut to the largest magnitude with their sign kept, a NaN sequential step becomes
// 0, and a burst limit of 0xFFFFFFFF comes down to the largest capacity.
TEST(HostileParticleTest, FileValuesAreClampedOnLoad)
{
    ParticleDescription d = Plain();
    d.primary[0].block.limit = 0xFFFFFFFFu;
    d.primary[0].block.spinSpeed = kInfinite;
    d.primary[0].sequentialStep = std::nanf("");
    d.types[0].block.spin = -kInfinite;
    const std::vector<uint8_t> bytes = ParticleWrite(d);
    ParticleSystem s;
    ASSERT_TRUE(s.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), false));
    EXPECT_EQ(s.m_Primary[0].m_Block.limit, ParticleFormat::kMaxCapacity);
    EXPECT_EQ(s.m_Primary[0].m_Block.spinSpeed, ParticleFormat::kMaxMagnitude);
    EXPECT_EQ(s.m_Primary[0].m_SequentialStep, 0.0f);
    EXPECT_EQ(s.m_Types[0].m_Block.spin, -ParticleFormat::kMaxMagnitude);
}

}  // namespace
