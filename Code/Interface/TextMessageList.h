// The in-game text-message lists: timed lines of text that fade in, stay and
// fade out, one list per purpose (chat, game messages, subtitles, script
// texts). Six lists exist for the whole run; each is laid out at the start
// of a level and does nothing until then.
//
// The end-of-game checks and the network code write by list number
// (AddMessage(list, text)): the general list is GameMessages, the
// announcement list OutcomeMessages and the chat list ChatMessages.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/Z_Font.h"
#include "gui/Z_TextElement.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_String.h"

enum TextMessageListId : int32_t {
    MESSAGE_LIST_GENERAL = 0,         // GameMessages
    MESSAGE_LIST_ANNOUNCEMENT = 1,    // OutcomeMessages
    MESSAGE_LIST_CHAT = 2,            // ChatMessages
    MESSAGE_LIST_TOP_SCRIPT = 3,      // TopScriptMessages
    MESSAGE_LIST_SUBTITLE = 4,        // SubtitleMessages
    MESSAGE_LIST_BOXED_SUBTITLE = 5,  // BoxedSubtitleMessages
    MESSAGE_LIST_COUNT = 6,
};

class TextMessageList
{
public:
    static constexpr uint32_t DEFAULT_DURATION = 10000;
    static constexpr uint32_t DEFAULT_FADE = 200;

    // Width of a text at a height (fractions of the screen); the default
    // measures with the interface font.
    using TextMeasure = float (*)(const Z_String& text, float height, Z_FontHandle font);

    TextMessageList();

    // Resets the list, then the font, the line gap, the default duration,
    // fade times, colour and alignment 0.
    void SetFont(Z_FontHandle font, float lineGap);
    // The area (fractions of the screen) and the text height: the line pitch
    // and the number of lines follow; the list is configured.
    void Layout(float x, float y, float width, float height, float textHeight);
    void SetAlignment(int32_t alignment);
    void SetFadeTimes(uint32_t fadeIn, uint32_t fadeOut);
    void SetDefaultColour(const Z_Color& colour);
    void SetReplaceMode(int32_t on);
    void SetBackground(int32_t on) { m_Background = on; }

    void AddMessage(const Z_String& text);
    void AddColouredMessage(const Z_String& text, const Z_Color& colour);
    void AddTimedMessage(const Z_String& text, uint32_t duration);
    void AddTimedColouredMessage(const Z_String& text, uint32_t duration, const Z_Color& colour);
    void AddText(const Z_String& text, const Z_Color& colour, uint32_t duration, uint32_t fadeIn, uint32_t fadeOut);

    // Every line back to the free list.
    void Clear();
    int32_t GetLineCount() const;
    // The i-th active line, oldest first; null past the end.
    const Z_String* GetLine(uint32_t i) const;
    // Opacity 0..1 of the i-th active line at a real-time reading.
    float GetLineOpacity(uint32_t i, uint32_t now) const;
    // Expired lines go; the rest are drawn (real-time clock).
    void Render();
    // Expired lines at the reading go back to the free list.
    void Expire(uint32_t now);
    // The line elements freed, the defaults back, nothing configured.
    void Reset();

    int32_t IsConfigured() const { return m_Configured; }
    uint32_t GetCapacity() const { return static_cast<uint32_t>(m_Lines.size()); }
    float GetLinePitch() const { return m_LinePitch; }
    int32_t GetAlignment() const { return m_Alignment; }

    // --- The six lists by number ---------------------------------------------------------
    static TextMessageList* Get(int32_t list);
    static void AddMessage(int32_t list, const Z_String& text);
    static uint32_t GetMessageCount(int32_t list);
    // The i-th message of the list, oldest first; null past the end.
    static const Z_String* GetMessage(int32_t list, uint32_t i);
    // Font, area, alignment and background of the six lists (level start).
    static void LayOut();
    // Every list empty.
    static void ClearAll();
    // The three lists of script texts and subtitles empty (a skipped cut
    // scene).
    static void ClearScriptLists();
    // Draws the lists: during a cut scene (cinematic) the boxed subtitles in
    // place of the game messages and the subtitles, else all but the boxed
    // subtitles.
    static void RenderAll(int32_t cinematic = 0);
    static void SetTextMeasure(TextMeasure measure);

private:
    struct Line
    {
        Z_String text;
        Z_Color colour;
        uint32_t shownAt = 0, fullAt = 0, fadingFrom = 0, expiresAt = 0;
        int32_t alignment = 0;
        int32_t drawn = 0;  // the program log has it once it was first drawn
        Z_TextElement element;
    };

    void AddLine(const Z_String& text, const Z_Color& colour, uint32_t now, uint32_t duration, uint32_t fadeIn,
                 uint32_t fadeOut);
    float Measure(const Z_String& text) const;
    float LineX() const;

    int32_t m_Configured = 0;
    int32_t m_ReplaceMode = 0;
    int32_t m_Background = 0;
    Z_Color m_BackgroundColour{0.0f, 0.0f, 0.0f, 1.0f};
    float m_BackgroundOpacity = 0.35f;
    float m_Top = 0.0f, m_Left = 0.0f, m_Width = 0.0f, m_Height = 0.0f;
    float m_LinePitch = 0.0f;
    int32_t m_Alignment = 3;
    float m_LineGap = 0.0f;
    float m_TextHeight = 0.0f;
    Z_FontHandle m_Font = nullptr;
    std::vector<Line> m_Lines;
    std::vector<uint32_t> m_Active;  // oldest first
    std::vector<uint32_t> m_Free;
    uint32_t m_DefaultDuration = DEFAULT_DURATION;
    uint32_t m_FadeIn = DEFAULT_FADE, m_FadeOut = DEFAULT_FADE;
    Z_Color m_DefaultColour{1.0f, 1.0f, 1.0f, 1.0f};
};

extern TextMessageList TopScriptMessages;
extern TextMessageList SubtitleMessages;
extern TextMessageList BoxedSubtitleMessages;
extern TextMessageList ChatMessages;
extern TextMessageList GameMessages;
extern TextMessageList OutcomeMessages;
