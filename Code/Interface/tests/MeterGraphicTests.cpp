/*
 * Checks the geometry and batching of the bars, selection corners and group digits drawn over
 * units. Draw calls append vertices and indices to one static batch, and the tests read that batch
 * back to compare positions, sizes and colours. A flush empties the batch and adds to the draw
 * call count, so positions are checked before a flush and counts after it. The batch is shared by
 * the tests, so it is cleared on both sides of each one.
 */
#include <gtest/gtest.h>

#include "Data/DatLoader.h"
#include "Interface/InterfaceColors.h"
#include "Interface/MeterGraphic.h"
#include "Game/GlobalObjects.h"
#include "support/InterfaceTestData.h"

namespace {

// Meters on an 800 x 600 screen (no renderer: the batch is filled and
// counted, not drawn), world-variable thresholds 25 and 50.
class MeterGraphicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadInterfaceTestData());
        MeterGraphic::Clear();
        MeterGraphic::BeginBatch();
    }
    void TearDown() override
    {
        MeterGraphic::Clear();
        gDatLoader.Free();
    }
    // Reads the batch as it stands, so it has to come before a Clear or a flush. A bar is eight
    // vertices, four for the frame and then four for the fill, whose bottom corners are 4 and 5.
    static const MeterVertex& V(uint32_t i) { return MeterGraphic::GetVertices()[i]; }
    // Width of the fill quad of the bar whose frame starts at vertex i.
    static float FillWidth(uint32_t i) { return V(i + 5).x - V(i + 4).x; }
};

TEST_F(MeterGraphicTest, UnitBarsHaveTheirSizesOnAn800By600Screen)
{
    const float values[3] = {1.0f, 0.5f, 0.25f};
    MeterGraphic::DrawUnitBarsAt(400.0f, 300.0f, 3, values, 0);
    // Three bars of two quads give 24 vertices, and six indices a quad give 36.
    ASSERT_EQ(MeterGraphic::GetVertexCount(), 24u);
    EXPECT_EQ(MeterGraphic::GetIndexCount(), 36u);
    // Frame quad: corners bottom-left, bottom-right, top-left, top-right.
    EXPECT_FLOAT_EQ(V(2).x, 380.0f);
    EXPECT_FLOAT_EQ(V(2).y, 300.0f + 0.036f * 600.0f);
    EXPECT_FLOAT_EQ(V(1).x - V(0).x, 40.0f);
    EXPECT_NEAR(V(0).y - V(2).y, 4.56f, 1e-4f);
    EXPECT_EQ(V(0).colour, 0xFF000000u);
    // The fill is inset 0.88 x 0.72 pixels.
    EXPECT_NEAR(V(6).x - V(2).x, 0.88f, 1e-4f);
    EXPECT_NEAR(V(6).y - V(2).y, 0.72f, 1e-4f);
    // The inset is taken from both sides: 40 - 2 x 0.88 = 38.24.
    EXPECT_NEAR(FillWidth(0), 40.0f - 1.76f, 1e-4f);
    // The second bar starts 1.2 pixels below the first.
    EXPECT_NEAR(V(10).y - V(0).y, 1.2f, 1e-4f);
    EXPECT_EQ(V(12).colour, COLOR_PROGRESS.packed);
    EXPECT_EQ(V(20).colour, 0xFFFFFFFFu);
    EXPECT_NEAR(FillWidth(16), (40.0f - 1.76f) * 0.25f, 1e-4f);
    for (uint32_t i = 0; i < 24; ++i) {
        EXPECT_FLOAT_EQ(V(i).depth, 0.0001f);
        EXPECT_FLOAT_EQ(V(i).rhw, 1.000001f);
    }
    // Triangles 0-1-2 and 1-3-2 of each quad.
    MeterGraphic::Clear();
}

TEST_F(MeterGraphicTest, FillsAreClampedAndColouredByTheHealthRule)
{
    struct Case
    {
        float health;
        int32_t afflicted;
        float fill;
        uint32_t colour;
    };
    const float full = 40.0f - 1.76f;
    // A value exactly on a threshold takes the better colour: 0.25 is fair and 0.249 poor. An
    // affliction overrides the health colour, even at 0.9.
    const Case cases[] = {
        {-0.5f, 0, 0.0f, COLOR_POOR.packed},
        {1.7f, 0, full, COLOR_GOOD.packed},
        {0.25f, 0, 0.25f * full, COLOR_FAIR.packed},
        {0.249f, 0, 0.249f * full, COLOR_POOR.packed},
        {0.5f, 0, 0.5f * full, COLOR_GOOD.packed},
        {0.49f, 0, 0.49f * full, COLOR_FAIR.packed},
        {0.9f, 1, 0.9f * full, COLOR_AFFLICTED.packed},
    };
    for (const Case& c : cases) {
        MeterGraphic::Clear();
        MeterGraphic::DrawUnitBarsAt(100.0f, 100.0f, 1, &c.health, c.afflicted);
        ASSERT_EQ(MeterGraphic::GetVertexCount(), 8u);
        EXPECT_NEAR(FillWidth(0), c.fill, 1e-3f) << c.health;
        EXPECT_EQ(V(4).colour, c.colour) << c.health;
    }
}

TEST_F(MeterGraphicTest, AFullBatchIsFlushedBeforeTheBarThatWouldOverfillIt)
{
    const float health = 1.0f;
    // One bar fewer than the buffer divides into: these stay in one batch, and the next bar is the
    // one that sends them out first.
    const uint32_t fit = METER_BATCH_VERTICES / 8 - 1;
    for (uint32_t i = 0; i < fit; ++i)
        MeterGraphic::DrawUnitBarsAt(10.0f, 10.0f, 1, &health, 0);
    EXPECT_EQ(MeterGraphic::GetVertexCount(), fit * 8);
    EXPECT_EQ(MeterGraphic::GetDrawCallCount(), 0u);
    MeterGraphic::DrawUnitBarsAt(10.0f, 10.0f, 1, &health, 0);
    EXPECT_EQ(MeterGraphic::GetDrawCallCount(), 1u);
    EXPECT_EQ(MeterGraphic::GetVertexCount(), 8u);
    // Indices of the new batch start again at its first vertex.
    MeterGraphic::FlushBatch();
    EXPECT_EQ(MeterGraphic::GetDrawCallCount(), 2u);
    EXPECT_EQ(MeterGraphic::GetVertexCount(), 0u);
    // An empty batch costs no draw call.
    MeterGraphic::FlushBatch();
    EXPECT_EQ(MeterGraphic::GetDrawCallCount(), 2u);
}

TEST_F(MeterGraphicTest, TwoThousandUnitsTakeAtMostTenDrawCalls)
{
    // 2000 units x 3 bars x 8 vertices make 48000 vertices, so ten calls are enough only if a
    // batch averages 4800 or more.
    const float values[3] = {0.8f, 0.6f, 0.4f};
    for (uint32_t i = 0; i < 2000; ++i)
        MeterGraphic::DrawUnitBarsAt(static_cast<float>(i % 800), static_cast<float>(i / 4), 3, values, 0);
    MeterGraphic::FlushBatch();
    EXPECT_LE(MeterGraphic::GetDrawCallCount(), 10u);
    EXPECT_GE(MeterGraphic::GetDrawCallCount(), 1u);
}

TEST_F(MeterGraphicTest, BracketsAndDigits)
{
    MeterGraphic::DrawSelectionCorners(100.0f, 50.0f, 140.0f, 90.0f);
    ASSERT_EQ(MeterGraphic::GetVertexCount(), 12u);
    EXPECT_EQ(MeterGraphic::GetIndexCount(), 12u);
    // The vertical leg is 0.0155 x 600 = 9.3 pixels, so the bottom-left triangle runs from (100,
    // 90) to (108, 90) and (100, 80.7).
    const float armX = 8.0f, armY = 0.0155f * 600.0f;
    struct Want
    {
        float x, y;
    };
    // Bottom-left, bottom-right, top-left, top-right; each the corner, then
    // the leg that comes next, then the other leg.
    const Want want[12] = {{100, 90},        {100 + armX, 90}, {100, 90 - armY}, {140, 90},
                           {140, 90 - armY}, {140 - armX, 90}, {100, 50},        {100, 50 + armY},
                           {100 + armX, 50}, {140, 50},        {140 - armX, 50}, {140, 50 + armY}};
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(V(i).x, want[i].x, 1e-4f) << i;
        EXPECT_NEAR(V(i).y, want[i].y, 1e-4f) << i;
        EXPECT_EQ(V(i).colour, 0xFFFFFFFFu);
    }
    MeterGraphic::Clear();
    // A group number has one digit; -1 and 10 lie outside 0 to 9 and add nothing.
    MeterGraphic::DrawGroupNumber(5.0f, 6.0f, -1);
    MeterGraphic::DrawGroupNumber(5.0f, 6.0f, 10);
    EXPECT_EQ(MeterGraphic::GetVertexCount(), 0u);
    MeterGraphic::DrawGroupNumber(5.0f, 6.0f, 9);
    ASSERT_EQ(MeterGraphic::GetVertexCount(), 4u);
    EXPECT_FLOAT_EQ(V(3).x - V(2).x, 0.012f * 800.0f);
    EXPECT_FLOAT_EQ(V(0).y - V(2).y, 0.018f * 600.0f);
}

TEST_F(MeterGraphicTest, TheUnitBatchCountsWhatEachFrameHeld)
{
    const float values[2] = {0.5f, 0.5f};
    // A unit counts as one meter however many bars it shows, so this call adds one and not two.
    MeterGraphic::DrawUnitBars(Z_Vector(1.0f, 2.0f, 3.0f), 2, values, 0);
    MeterGraphic::DrawUnitBars(Z_Vector(1.0f, 2.0f, 3.0f), 4, values, 0);
    MeterGraphic::DrawSelectionBracket(0, 0, 10, 10);
    MeterGraphic::DrawGroupLabel(0, 0, 3);
    MeterGraphic::DrawGroupLabel(0, 0, -1);
    // The counts are read after the flush, so they tell what the batch held although it is already
    // empty.
    MeterGraphic::FlushBatch();
    uint32_t meters = 0, brackets = 0, labels = 0;
    MeterGraphic::GetBatchCounts(&meters, &brackets, &labels);
    EXPECT_EQ(meters, 1u);
    EXPECT_EQ(brackets, 1u);
    EXPECT_EQ(labels, 1u);
}

}  // namespace
