// Weather: the one humidity of the map (0..100), drifting every game turn
// toward a desired humidity that is drawn inside the level's range every two
// minutes of game time or forced by scripts and magic. From the humidity
// follow the rain amount (wetness weakens fire), the lightning count per two
// minutes and its timer, the cloud cover, the cloud-shadow speed of the
// terrain and the scene's ambient light.
//
// The turn step reads only the game clock and draws only from gWeatherRand,
// so every machine of a game computes the same weather; it needs no renderer
// (the cloud layer keeps its pixels itself and the ambient light is only
// handed on while a renderer runs). The per-frame part (thunder after a
// flash, the flash's light phases, the screen fade) runs on the drawing
// clock and never feeds back into the turn.
#pragma once

#include <cstdint>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_Vector.h"

class Z_File;
class CloudLayer;
class Terrain;

constexpr uint32_t WEATHER_SAVE_VERSION = 100;

// The fields of the weather's saved record.
struct WeatherSavedRecord
{
    float humidity = 50.0f;
    float rainAmount = 0.0f;
    float desired = 100.0f;
    int32_t lightningCount = 0;
    int32_t mark = 0;
};

// The weather's turn state beyond its saved record: timers, the flash and
// thunder in progress, the derived cover.
struct WeatherTurnState
{
    int32_t rerollTimer = 0, lightningTimer = 0, phaseTimer = 0;
    uint32_t flashDistance = 0;
    int32_t thunderDelay = 0;
    uint32_t lastGameTime = 0;
    int32_t flashRequested = 0, flashKind = 0, flashRunning = 0, thunderPending = 0, flashAtPosition = 0;
    Z_Vector flashPosition;
    float cloudCover = 0.0f, ambient = 0.0f;
    int32_t phase = 0;
    float rate = 0.0f;
};

class Weather
{
public:
    // --- Level start ------------------------------------------------------------
    // Defaults, the re-roll timer 0 (the first turn draws a desired humidity),
    // both clocks read, the cloud layer created, no override mark; detail 5
    // and more counts as 4, and the maximum rain amount is 200 / (5 - detail).
    static void Init(int32_t detail);
    // The level's range from the terrain block (truncated; a maximum below the
    // minimum is raised to it), then its initial humidity.
    static void ApplyLevel(const Terrain& terrain);
    // The cloud layer again (the detail options changed).
    static void CreateCloudLayer();

    // --- Game turn ------------------------------------------------------------------
    static void Update();

    // --- Setters of scripts, magic and crypts -----------------------------------
    // Humidity and desired humidity (clamped to 0..100; without override mark
    // the desired humidity is then kept inside the range).
    static void SetHumidity(float value);
    // Forces a desired humidity: the mark is stored, the re-roll timer becomes
    // a fifth of a randomised period and the rate reaches the value in about
    // that time. Mark 0 keeps the value inside the range, else inside 0..100.
    static void SetDesiredHumidity(float value, int32_t mark);
    // A desired humidity inside the level's range reached over the time (at
    // least one turn); the next random one comes no sooner than that.
    static void SetDesiredHumidityOver(float value, uint32_t ms);
    static void SetMinHumidity(uint32_t value);
    // Raised to the minimum when smaller.
    static void SetMaxHumidity(uint32_t value);
    static void LowerAfterStrike();
    static void BeginClearing();

    // --- Readers -------------------------------------------------------------------------
    static float GetActualHumidity();
    static float GetDesiredHumidity();
    // trunc(humidity), as scripts see it.
    static int32_t GetHumidity();
    // Rain amount / maximum rain amount, 0..1.
    static float GetWetness();
    static float GetRainAmount();
    // It rains while trunc(humidity) >= the rain threshold.
    static int32_t IsRaining();
    static uint32_t GetRainThreshold();
    // The rain's drops falling around the view now (queued for drawing by
    // the frame's weather step).
    static uint32_t GetRainDropCount();
    static int32_t GetLightningCount();
    static int32_t GetLightningTimer();
    static int32_t GetRerollTimer();
    static float GetRate();
    static int32_t GetOverrideMark();
    static uint32_t GetMinHumidity();
    static uint32_t GetMaxHumidity();
    static uint32_t GetMaxRainAmount();
    static float GetCloudCover();
    static float GetAmbientIntensity();
    static uint32_t GetLastGameTime();
    static CloudLayer& GetCloudLayer();

    // --- Lightning flashes ------------------------------------------------------------
    // Requests a flash: kind 0 sky-wide, 1 close; with a position it is drawn
    // only where the local player can see it.
    static void FlashLightning(int32_t kind, const Z_Vector* position);
    static int32_t IsFlashRequested();
    static int32_t IsFlashRunning();
    static int32_t IsThunderPending();
    static uint32_t GetFlashDistance();
    // 1 and the point of a flash at a position; 0 for a sky-wide flash.
    static int32_t GetFlashPosition(Z_Vector& out);

    // --- Per frame (drawing clock) -----------------------------------------------------
    // Thunder and flash timing: starts a requested flash (its distance from a
    // stream of this machine's own, never a simulation stream), counts its
    // phase down and plays the thunder when its delay ran out (at the flash
    // position, or at the camera target for a sky-wide flash). Rain sound and
    // drops follow the humidity.
    static void DrawFrame(uint32_t drawTime, const Z_Vector& cameraTarget);
    // The flash's light: 1 and the grey value of the full-screen quad
    // (added with alpha 0.5) when this frame lights; 0 otherwise. A flash at a
    // position lights only when the local player sees the point and it is on
    // screen or nearer than 30 units to the eye.
    static int32_t DrawFlash(const Z_Vector& eye, int32_t onScreen, float* grey);
    // The fade's colour at the draw time: 1 and the colour when a quad is
    // drawn (blended over the screen), 0 when the fade has ended transparent.
    static int32_t DrawFade(uint32_t drawTime, Z_Color* colour);
    static void StartFade(float red, float green, float blue, float alpha, uint32_t durationMs, uint32_t drawTime);
    static void StartFadeColor(const Z_Color& colour, uint32_t durationMs, uint32_t drawTime);
    // The cloud texture made again from its state and sent to the renderer
    // (after the window was away); the clouds do not move.
    static void RefreshClouds();

    // --- Saved games -------------------------------------------------------------------------
    // Version 100, humidity, rain amount, desired humidity, lightning count
    // and override mark; 1 on success. Load refuses another version and
    // values that are no numbers, leaving the weather unchanged.
    static int32_t Save(Z_File& file);
    static int32_t Load(Z_File& file);
    // The same fields as values: Get copies them out; Set takes them over
    // with Load's limits (humidity 0..100, rain and lightning to their
    // maxima).
    static void GetSavedRecord(WeatherSavedRecord& out);
    static void SetSavedRecord(const WeatherSavedRecord& in);
    static void GetTurnState(WeatherTurnState& out);
    static void SetTurnState(const WeatherTurnState& in);
};
