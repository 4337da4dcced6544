/*
 * Both functions read one backslash-separated text without changing it: one cuts out the value of
 * a key, the other turns such a value into a number.
 */
#include "FrontEnd/KeyValueText.h"

#include <climits>

bool KeyValueText::Find(std::string_view text, std::string_view key, std::string& value, size_t maxLength)
{
    // The closing backslash makes the whole key match: a search for "map" does not stop at
    // "\mapname\".
    std::string needle;
    needle.reserve(key.size() + 2);
    needle += '\\';
    needle += key;
    needle += '\\';
    const size_t at = text.find(needle);
    if (at == std::string_view::npos)
        return false;
    const size_t start = at + needle.size();
    const size_t end = text.find('\\', start);
    value.assign(text.substr(start, (end == std::string_view::npos ? text.size() : end) - start));
    if (value.size() > maxLength)
        value.resize(maxLength);
    return true;
}

long KeyValueText::ToInt(std::string_view value)
{
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        negative = value[i++] == '-';
    long long n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        n = n * 10 + (value[i] - '0');
        // Holding n at INT_MAX + 1 keeps long digit runs from overflowing, yet still lets
        // "-2147483648" reach INT_MIN after the sign is applied.
        if (n > INT_MAX)
            n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        n = INT_MAX;
    if (n < INT_MIN)
        n = INT_MIN;
    return static_cast<long>(n);
}
