// CallLog: what a recording door keeps of the calls made through it, a line
// "Name arg arg..." for each, the newest at most LINE_LIMIT of them, and a
// count per name since the last Clear. The game's door recorder and the
// network game's lobby recorder keep theirs here, so tests read both alike.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <span>
#include <string>

class CallLog
{
public:
    static constexpr size_t LINE_LIMIT = 20000;

    const std::deque<std::string>& Lines() const
    {
        if (!m_Pending.empty())
            FormatPending();
        return m_Lines;
    }
    // How many calls of that name were made since the last Clear.
    uint32_t Count(const std::string& name) const;
    // Forgets the lines and counts.
    void Clear();

    // Numbers as a line's arguments: "%g" each, one space between.
    static std::string Numbers(std::initializer_list<double> values);
    static std::string Numbers(std::span<const double> values);

protected:
    // Keeps "name args..." and counts the name.
    void Note(const char* name, const std::string& args = std::string());
    // Note(name, Numbers(values)), the numbers written out only when the
    // lines are read (a recorder notes many sounds a turn that nobody reads).
    void NoteNumbers(const char* name, std::initializer_list<double> values);

private:
    static constexpr size_t PENDING_VALUES = 4;
    // Numbers still to be written after the name that a line holds so far.
    struct Pending {
        uint64_t line;  // the line's number since the log was made
        uint32_t count;
        double values[PENDING_VALUES];
    };

    // Keeps the line, dropping the oldest past LINE_LIMIT.
    void Keep(std::string line);
    void FormatPending() const;

    mutable std::deque<std::string> m_Lines;
    mutable std::deque<Pending> m_Pending;
    // The number of m_Lines.front() (every line noted takes the next one).
    uint64_t m_FirstLine = 0;
    std::map<std::string, uint32_t> m_Counts;
};
