// The order of a screen's control lists: largest layer number (the draw
// group a control reads from its screen file, compared as a signed value)
// first, so that drawing and hit-testing follow the screen file's layering
// whatever order the controls were shown or activated in. Screens call these
// after showing, hiding, activating or deactivating controls. Controls of
// equal layer come out in no guaranteed order. Nothing is allocated.
#pragma once

#include <vector>

class Z_Control;
class Z_Screen;

void SortControlList(std::vector<Z_Control*>& list);
// Both draw lists of the screen (first the 2-D, then the 3-D one). Callers
// that changed active controls sort the input list afterwards with
// SortControlList (Z_Screen::EditInputList).
void SortScreenDrawLists(Z_Screen& screen);
