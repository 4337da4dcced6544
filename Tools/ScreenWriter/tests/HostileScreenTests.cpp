// Screens with thousands of elements load in time linear in their count:
// tooltips are numbered in one step each and links by name are resolved
// through one index of the names.
#include "support/ScreenFixture.h"

#include "gui/Z_TextButton.h"
#include "z_standard/tests/support/MemoryLimit.h"

namespace {

class HostileScreenTest : public ScreenFixture
{};

TEST_F(HostileScreenTest, ThousandsOfTooltipsAndLinksLoadInLinearTime)
{
    constexpr int kTips = 6000, kViews = 3000;
    ScreenDesc d;
    for (int i = 0; i < kViews; ++i)
        d.Add("modelview", {{"name", "View" + std::to_string(i)}, {"id", std::to_string(10000 + i)}});
    // A second control of an existing name: links take the first.
    d.Add("modelview", {{"name", "View7"}, {"id", "9999"}});
    for (int i = 0; i < kViews; ++i)
        d.Add("textbutton", {{"name", "Caption" + std::to_string(i)},
                             {"id", std::to_string(20000 + i)},
                             {"follow", "View" + std::to_string(kViews - 1 - i)}});
    for (int i = 0; i < kTips; ++i)
        d.Add("tooltip", {{"name", "tip" + std::to_string(i)}});
    const std::vector<uint8_t> bytes = Encode(d);
    const auto load = [&] {
        Z_Screen screen;
        if (!screen.Read(bytes.data(), bytes.size(), Z_String(""), 1) || screen.GetElementCount() != kTips)
            return 2;
        for (int id : {0, 1, kTips / 2, kTips - 1})
            if (!screen.FindElement(id) ||
                screen.FindElement(id)->GetName() != Z_String(("tip" + std::to_string(id)).c_str()))
                return 3;
        for (int i : {0, kViews - 1 - 7, kViews - 1}) {
            const auto* caption = static_cast<const Z_TextButton*>(screen.FindControl(20000 + i));
            if (!caption || caption->GetLink().control != screen.FindControl(10000 + kViews - 1 - i))
                return 4;
        }
        return screen.FindElement(kTips) == nullptr ? 1 : 5;
    };
    // The old quadratic numbering took over 30 s here; the limit is on
    // processor time, so a slow machine only gets more of it.
    const int result = OT_ADDRESS_LIMIT_USABLE ? ot_test::RunWithMemoryLimit(128ull << 20, 2, load) : load();
    EXPECT_EQ(result, 1);
}

}  // namespace
