#include "Shell/GameIcon.h"

namespace {

constexpr uint32_t kClear = 0x00000000u;
constexpr uint32_t kRim = 0xFF0B1A3Au;
constexpr uint32_t kDisc = 0xFF1D3F7Au;
constexpr uint32_t kGold = 0xFFE3B341u;
constexpr uint32_t kGoldEdge = 0xFF9C6F12u;

}  // namespace

void GetGameIcon(uint32_t* argb)
{
    const int n = static_cast<int>(GAME_ICON_SIZE);
    // Distances are measured from the centre in half pixels so that the
    // shapes are symmetric about it.
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int dx = 2 * x + 1 - n;
            const int dy = 2 * y + 1 - n;
            const int ring = dx * dx + dy * dy;
            const int diamond = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
            uint32_t c = kClear;
            if (ring <= (n - 1) * (n - 1))
                c = ring >= (n - 5) * (n - 5) ? kRim : kDisc;
            if (diamond <= n - 10)
                c = diamond >= n - 13 ? kGoldEdge : kGold;
            argb[y * n + x] = c;
        }
    }
}
