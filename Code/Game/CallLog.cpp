#include "Game/CallLog.h"

#include <cstdio>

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
    std::string out;
    char buffer[32];
    for (double v : values) {
        std::snprintf(buffer, sizeof buffer, "%s%g", out.empty() ? "" : " ", v);
        out += buffer;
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
