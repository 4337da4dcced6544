// An edit box (control type 3): a single line of text in a box, scrolled
// sideways to keep the caret in view, with a blinking caret image and a
// selection image behind selected text. It takes typed characters (with an
// optional digits-only filter and a maximum length), moves the caret by
// character and by word, selects with Shift and with the mouse (by
// characters or whole words), deletes by character, word or selection, and
// cuts, copies and pastes through the system clipboard. Game code sets and
// reads its text.
//
// Record after the common control record: a 44-byte block (u32 blend, u32
// selection colour, u32 caret colour, f32 selection height, f32 caret height,
// u32 filter, u32 text colour, u32 disabled text colour, f32 horizontal
// margin, f32 vertical margin, u32 maximum length), a text style block (u32
// colour, f32 size, u32 horizontal and vertical alignment, font family name),
// then the background, selection and caret UV-animation names.
//
// Modifier masks: Ctrl = mods & 3, Shift = mods & 12.
#pragma once

#include "gui/Z_Control.h"
#include "gui/Z_ImageElement.h"
#include "gui/Z_TextElement.h"

class Z_EditBox : public Z_Control
{
public:
    static constexpr uint32_t MAX_LENGTH = 1024;

    Z_EditBox();

    int32_t GetType() const override { return ZCT_EDITBOX; }
    void UpdateLayout() override;
    void Reset(uint32_t timeMs) override;
    void Update(uint32_t timeMs) override;
    void SetPosition(float x, float y) override;
    void SetSize(float width, float height) override;
    void SetDepth(float z) override;
    void SetColor(const Z_Color& color) override;
    void SetDisabledColor(const Z_Color& color) override;
    // The selection colour (the outline colour stays as it was).
    void SetHighlightColor(const Z_Color& color) override;
    void Disable() override;
    void Enable() override;
    void SetAlpha(float factor) override;
    void OnFocusGained() override;
    int LoadRecord(Z_ScreenReadContext& context) override;

    // --- Game code --------------------------------------------------------------
    // Cut to the maximum length; caret at the end.
    void SetText(const Z_String& text);
    const Z_String& GetText() const { return m_Text.GetText(); }
    void Clear();
    void SetCaret(uint32_t index);
    // 1025 and above become 1024; a longer text is cut.
    void SetMaxLength(uint32_t length);
    uint32_t GetMaxLength() const { return m_MaxLength; }
    void SetMargins(float horizontal, float vertical);
    void SetFilter(uint32_t filter) { m_Filter = filter; }
    void SetFontFamily(Z_FontHandle family);
    void SetTextSize(float size);
    void SetTextColor(const Z_Color& color);
    void SetDisabledTextColor(const Z_Color& color);
    void SetCaretColor(const Z_Color& color);
    void SetBlend(uint32_t blend);
    void SetImages(UVAnimationCache* cache, void* background, void* selection, void* caret);

    // --- Input --------------------------------------------------------------------
    void InsertChar(uint16_t character);
    void Backspace(uint32_t mods);
    void Delete(uint32_t mods);
    void Home(uint32_t mods);
    void End(uint32_t mods);
    void InsertKey(uint32_t mods);
    void Left(uint32_t mods);
    void Right(uint32_t mods);
    void Cut();
    void Copy();
    void Paste();
    void SelectAll();
    void MouseDown(float x, float y, uint32_t mods);
    void MouseUp();
    void DoubleClick(float x, float y);
    void MouseMove(float x, float y);

    // --- State, for the screens and the tests --------------------------------------
    uint32_t GetCaret() const { return m_Caret; }
    uint32_t GetAnchor() const { return m_Anchor; }
    uint32_t GetSelectionStart() const { return m_SelStart; }
    uint32_t GetSelectionEnd() const { return m_SelEnd; }
    uint32_t GetFirstVisible() const { return m_FirstVisible; }
    const Z_TextElement& GetTextElement() const { return m_Text; }
    const Z_ImageElement& GetCaretImage() const { return m_CaretImage; }
    const Z_ImageElement& GetSelectionImage() const { return m_Selection; }

private:
    uint32_t Length() const { return m_Text.GetText().GetLength(); }
    char16_t At(uint32_t i) const { return m_Text.GetText()[static_cast<int32_t>(i)]; }
    float Width(uint32_t first, uint32_t last) const;
    void Replace(uint32_t first, uint32_t count, const Z_String& with);
    void ResetView();
    void PlaceText();
    void ClipText();
    void SizeCaret();
    void PlaceSelection();
    void CollapseSelection();
    void SetSelectionRange(uint32_t start, uint32_t end);
    void ScrollBack();
    void ScrollForward();
    void ScrollBackMargin();
    void ScrollForwardMargin();
    void AfterScroll(uint32_t before);
    void PreviousWord();
    void NextWord();
    void SelectWord();
    void DeleteSelection();
    bool Accepts(uint16_t character) const;
    void CaretFromPoint(float x);
    bool HasSelection() const { return m_SelStart != m_SelEnd; }

    Z_ImageElement m_Background;
    Z_ImageElement m_Selection;
    Z_ImageElement m_CaretImage;
    Z_Color m_SelectionColor;
    Z_Color m_CaretColor;
    float m_SelectionHeight;
    float m_CaretHeight;
    uint32_t m_Filter;
    Z_TextElement m_Text;
    float m_TextSize;
    float m_MarginX, m_MarginY;
    uint32_t m_MaxLength;
    Z_Color m_TextColor;
    Z_Color m_DisabledTextColor;
    uint32_t m_Caret;
    uint32_t m_FirstVisible;
    uint32_t m_Anchor;
    uint32_t m_SelStart, m_SelEnd;
    uint32_t m_WordStart, m_WordEnd;
    uint32_t m_Dragging;
    uint32_t m_WordSelecting;
    uint32_t m_ScrollLeft, m_ScrollRight;
    uint32_t m_RestartCaret;
};
