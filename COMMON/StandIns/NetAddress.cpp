/*
 * Parses dotted IPv4 text into the four address bytes of a NetAddress and stores the given kind
 * and port; malformed text leaves the object cleared.
 */
#include "Z_Network/NetAddress.h"

#include <cstring>

void NetAddress::Clear()
{
    m_Kind = 0;
    m_Port = 0;
    memset(m_Bytes, 0, sizeof m_Bytes);
}

bool NetAddress::SetIP(uint32_t kind, const Z_String& text, uint16_t port)
{
    Clear();
    const uint32_t n = text.GetLength();
    if (n == 0)
        return false;
    uint32_t part = 0, value = 0, digits = 0;
    uint8_t bytes[4] = {};
    // The loop runs one step past the end and reads a dot there, so the last number is stored like
    // the others.
    for (uint32_t i = 0; i <= n; ++i) {
        const char16_t c = i < n ? text[static_cast<int32_t>(i)] : u'.';
        if (c >= u'0' && c <= u'9') {
            value = value * 10 + static_cast<uint32_t>(c - u'0');
            if (++digits > 3 || value > 255)
                return false;
        } else if (c == u'.' && digits > 0 && part < 4) {
            bytes[part++] = static_cast<uint8_t>(value);
            value = 0;
            digits = 0;
        } else {
            return false;
        }
    }
    if (part != 4)
        return false;
    m_Kind = kind;
    m_Port = port;
    memcpy(m_Bytes, bytes, sizeof bytes);
    return !(bytes[0] == 255 && bytes[1] == 255 && bytes[2] == 255 && bytes[3] == 255);
}
