/*
 * Runs the weather in two halves that share one state record. The game turn moves humidity towards
 * a desired value and derives ambient light, cloud cover, rain and lightning from it; a due
 * lightning only raises a flash request. The drawn frame turns that into rain drops, rain sound, a
 * flash and its delayed thunder: DrawFrame starts a requested flash and runs its timers, and
 * DrawFlash steps through the lit frames and ends the request. Init resets the whole record, level
 * ranges included, so ApplyLevel has to follow it.
 */
#include "World/Weather.h"

#include <algorithm>
#include <cmath>

#include "Game/GameFeedback.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/PlayerManager.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/CloudLayer.h"
#include "models/ParticleSystem.h"
#include "models/ParticleTemplateCache.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Random.h"

namespace {

constexpr int32_t kRainSound = 781;
constexpr int32_t kThunderNear = 359, kThunderMid = 361, kThunderFar = 360;
// The flash's light phases: the wait before each of the four lit frames.
constexpr int32_t kPhaseTable[4] = {0, 40, 120, 40};

// Timers count down in milliseconds. Init assigns a fresh record, so these defaults are also the
// values each level starts from.
struct WeatherState {
    float humidity = 50.0f;
    float rainAmount = 0.0f;
    int32_t lightningCount = 0;
    float desired = 100.0f;
    uint32_t minHumidity = 0;
    uint32_t maxHumidity = 100;
    uint32_t rainThreshold = 75;
    uint32_t lightningThreshold = 75;
    uint32_t maxRainAmount = 200;
    uint32_t maxLightningCount = 10;
    uint32_t period = 120000;
    uint32_t jitter = 10000;
    // Humidity points added per Update call, not per second; a negative rate dries the air.
    float rate = 0.008f;
    // 0 for none; otherwise both a flag that lifts the level's humidity range from the desired
    // value and the humidity near which Update clears it.
    int32_t mark = 0;
    float rainVolumeLow = 0.3f;
    float rainVolumeHigh = 0.75f;
    int32_t rerollTimer = 0;
    int32_t lightningTimer = 0;
    int32_t phaseTimer = 0;
    uint32_t flashDistance = 0;
    int32_t thunderDelay = 10000;
    uint32_t lastGameTime = 0;
    uint32_t lastDrawTime = 0;
    // Set by a turn or by FlashLightning, and cleared by DrawFlash once the flash is spent.
    // flashRunning at 0 beside it tells DrawFrame that distance and timers still have to be set
    // up.
    int32_t flashRequested = 0;
    int32_t flashKind = 0;
    int32_t flashRunning = 0;
    int32_t thunderPending = 0;
    int32_t flashAtPosition = 0;
    Z_Vector flashPosition{0.0f, 0.0f, 0.0f};
    Z_Color fadeTarget;
    Z_Color fadeStart;
    uint32_t fadeEnd = 0;
    uint32_t fadeStartTime = 0;
    int32_t disabled = 0;
    // Derived each turn, kept for the presentation and for tests.
    float cloudCover = 0.0f;
    float ambient = 0.45f;
    uint32_t rainVoice = 0;
};

WeatherState w;
int32_t sPhase = 0;  // shared by all flashes
// The drawn flash's distance comes from a stream of this machine's own: only
// the frame's light and thunder read it, never the game turn.
Z_Random sFlashRand;

// Built on the first call and kept from level to level, so CreateCloudLayer has to initialise it
// again for each one.
CloudLayer& Clouds()
{
    static CloudLayer layer;
    return layer;
}

// The drops around the camera: a particle system of the "rain" description
// of the Effects folder, run per frame while it rains and left to fall out
// when it stops. Only drawing reads it.
struct RainDrops
{
    ParticleSystem system;
    ParticleTemplateHandle handle = 0;
    bool running = false;
};

RainDrops& Rain()
{
    static RainDrops rain;
    return rain;
}

// Drops of the previous level are cleared before the handle is replaced. Without the description
// file the handle is 0, and RunRain then returns at once.
void LoadRain()
{
    RainDrops& r = Rain();
    if (r.running || r.system.GetUsedCount() > 0)
        r.system.Reset();
    r.running = false;
    Z_String path;
    Z_GetCurrentDirectory(path);
    path += "\\Effects\\Rain.psys";
    r.handle = Z_FileExists(path) ? LoadParticleTemplate(path, true) : 0;
}

// One frame of rain, l the wetness above the threshold (0..1), or -1 when
// it does not rain. The drops come from a flat box where the camera looks,
// as wide as the camera is far and as deep as the eye stands from the
// target over the ground, falling faster the harder it rains.
void RunRain(uint32_t drawTime, float l, float amount)
{
    RainDrops& r = Rain();
    if (r.handle == 0)
        return;
    ParticleSystem& s = r.system;
    const Z_Vector eye = gRastView.eye, target = gRastView.target;
    // Kill is called once, when the rain stops. The system is still updated each frame until its
    // used count reaches 0, so that the last drops can finish.
    if (l < 0.0f) {
        if (r.running) {
            s.Kill();
            r.running = false;
        }
        if (s.GetUsedCount() > 0) {
            s.SetPosition(eye);
            s.Update(gRastView, gRastViewMatrix, drawTime);
        }
        return;
    }
    // When creation fails, running stays false and the next wet frame tries again.
    if (!r.running) {
        if (!s.CreateFromTemplate(r.handle))
            return;
        s.m_AlphaEnabled = false;
        s.SetAlpha(1.0f);
        s.Start(drawTime);
        r.running = true;
    }
    const float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The box centre lies on the line of sight, as far from the eye as the target is horizontally.
    // With a target offset of (30, 0, -40), d is 30 and distance 50, so the centre is the eye plus
    // (18, 0, -24). An eye on the target would divide by zero, hence the test.
    Z_Vector centre = eye;
    if (distance > 0.0f)
        centre = eye + Z_Vector(dx, dy, dz) * (d / distance);
    if (const Terrain* t = gLevel.GetTerrain()) {
        // The small margin keeps the centre below the far map edge. The lower limit of 0 for wx
        // and wy keeps the bounds in the order std::clamp requires.
        const float wx = static_cast<float>(t->GetWorldWidth()) - 0.01f;
        const float wy = static_cast<float>(t->GetWorldHeight()) - 0.01f;
        centre.x = std::clamp(centre.x, 0.0f, wx > 0.0f ? wx : 0.0f);
        centre.y = std::clamp(centre.y, 0.0f, wy > 0.0f ? wy : 0.0f);
    }
    // Set again every frame because camera and wetness change while the system runs. The speed
    // goes from 10 at the threshold to 500 at humidity 100.
    for (uint32_t i = 0; ParticleEmitter* e = s.GetLiveEmitter(i); ++i) {
        e->SetRate(amount);
        e->m_Block.speed = 490.0f * l + 10.0f;
        e->m_Block.size[0] = distance;
        e->m_Block.size[1] = d;
        e->m_Block.size[2] = 0.0f;
    }
    s.SetPosition(centre);
    s.Update(gRastView, gRastViewMatrix, drawTime);
}

// A NaN fails both comparisons and comes back unchanged, so callers with outside values test
// std::isfinite first.
float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Written as a negated comparison so that a NaN gives 0, unlike Clamp.
float Clamp01(float v)
{
    return !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v;
}

// (v - threshold) / (100 - threshold), 0..1; a threshold of 100 or more
// gives 0 below it and 1 from it on.
float Above(float v, uint32_t threshold)
{
    const float t = static_cast<float>(threshold);
    if (threshold >= 100)
        return v >= t ? 1.0f : 0.0f;
    // With a threshold of 75, humidity 80 gives 5 / 25 = 0.2.
    return Clamp01((v - t) / (100.0f - t));
}

// The level's range binds the desired value only while no mark is set; with one, any humidity from
// 0 to 100 may be aimed at.
void ClampDesired()
{
    if (w.mark == 0)
        w.desired = Clamp(w.desired, static_cast<float>(w.minHumidity), static_cast<float>(w.maxHumidity));
    else
        w.desired = Clamp(w.desired, 0.0f, 100.0f);
}

uint32_t RandomisedPeriod()
{
    // The period shifted by a draw centred on it: with the defaults, a draw of 0 gives 115000 ms
    // and one of 8000 gives 123000. Each call takes a number from the turn's random stream, so an
    // added or dropped call changes the weather that follows.
    return w.period + gWeatherRand.NextMod(w.jitter) - w.jitter / 2;
}

int32_t OctavesForDetail(int32_t lod)
{
    return lod <= 0 ? 0 : lod >= 3 ? 3 : lod;
}

// Refuses infinities and NaN, which Clamp could not all remove later.
bool ReadFloat(Z_File& file, float* out)
{
    return file.Read(out, 4, 1) && std::isfinite(*out);
}

}  // namespace

// --- Level start ------------------------------------------------------------------

void Weather::Init(int32_t detail)
{
    w = WeatherState();
    sPhase = 0;
    // Has to be set before CreateCloudLayer, which passes it on as the layer's start time.
    w.lastGameTime = gGameClock.GetGameTime();
    w.lastDrawTime = 0;
    CreateCloudLayer();
    LoadRain();
    if (detail >= 5)
        detail = 4;
    if (detail < 0)
        detail = 0;
    // Detail 4 allows the full 200, detail 2 gives 66 and detail 0 gives 40. The limit to 0..4
    // above also keeps the divisor from reaching 0.
    w.maxRainAmount = 200u / static_cast<uint32_t>(5 - detail);
}

void Weather::ApplyLevel(const Terrain& terrain)
{
    const Terrain::BlockValues& b = terrain.GetBlockValues();
    const float lo = b.m_MinHumidity, hi = b.m_MaxHumidity;
    // Values outside 0..100 (or no numbers) would make no humidity range.
    w.minHumidity = static_cast<uint32_t>(Clamp(std::isfinite(lo) ? lo : 0.0f, 0.0f, 100.0f));
    w.maxHumidity = static_cast<uint32_t>(Clamp(std::isfinite(hi) ? hi : 100.0f, 0.0f, 100.0f));
    if (w.maxHumidity < w.minHumidity)
        w.maxHumidity = w.minHumidity;
    const float initial = b.m_InitialHumidity;
    // The range has to be stored first, because SetHumidity clamps the desired value with it. The
    // reroll timer is still 0 after Init, so the first Update picks a new target at once.
    SetHumidity(std::isfinite(initial) ? initial : 50.0f);
}

void Weather::CreateCloudLayer()
{
    Clouds().Init(Z_String("plimcloudtexture"), w.lastGameTime,
                  static_cast<uint32_t>(OctavesForDetail(gGameOptions.GetGlobalLOD())), 0.99f);
}

// --- Game turn -------------------------------------------------------------------------

void Weather::Update()
{
    if (w.disabled)
        return;
    const uint32_t now = gGameClock.GetGameTime();
    // The unsigned difference stays right when the clock wraps around.
    const int32_t dt = static_cast<int32_t>(now - w.lastGameTime);
    w.lastGameTime = now;
    w.rerollTimer -= dt;
    w.lightningTimer -= dt;

    // The mark is dropped once humidity is less than 3 points away: a mark of 80 ends just above
    // 77. The next reroll then draws from the level's range again.
    if (w.mark != 0 && std::fabs(w.humidity - static_cast<float>(w.mark)) < 3.0f)
        w.mark = 0;

    if (w.rerollTimer <= 0) {
        // The order of the draws matters: period, then target, then rate. A set mark skips the
        // target draw and keeps the desired value, but the rate is still renewed.
        w.rerollTimer = static_cast<int32_t>(RandomisedPeriod());
        if (w.mark == 0) {
            w.desired = static_cast<float>(
                gWeatherRand.NextRange(static_cast<int32_t>(w.minHumidity), static_cast<int32_t>(w.maxHumidity)));
            ClampDesired();
        } else {
            w.desired = Clamp(w.desired, 0.0f, 100.0f);
        }
        // Gives 0.005 to 0.01 points a turn. Over a period of 1200 turns humidity therefore moves
        // by about 6 to 12 points and often does not reach its target before the next reroll.
        w.rate = gWeatherRand.NextFloat(0.0f, 0.005f) + 0.005f;
        if (!(w.desired - w.humidity > 0.0f))
            w.rate = -w.rate;
    }

    w.humidity = Clamp(w.humidity + w.rate, 0.0f, 100.0f);
    // Stops the step from overshooting. The rate is left as it is, so on later turns this same
    // test holds humidity at the target.
    if (w.rate > 0.0f ? w.humidity > w.desired : w.humidity < w.desired)
        w.humidity = w.desired;

    // Ambient light: 0.45 in dry air, 0.12 at humidity 100.
    w.ambient = Clamp01(0.45f - 0.33f * w.humidity / 100.0f);
    Z_LightMgr::SetAmbient(w.ambient, Z_LightMgr::sAmbientColor);

    // Clouds: none below half the rain threshold, then up to full cover.
    const float c = static_cast<float>(w.rainThreshold) * 0.5f;
    // With a threshold of 75, c is 37.5, and humidity 75 gives (75 - 37.5) / 62.5 = 0.6 cover when
    // the rain begins.
    if (w.humidity < c)
        w.cloudCover = 0.0f;
    else
        w.cloudCover = c >= 100.0f ? 1.0f : (w.humidity - c) / (100.0f - c);
    Clouds().Update(now, w.cloudCover);

    // Cloud shadows drift faster the wetter the level's range allows.
    if (Terrain* terrain = gLevel.GetTerrain()) {
        const float t = w.maxHumidity > w.minHumidity
                            ? (w.humidity - static_cast<float>(w.minHumidity)) /
                                  static_cast<float>(w.maxHumidity - w.minHumidity)
                            : 0.0f;
        const float maxSpeed = terrain->GetBlockValues().m_MaxCloudSpeed;
        // Taken from the humidity's place in the level's range: in a range of 20 to 80, humidity
        // 50 gives t = 0.5, and a maximum speed of 40 becomes 20. The clamp keeps the speed within
        // 0..100.
        terrain->EditBlockValues().m_CloudSpeed = Clamp01(maxSpeed / 100.0f * t) * 100.0f;
    }

    w.rainAmount = static_cast<float>(w.maxRainAmount) * Above(w.humidity, w.rainThreshold);

    // The fraction is cut off, so lightning starts later than its threshold: at humidity 77 the
    // product is 0.8 and the count 0; it becomes 1 at about 77.5.
    const int32_t count =
        static_cast<int32_t>(static_cast<float>(w.maxLightningCount) * Above(w.humidity, w.lightningThreshold));
    // The timer also runs down while there is no lightning, so it may be far below 0 by now.
    // Setting it here delays the first flash of a storm by four seconds.
    if (w.lightningCount == 0 && count != 0)
        w.lightningTimer = 4000;
    w.lightningCount = count;

    if (w.lightningTimer <= 0 && w.lightningCount != 0) {
        w.flashAtPosition = 0;
        w.flashPosition = Z_Vector(0.0f, 0.0f, 0.0f);
        w.flashRunning = 0;
        w.flashRequested = 1;
        // Spreads the flashes around 120 seconds divided by the count. For a count of 4, f is
        // 30000; a draw of 0 waits 15000 ms, one of 20000 waits 35000.
        const uint32_t f = 120000u / static_cast<uint32_t>(w.lightningCount);
        w.lightningTimer = static_cast<int32_t>(f - f / 2 + gWeatherRand.NextMod(f));
    }
}

// --- Setters -----------------------------------------------------------------------------

void Weather::SetHumidity(float value)
{
    const float v = Clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 100.0f);
    // Humidity takes the value itself, even outside the level's range; just the desired value is
    // pulled into the range when no mark is set.
    w.humidity = w.desired = v;
    if (w.mark == 0)
        ClampDesired();
}

void Weather::SetDesiredHumidity(float value, int32_t mark)
{
    // Has to come before ClampDesired, which chooses its range by the mark.
    w.mark = mark;
    const uint32_t c = RandomisedPeriod() / 5u;
    w.rerollTimer = static_cast<int32_t>(c);
    w.desired = std::isfinite(value) ? value : w.humidity;
    ClampDesired();
    // Reaches the value in about c milliseconds of 100-millisecond turns.
    const uint32_t turns = c / 100u == 0 ? 1u : c / 100u;
    // A period of 120000 gives c = 24000, so 240 turns; going from 50 to 74 then takes 0.1 a turn.
    // A non-finite value aims at the present humidity, which makes the rate 0.
    w.rate = (w.desired - w.humidity) / static_cast<float>(turns);
}

void Weather::SetDesiredHumidityOver(float value, uint32_t ms)
{
    // Called for its clamping and timer; its rate is replaced below. Thirty points over 60000 ms
    // become 600 turns of 0.05.
    SetDesiredHumidity(value, 0);
    const uint32_t turns = ms / 100u == 0 ? 1u : ms / 100u;
    w.rate = (w.desired - w.humidity) / static_cast<float>(turns);
    const int32_t hold = ms > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(ms);
    // Keeps a reroll from choosing another target before the time has passed; a timer that is
    // already longer stays.
    if (w.rerollTimer < hold)
        w.rerollTimer = hold;
}

void Weather::SetMinHumidity(uint32_t value)
{
    w.minHumidity = value;
}

void Weather::SetMaxHumidity(uint32_t value)
{
    // Compared with the minimum in force now, so a new minimum has to be set first.
    w.maxHumidity = value < w.minHumidity ? w.minHumidity : value;
}

void Weather::LowerAfterStrike()
{
    // Repeated strikes add up. From 80 for both values and a rate of 0.008, one strike leaves 79
    // desired, 79.65 actual and a rate of -0.022, so the rest is lost over about 30 turns.
    w.desired -= 1.0f;
    w.humidity -= 0.35f;
    w.rate -= 0.03f;
    ClampDesired();
    w.humidity = Clamp(w.humidity, 0.0f, 100.0f);
}

void Weather::BeginClearing()
{
    // Aims 50 points lower, but ClampDesired stops at the level's minimum, or at 0 while a mark is
    // set. The next reroll may choose a new rate and, without a mark, a new target.
    w.desired = w.humidity - 50.0f;
    w.rate -= 0.05f;
    ClampDesired();
}

// --- Readers ---------------------------------------------------------------------------------

float Weather::GetActualHumidity() { return w.humidity; }
float Weather::GetDesiredHumidity() { return w.desired; }
int32_t Weather::GetHumidity() { return static_cast<int32_t>(w.humidity); }
float Weather::GetWetness()
{
    // Dividing by the maximum takes the detail setting back out, leaving the 0..1 fraction that
    // Update computed.
    return w.maxRainAmount == 0 ? 0.0f : w.rainAmount / static_cast<float>(w.maxRainAmount);
}
float Weather::GetRainAmount() { return w.rainAmount; }
int32_t Weather::IsRaining()
{
    return static_cast<uint32_t>(static_cast<int32_t>(w.humidity)) >= w.rainThreshold ? 1 : 0;
}
uint32_t Weather::GetRainThreshold() { return w.rainThreshold; }
uint32_t Weather::GetRainDropCount()
{
    return Rain().system.GetUsedCount();
}
int32_t Weather::GetLightningCount() { return w.lightningCount; }
int32_t Weather::GetLightningTimer() { return w.lightningTimer; }
int32_t Weather::GetRerollTimer() { return w.rerollTimer; }
float Weather::GetRate() { return w.rate; }
int32_t Weather::GetOverrideMark() { return w.mark; }
uint32_t Weather::GetMinHumidity() { return w.minHumidity; }
uint32_t Weather::GetMaxHumidity() { return w.maxHumidity; }
uint32_t Weather::GetMaxRainAmount() { return w.maxRainAmount; }
float Weather::GetCloudCover() { return w.cloudCover; }
float Weather::GetAmbientIntensity() { return w.ambient; }
uint32_t Weather::GetLastGameTime() { return w.lastGameTime; }
CloudLayer& Weather::GetCloudLayer() { return Clouds(); }

// --- Flashes ----------------------------------------------------------------------------------

void Weather::FlashLightning(int32_t kind, const Z_Vector* position)
{
    // Makes DrawFrame set up the new flash even if one is still running. sPhase is not reset: a
    // flash cut off after two lit frames passes its phase on to the next.
    w.flashRunning = 0;
    w.flashKind = kind;
    w.flashRequested = 1;
    if (position != nullptr) {
        w.flashAtPosition = 1;
        w.flashPosition = *position;
    } else {
        w.flashAtPosition = 0;
        w.flashPosition = Z_Vector(0.0f, 0.0f, 0.0f);
    }
}

int32_t Weather::IsFlashRequested() { return w.flashRequested; }
int32_t Weather::IsFlashRunning() { return w.flashRunning; }
int32_t Weather::IsThunderPending() { return w.thunderPending; }
uint32_t Weather::GetFlashDistance() { return w.flashDistance; }

int32_t Weather::GetFlashPosition(Z_Vector& out)
{
    out = w.flashPosition;
    return w.flashAtPosition;
}

void Weather::RefreshClouds()
{
    Clouds().Refresh();
}

// --- Per frame ----------------------------------------------------------------------------------

void Weather::DrawFrame(uint32_t drawTime, const Z_Vector& cameraTarget)
{
    if (w.disabled)
        return;
    const int32_t dt = static_cast<int32_t>(drawTime - w.lastDrawTime);
    w.lastDrawTime = drawTime;

    // Rain: the drops, and the sound looping while it rains, louder the
    // wetter.
    const bool raining = static_cast<uint32_t>(static_cast<int32_t>(w.humidity)) >= w.rainThreshold;
    // The -1 marks dry weather, because 0 is a valid wetness: at exactly the threshold it rains
    // with the lowest speed and volume.
    RunRain(drawTime, raining ? Above(w.humidity, w.rainThreshold) : -1.0f, w.rainAmount);
    if (!raining) {
        if (w.rainVoice != 0) {
            Feedback().StopVoice(w.rainVoice, 1.5f);
            w.rainVoice = 0;
        }
    } else {
        const float l = Above(w.humidity, w.rainThreshold);
        const float volume = w.rainVolumeLow + (w.rainVolumeHigh - w.rainVolumeLow) * l;
        // Also starts the sound again when the voice has ended by itself.
        if (w.rainVoice == 0 || !Feedback().IsSoundPlaying(w.rainVoice)) {
            w.rainVoice = Feedback().PlaySoundRow(kRainSound, 1, volume);
        } else {
            Feedback().SetSoundVolume(w.rainVoice, volume);
        }
        w.thunderDelay = 1;  // a pending thunder sounds in this frame
    }

    // Thunder.
    w.thunderDelay -= dt;
    if (w.thunderPending && w.thunderDelay <= 0) {
        // The near and far limits match DrawFlash: from a distance of 42 on there is no light and
        // just the far thunder.
        const int32_t event = w.flashDistance <= 13 ? kThunderNear : w.flashDistance <= 41 ? kThunderMid : kThunderFar;
        const Z_Vector& at = w.flashAtPosition ? w.flashPosition : cameraTarget;
        const float position[3] = {at.x, at.y, at.z};
        Feedback().PlaySoundEventAt(event, position, 0.0f, 0, -1.0f, 20.0f, 40.0f);
        w.thunderPending = 0;
    }

    // A requested flash starts on the first frame after its turn.
    if (w.flashRequested) {
        if (w.flashRunning) {
            w.phaseTimer -= dt;
        } else {
            w.phaseTimer = 0;
            w.flashRunning = 1;
            w.thunderPending = 1;
            w.flashDistance = sFlashRand.NextMod(w.flashKind == 1 ? 10u : 100u);
            // Makes 50 ms per unit of distance, so 40 gives two seconds. While it rains the delay
            // is overwritten in the next frame and the thunder follows almost at once.
            w.thunderDelay = static_cast<int32_t>(static_cast<float>(w.flashDistance) * 0.01f * 5000.0f);
        }
    }
}

int32_t Weather::DrawFlash(const Z_Vector& eye, int32_t onScreen, float* grey)
{
    if (w.flashAtPosition) {
        const float dx = w.flashPosition.x - eye.x, dy = w.flashPosition.y - eye.y, dz = w.flashPosition.z - eye.z;
        const bool near = dx * dx + dy * dy + dz * dz < 30.0f * 30.0f;
        // A placed flash that the local player cannot see lights nothing, and its request and
        // phase stay as they are.
        if (!FogOfWar::IsPointVisible(PlayerManager::GetLocalPlayer(), w.flashPosition.x, w.flashPosition.y) ||
            !(onScreen || near))
            return 0;
    }
    if (!w.flashRequested && !w.flashRunning)
        return 0;
    if (w.flashDistance >= 42) {
        // Too far away to be seen: the request ends here and the phase returns to the start, while
        // the thunder stays pending.
        sPhase = 0;
        w.flashRequested = 0;
        return 0;
    }
    if (w.phaseTimer > 0)
        return 0;
    const bool close = w.flashDistance <= 13;
    const float v = (sPhase & 1) == 0 ? (close ? 0.4f : 0.2f) : (close ? 0.2f : 0.1f);
    if (grey != nullptr)
        *grey = v;
    // Each lit frame moves to the next phase and waits its time: 40, 120 and 40 ms. After the
    // fourth the phase is 0 again and its wait of 0 marks the end.
    sPhase = (sPhase + 1) & 3;
    w.phaseTimer = kPhaseTable[sPhase];
    if (w.phaseTimer == 0) {
        w.flashRequested = 0;
        w.flashKind = 0;
        // flashRunning stays 1 after the end, so this positive timer is what keeps later calls
        // dark; DrawFrame lowers it only while a flash is requested.
        w.phaseTimer = 1;
    }
    return 1;
}

void Weather::StartFade(float red, float green, float blue, float alpha, uint32_t durationMs, uint32_t drawTime)
{
    StartFadeColor(Z_Color(red, green, blue, alpha), durationMs, drawTime);
}

void Weather::StartFadeColor(const Z_Color& colour, uint32_t durationMs, uint32_t drawTime)
{
    // A fade that is still running hands over its present colour, so the new one starts without a
    // jump. DrawFade has to be called before the fields below are overwritten.
    if (static_cast<int32_t>(drawTime - w.fadeEnd) < 0) {
        Z_Color now;
        DrawFade(drawTime, &now);
        w.fadeStart = now;
    } else {
        w.fadeStart = w.fadeTarget;
    }
    w.fadeTarget = colour;
    w.fadeStartTime = drawTime;
    w.fadeEnd = drawTime + durationMs;
}

int32_t Weather::DrawFade(uint32_t drawTime, Z_Color* colour)
{
    // A finished fade with a visible target goes on returning 1, so the screen keeps that colour
    // until another fade replaces it.
    if (static_cast<int32_t>(drawTime - w.fadeEnd) > 0 && w.fadeTarget.a < 0.01f)
        return 0;
    const uint32_t span = w.fadeEnd - w.fadeStartTime;
    // A duration of 0 shows the target at once. With 1000 ms, 250 ms in, alpha going from 0 to 1
    // stands at 0.25.
    const float f = span == 0 ? 1.0f
                              : Clamp01(static_cast<float>(static_cast<int32_t>(drawTime - w.fadeStartTime)) /
                                        static_cast<float>(span));
    const Z_Color& a = w.fadeStart;
    const Z_Color& b = w.fadeTarget;
    if (colour != nullptr)
        *colour = Z_Color(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f);
    return 1;
}

// --- Saved games --------------------------------------------------------------------------------

int32_t Weather::Save(Z_File& file)
{
    const uint32_t version = WEATHER_SAVE_VERSION;
    // Load reads the fields in this same order; a change to either needs the other and the version
    // changed too.
    return file.Write(&version, 4, 1) && file.Write(&w.humidity, 4, 1) && file.Write(&w.rainAmount, 4, 1) &&
                   file.Write(&w.desired, 4, 1) && file.Write(&w.lightningCount, 4, 1) && file.Write(&w.mark, 4, 1)
               ? 1
               : 0;
}

int32_t Weather::Load(Z_File& file)
{
    uint32_t version = 0;
    float humidity, rain, desired;
    int32_t count, mark;
    if (!file.Read(&version, 4, 1) || version != WEATHER_SAVE_VERSION)
        return 0;
    // Everything is read into locals first, so a short or invalid file returns 0 and leaves the
    // weather untouched.
    if (!ReadFloat(file, &humidity) || !ReadFloat(file, &rain) || !ReadFloat(file, &desired) ||
        !file.Read(&count, 4, 1) || !file.Read(&mark, 4, 1))
        return 0;
    SetSavedRecord(WeatherSavedRecord{humidity, rain, desired, count, mark});
    return 1;
}

void Weather::GetSavedRecord(WeatherSavedRecord& out)
{
    out = WeatherSavedRecord{w.humidity, w.rainAmount, w.desired, w.lightningCount, w.mark};
}

void Weather::SetSavedRecord(const WeatherSavedRecord& in)
{
    w.humidity = Clamp(in.humidity, 0.0f, 100.0f);
    w.rainAmount = Clamp(in.rainAmount, 0.0f, static_cast<float>(w.maxRainAmount));
    w.desired = Clamp(in.desired, 0.0f, 100.0f);
    // Update compares its new count with this one: a stored 0 during a storm would restart the
    // four-second wait.
    w.lightningCount = in.lightningCount < 0 ? 0
                       : in.lightningCount > static_cast<int32_t>(w.maxLightningCount)
                           ? static_cast<int32_t>(w.maxLightningCount)
                           : in.lightningCount;
    w.mark = in.mark;
}

// Carries timers, rate and flash state, which the saved record lacks. A field added here has to be
// added to SetTurnState as well.
void Weather::GetTurnState(WeatherTurnState& out)
{
    out.rerollTimer = w.rerollTimer;
    out.lightningTimer = w.lightningTimer;
    out.phaseTimer = w.phaseTimer;
    out.flashDistance = w.flashDistance;
    out.thunderDelay = w.thunderDelay;
    out.lastGameTime = w.lastGameTime;
    out.flashRequested = w.flashRequested;
    out.flashKind = w.flashKind;
    out.flashRunning = w.flashRunning;
    out.thunderPending = w.thunderPending;
    out.flashAtPosition = w.flashAtPosition;
    out.flashPosition = w.flashPosition;
    out.cloudCover = w.cloudCover;
    out.ambient = w.ambient;
    out.phase = sPhase;
    out.rate = w.rate;
}

void Weather::SetTurnState(const WeatherTurnState& in)
{
    w.rerollTimer = in.rerollTimer;
    w.lightningTimer = in.lightningTimer;
    w.phaseTimer = in.phaseTimer;
    w.flashDistance = in.flashDistance;
    w.thunderDelay = in.thunderDelay;
    w.lastGameTime = in.lastGameTime;
    w.flashRequested = in.flashRequested;
    w.flashKind = in.flashKind;
    w.flashRunning = in.flashRunning;
    w.thunderPending = in.thunderPending;
    w.flashAtPosition = in.flashAtPosition;
    w.flashPosition = in.flashPosition;
    w.cloudCover = in.cloudCover;
    w.ambient = in.ambient;
    // Kept outside the record w, so it has to be restored separately.
    sPhase = in.phase;
    w.rate = in.rate;
}
