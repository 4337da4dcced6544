// Screen files of any content are read or refused, never crash; a screen
// that reads is laid out, opened, drawn and given input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Z_Rasterizer/Z_RastTable.h"
#include "gui/Z_Screen.h"
#include "z_standard/fuzz/FuzzAllocationBudget.h"

namespace {

void FuzzScreenSize(uint32_t* w, uint32_t* h)
{
    *w = 800;
    *h = 600;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > Z_Screen::MAX_FILE_BYTES)
        return 0;
    RastGetScreenSize = FuzzScreenSize;
    // Controls carry their layout and state: up to ten times their record.
    FuzzAllocationBudget budget(size, 10, 1u << 20);
    Z_Screen screen;
    if (screen.Read(data, size, Z_String(""), 1)) {
        screen.UpdateLayout();
        screen.ShowAll();
        screen.ActivateAll();
        screen.UpdateHover(0.5f, 0.5f, 0);
        screen.OnLeftDown(0.5f, 0.5f, 0);
        screen.OnTab(0);
        screen.OnEnterDown(0);
        screen.UpdateAndDraw(1000);
        screen.OnEnterUp();
        screen.OnLeftUp(0.5f, 0.5f, 0);
        // Every control that takes the focus gets keys, the wheel and a drag.
        for (Z_Control* c : std::vector<Z_Control*>(screen.GetControls())) {
            screen.SetFocus(c);
            screen.OnLeftDown(c->GetX() + c->GetWidth() / 2, c->GetY() + c->GetHeight() / 2, 0);
            screen.OnChar(u'a');
            screen.OnChar(u' ');
            screen.OnLeft(12);
            screen.OnBackspace(1);
            screen.OnDown(0);
            screen.OnUp(0);
            screen.OnWheel(-2);
            screen.OnHome(4);
            screen.OnDelete(1);
            screen.OnLeftDoubleClick(c->GetX(), c->GetY(), 0);
            screen.UpdateHover(c->GetX() + c->GetWidth(), c->GetY() + c->GetHeight(), 0);
            screen.OnLeftUp(c->GetX(), c->GetY(), 0);
        }
        screen.UpdateAndDraw(5000);
    }
    screen.Clear();
    Z_ImageList::Clear();
    Z_Font::ClearQueue();
    return 0;
}
