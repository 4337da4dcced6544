/*
 * Counts calls by name and keeps their text lines in a bounded queue. Note stores finished text;
 * NoteNumbers stores the name and queues the values, which Lines writes out through FormatPending
 * on the next read. Line numbers keep growing while old lines drop off, so a queued entry finds
 * its line by subtracting m_FirstLine.
 */
#include "Game/CallLog.h"

#include <algorithm>
#include <charconv>

uint32_t CallLog::Count(const std::string& name) const
{
    const auto it = m_Counts.find(name);
    return it != m_Counts.end() ? it->second : 0;
}

void CallLog::Clear()
{
    // Numbering continues past the forgotten lines instead of restarting.
    m_FirstLine += m_Lines.size();
    m_Lines.clear();
    m_Pending.clear();
    m_Counts.clear();
}

std::string CallLog::Numbers(std::initializer_list<double> values)
{
    return Numbers(std::span<const double>(values.begin(), values.size()));
}

std::string CallLog::Numbers(std::span<const double> values)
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
    Keep(args.empty() ? std::string(name) : std::string(name) + " " + args);
}

void CallLog::NoteNumbers(const char* name, std::initializer_list<double> values)
{
    // More values than a Pending can hold are formatted at once.
    if (values.size() > PENDING_VALUES) {
        Note(name, Numbers(values));
        return;
    }
    ++m_Counts[name];
    Keep(std::string(name));
    if (values.size() == 0)
        return;
    Pending p{m_FirstLine + m_Lines.size() - 1, static_cast<uint32_t>(values.size()), {}};
    std::copy(values.begin(), values.end(), p.values);
    m_Pending.push_back(p);
}

void CallLog::Keep(std::string line)
{
    if (m_Lines.size() >= LINE_LIMIT) {
        m_Lines.pop_front();
        ++m_FirstLine;
        // A dropped line takes its queued numbers along; otherwise FormatPending would index
        // before the front. One check suffices, as each line has at most one entry, in line order.
        if (!m_Pending.empty() && m_Pending.front().line < m_FirstLine)
            m_Pending.pop_front();
    }
    m_Lines.push_back(std::move(line));
}

void CallLog::FormatPending() const
{
    for (const Pending& p : m_Pending) {
        m_Lines[static_cast<size_t>(p.line - m_FirstLine)] += " " + Numbers({p.values, p.count});
    }
    m_Pending.clear();
}
