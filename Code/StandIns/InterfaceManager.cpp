// Stand-in for the parts of the in-game interface the game shell calls that
// are not built yet: the on-screen message lists.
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

