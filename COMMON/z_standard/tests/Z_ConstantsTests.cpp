// The shared constants, bit for bit.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "z_standard/Z_Constants.h"
#include "z_standard/Z_ByteOrder.h"

namespace {


// Comparing the bits ties a constant to one exact float, so a change in the last bit fails. PI has
// to be 0x40490FDB, about 3.1415927.
TEST(Z_ConstantsTest, FloatBitPatterns)
{
    struct Case {
        const char* name;
        float value;
        uint32_t bits;
    };
    // Some patterns can be checked by hand: 0x37800000 is 2 to the power of -16, or 1/65536, and
    // 0x3C400000 is 1.5/128 = 3/256. ONE_MINUS_ZERO is exactly 1, and SQRT_FLT_MAX is the largest
    // float below 2 to the power of 64.
    const Case cases[] = {
        {"PI", PI, 0x40490FDBu},
        {"DEG_TO_RAD", DEG_TO_RAD, 0x3C8EFA35u},
        {"RAD_TO_DEG", RAD_TO_DEG, 0x42652EE1u},
        {"TWO_PI", TWO_PI, 0x40C90FDBu},
        {"RAD_5", RAD_5, 0x3DB2B8C2u},
        {"RAD_10", RAD_10, 0x3E32B8C2u},
        {"RAD_15", RAD_15, 0x3E860A92u},
        {"RAD_25", RAD_25, 0x3EDF66F3u},
        {"RAD_30", RAD_30, 0x3F060A92u},
        {"RAD_45", RAD_45, 0x3F490FDBu},
        {"RAD_60", RAD_60, 0x3F860A92u},
        {"RAD_90", RAD_90, 0x3FC90FDBu},
        {"RAD_135", RAD_135, 0x4016CBE4u},
        {"RAD_180", RAD_180, 0x40490FDBu},
        {"RAD_225", RAD_225, 0x407B53D1u},
        {"RAD_270", RAD_270, 0x4096CBE4u},
        {"RAD_315", RAD_315, 0x40AFEDDFu},
        {"RAD_360", RAD_360, 0x40C90FDBu},
        {"FIXED_TO_FLOAT", FIXED_TO_FLOAT, 0x37800000u},
        {"SQRT_FLT_MAX", SQRT_FLT_MAX, 0x5F7FFFFFu},
        {"ONE_MINUS_ZERO", ONE_MINUS_ZERO, 0x3F800000u},
        {"FRAC_3_256", FRAC_3_256, 0x3C400000u},
        {"FRAC_2_256", FRAC_2_256, 0x3C000000u},
        {"FRAC_40_256", FRAC_40_256, 0x3E200000u},
        {"FRAC_2_2", FRAC_2_2, 0x3F800000u},
        {"FRAC_1_2", FRAC_1_2, 0x3F000000u},
    };
    // The name is added to the message because the cases share one check, and the line alone would
    // not tell which constant failed.
    for (const Case& c : cases)
        EXPECT_EQ(Z_FloatBits(c.value), c.bits) << c.name;
    // Doubling or halving a float changes only its exponent here, so these values must agree to
    // the last bit with those derived from PI.
    EXPECT_EQ(Z_FloatBits(RAD_180), Z_FloatBits(PI));
    EXPECT_EQ(Z_FloatBits(RAD_90), Z_FloatBits(PI / 2));
    EXPECT_EQ(Z_FloatBits(RAD_360), Z_FloatBits(TWO_PI));
}

// The values carry 16 fraction bits and are rounded to nearest: 0.5 * 65536 = 32768, and PI *
// 65536 = 205887.42 gives 205887. TWO_PI * 65536 = 411774.84 gives 411775, whereas doubling the
// rounded FIXED_PI gives only 411774.
TEST(Z_ConstantsTest, FixedPointValuesComeFromTheFloats)
{
    struct Case {
        const char* name;
        int32_t value, expected;
    };
    const Case cases[] = {
        {"FIXED_HALF", FIXED_HALF, 32768},
        {"FIXED_PI", FIXED_PI, 205887},
        {"FIXED_TWO_PI", FIXED_TWO_PI, 411775},
        {"FIXED_HALF_PI", FIXED_HALF_PI, 102944},
        {"FIXED_QUARTER_PI", FIXED_QUARTER_PI, 51472},
        {"FIXED_DEG_TO_RAD", FIXED_DEG_TO_RAD, 1144},
        {"FIXED_RAD_TO_DEG", FIXED_RAD_TO_DEG, 3754936},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
    // From the float TWO_PI, so one more than twice FIXED_PI.
    EXPECT_EQ(FIXED_TWO_PI, 2 * FIXED_PI + 1);
}

// The float channels and the packed value are compared separately, so a constant whose two forms
// disagree is caught. The colours listed have alpha 1, which puts 0xFF in the top packed byte.
TEST(Z_ConstantsTest, ColoursAndVectors)
{
    struct Case {
        const char* name;
        Z_Color c;
        float r, g, b, a;
        uint32_t packed;
    };
    const Case cases[] = {
        {"COLOR_NEUTRAL", COLOR_NEUTRAL, 1, 1, 1, 1, 0xFFFFFFFFu},
        {"COLOR_BLUE", COLOR_BLUE, 0, 0, 1, 1, 0xFF0000FFu},
        {"COLOR_ORANGE", COLOR_ORANGE, 1, 0.5f, 0, 1, 0xFFFF8000u}, // 127.5 packs to 128
        {"COLOR_YELLOW", COLOR_YELLOW, 1, 1, 0, 1, 0xFFFFFF00u},
        {"COLOR_GREEN", COLOR_GREEN, 0, 1, 0, 1, 0xFF00FF00u},
        {"COLOR_RED", COLOR_RED, 1, 0, 0, 1, 0xFFFF0000u},
        {"COLOR_CYAN", COLOR_CYAN, 0, 1, 1, 1, 0xFF00FFFFu},
        {"COLOR_WHITE", COLOR_WHITE, 1, 1, 1, 1, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.c.r, c.r) << c.name;
        EXPECT_EQ(c.c.g, c.g) << c.name;
        EXPECT_EQ(c.c.b, c.b) << c.name;
        EXPECT_EQ(c.c.a, c.a) << c.name;
        EXPECT_EQ(c.c.packed, c.packed) << c.name;
    }

    // The vectors are compared by component, so a failure names the vector and the line shows
    // which axis is wrong.
    struct VCase {
        const char* name;
        Z_Vector v;
        float x, y, z;
    };
    const VCase vectors[] = {
        {"VECTOR_ZERO", VECTOR_ZERO, 0, 0, 0},
        {"VECTOR_UP", VECTOR_UP, 0, 0, 1},
        {"VECTOR_HALF_HALF_ONEANDHALF", VECTOR_HALF_HALF_ONEANDHALF, 0.5f, 0.5f, 1.5f},
        {"VECTOR_TWO", VECTOR_TWO, 2, 2, 2},
    };
    for (const VCase& v : vectors) {
        EXPECT_EQ(v.v.x, v.x) << v.name;
        EXPECT_EQ(v.v.y, v.y) << v.name;
        EXPECT_EQ(v.v.z, v.z) << v.name;
    }
    // This vector is checked apart from the table, whose rows hold a three-component Z_Vector.
    EXPECT_EQ(VECTOR2_ZERO.x, 0.0f);
    EXPECT_EQ(VECTOR2_ZERO.y, 0.0f);
}

// These texts are used as paths, file names and keys, so a change of one letter or of its case has
// to fail here.
TEST(Z_ConstantsTest, SharedTexts)
{
    struct Case {
        const char* name;
        // The reference binds to the shared constant itself, so the checks run on that object and
        // not on a copy made for the table.
        const Z_String& s;
        const char* text;
    };
    // A doubled backslash is one character in the text, so PROFILE_FOLDER has 16 characters, with
    // a separator at both ends. The extensions carry no dot, while INI_FILE_NAME contains the stem
    // and ".ini" in full.
    const Case cases[] = {
        {"DIK_KEYS_PATH", DIK_KEYS_PATH, "\\Interface\\Text\\DIK_Keys"},
        {"TITLE_FILE_STEM", TITLE_FILE_STEM, "Orvane_Tessel"},
        {"INI_FILE_NAME", INI_FILE_NAME, "Orvane_Tessel.ini"},
        {"TITLE_TEXT", TITLE_TEXT, "Orvane Tessel"},
        {"REG_LAST_PROFILE_NAME", REG_LAST_PROFILE_NAME, "LastProfileName"},
        {"SPACE_STRING", SPACE_STRING, " "},
        {"TITLE_TEXT_NARROW", TITLE_TEXT_NARROW, "Orvane Tessel"},
        {"PROFILE_FOLDER", PROFILE_FOLDER, "\\PlayerProfiles\\"},
        {"PROFILE_WORD", PROFILE_WORD, "profile"},
        {"PROFILE_EXTENSION", PROFILE_EXTENSION, "otp"},
        {"DEFAULT_MAP_NAME", DEFAULT_MAP_NAME, "Center Ring (8).kdk"},
        {"REG_LAST_GAME_NAME", REG_LAST_GAME_NAME, "LastGameName"},
        {"SAVE_EXTENSION", SAVE_EXTENSION, "ot1"},
    };
    for (const Case& c : cases) {
        // Exact characters, case included.
        EXPECT_EQ(std::string(c.s.GetNarrow()), std::string(c.text)) << c.name;
        // The comparison above stops at the first zero character, because both strings are built
        // from plain pointers. The length check also catches extra characters stored behind such a
        // zero.
        EXPECT_EQ(c.s.GetLength(), std::string(c.text).size()) << c.name;
    }
    EXPECT_TRUE(EMPTY_STRING.IsEmpty());
    EXPECT_EQ(EMPTY_STRING.GetLength(), 0u);
}

} // namespace
