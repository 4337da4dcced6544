#pragma once
// Z_Random: the engine's pseudo-random generator, the Mersenne Twister MT19937
// with the 1998 linear-congruential seeding (seed forced odd, multiplier 69069)
// and a draw counter, and the named streams of the simulation.
//
// Every random decision that can change the outcome of a game draws from one
// of the named streams below, all seeded with the game seed when a game starts,
// so that every machine of a lockstep game draws identical sequences.

#include <cstdint>

class Z_Random {
public:
    static constexpr int N = 624;
    static constexpr int M = 397;
    static constexpr uint32_t K = 0x9908B0DFu;
    static constexpr uint32_t kConstructionSeed = 12345u;
    static constexpr uint32_t kFallbackSeed = 4357u;

    // Seeded with 12345.
    Z_Random();
    // Copies continue the same sequence from their own state.
    Z_Random(const Z_Random& other);
    Z_Random& operator=(const Z_Random& other);

    // Re-seeds (seeds 2k and 2k + 1 give the same sequence); resets the
    // draw counter.
    void Seed(uint32_t seed);

    // The next 32-bit output; counts one draw.
    uint32_t Next()
    {
        // The counter wraps after 2^32 draws (through negative values).
        m_Count = static_cast<int32_t>(static_cast<uint32_t>(m_Count) + 1u);
        if (--m_Left < 0)
            return Reload();
        return Temper(*m_Next++);
    }

    // Next() modulo n; 0 without a draw when n is 0.
    uint32_t NextMod(uint32_t n) { return n == 0 ? 0u : Next() % n; }

    // An integer in lo..hi, both ends included (the plain remainder, no
    // rejection); lo without a draw when lo equals hi.
    int32_t NextRange(int32_t lo, int32_t hi)
    {
        if (lo == hi)
            return lo;
        uint32_t n = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
        return static_cast<int32_t>(static_cast<uint32_t>(lo) + NextMod(n));
    }

    // A float in lo..hi, both ends included; always one draw.
    float NextFloat(float lo, float hi)
    {
        double d = static_cast<double>(hi) - static_cast<double>(lo);
        double n = static_cast<double>(Next());
        double q = (n * d) / 4294967295.0;
        return static_cast<float>(static_cast<double>(lo) + q);
    }

    static uint32_t Temper(uint32_t y)
    {
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

    // Generator state: words 0..623 are the MT19937 state, word 624 is spare.
    uint32_t m_State[N + 1];
    // The state word that the next draw tempers.
    uint32_t* m_Next;
    // Draws left before the state is regenerated; -1 means never seeded.
    int32_t m_Left;
    // Draws since the last seeding (written to the game log).
    int32_t m_Count;

private:
    // Regenerates the state and returns the tempered new word 0.
    uint32_t Reload();
};

// The named streams, constructed (and so seeded with 12345) before the
// program's entry point.
extern Z_Random gInitRand;       // start positions and other set-up choices
extern Z_Random gAIRand;         // computer players
extern Z_Random gBuildingRand;   // buildings
extern Z_Random gMiscRand;       // miscellaneous simulation code
extern Z_Random gHorseRand;      // wild horses
extern Z_Random gObjectRand;     // world objects
extern Z_Random gProjectileRand; // projectiles
extern Z_Random gUnitRand;       // units
extern Z_Random gWeatherRand;    // weather
extern Z_Random gMagicRand;      // magic abilities and objects
extern Z_Random gModelRand;      // the model system's first stream
extern Z_Random gModelRand2;     // the model system's second stream
extern Z_Random gRand;           // general stream of game and interface code

struct Z_RandomStream {
    const char* name;      // "gInitRand", ...
    Z_Random* stream;
    const char* logFormat; // the game log's line for its draw count, or nullptr when not logged
};

constexpr int Z_RANDOM_STREAM_COUNT = 13;

// The thirteen named streams in their seeding order.
const Z_RandomStream* Z_RandomStreams();

// Seeds all thirteen named streams with the game seed, in their order
// (done when a game starts); every draw counter goes back to 0.
void Z_SeedRandomStreams(uint32_t gameSeed);
