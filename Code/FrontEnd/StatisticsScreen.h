// The statistics screen after a skirmish or a network game: every player's
// fourteen counters count up from 0 to their final values, then each
// counter's leader turns yellow and the winners are marked. Continue leaves
// to the main menu (skirmish).
#pragma once

#include <cstdint>

#include "FrontEnd/StatisticsList.h"
#include "gui/Z_Screen.h"

constexpr uint32_t STATISTICS_CONTINUE = 201;
// The count-up's longest run for the largest value (ms).
constexpr uint32_t STATISTICS_COUNT_MS = 5000;

class StatisticsScreen
{
public:
    // The layout for a player count: screen id and its row count.
    static int32_t LayoutFor(uint32_t players, uint32_t* rows);
    // Control id of a counter (0..13) of a layout row; the name is 278 + row,
    // the winner marker 16 + row.
    static uint32_t CounterControl(uint32_t statistic, uint32_t row);
    // Units per millisecond of each counter: the largest, over the rows, of
    // value / 5000 and the counter's own minimum.
    static float CountRate(const std::vector<StatisticsRow>& rows, uint32_t statistic);

    static Z_Screen* GetScreen();
    static bool IsCounting();
};

// Builds the screen of the recorded player count and returns it for the
// menu stack (null when its layout cannot be loaded).
Z_ScreenHandle ShowStatisticsScreen();
