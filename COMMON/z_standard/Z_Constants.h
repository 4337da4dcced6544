#pragma once
// Constants shared by every source file of the engine and the game.
//
// Each source file that includes this header holds its own copy of every
// constant (internal linkage), initialised before the program's entry point in
// the order written here. The simulation reads them, so the values are exact
// bit patterns: the float constants are single correctly rounded float
// operations on the float inputs, and a 16.16 constant is derived from the float
// value of its source constant (Z_ToFixed), not from a more precise pi.

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

// Literal inputs.
constexpr float PI = 3.14159274f;          // 0x40490FDB
constexpr float RAD_TO_DEG = 57.2957802f;  // 0x42652EE1

// Angles and 16.16 constants.
constexpr float TWO_PI = PI + PI;                    // 0x40C90FDB
constexpr float DEG_TO_RAD = 0.0174532924f;          // 0x3C8EFA35
constexpr float RAD_5 = 5.0f * DEG_TO_RAD;           // 0x3DB2B8C2
constexpr float RAD_10 = 10.0f * DEG_TO_RAD;         // 0x3E32B8C2
constexpr float RAD_15 = 15.0f * DEG_TO_RAD;         // 0x3E860A92
constexpr float RAD_25 = 25.0f * DEG_TO_RAD;         // 0x3EDF66F3
constexpr float RAD_30 = 30.0f * DEG_TO_RAD;         // 0x3F060A92
constexpr float RAD_45 = 45.0f * DEG_TO_RAD;         // 0x3F490FDB
constexpr float RAD_60 = 60.0f * DEG_TO_RAD;         // 0x3F860A92
constexpr float RAD_90 = 90.0f * DEG_TO_RAD;         // 0x3FC90FDB
constexpr float RAD_135 = 135.0f * DEG_TO_RAD;       // 0x4016CBE4
constexpr float RAD_180 = 180.0f * DEG_TO_RAD;       // 0x40490FDB
constexpr float RAD_225 = 225.0f * DEG_TO_RAD;       // 0x407B53D1
constexpr float RAD_270 = 270.0f * DEG_TO_RAD;       // 0x4096CBE4
constexpr float RAD_315 = 315.0f * DEG_TO_RAD;       // 0x40AFEDDF
constexpr float RAD_360 = 360.0f * DEG_TO_RAD;       // 0x40C90FDB
constexpr float FIXED_TO_FLOAT = 1.0f / 65536.0f;    // 0x37800000
constexpr int32_t FIXED_HALF = Z_ToFixed(0.5);                                          // 32768
constexpr int32_t FIXED_PI = Z_ToFixed(PI);                                             // 205887
constexpr int32_t FIXED_TWO_PI = Z_ToFixed(TWO_PI);                                     // 411775
constexpr int32_t FIXED_HALF_PI = Z_ToFixed(static_cast<double>(PI) * 0.5);             // 102944
constexpr int32_t FIXED_QUARTER_PI = Z_ToFixed(static_cast<double>(PI) * 0.25);         // 51472
constexpr int32_t FIXED_DEG_TO_RAD = Z_ToFixed(DEG_TO_RAD);                             // 1144
constexpr int32_t FIXED_RAD_TO_DEG = Z_ToFixed(RAD_TO_DEG);                             // 3754936

// Geometry and colours. Colours are built with the clamping constructors, which
// keep the packed 0xAARRGGBB value in step.
static const float SQRT_FLT_MAX = static_cast<float>(std::sqrt(static_cast<double>(FLT_MAX)));  // 0x5F7FFFFF
static const Z_Vector VECTOR_ZERO(0.0f, 0.0f, 0.0f);
static const Z_Vector VECTOR_UP(0.0f, 0.0f, 1.0f);
constexpr Z_Color COLOR_NEUTRAL(1.0f, 1.0f, 1.0f);               // 0xFFFFFFFF
static const Z_Vector2 VECTOR2_ZERO(0.0f, 0.0f);
constexpr Z_Color COLOR_BLUE(0.0f, 0.0f, 1.0f, 1.0f);            // 0xFF0000FF
constexpr Z_Color COLOR_ORANGE(1.0f, 0.5f, 0.0f, 1.0f);          // 0xFFFF8000
constexpr Z_Color COLOR_YELLOW(1.0f, 1.0f, 0.0f, 1.0f);          // 0xFFFFFF00
constexpr Z_Color COLOR_GREEN(0.0f, 1.0f, 0.0f, 1.0f);           // 0xFF00FF00
constexpr Z_Color COLOR_RED(1.0f, 0.0f, 0.0f, 1.0f);             // 0xFFFF0000
constexpr Z_Color COLOR_CYAN(0.0f, 1.0f, 1.0f, 1.0f);            // 0xFF00FFFF
constexpr Z_Color COLOR_WHITE(1.0f, 1.0f, 1.0f, 1.0f);           // 0xFFFFFFFF

// Shared texts and game values of the game shell.
static const Z_String DIK_KEYS_PATH(u"\\Interface\\Text\\DIK_Keys");  // text table of key names
static const Z_String TITLE_FILE_STEM(u"Orvane_Tessel");
static const Z_String INI_FILE_NAME(u"Orvane_Tessel.ini");              // the settings file
static const Z_String TITLE_TEXT(u"Orvane Tessel");
static const Z_String REG_LAST_PROFILE_NAME(u"LastProfileName");       // registry value name
static const Z_String SPACE_STRING(u" ");
static const Z_String EMPTY_STRING(u"");
constexpr float ONE_MINUS_ZERO = 1.0f - 0.0f;
constexpr float FRAC_3_256 = 3.0f / 256.0f;
constexpr float FRAC_2_256 = 2.0f / 256.0f;
constexpr float FRAC_40_256 = 40.0f / 256.0f;
constexpr float FRAC_2_2 = 2.0f / 2.0f;
constexpr float FRAC_1_2 = 1.0f / 2.0f;
static const Z_String TITLE_TEXT_NARROW("Orvane Tessel");               // player-profile paths
static const Z_String PROFILE_FOLDER("\\PlayerProfiles\\");
static const Z_String PROFILE_WORD("profile");
static const Z_String PROFILE_EXTENSION("otp");                         // without the dot
static const Z_String DEFAULT_MAP_NAME(u"Center Ring (8).kdk");         // map of a reset profile
static const Z_String REG_LAST_GAME_NAME(u"LastGameName");             // registry value name
static const Z_Vector VECTOR_HALF_HALF_ONEANDHALF(0.5f, 0.5f, 1.5f);
static const Z_Vector VECTOR_TWO(2.0f, 2.0f, 2.0f);
static const Z_String SAVE_EXTENSION(u"ot1");                           // saved-game extension, without the dot
