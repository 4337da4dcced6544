/*
 * Turns the words of a record into numbers and tests numbers against ranges or the started game.
 * The parsers store a value only on success and the game checks write their reason only on
 * failure, so the returned bool tells a caller which output to read. The player and unit-kind
 * checks pass the float through HeadlessIsWhole before converting it to an index.
 */
#include "Tools/Headless/HeadlessRecordChecks.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Data/DatLoader.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"

bool HeadlessParseUnsigned(const std::string& word, uint32_t limit, uint32_t* value)
{
    // strtoull accepts a sign and wraps negatives: "-18446744073709551615" would come back as 1
    // and pass the limit.
    if (word.empty() || word[0] == '-' || word[0] == '+')
        return false;
    // Cleared first because strtoull sets errno on overflow but leaves it alone on success.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = strtoull(word.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v > limit)
        return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

bool HeadlessParseFinite(const std::string& word, float* value)
{
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const float v = strtof(word.c_str(), &end);
    // strtof reads "nan" and "inf" without a range error, hence isfinite; the end test refuses
    // trailing text, as in "1.5x".
    if (errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool HeadlessIsWhole(float value, float low, float high)
{
    return std::isfinite(value) && value >= low && value <= high && value == std::floor(value);
}

namespace {

std::string HeadlessNumberText(float v)
{
    char text[32];
    snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

}  // namespace

bool HeadlessCheckPlayer(float player, std::string* why)
{
    if (HeadlessIsWhole(player, 0.0f, static_cast<float>(PLAYER_COUNT - 1)) &&
        PlayerManager::GetPlayer(static_cast<int32_t>(player)) != nullptr)
        return true;
    *why = "player " + HeadlessNumberText(player) + " is not in this game";
    return false;
}

bool HeadlessCheckPoint(float x, float y, std::string* why)
{
    const Terrain* terrain = gLevel.GetTerrain();
    // Tested before the missing-terrain exit, so NaN is refused even without a map.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        *why = "the point is not a finite number";
        return false;
    }
    if (terrain == nullptr)
        return true;
    const float width = static_cast<float>(terrain->GetWorldWidth());
    const float height = static_cast<float>(terrain->GetWorldHeight());
    // The far edges are excluded: on a map 128 wide, x = 127.5 passes and x = 128 fails.
    if (x >= 0.0f && y >= 0.0f && x < width && y < height)
        return true;
    *why = "the point " + HeadlessNumberText(x) + " " + HeadlessNumberText(y) + " is off the map (0..." +
           HeadlessNumberText(width) + " by 0..." + HeadlessNumberText(height) + ")";
    return false;
}

bool HeadlessCheckUnitKind(float kind, std::string* why)
{
    if (HeadlessIsWhole(kind, 0.0f, static_cast<float>(UNIT_KIND_COUNT - 1)) &&
        gDatLoader.FindRow(DAT_Units, static_cast<int32_t>(kind)) != nullptr)
        return true;
    *why = "unit kind " + HeadlessNumberText(kind) + " is not in the game data";
    return false;
}

bool HeadlessCheckWorldKind(float kind, std::string* why)
{
    if (HeadlessIsWhole(kind, 0.0f, static_cast<float>(WORLD_KIND_COUNT - 1)))
        return true;
    *why = "world-object kind " + HeadlessNumberText(kind) + " is not 0.." + std::to_string(WORLD_KIND_COUNT - 1);
    return false;
}
