// Z_Random and the named random streams.

#include "z_standard/Z_Random.h"

namespace {

constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

inline uint32_t Twist(uint32_t u, uint32_t v, uint32_t far)
{
    uint32_t y = (u & kUpperMask) | (v & kLowerMask);
    return far ^ (y >> 1) ^ ((0u - (v & 1u)) & Z_Random::K);
}

} // namespace

Z_Random::Z_Random() : m_State{}, m_Next(m_State), m_Left(-1), m_Count(0)
{
    Seed(kConstructionSeed);
}

Z_Random::Z_Random(const Z_Random& other) : m_Next(m_State)
{
    *this = other;
}

Z_Random& Z_Random::operator=(const Z_Random& other)
{
    if (this != &other) {
        for (int i = 0; i <= N; ++i)
            m_State[i] = other.m_State[i];
        // The cursor points into this object's own state.
        m_Next = m_State + (other.m_Next - other.m_State);
        m_Left = other.m_Left;
        m_Count = other.m_Count;
    }
    return *this;
}

void Z_Random::Seed(uint32_t seed)
{
    // Forcing the seed odd keeps every word odd, hence nonzero, because odd times odd stays odd
    // modulo 2^32. Seeds 4 and 5 therefore give the same sequence.
    uint32_t x = seed | 1u;
    m_State[0] = x;
    for (int i = 1; i < N; ++i) {
        x *= 69069u;
        m_State[i] = x;
    }
    m_Left = 0;
    m_Count = 0;
}

uint32_t Z_Random::Reload()
{
    if (m_Left < -1)
        Seed(kFallbackSeed);
    // Word 0 is returned by this call, so N - 1 words remain, starting at word 1.
    m_Left = N - 1;
    m_Next = m_State + 1;

    uint32_t* s = m_State;
    int i = 0;
    // The state is rewritten in place, so the order matters: this loop reads far words that are
    // still old, the next one wraps round to words already renewed, and the last word pairs with
    // the new s[0].
    for (; i < N - M; ++i)
        s[i] = Twist(s[i], s[i + 1], s[i + M]);
    for (; i < N - 1; ++i)
        s[i] = Twist(s[i], s[i + 1], s[i + M - N]);
    s[N - 1] = Twist(s[N - 1], s[0], s[M - 1]);
    return Temper(s[0]);
}

Z_Random gInitRand;
Z_Random gAIRand;
Z_Random gBuildingRand;
Z_Random gMiscRand;
Z_Random gHorseRand;
Z_Random gObjectRand;
Z_Random gProjectileRand;
Z_Random gUnitRand;
Z_Random gWeatherRand;
Z_Random gMagicRand;
Z_Random gModelRand;
Z_Random gModelRand2;
Z_Random gRand;

namespace {

// Z_SeedRandomStreams walks this table, so a generator missing from it would keep its previous
// state when the streams are reseeded.
const Z_RandomStream kStreams[Z_RANDOM_STREAM_COUNT] = {
    {"gInitRand", &gInitRand, "gInitRand %d"},
    {"gAIRand", &gAIRand, "gAIRand %d"},
    {"gBuildingRand", &gBuildingRand, "gBuildingRand %d"},
    {"gMiscRand", &gMiscRand, "gMiscRand %d"},
    {"gHorseRand", &gHorseRand, "gHorseRand %d"},
    {"gObjectRand", &gObjectRand, "gObjectRand %d"},
    {"gProjectileRand", &gProjectileRand, "gProjectileRand %d"},
    {"gUnitRand", &gUnitRand, "gUnitRand %d"},
    {"gWeatherRand", &gWeatherRand, "gWeatherRand %d"},
    {"gMagicRand", &gMagicRand, "gMagicRand %d"},
    {"gModelRand", &gModelRand, "ModelRandCount %d"},
    {"gModelRand2", &gModelRand2, nullptr},
    {"gRand", &gRand, nullptr},
};

} // namespace

const Z_RandomStream* Z_RandomStreams()
{
    return kStreams;
}

void Z_SeedRandomStreams(uint32_t gameSeed)
{
    // Every stream gets the same seed and so starts with the same sequence; they drift apart only
    // by how many numbers each has drawn.
    for (const Z_RandomStream& s : kStreams)
        s.stream->Seed(gameSeed);
}
