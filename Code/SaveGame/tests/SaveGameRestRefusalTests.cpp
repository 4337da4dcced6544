// Files that the sections refuse: counts above the pools, handles outside
// them, a script name with a path, truncated and damaged bytes. A refusal
// is a failed reader; nothing of the running game is touched.
#include "SaveGame/SaveRestSections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "SaveGame/SaveGameStream.h"
#include "SaveGameRestTestBytes.h"
#include "ScriptHost/SaveMarkers.h"

namespace {

// Wraps a section's typed read function so that sections of different types fit in one table. Each
// call reads into a fresh section that is dropped afterwards, so only the verdict comes out.
template <class Section>
std::function<bool(SaveGameReader&)> Reader(bool (*read)(SaveGameReader&, Section&))
{
    return [read](SaveGameReader& in) {
        Section s;
        return read(in, s);
    };
}

bool Reads(const std::vector<uint8_t>& b, const std::function<bool(SaveGameReader&)>& read)
{
    // The hand-made bytes number their markers from 0, so the counter has to start there for each
    // input. Bytes left over after the section do not count against it, which lets the cases below
    // pad freely.
    ResetMarkerCounter();
    SaveGameReader in(b.data(), static_cast<uint32_t>(b.size()), 10);
    return read(in) && in.Ok();
}

// A whole script section of a script with one interface and empty lists.
std::vector<uint8_t> ScriptSection(const char* name)
{
    std::vector<uint8_t> b;
    PutText(b, name);
    PutWords(b, {20});
    // Eight zero bytes for each of the 20 globals counted just before; the case with 21 globals
    // pads by 168 = 21 * 8 in the same way.
    b.resize(b.size() + 160);
    // The queue, then the interface: paused, globals, status, ten parameters, waypoints.
    PutWords(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    PutMarker(b, 0);
    PutWords(b, {0});
    PutMarker(b, 1);
    PutWords(b, {0});
    // The loop uses markers 2, 3 and 4, which leaves 5 for the closing one.
    uint8_t counter = 2;
    for (int i = 0; i < 3; ++i) {
        PutMarker(b, counter++);
        PutWords(b, {0});
    }
    PutMarker(b, counter);
    return b;
}

// One input to refuse: bytes fills an empty vector, read is run over it, and what names the case
// when it is wrongly accepted.
struct RefusedCase
{
    const char* what;
    std::function<void(std::vector<uint8_t>&)> bytes;
    std::function<bool(SaveGameReader&)> read;
};

}  // namespace

TEST(SaveGameRestRefusalTest, CountsAboveThePoolsHandlesOutsideThemAndScriptPathsAreRefused)
{
    const RefusedCase cases[] = {
        {"2001 docked units", [](auto& b) { PutWords(b, {2001}); }, Reader(ReadDockingSection)},
        {"1001 projectiles",
         [](auto& b) {
             PutMarker(b, 0);
             PutWords(b, {100, 1001});
         },
         Reader(ReadProjectilesSection)},
        {"a projectile handle above 16 bits",
         [](auto& b) {
             PutMarker(b, 0);
             PutWords(b, {100, 1, 0x7FFFFFFF, 0});
             // Zero bytes keep the stream from ending right after the handle, so the case is not
             // merely a truncated file.
             b.resize(b.size() + 4096);
         },
         Reader(ReadProjectilesSection)},
        {"501 buildings",
         [](auto& b) {
             PutWords(b, {100});
             PutMarker(b, 0);
             PutWords(b, {0});
             b.resize(b.size() + 3360);
             PutMarker(b, 1);
             PutWords(b, {501});
         },
         Reader(ReadBuildingsSection)},
        {"a building handle past the pool",
         [](auto& b) {
             PutWords(b, {100});
             PutMarker(b, 0);
             PutWords(b, {0});
             b.resize(b.size() + 3360);
             PutMarker(b, 1);
             // The pool's slots run from 0 to 499, so 500 is the first handle outside it.
             PutWords(b, {1, 3, 0, 500, 1});
             b.resize(b.size() + 4096);
         },
         Reader(ReadBuildingsSection)},
        {"a serpent unit at index 2000",
         [](auto& b) {
             PutWords(b, {101, 1, 1, 2000});
             PutWords(b, {-1, 0});
         },
         Reader(ReadSerpentsSection)},
        {"a handle word above 16 bits",
         [](auto& b) {
             // Cut to 16 bits, 0x10005 would become 5, a slot inside the pool, so the whole word
             // has to be checked before it is narrowed.
             PutWords(b, {101, 1, 1, 0x10005});
             PutWords(b, {-1, 0});
         },
         Reader(ReadSerpentsSection)},
        {"a keep handle past the building pool",
         [](auto& b) {
             // 0x41F4 is 0x4000 plus 500: the low part is the slot, one past the last building.
             // The 36 bytes that follow start with the other nine players' handles.
             PutWords(b, {101, 10, 0x41F4});
             b.resize(b.size() + 36 + 4 + 200 + 8 + 1200);
         },
         Reader(ReadKeepSection)},
        {"a crypt record of version 102", [](auto& b) { PutWords(b, {102}); }, Reader(ReadCryptsSection)},
        {"a script name with a path", [](auto& b) { b = ScriptSection("..\\..\\evil"); }, Reader(ReadScriptsSection)},
        {"a script name with a slash", [](auto& b) { b = ScriptSection("Scripts/Mission"); },
         Reader(ReadScriptsSection)},
        {"21 campaign globals",
         [](auto& b) {
             PutText(b, "");
             PutWords(b, {21});
             b.resize(b.size() + 168 + 4);
         },
         Reader(ReadScriptsSection)},
        {"ten computer players",
         [](auto& b) {
             PutMarker(b, 0);
             PutWords(b, {100, 10, 0, 0, 0});
         },
         Reader(ReadAISection)},
        {"a profile trait above 100",
         [](auto& b) {
             PutMarker(b, 0);
             PutWords(b, {100, 1, 1});
             PutText(b, "P");
             PutText(b, "P.txt");
             // Traits are stored as float bits, so the limit has to be checked on the number and
             // not on the raw word.
             PutWords(b, {0x42CC0000});  // 102.0
             b.resize(b.size() + 40);
         },
         Reader(ReadAIProfilesSection)},
        {"a turn table of 12 entries",
         [](auto& b) {
             PutMarker(b, 0);
             PutWords(b, {100, 12});
             b.resize(b.size() + 200);
         },
         Reader(ReadTurnsSection)},
        {"ten saved players",
         [](auto& b) {
             PutWords(b, {102});
             PutMarker(b, 0);
             PutWords(b, {0, 1});
             PutMarker(b, 1);
             PutWords(b, {10});
             b.resize(b.size() + 10 * 64);
         },
         Reader(ReadPlayersSection)},
        {"a music track past the 23",
         [](auto& b) {
             // Tracks are numbered 0 to 22. The number 23 opens the second table of 23 words, and
             // 22 zero words fill up the rest of that table.
             PutWords(b, {100, 1, 0, -1, 3, 0x3F800000, 0x3F800000, 0x3F400000, 23});
             b.resize(b.size() + 23 * 4);
             PutWords(b, {23});
             b.resize(b.size() + 22 * 4 + 12);
         },
         Reader(ReadMusicSection)},
    };
    // The same script section with a bare name reads.
    EXPECT_TRUE(Reads(ScriptSection("Mission"), Reader(ReadScriptsSection)));
    // Each case starts from an empty vector, so no bytes carry over from the one before.
    for (const RefusedCase& c : cases) {
        std::vector<uint8_t> b;
        c.bytes(b);
        EXPECT_FALSE(Reads(b, c.read)) << c.what;
    }
}

// Every section written from a fresh game, one after the other, as the
// driver puts them: each prefix cut every 97 bytes and each flipped marker
// letter is refused, and the whole stream reads to its end.
TEST(SaveGameRestRefusalTest, TruncatedOrDamagedSectionsAreRefused)
{
    KeepManager::Reset();
    CrypManager::Reset();
    SerpentManager::Reset();
    using Write = void (*)(SaveGameWriter&);
    // The writing loop and the reading loop both follow this list, so a pair must hold the writer
    // and the reader of the same section. A new pair may go anywhere, as both sides move together.
    const std::vector<std::pair<Write, std::function<bool(SaveGameReader&)>>> sections = {
        {WriteMusicSection, Reader(ReadMusicSection)},
        {WriteFogSection, Reader(ReadFogSection)},
        {WriteClockSection, Reader(ReadClockSection)},
        {WriteBuildingsSection, Reader(ReadBuildingsSection)},
        {WritePeasantsSection, Reader(ReadPeasantsSection)},
        {WriteCameraSection, Reader(ReadCameraSection)},
        {WriteWeatherSection, Reader(ReadWeatherSection)},
        {WriteProjectilesSection, Reader(ReadProjectilesSection)},
        {WriteTurnsSection, Reader(ReadTurnsSection)},
        {WriteAIProfilesSection, Reader(ReadAIProfilesSection)},
        {WriteAISection, Reader(ReadAISection)},
        {WriteSerpentsSection, Reader(ReadSerpentsSection)},
        {WriteCryptsSection, Reader(ReadCryptsSection)},
        {WriteKeepSection, Reader(ReadKeepSection)},
        {WriteDockingSection, Reader(ReadDockingSection)},
    };
    // Reset once for the whole stream and not for each section: marker numbers run on from one
    // section to the next, and readAll counts them the same way.
    ResetMarkerCounter();
    SaveGameWriter w;
    for (const auto& s : sections)
        s.first(w);
    w.Flush();
    ASSERT_TRUE(w.Ok());
    const std::vector<uint8_t> bytes = w.Bytes();
    // Stops at the first section that refuses. After the last one the stream must be used up, so a
    // section that takes too few bytes fails as well.
    auto readAll = [&](const std::vector<uint8_t>& b) {
        ResetMarkerCounter();
        SaveGameReader in(b.data(), static_cast<uint32_t>(b.size()), 10);
        for (const auto& s : sections)
            if (!s.second(in) || !in.Ok())
                return false;
        return in.AtEnd();
    };
    // The untouched stream has to read first; otherwise every refusal below would pass without
    // proving anything.
    ASSERT_TRUE(readAll(bytes));
    // Starts with the empty file and never reaches the full length. As 97 is one more than a
    // multiple of 4, successive cuts fall at each of the four positions within a word.
    for (size_t cut = 0; cut < bytes.size(); cut += 97) {
        const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(readAll(prefix)) << "cut at " << cut;
    }
    // Adding 5 to the position, not taking it from the size, avoids an unsigned wrap on short
    // streams and keeps the four compared bytes in range.
    for (size_t at = 0; at + 5 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, "GOOD", 4) == 0) {
            std::vector<uint8_t> damaged = bytes;
            // Flipping bit 0x20 turns the first O of GOOD into a lower-case o. Each marker is
            // damaged in its own copy, so each must be noticed by itself.
            damaged[at + 1] ^= 0x20;
            EXPECT_FALSE(readAll(damaged)) << "marker at " << at;
        }
}
