// Stand-in for the parts of the in-game interface the game shell calls that
// are not built yet: the mouse cursor, the meter graphics, the on-screen
// message lists and the interface colours.
#include "Interface/InterfaceColors.h"
#include "Interface/MeterGraphic.h"
#include "Interface/MouseCursor.h"

namespace {
int32_t sCursorX = 0;
int32_t sCursorY = 0;
}

void MeterGraphic::ReleaseAll() {}

int32_t MouseCursor::Init() { return 1; }
void MouseCursor::Shutdown() {}

void MouseCursor::MoveImage(int32_t x, int32_t y)
{
    sCursorX = x;
    sCursorY = y;
}

void MouseCursor::UpdateImage(uint32_t) {}

void MouseCursor::GetImagePosition(int32_t* x, int32_t* y)
{
    if (x) *x = sCursorX;
    if (y) *y = sCursorY;
}
int32_t MeterGraphic::Init() { return 1; }
void MeterGraphic::Shutdown() {}

#include <vector>

#include "Interface/TextMessageList.h"

namespace {
std::vector<Z_String> sMessages[MESSAGE_LIST_COUNT];
}  // namespace

void TextMessageList::AddMessage(int32_t list, const Z_String& text)
{
    if (list >= 0 && list < MESSAGE_LIST_COUNT)
        sMessages[list].push_back(text);
}

uint32_t TextMessageList::GetMessageCount(int32_t list)
{
    return list >= 0 && list < MESSAGE_LIST_COUNT ? static_cast<uint32_t>(sMessages[list].size()) : 0;
}

const Z_String* TextMessageList::GetMessage(int32_t list, uint32_t i)
{
    if (list < 0 || list >= MESSAGE_LIST_COUNT || i >= sMessages[list].size())
        return nullptr;
    return &sMessages[list][i];
}

void TextMessageList::LayOut() {}

void TextMessageList::Clear()
{
    for (std::vector<Z_String>& list : sMessages)
        std::vector<Z_String>().swap(list);
}

// The colour table: a ripe rice green.
Z_Color InterfaceColors::Get(uint32_t id)
{
    if (id == INTERFACE_COLOR_RICE)
        return Z_Color(0.72f, 0.86f, 0.38f, 1.0f);
    return Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
}

// The meter batch is counted, not drawn, until the interface exists.
namespace {
uint32_t sBatchMeters = 0, sBatchBrackets = 0, sBatchLabels = 0;
uint32_t sFlushedMeters = 0, sFlushedBrackets = 0, sFlushedLabels = 0;
}  // namespace

void MeterGraphic::BeginBatch() { sBatchMeters = sBatchBrackets = sBatchLabels = 0; }
void MeterGraphic::DrawUnitBars(const Z_Vector&, uint32_t count, const float*, int32_t)
{
    if (count >= 1 && count <= 3)
        ++sBatchMeters;
}
void MeterGraphic::DrawSelectionBracket(int32_t, int32_t, int32_t, int32_t) { ++sBatchBrackets; }
void MeterGraphic::DrawGroupLabel(int32_t, int32_t, int32_t) { ++sBatchLabels; }
void MeterGraphic::FlushBatch()
{
    sFlushedMeters = sBatchMeters;
    sFlushedBrackets = sBatchBrackets;
    sFlushedLabels = sBatchLabels;
    sBatchMeters = sBatchBrackets = sBatchLabels = 0;
}
void MeterGraphic::GetBatchCounts(uint32_t* meters, uint32_t* brackets, uint32_t* labels)
{
    *meters = sFlushedMeters;
    *brackets = sFlushedBrackets;
    *labels = sFlushedLabels;
}
