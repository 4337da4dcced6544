// The camera a saved game brings back: a record that holds a view sets it;
// one written where nothing was drawn (distance, pitch and width of 0, as the
// headless harness saves) or one holding numbers no view can take leaves the
// reset view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FrontEnd/PresentationFeedback.h"
#include "Interface/GameCamera.h"

namespace {

struct CameraView
{
    float distance, pitch, width;
};

CameraView CurrentView()
{
    return {GameCamera::GetDistance(), GameCamera::GetPitch(), GameCamera::GetViewWidth()};
}

}  // namespace

TEST(SavedCameraTest, ARecordWithoutAUsableViewKeepsTheResetView)
{
    PresentationFeedback feedback;
    GameCamera::ResetView();
    const CameraView reset = CurrentView();
    ASSERT_GT(reset.distance, 0.0f);
    ASSERT_GT(reset.width, 0.0f);

    GameFeedback::SavedCamera saved;
    saved.distance = reset.distance + 10.0f;
    saved.pitch = reset.pitch;
    saved.viewWidth = reset.width + 4.0f;
    feedback.RestoreCamera(saved);
    EXPECT_FLOAT_EQ(GameCamera::GetDistance(), saved.distance);
    EXPECT_FLOAT_EQ(GameCamera::GetPitch(), saved.pitch);
    EXPECT_FLOAT_EQ(GameCamera::GetViewWidth(), saved.viewWidth);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const GameFeedback::SavedCamera unusable[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, -20.0f, 30.0f, 20.0f},
        {0.0f, 0.0f, 50.0f, nan, 20.0f},
        {0.0f, 0.0f, 50.0f, 30.0f, 0.0f},
        {0.0f, 0.0f, std::numeric_limits<float>::infinity(), 30.0f, 20.0f},
    };
    for (const GameFeedback::SavedCamera& s : unusable) {
        feedback.RestoreCamera(s);
        EXPECT_FLOAT_EQ(GameCamera::GetDistance(), reset.distance)
            << s.distance << " " << s.pitch << " " << s.viewWidth;
        EXPECT_FLOAT_EQ(GameCamera::GetPitch(), reset.pitch) << s.distance << " " << s.pitch << " " << s.viewWidth;
        EXPECT_FLOAT_EQ(GameCamera::GetViewWidth(), reset.width) << s.distance << " " << s.pitch << " " << s.viewWidth;
    }
    GameCamera::Reset();
}
