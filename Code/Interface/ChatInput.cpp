/*
 * Turns one typed line into calls of gNetCommandBuffer's chat senders. ParseChatInput tries the
 * prefixes in turn; the first match sends the rest of the line and returns, and a line without one
 * goes to the recipients chosen in the console. StartsWith and Rest do the matching and the
 * cutting by character index.
 */
#include "Interface/ChatInput.h"

#include "Interface/Console.h"
#include "NetGame/NetCommandBuffer.h"

namespace {

// The line starts with the prefix, compared without regard to case.
bool StartsWith(const Z_String& line, const char* prefix)
{
    const char16_t* text = line.GetWide();
    const uint32_t length = line.GetLength();
    uint32_t i = 0;
    for (; prefix[i] != 0; ++i) {
        if (i >= length || text == nullptr)
            return false;
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        // Only the line's letters were raised, so the prefix must be given in capitals.
        if (c != static_cast<char16_t>(prefix[i]))
            return false;
    }
    return true;
}

// The characters from first to the end, cut to at most limit.
Z_String Rest(const Z_String& line, uint32_t first, uint32_t limit = NET_CHAT_MAX)
{
    Z_String rest;
    const uint32_t length = line.GetLength();
    if (first < length) {
        uint32_t n = length - first;
        if (n > limit)
            n = limit;
        rest.Assign(line.GetWide() + first, n);
    }
    return rest;
}

}  // namespace

void ParseChatInput(const Z_String& line)
{
    if (line.IsEmpty())
        return;
    if (StartsWith(line, "/TEAM ")) {
        gNetCommandBuffer.SendChatToTeam(Rest(line, 6));
        return;
    }
    if (StartsWith(line, "/T ")) {
        gNetCommandBuffer.SendChatToTeam(Rest(line, 3));
        return;
    }
    if (StartsWith(line, "/MSG ")) {
        // The whole remainder is kept here, so that the name does not eat into the text's limit;
        // the second Rest below cuts the text alone. "/MSG bob hello" leaves "bob hello": blank is
        // 3, the name is "bob" and the text starts at 4.
        const Z_String after = Rest(line, 5, line.GetLength());
        const int32_t blank = after.Find(u' ');
        if (blank < 0) {
            gNetCommandBuffer.SendChatToName(Z_String(), after);
            return;
        }
        Z_String name;
        if (blank > 0)
            name.Assign(after.GetWide(), static_cast<uint32_t>(blank));
        gNetCommandBuffer.SendChatToName(Rest(after, static_cast<uint32_t>(blank) + 1), name);
        return;
    }
    const Z_String text = Rest(line, 0);
    switch (Console::GetRecipientsState()) {
    case 0:
        gNetCommandBuffer.SendChatToTeam(text);
        break;
    case 1:
        gNetCommandBuffer.SendChatToAll(text);
        break;
    case 2:
        for (int32_t p = 0; p < 8; ++p)
            if (Console::IsChatRecipient(p))
                gNetCommandBuffer.SendChatToPlayer(text, static_cast<uint32_t>(p));
        break;
    default:
        break;
    }
}
