// Where a control of a shipped screen lies, read from the screen's own
// description in Data/screens (the source the screen writer compiles), the
// way a player finds a button by looking at the screen: x, y, width and
// height as fractions of the screen, and a list's row height.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

struct ControlRect
{
    bool found = false;
    float x = 0, y = 0, w = 0, h = 0;
    float rowHeight = 0;
    int halign = 0;  // 0 centred, 1 left, 2 right
    float CentreX() const { return x + w / 2; }
    float CentreY() const { return y + h / 2; }
    // A point on a button's text, also after the button was fitted to its
    // text (which keeps the side its text is aligned to).
    float TextX() const
    {
        const float inset = w / 2 < 0.03f ? w / 2 : 0.03f;
        return halign == 1 ? x + inset : halign == 2 ? x + w - inset : x + w / 2;
    }
};

// The control of a kind ("button", "listbox", "label", "tooltip" ...) with
// an id in a screen description (the file's name without ".txt").
inline ControlRect ScreenControl(const std::string& screen, const std::string& kind, int id)
{
    ControlRect r;
    std::ifstream in(std::string(OT_SOURCE_DIR) + "/Data/screens/" + screen + ".txt");
    std::string line;
    const std::string idText = " id=" + std::to_string(id) + " ";
    while (std::getline(in, line)) {
        if (line.rfind(kind + " ", 0) != 0 || (line + " ").find(idText) == std::string::npos)
            continue;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            const size_t eq = word.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = word.substr(0, eq);
            float v = 0;
            if (std::sscanf(word.c_str() + eq + 1, "%f", &v) != 1)
                continue;
            if (key == "x")
                r.x = v;
            else if (key == "y")
                r.y = v;
            else if (key == "w")
                r.w = v;
            else if (key == "h")
                r.h = v;
            else if (key == "rowheight")
                r.rowHeight = v;
            else if (key == "halign")
                r.halign = static_cast<int>(v);
        }
        r.found = true;
        break;
    }
    return r;
}
