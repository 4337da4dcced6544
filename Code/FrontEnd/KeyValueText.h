// The backslash-separated key/value texts of the matchmaking services:
// "\key\value\key\value...". Used by the server-list client, the query
// responder, the version check and the list server tool.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class KeyValueText
{
public:
    // The value of "\" + key + "\" (the first occurrence, keys compared as
    // written) up to the next backslash or the end, cut to maxLength
    // characters. False when the key is absent.
    static bool Find(std::string_view text, std::string_view key, std::string& value, size_t maxLength = 255);
    // Walks the pairs in order until a key is empty or the text ends; a
    // missing last value is empty. Calls visit(key, value) for each; visit
    // returns false to stop. Returns the number of pairs visited.
    template <class Visit>
    static size_t ForEachPair(std::string_view text, Visit visit)
    {
        size_t count = 0;
        size_t pos = 0;
        while (pos < text.size() && text[pos] == '\\') {
            const size_t keyEnd = text.find('\\', pos + 1);
            const std::string_view key =
                text.substr(pos + 1, (keyEnd == std::string_view::npos ? text.size() : keyEnd) - pos - 1);
            if (key.empty())
                break;
            std::string_view value;
            if (keyEnd == std::string_view::npos) {
                pos = text.size();
            } else {
                const size_t valueEnd = text.find('\\', keyEnd + 1);
                const size_t end = valueEnd == std::string_view::npos ? text.size() : valueEnd;
                value = text.substr(keyEnd + 1, end - keyEnd - 1);
                pos = end;
            }
            ++count;
            if (!visit(key, value))
                break;
        }
        return count;
    }
    // A decimal reading of a value: optional sign and digits up to the first
    // other character; 0 for no digits; saturates at 32 bits.
    static long ToInt(std::string_view value);
};
