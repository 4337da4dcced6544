// A skinned model drawn by the OpenGL device on a hidden window (skipped
// without a display), lit by one light shining from the camera's side: a
// cube skinned to one bone, turned by that bone a quarter and half way round
// its upright axis, keeps the brightness it has at rest, because its normals
// turn with the bone. The cube's faces all look alike, so an unlit face
// turned towards the camera is the only way a turn could change the picture.
#include "Platform/PlatDevice.h"
#include "Platform/PlatWindow.h"
#include "Tools/ModelWriter/ModelText.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/Model.h"
#include "models/ModelRasterHooks.h"
#include "models/ModelSystem.h"
#include "z_standard/Z_Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;

// The bone "Turn" holds the cube at 0, 90 or 180 degrees about z (up), one
// state each.
const char kSpinner[] = R"(model spinner version 302 group 2
bone Root - 0 0 0
bone Turn Root 0 0 0
clip Rest 1.0
key Turn 0 rot 0 0 1 0
key Turn 1 rot 0 0 1 0
clip Quarter 1.0
key Turn 0 rot 0 0 1 90
key Turn 1 rot 0 0 1 90
clip Half 1.0
key Turn 0 rot 0 0 1 180
key Turn 1 rot 0 0 1 180
mesh spinner
box -0.5 -0.5 0 0.5 0.5 1 bone Turn
skin
state Rest loop
entry clip Rest
state Quarter loop
entry clip Quarter
state Half loop
entry clip Half
)";

class SkinnedLightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("OT_HEADLESS", "1", 1);
        if (!PlatVideoInit())
            GTEST_SKIP() << "no display";
        char pattern[] = "/tmp/ot_skinlight_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        ModelProject project;
        std::string error;
        ASSERT_TRUE(ParseModelText(kSpinner, project, error) && WriteModelFiles(project, m_Folder, error)) << error;

        RastForgetWindow();
        m_Window = PlatWindowCreate("skin", kWidth, kHeight, PLAT_WINDOW_HIDDEN);
        ASSERT_NE(m_Window, nullptr);
        uint32_t w = kWidth, h = kHeight;
        Z_DisplaySettings settings;
        settings.modeIndex = RasterizerSizeToDisplayMode(&w, &h);
        ASSERT_EQ(RasterizerInit(1, &settings, m_Window), 0);
        ModelInstallRasterizerHooks();
        m_StreamA.Seed(1);
        m_StreamB.Seed(2);
        ASSERT_EQ(m_System.Init(&m_StreamA, &m_StreamB, Z_String(m_Folder.c_str()), 0), 1);
        ModelHandle handle;
        handle.system = &m_System;
        handle.name = Z_String("spinner.mdl");
        handle.variant = 0;
        ASSERT_EQ(m_Model.Load(handle), 1);

        // A dim ambient term and one grey light (the lit face stays below white) shining along +y, from the
        // camera towards the cube.
        Z_LightMgr::SetAmbient(1.0f, Z_Color(0.15f, 0.15f, 0.15f, 1.0f));
        m_Light = Z_LightMgr::CreateLight();
        ASSERT_NE(m_Light, Z_RastHandle{});
        static_cast<Z_Light*>(RastHandleToObject(m_Light))
            ->SetDirectional(Z_Color(0.6f, 0.6f, 0.6f, 1.0f), Z_Vector(0.0f, 1.0f, 0.0f));
        Z_LightMgr::EnableLight(m_Light, 1);
    }
    void TearDown() override
    {
        m_Model.Free();
        m_System.Shutdown();
        if (m_Window != nullptr) {
            if (m_Light != Z_RastHandle{}) {
                Z_LightMgr::EnableLight(m_Light, 0);
                Z_LightMgr::DestroyLight(m_Light);
            }
            ModelRemoveRasterizerHooks();
            RasterizerShutdown();
            RastForgetWindow();
            PlatWindowDestroy(m_Window);
        }
        if (!m_Folder.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_Folder, ec);
        }
    }

    // The mean green level of the middle of a frame showing the cube in the
    // state (the front face fills that box at every turn); -1 when the
    // frame could not be drawn or read.
    double FaceBrightness(int32_t state)
    {
        m_Time += 100;
        m_Model.ChangeAnimation(state, m_Time, 0, 0);
        m_Model.Update(m_Time, 0, 0, -1);
        Z_Matrix projection, view;
        RasterizerSetPerspective(projection, 0.8f, static_cast<float>(kWidth) / static_cast<float>(kHeight), 0.5f,
                                 50.0f);
        const Z_Vector eye(0.0f, -4.0f, 0.5f), target(0.0f, 0.0f, 0.5f), up(0.0f, 0.0f, 1.0f);
        RasterizerSetView(view, &eye, &target, &up);
        if (RastClear(3, Z_Color(0.0f, 0.0f, 0.0f, 1.0f)) < 0 || RastBeginScene() < 0)
            return -1.0;
        const Z_Matrix world;
        m_Model.Pose(m_Time, world);
        m_Model.Render(world);
        RastEndScene();
        std::vector<uint32_t> pixels(kWidth * kHeight);
        if (PlatGetDevice()->ReadPixels(pixels.data(), kWidth, kHeight) < 0)
            return -1.0;
        double sum = 0.0;
        uint32_t n = 0;
        for (uint32_t y = kHeight * 2 / 5; y < kHeight * 3 / 5; ++y)
            for (uint32_t x = kWidth * 2 / 5; x < kWidth * 3 / 5; ++x, ++n)
                sum += static_cast<double>((pixels[y * kWidth + x] >> 8) & 0xFF);
        return sum / n;
    }

    PlatWindow* m_Window = nullptr;
    std::string m_Folder;
    Z_Random m_StreamA, m_StreamB;
    ModelSystem m_System;
    Model m_Model;
    Z_RastHandle m_Light{};
    uint32_t m_Time = 0;
};

TEST_F(SkinnedLightTest, ACubeTurnedByItsBoneKeepsTheBrightnessOfItsLitFace)
{
    const double rest = FaceBrightness(0);
    ASSERT_GE(rest, 0.0);
    // The lit face (0.75 of white) is well above what the ambient term alone
    // gives (0.15).
    EXPECT_GT(rest, 150.0);
    const struct
    {
        int32_t state;
        const char* turn;
    } turns[] = {{1, "a quarter turn"}, {2, "a half turn"}, {0, "back at rest"}};
    for (const auto& t : turns) {
        const double lit = FaceBrightness(t.state);
        EXPECT_NEAR(lit, rest, 0.1 * rest) << t.turn;
    }
}

}  // namespace

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
