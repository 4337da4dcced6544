// The console's tooltip text: up to four boxes (title, cost labels, cost
// values, description) composed for the current tooltip kind from the game
// data and the console's tooltip text table, with costs the player cannot
// pay in red, then laid out upwards from the bottom of the title box.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_String.h"

// One line of a box; newLine 0 continues the line before it.
struct ConsoleTooltipLine
{
    Z_String text;
    Z_Color colour;
    int32_t newLine = 1;
    int32_t normal = 1;  // in the tooltip's own text colour
};

enum ConsoleTooltipBox : int32_t {
    TOOLTIP_BOX_TITLE = 0,
    TOOLTIP_BOX_LABELS = 1,
    TOOLTIP_BOX_VALUES = 2,
    TOOLTIP_BOX_DESCRIPTION = 3,
    TOOLTIP_BOX_COUNT = 4,
};

// The colours of the values.
constexpr Z_Color TOOLTIP_RICE(0.13f, 0.89f, 0.19f, 1.0f);
constexpr Z_Color TOOLTIP_WATER(0.27f, 0.76f, 0.9f, 1.0f);
constexpr Z_Color TOOLTIP_POINTS(0.9f, 0.87f, 0.24f, 1.0f);
constexpr Z_Color TOOLTIP_SHORT(1.0f, 0.29f, 0.29f, 1.0f);

// The lines composed last for a box (tests and the layout read them).
const std::vector<ConsoleTooltipLine>& GetConsoleTooltipBox(int32_t box);
// The tooltip kind a cursor gives, or -1 when the cursor leaves the kind as
// it is (current: the kind now shown).
int32_t TooltipKindOfCursor(int32_t cursor, int32_t current);
