// The 3-D controls: the model button's slide and its reversal, toggling and
// hover tint; models and their hit boxes; controls that follow a bone; the
// 3-D text's layout and batches; the text button's press and boxes.
#include "support/ScreenFixture.h"

#include "Z_Rasterizer/Z_RastTable.h"

namespace {

class Controls3DTest : public ScreenFixture
{
};

TEST_F(Controls3DTest, ModelButtonSlidesAndAReleaseMidwayReturnsFromWhereItWas)
{
    Z_ModelButton b;
    b.SetPosition3D(Z_Vector(1.0f, 0.0f, 0.0f));
    b.SetPressOffset(Z_Vector(0.0f, 0.5f, 0.0f));
    auto y = [&]() { return b.GetElement().m_Position.y; };
    b.OnPress();
    b.Update(1000);  // the slide starts with this frame
    EXPECT_FLOAT_EQ(y(), 0.0f);
    b.Update(1300);
    EXPECT_NEAR(y(), 0.15f, 1e-6f);
    // Released after 300 ms: back over 300 ms from the point reached.
    b.OnRelease();
    b.Update(1300);
    EXPECT_NEAR(y(), 0.15f, 1e-6f);
    b.Update(1450);
    EXPECT_NEAR(y(), 0.075f, 1e-6f);
    b.Update(1600);
    EXPECT_FLOAT_EQ(y(), 0.0f);
    EXPECT_FALSE(b.IsSliding());
    EXPECT_FLOAT_EQ(b.GetElement().m_Position.x, 1.0f);
    // A full press ends at the offset.
    b.OnPress();
    b.Update(2000);
    b.Update(3000);
    EXPECT_FLOAT_EQ(y(), 0.5f);
}

TEST_F(Controls3DTest, ToggleButtonSlidesOnTheToggleNotOnPressAndRelease)
{
    Z_ModelButton b;
    b.SetToggleMode(1);
    b.SetPressOffset(Z_Vector(0.0f, 0.0f, 1.0f));
    b.OnPress();
    b.OnRelease();
    EXPECT_FALSE(b.IsSliding());
    EXPECT_FALSE(b.IsPressed());
    b.Toggle();
    EXPECT_EQ(b.GetToggleState(), 1u);
    const float rest = b.GetPosition3D().z;
    b.Update(100);
    b.Update(1100);
    EXPECT_FLOAT_EQ(b.GetElement().m_Position.z, rest + 1.0f);
    b.Toggle();
    b.Update(2000);
    b.Update(3000);
    EXPECT_FLOAT_EQ(b.GetElement().m_Position.z, rest);
    // Hovering tints with the highlight colour and leaves the flags alone.
    b.SetColor(Z_Color(0xFF102030u));
    b.SetHighlightColor(Z_Color(0xFFF0E0D0u));
    const uint32_t flags = b.GetFlags();
    b.OnEnter();
    EXPECT_EQ(b.GetElement().m_Color.packed, 0xFFF0E0D0u);
    b.OnLeave();
    EXPECT_EQ(b.GetElement().m_Color.packed, 0xFF102030u);
    EXPECT_EQ(b.GetFlags(), flags);
}

TEST_F(Controls3DTest, ModelViewsAreHitOnTheirBoxesAndFollowersStayOnTheRestingBone)
{
    const std::string gem = GemModel();
    ScreenDesc d;
    d.Add("modelview", {{"name", "Plain"}, {"id", "1"}, {"x", "5"}});
    d.Add("modelbutton", {{"name", "Gem"}, {"id", "2"}, {"z", "0"}, {"model", gem}, {"pressanim", "1"}, {"pressy", "0.5"}});
    d.Add("textbutton", {{"name", "Caption"}, {"id", "3"}, {"follow", "Gem"}, {"bone", "Top"}, {"pressnudge", "1"}});
    d.Add("effectview", {{"name", "Glow"}, {"id", "4"}, {"follow", "Gem"}, {"bone", "Nothing"}});
    d.Add("effectview", {{"name", "Spark"}, {"id", "5"}, {"follow", "Gem"}, {"offsetz", "2"}});
    Z_Screen* s = Z_Screen::FromHandle(LoadScreen(d));
    ASSERT_NE(s, nullptr) << Z_Screen::GetLoadError().GetUtf8();
    auto* gemButton = static_cast<Z_ModelButton*>(s->FindControl(2));
    ASSERT_TRUE(gemButton->GetElement().GetModel().IsLoaded());
    // A ray along +y through the cube at the frame's origin hits it; one
    // beside it does not; a view without a model is never hit.
    const Z_Vector through[2] = {Z_Vector(0.2f, -5.0f, 0.1f), Z_Vector(0.0f, 1.0f, 0.0f)};
    const Z_Vector beside[2] = {Z_Vector(0.7f, -5.0f, 0.0f), Z_Vector(0.01f, 1.0f, 0.0f)};
    Z_Vector hit;
    EXPECT_EQ(gemButton->IntersectRay(through, &hit), 1u);
    EXPECT_NEAR(hit.y, -0.5f, 1e-3f);
    EXPECT_EQ(gemButton->IntersectRay(beside, nullptr), 0u);
    EXPECT_EQ(s->FindControl(1)->IntersectRay(through, nullptr), 0u);
    EXPECT_EQ(s->FindControl(1)->IsVisible(nullptr), 0u);

    // Links: a known bone or none; an unknown bone leaves the view unlinked.
    auto* caption = static_cast<Z_TextButton*>(s->FindControl(3));
    EXPECT_EQ(caption->GetLink().control, gemButton);
    EXPECT_EQ(static_cast<Z_EffectView*>(s->FindControl(4))->GetLink().control, nullptr);
    EXPECT_EQ(static_cast<Z_EffectView*>(s->FindControl(5))->GetLink().control, gemButton);

    // While the button's model slides, the caption stays on the resting bone.
    gemButton->OnPress();
    gemButton->Update(1000);
    gemButton->Update(1500);
    EXPECT_NEAR(gemButton->GetElement().m_Position.y, 0.25f, 1e-6f);
    caption->Update(1500);
    EXPECT_NEAR(caption->GetTextElement().GetPosition().y, 0.0f, 1e-6f);
    EXPECT_NEAR(caption->GetTextElement().GetPosition().z, 1.0f, 1e-5f);
    // Pressed, the caption's text moves by the nudge in the model's space.
    caption->OnPress();
    caption->Update(1500);
    EXPECT_NEAR(caption->GetTextElement().GetPosition().x, 0.01f, 1e-5f);
    EXPECT_NEAR(caption->GetTextElement().GetPosition().z, 0.99f, 1e-5f);
    EXPECT_NEAR(caption->GetZ(), 1.0f, 1e-5f);  // the button's own place stays on the bone
    // Unfollowing keeps the text where it is.
    caption->Unfollow();
    EXPECT_EQ(caption->GetLink().control, nullptr);
}

TEST_F(Controls3DTest, TextIsLaidOutInBatchesOfAHundredQuads)
{
    static uint32_t batches = 0;
    RastDrawIndexedTriList = [](const void*, uint32_t, uint32_t, const uint16_t*, uint32_t count) {
        ++batches;
        EXPECT_LE(count, 600u);
        return 0;
    };
    Z_TextElement3D t;
    t.SetFont(Font());
    t.SetSizeFraction(0.03f);  // the 18-pixel size at 600 lines
    t.SetHeight(0.9f);
    t.SetText(Z_String(std::string(250, 'a').c_str()));
    t.Draw();
    EXPECT_EQ(t.GetLastBatchCount(), 3u);
    EXPECT_EQ(batches, 3u);
    // Glyphs scale from 18 pixels to 0.9: 10 pixels advance 0.5; a space
    // advances a fifth of the height whatever its glyph says.
    t.SetText(Z_String("a a"));
    EXPECT_NEAR(t.GetWidth(), 0.5f + 0.18f + 0.5f, 1e-5f);
    // Centred by default; hanging below the position or standing on it.
    EXPECT_NEAR(t.GetQuads()[0].v[0].x, -t.GetWidth() / 2.0f, 1e-5f);
    t.SetVAlign(1);
    EXPECT_NEAR(t.GetQuads()[0].v[2].z, 0.0f, 1e-6f);
    EXPECT_NEAR(t.GetQuads()[0].v[0].z, -0.9f, 1e-6f);
    t.SetVAlign(2);
    EXPECT_NEAR(t.GetQuads()[0].v[0].z, 0.0f, 1e-6f);
    // Characters the font lacks take no room and draw nothing.
    t.SetText(Z_String(u"\u4e00\u4e01"));
    EXPECT_EQ(t.GetWidth(), 0.0f);
    t.Draw();
    EXPECT_EQ(t.GetLastBatchCount(), 0u);
    t.SetSizeFraction(1.5f);
    EXPECT_EQ(t.GetSizeFraction(), 1.0f);
}

TEST_F(Controls3DTest, TextButtonPressesOnFocusAndIsHitInItsFixedBox)
{
    ScreenDesc d;
    d.Add("textbutton", {{"name", "Go"}, {"id", "1"}, {"z", "0"}, {"textheight", "0.01"}, {"sizefraction", "0"},
                         {"fixedbox", "1"}, {"boxw", "2"}, {"boxh", "0.5"}, {"pressnudge", "0"}, {"font", FontName()},
                         {"tab", "1"}});
    d.Add("textbutton", {{"name", "Next"}, {"id", "2"}, {"tab", "2"}, {"x", "5"}});
    Z_Screen* s = Z_Screen::FromHandle(LoadScreen(d));
    ASSERT_NE(s, nullptr);
    OpenAll(s);
    auto* go = static_cast<Z_TextButton*>(s->FindControl(1));
    // The file's 0.01 and 0 equal the button's own defaults: the text keeps its 0.5 and 0.05.
    EXPECT_EQ(go->GetTextElement().GetHeight(), 0.5f);
    EXPECT_EQ(go->GetTextElement().GetSizeFraction(), 0.05f);
    // Focus presses it, moving the focus away releases it; without the nudge the text stays.
    s->SetFocus(go);
    EXPECT_EQ(go->IsPressed(), 1u);
    EXPECT_EQ(go->GetTextElement().GetPosition().x, 0.0f);
    s->SetFocus(s->FindControl(2));
    EXPECT_EQ(go->IsPressed(), 0u);
    // The fixed box is hit anywhere inside it, the text's own box only where text is.
    const Z_Vector edge[2] = {Z_Vector(0.95f, -5.0f, 0.2f), Z_Vector(0.001f, 1.0f, 0.0f)};
    EXPECT_EQ(go->GetTextElement().IntersectBox(edge, 2.0f, 0.5f, nullptr), 1u);
    EXPECT_EQ(go->IntersectRay(edge, nullptr), 0u);
}

}  // namespace
