// The timed on-screen message lists: lines broken at blanks to the list's
// width, each fading in, shown for its duration and fading out on the
// real-time clock; a full list pushes out its oldest line.
#include "Interface/TextMessageList.h"

#include <string>

#include "Game/GlobalObjects.h"
#include "Game/ProgramLog.h"
#include "Z_Rasterizer/Z_RUT.h"
#include "z_standard/Z_Timer.h"

// Each of these is paired with a list number in Get and with a row of the table in LayOut, so a
// further list needs an entry in both.
TextMessageList TopScriptMessages;
TextMessageList SubtitleMessages;
TextMessageList BoxedSubtitleMessages;
TextMessageList ChatMessages;
TextMessageList GameMessages;
TextMessageList OutcomeMessages;

namespace {

// Milliseconds taken off a message's duration in replace mode, on top of its fade-out time; see
// AddText.
constexpr uint32_t kReplaceSlack = 100;
constexpr float kDefaultLineGap = 0.00166f;
constexpr float kDefaultTextHeight = 0.027f;

float MeasureWithFont(const Z_String& text, float height, Z_FontHandle font)
{
    // A throwaway element, so measuring leaves the elements of the shown lines alone.
    Z_TextElement e;
    e.SetFontFamily(font);
    e.SetSize(height);
    e.SetText(text);
    return e.GetWidth();
}

// Shared by all lists; SetTextMeasure swaps it, and it is never null.
TextMessageList::TextMeasure sMeasure = &MeasureWithFont;

uint32_t RealTimeNow()
{
    // The reading is cut to 32 bits, so later comparisons go through signed differences, not a
    // plain less-than.
    return static_cast<uint32_t>(gRealTimer.GetTime());
}

// Text element justification of a list alignment: left 1, centred 0, right 2.
uint32_t Justification(int32_t alignment)
{
    switch (alignment) {
    case 0:
        return 1;
    case 2:
        return 2;
    default:
        return 0;
    }
}

// One row of the table in LayOut; position and sizes are fractions of the screen.
struct ListPlace
{
    TextMessageList* list;
    float x, y, width, height, gap, textHeight;
    int32_t alignment, background;
};

}  // namespace

TextMessageList::TextMessageList() = default;

// Must come before Layout, which needs the gap set here. Because of the Reset, lines, replace
// mode, background and custom fades or colours are lost, and the list takes no text until Layout
// has run.
void TextMessageList::SetFont(Z_FontHandle font, float lineGap)
{
    Reset();
    m_Font = font;
    m_LineGap = lineGap;
    m_DefaultDuration = DEFAULT_DURATION;
    m_FadeIn = m_FadeOut = DEFAULT_FADE;
    m_DefaultColour = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_Alignment = 0;
}

// Sets up the slots. From here on each index into m_Lines sits in exactly one of m_Active and
// m_Free; every method that moves a line has to keep that.
void TextMessageList::Layout(float x, float y, float width, float height, float textHeight)
{
    m_Lines.clear();
    m_Active.clear();
    m_Free.clear();
    m_Left = x;
    m_Top = y;
    m_Width = width;
    m_Height = height;
    m_TextHeight = textHeight;
    m_LinePitch = m_LineGap + textHeight;
    // Only whole lines count: a height of 0.1083 with a pitch of 0.00166 + 0.027 = 0.02866 gives
    // 3.78, so 3 lines. A pitch of zero gives none.
    const float lines = m_LinePitch > 0.0f ? height / m_LinePitch : 0.0f;
    // The range test comes before the cast, so a negative or huge quotient ends as no lines at
    // all.
    const uint32_t n = lines > 0.0f && lines < 1000.0f ? static_cast<uint32_t>(lines) : 0;
    m_Lines.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        m_Free.push_back(i);
    m_Configured = 1;
}

void TextMessageList::SetAlignment(int32_t alignment)
{
    // Later lines copy m_Alignment in AddLine. Shown ones are changed too, because LineX reads the
    // list's value while the justification comes from the line, and the two have to agree.
    m_Alignment = alignment;
    for (uint32_t i : m_Active)
        m_Lines[i].alignment = alignment;
}

// Affects later messages only: lines already shown hold finished points in time.
void TextMessageList::SetFadeTimes(uint32_t fadeIn, uint32_t fadeOut)
{
    m_FadeIn = fadeIn;
    m_FadeOut = fadeOut;
}

void TextMessageList::SetDefaultColour(const Z_Color& colour)
{
    m_DefaultColour = colour;
}

void TextMessageList::SetReplaceMode(int32_t on)
{
    m_ReplaceMode = on;
}

void TextMessageList::AddMessage(const Z_String& text)
{
    AddText(text, m_DefaultColour, m_DefaultDuration, m_FadeIn, m_FadeOut);
}

void TextMessageList::AddColouredMessage(const Z_String& text, const Z_Color& colour)
{
    AddText(text, colour, m_DefaultDuration, m_FadeIn, m_FadeOut);
}

void TextMessageList::AddTimedMessage(const Z_String& text, uint32_t duration)
{
    AddText(text, m_DefaultColour, duration, m_FadeIn, m_FadeOut);
}

void TextMessageList::AddTimedColouredMessage(const Z_String& text, uint32_t duration, const Z_Color& colour)
{
    AddText(text, colour, duration, m_FadeIn, m_FadeOut);
}

float TextMessageList::Measure(const Z_String& text) const
{
    // Measured at the line pitch, gap included, whereas Render draws at m_TextHeight.
    return sMeasure(text, m_LinePitch, m_Font);
}

void TextMessageList::AddText(const Z_String& text, const Z_Color& colour, uint32_t duration, uint32_t fadeIn,
                              uint32_t fadeOut)
{
    if (!m_Configured || m_Lines.empty())
        return;
    // In replace mode a message wipes the list first and is shown for less time: with a fade-out
    // of 200, a duration of 10000 becomes 9700, and anything up to 300 becomes 0, leaving just the
    // fades.
    if (m_ReplaceMode) {
        const uint32_t cut = fadeOut + kReplaceSlack;
        duration = duration > cut ? duration - cut : 0;
        Clear();
    }
    // Read once, so all lines of a broken message fade and expire together.
    const uint32_t now = RealTimeNow();
    if (Measure(text) <= m_Width) {
        AddLine(text, colour, now, duration, fadeIn, fadeOut);
        return;
    }
    // Broken at blanks: a line ends at the blank before the one where the
    // text from the line's start reaches the list's width.
    const std::u16string all(text.GetWide() != nullptr ? text.GetWide() : u"");
    // Half-open range of the text; an empty range gives an empty string.
    auto piece = [&all](size_t from, size_t to) {
        Z_String s;
        if (to > from)
            s.Assign(all.data() + from, static_cast<uint32_t>(to - from));
        return s;
    };
    // Example with one unit per character and a width of 10: in "alpha beta gamma" the blank at 5
    // fits, but at 10 the text is no longer below the width, so "alpha" goes out and the blank at
    // 10 is kept as the next candidate. The check after the loop finds "beta gamma" at 10 too wide
    // and splits it there, giving three lines.
    size_t start = 0;
    size_t previous = std::u16string::npos;  // the last blank of the line so far
    for (size_t at = all.find(u' '); at != std::u16string::npos; at = all.find(u' ', at + 1)) {
        if (Measure(piece(start, at)) < m_Width) {
            previous = at;
            continue;
        }
        // Without an earlier blank the line is a single word too wide for the list. It goes out
        // whole, since words are never split.
        const bool firstWord = previous == std::u16string::npos;
        const size_t end = firstWord ? at : previous;
        AddLine(piece(start, end), colour, now, duration, fadeIn, fadeOut);
        start = end + 1;
        // After a normal break the current blank already ends the next line's first word, so it is
        // a valid break point without measuring again. After an overlong word, start lies past it
        // and the search begins afresh.
        previous = firstWord ? std::u16string::npos : at;
    }
    // The loop measures only up to blanks, so the text behind the last one has not been checked
    // yet.
    if (previous != std::u16string::npos && Measure(piece(start, all.size())) >= m_Width) {
        AddLine(piece(start, previous), colour, now, duration, fadeIn, fadeOut);
        start = previous + 1;
    }
    AddLine(piece(start, all.size()), colour, now, duration, fadeIn, fadeOut);
}

void TextMessageList::AddLine(const Z_String& text, const Z_Color& colour, uint32_t now, uint32_t duration,
                              uint32_t fadeIn, uint32_t fadeOut)
{
    // The oldest line gives up its slot, even if it belongs to the same message: in a list of
    // three, a message of five lines keeps its last three.
    if (m_Active.size() >= m_Lines.size() && !m_Active.empty()) {
        m_Free.push_back(m_Active.front());
        m_Active.erase(m_Active.begin());
    }
    if (m_Free.empty())
        return;
    const uint32_t i = m_Free.back();
    m_Free.pop_back();
    Line& l = m_Lines[i];
    l.text = text;
    l.colour = colour;
    l.shownAt = now;
    // The duration counts full opacity only. Shown at 5000 with fades of 200 and a duration of
    // 10000, a line is full at 5200, starts fading at 15200 and expires at 15400.
    l.fullAt = now + fadeIn;
    l.fadingFrom = l.fullAt + duration;
    l.expiresAt = l.fadingFrom + fadeOut;
    l.alignment = m_Alignment;
    l.drawn = 0;
    // A reused slot's element still holds the former line's text; Render fills in the new one when
    // it sees the difference.
    l.element.SetText(Z_String());
    m_Active.push_back(i);
}

void TextMessageList::Clear()
{
    for (uint32_t i : m_Active)
        m_Free.push_back(i);
    m_Active.clear();
}

int32_t TextMessageList::GetLineCount() const
{
    return static_cast<int32_t>(m_Active.size());
}

const Z_String* TextMessageList::GetLine(uint32_t i) const
{
    // The index is a position in m_Active and shifts when an older line goes. The pointer leads
    // into the slot, whose text changes on reuse and which Layout and Reset destroy.
    return i < m_Active.size() ? &m_Lines[m_Active[i]].text : nullptr;
}

float TextMessageList::GetLineOpacity(uint32_t i, uint32_t now) const
{
    if (i >= m_Active.size())
        return 0.0f;
    const Line& l = m_Lines[m_Active[i]];
    // Signed differences keep the wrap of the 32-bit clock harmless.
    if (static_cast<int32_t>(now - l.fadingFrom) > 0) {
        const uint32_t span = l.expiresAt - l.fadingFrom;
        // Halfway through a fade-out of 200 this gives 0.5. Without a fade-out the line vanishes
        // at once.
        const float o = span > 0 ? 1.0f - static_cast<float>(now - l.fadingFrom) / static_cast<float>(span) : 0.0f;
        // Past the expiry the quotient exceeds 1, which can happen when Expire has not run for
        // that reading.
        return o < 0.0f ? 0.0f : o;
    }
    if (static_cast<int32_t>(now - l.fullAt) < 0) {
        const uint32_t span = l.fullAt - l.shownAt;
        return span > 0 ? static_cast<float>(now - l.shownAt) / static_cast<float>(span) : 1.0f;
    }
    return 1.0f;
}

void TextMessageList::Expire(uint32_t now)
{
    if (!m_Configured)
        return;
    // All lines are looked at, not just the oldest, because durations differ and a younger line
    // may end first. After an erase, k already points at the next line.
    for (size_t k = 0; k < m_Active.size();) {
        if (static_cast<int32_t>(now - m_Lines[m_Active[k]].expiresAt) >= 0) {
            m_Free.push_back(m_Active[k]);
            m_Active.erase(m_Active.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
            ++k;
        }
    }
}

// The anchor of a line: left edge, middle or right edge of the area, matching the justification
// set in Render.
float TextMessageList::LineX() const
{
    switch (m_Alignment) {
    case 1:
        return m_Left + m_Width / 2.0f;
    case 2:
        return m_Left + m_Width;
    default:
        return m_Left;
    }
}

void TextMessageList::Render()
{
    if (!m_Configured)
        return;
    const uint32_t now = RealTimeNow();
    // Expired lines go before anything is placed, so the remaining ones move up to the top of the
    // area.
    Expire(now);
    if (m_Active.empty())
        return;
    uint32_t w = 0, h = 0;
    Z_GetScreenSize(&w, &h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    if (m_Background) {
        Z_Color c = m_BackgroundColour;
        // The box keeps its opacity while several lines are up and fades only along with a single
        // remaining one.
        c.a = m_BackgroundOpacity * (m_Active.size() == 1 ? GetLineOpacity(0, now) : 1.0f);
        c.Pack();
        // The box is as high as the lines now shown, not as the whole area; fractions are turned
        // into pixels here.
        Z_RUT2DQuad::DrawRect(m_Left * W, m_Top * H, m_Width * W, static_cast<float>(m_Active.size()) * m_LinePitch * H,
                              nullptr, 0, c.packed, 0.0001f);
    }
    float y = m_Top;
    for (uint32_t k = 0; k < m_Active.size(); ++k) {
        Line& l = m_Lines[m_Active[k]];
        Z_TextElement& e = l.element;
        if (e.GetFontFamily() != m_Font)
            e.SetFontFamily(m_Font);
        e.SetSize(m_TextHeight);
        e.SetVAlign(1);
        e.SetHAlign(Justification(l.alignment));
        if (!(e.GetText() == l.text))
            e.SetText(l.text);
        Z_Color c = l.colour;
        // Works on a copy: the fade multiplies the colour's own alpha afresh each frame and must
        // not build up in the line.
        c.a = c.a * GetLineOpacity(k, now);
        c.Pack();
        e.SetColor(c);
        e.SetPosition(LineX(), y);
        e.Draw();
        // Logged once per line, not per frame; AddLine clears the flag when the slot is reused.
        if (l.drawn == 0) {
            l.drawn = 1;
            ShellLog(Z_String("Message drawn: ") + l.text);
        }
        y += m_LinePitch;
    }
}

void TextMessageList::Reset()
{
    m_Lines.clear();
    m_Active.clear();
    m_Free.clear();
    m_Configured = 0;
    m_ReplaceMode = 0;
    m_Background = 0;
    m_BackgroundColour = Z_Color(0.0f, 0.0f, 0.0f, 1.0f);
    m_BackgroundOpacity = 0.35f;
    m_Top = m_Left = m_Width = m_Height = 0.0f;
    m_LinePitch = 0.0f;
    m_Alignment = 3;
    m_LineGap = 0.0f;
    m_TextHeight = 0.0f;
    m_Font = nullptr;
    m_DefaultDuration = DEFAULT_DURATION;
    m_FadeIn = m_FadeOut = DEFAULT_FADE;
    m_DefaultColour = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
}

// --- The six lists ---------------------------------------------------------------------

TextMessageList* TextMessageList::Get(int32_t list)
{
    switch (list) {
    case MESSAGE_LIST_GENERAL:
        return &GameMessages;
    case MESSAGE_LIST_ANNOUNCEMENT:
        return &OutcomeMessages;
    case MESSAGE_LIST_CHAT:
        return &ChatMessages;
    case MESSAGE_LIST_TOP_SCRIPT:
        return &TopScriptMessages;
    case MESSAGE_LIST_SUBTITLE:
        return &SubtitleMessages;
    case MESSAGE_LIST_BOXED_SUBTITLE:
        return &BoxedSubtitleMessages;
    default:
        return nullptr;
    }
}

void TextMessageList::AddMessage(int32_t list, const Z_String& text)
{
    if (TextMessageList* l = Get(list))
        l->AddMessage(text);
}

uint32_t TextMessageList::GetMessageCount(int32_t list)
{
    const TextMessageList* l = Get(list);
    // Counts lines, so a message broken into three counts as three.
    return l != nullptr ? static_cast<uint32_t>(l->GetLineCount()) : 0;
}

const Z_String* TextMessageList::GetMessage(int32_t list, uint32_t i)
{
    const TextMessageList* l = Get(list);
    return l != nullptr ? l->GetLine(i) : nullptr;
}

void TextMessageList::LayOut()
{
    const Z_FontHandle font = Z_FontFamily::GetDefault();
    const ListPlace places[MESSAGE_LIST_COUNT] = {
        {&TopScriptMessages, 0.0f, 0.01666f, 1.0f, 0.1083f, kDefaultLineGap, kDefaultTextHeight, 1, 0},
        // Just above the console bar (its highest block starts at 0.7408):
        // the bar's panels, portraits and minimap would cut lines drawn over it.
        {&SubtitleMessages, 0.0f, 0.6275f, 1.0f, 0.1083f, kDefaultLineGap, kDefaultTextHeight, 1, 0},
        {&BoxedSubtitleMessages, 0.025f, 0.025f, 0.95f, 0.09f, kDefaultLineGap, kDefaultTextHeight, 1, 1},
        {&ChatMessages, 0.0083f, 0.0833f, 0.99375f, 0.6333f, 0.0025f, kDefaultTextHeight, 0, 0},
        {&GameMessages, 0.0f, 0.0f, 1.0f, 0.4f, kDefaultLineGap, kDefaultTextHeight, 1, 0},
        {&OutcomeMessages, 0.0f, 0.4f, 1.0f, 0.65f, kDefaultLineGap, 0.035f, 1, 0},
    };
    // SetFont has to be first, since it resets the alignment and background set below and supplies
    // the gap for Layout. Running this again drops all lines shown.
    for (const ListPlace& p : places) {
        p.list->SetFont(font, p.gap);
        p.list->Layout(p.x, p.y, p.width, p.height, p.textHeight);
        p.list->SetAlignment(p.alignment);
        p.list->SetBackground(p.background);
    }
}

void TextMessageList::ClearAll()
{
    // Relies on Get knowing every number below MESSAGE_LIST_COUNT.
    for (int32_t i = 0; i < MESSAGE_LIST_COUNT; ++i)
        Get(i)->Clear();
}

void TextMessageList::ClearScriptLists()
{
    TopScriptMessages.Clear();
    SubtitleMessages.Clear();
    BoxedSubtitleMessages.Clear();
}

void TextMessageList::RenderAll(int32_t cinematic)
{
    for (int32_t i = 0; i < MESSAGE_LIST_COUNT; ++i) {
        TextMessageList* list = Get(i);
        // A cut scene shows its boxed subtitles in place of the game's
        // messages and the plain subtitles; the game shows those instead.
        const bool cinematicOnly = list == &BoxedSubtitleMessages;
        const bool gameOnly = list == &GameMessages || list == &SubtitleMessages;
        // The script texts at the top, chat and outcome lists are drawn in both cases. A skipped
        // list is not expired here, but its times run on, so outdated lines go at its next Render
        // and count as present until then.
        if ((cinematic && gameOnly) || (!cinematic && cinematicOnly))
            continue;
        list->Render();
    }
    // The lines' glyphs are queued as they are laid out: drawn here, over
    // what came before, not with whatever draws text next (the next frame's
    // interface).
    Z_Font::DrawQueuedText();
}

void TextMessageList::SetTextMeasure(TextMeasure measure)
{
    // Null brings back the default. Lines already broken stay as they are, as widths are measured
    // only when text is added.
    sMeasure = measure != nullptr ? measure : &MeasureWithFont;
}
