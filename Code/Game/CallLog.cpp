#include "Game/CallLog.h"

#include <charconv>

uint32_t CallLog::Count(const std::string& name) const
{
    const auto it = m_Counts.find(name);
    return it != m_Counts.end() ? it->second : 0;
}

void CallLog::Clear()
{
    m_Lines.clear();
    m_Counts.clear();
}

std::string CallLog::Numbers(std::initializer_list<double> values)
{
    // to_chars with six digits of precision writes what printf's "%g" does,
    // without printf's cost (a recorder formats several of these a turn).
    std::string out;
    char buffer[40];
    for (double v : values) {
        char* first = buffer;
        if (!out.empty())
            *first++ = ' ';
        const std::to_chars_result r = std::to_chars(first, buffer + sizeof buffer, v, std::chars_format::general, 6);
        out.append(buffer, r.ptr);
    }
    return out;
}

void CallLog::Note(const char* name, const std::string& args)
{
    ++m_Counts[name];
    if (m_Lines.size() >= LINE_LIMIT)
        m_Lines.pop_front();
    m_Lines.push_back(args.empty() ? std::string(name) : std::string(name) + " " + args);
}
