/*
 * Builds a profile file by appending to one byte vector from front to back, multi-byte values low
 * byte first. WriteProfileFile puts magic, version and title, then chooses by version: 1 to 5
 * return from a branch whose later fields depend on the version, and any other value, 0 included,
 * takes the longer layout. The fields carry no tags, so the order of the Put calls is the format
 * itself.
 */
#include "Tools/ProfileWriter/ProfileWriter.h"

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A string record of 16-bit characters (or 8-bit ones), terminator counted.
void PutString(std::vector<uint8_t>& out, const std::string& text, bool narrow = false)
{
    // Empty text is flag 0 and count 0 with no terminator, even when narrow is set.
    if (text.empty()) {
        out.push_back(0);
        PutU32(out, 0);
        return;
    }
    out.push_back(narrow ? 1 : 0);
    // Counts characters, not bytes: "Player" gives 7, followed by 14 bytes when wide.
    PutU32(out, static_cast<uint32_t>(text.size() + 1));
    for (unsigned char c : text) {
        out.push_back(c);
        if (!narrow)
            out.push_back(0);
    }
    out.push_back(0);
    if (!narrow)
        out.push_back(0);
}

void PutTracks(std::vector<uint8_t>& out, const ProfileFileSpec& s, uint32_t count)
{
    // The inner test lets count exceed the arrays' width: the surplus entries become 0 instead of
    // reads past the end.
    for (const auto& a : s.enabled)
        for (uint32_t t = 0; t < count; ++t)
            PutU32(out, t < PROFILE_TRACK_COUNT ? a[t] : 0);
    for (const auto& a : s.order)
        for (uint32_t t = 0; t < count; ++t)
            PutU32(out, t < PROFILE_TRACK_COUNT ? a[t] : 0);
}

void PutKeys(std::vector<uint8_t>& out, const ProfileFileSpec& s)
{
    PutU32(out, static_cast<uint32_t>(s.keys.size()));
    for (const auto& k : s.keys)
        for (int32_t v : k)
            PutU32(out, static_cast<uint32_t>(v));
}

}  // namespace

ProfileFileSpec::ProfileFileSpec() : keys(PROFILE_KEY_BINDING_COUNT, std::array<int32_t, 3>{-1, 0, 0})
{
    for (uint32_t i = 0; i < PROFILE_PREFERENCE_COUNT; ++i)
        prefs[i] = PROFILE_PREFERENCE_DEFAULTS[i];
}

std::vector<uint8_t> WriteProfileFile(const ProfileFileSpec& s)
{
    std::vector<uint8_t> out;
    PutU32(out, s.magic);
    PutU32(out, s.version);
    PutString(out, s.title, s.narrowTitle);
    if (s.version >= 1 && s.version <= 5) {
        PutU32(out, s.id);
        PutString(out, s.name);
        if (s.version >= 2)
            PutU32(out, s.prefs[PROFILE_PREF_SETUP_CHOICE]);
        PutU32(out, s.prefs[PROFILE_PREF_CLAN]);
        PutU32(out, s.prefs[PROFILE_PREF_COLOUR]);
        PutU32(out, s.prefs[PROFILE_PREF_SETUP_FLAG]);
        // These preference numbers count from 1, hence the n - 1; 14 is skipped.
        for (uint32_t n : {8u, 9u, 10u, 11u, 12u, 13u, 15u, 16u})
            PutU32(out, s.prefs[n - 1]);
        if (s.version >= 3)
            PutTracks(out, s, PROFILE_OLD_TRACK_COUNT);
        if (s.version >= 4) {
            PutU32(out, 0);
            for (uint32_t v : s.shuffle)
                PutU32(out, v);
        }
        if (s.version == 5)
            PutKeys(out, s);
        return out;
    }
    for (uint32_t v : s.prefs)
        PutU32(out, v);
    uint32_t tracks = PROFILE_OLD_TRACK_COUNT;
    if (s.version >= 7) {
        tracks = s.trackCount;
        PutU32(out, tracks);
    }
    PutTracks(out, s, tracks);
    for (uint32_t v : s.shuffle)
        PutU32(out, v);
    PutKeys(out, s);
    PutString(out, s.lastMap);
    return out;
}
