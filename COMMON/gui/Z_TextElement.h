// One line of bitmap-font text: a string, a font family and size, colours,
// an anchor with horizontal and vertical alignment, a depth and a clipping
// rectangle. Positions and sizes are fractions of the current screen size
// (from the renderer); pixels are computed on every call.
//
// SetText turns the string into one glyph quad per character (built once per
// text or font change); Draw queues the prepared quads into the font
// module's text quad queue each frame, cropping those that cross the clipping
// rectangle. Every change to an element whose quads may still be queued
// draws the queue first, so the queue never holds a quad across a change.
//
// Horizontal alignment: 0 centred on x, 1 left edge at x, 2 right edge at x.
// Vertical alignment: 0 centred on y, 1 top at y, 2 bottom at y.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/Z_Font.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_String.h"

class Z_File;

struct Z_TextGlyph {
    float advance = 0.0f;  // width of the display quad in pixels
    Z_GlyphQuad quad = {};
    Z_GlyphQuad cropped = {};  // the part inside the clipping rectangle, when cropped
    const Z_FontGlyph* glyph = nullptr;  // null when the font has no glyph for the character
};

class Z_TextElement
{
public:
    static constexpr float DEFAULT_DEPTH = 0.0001f;

    Z_TextElement();
    ~Z_TextElement();
    Z_TextElement(const Z_TextElement& other);
    Z_TextElement& operator=(const Z_TextElement& other);

    void SetText(const Z_String& text);
    const Z_String& GetText() const { return m_Text; }
    // Chooses the size again, then rebuilds the glyphs and places them.
    void Refresh();
    void SetFontFamily(Z_FontHandle family);
    Z_FontHandle GetFontFamily() const { return m_Family; }
    // Glyph height as a fraction of the screen height, clamped to 0..1.
    void SetSize(float fraction);
    float GetSize() const { return m_Size; }
    void SetColor(const Z_Color& color);
    const Z_Color& GetColor() const { return m_Color; }
    void SetBaseColor(const Z_Color& color);
    const Z_Color& GetBaseColor() const { return m_BaseColor; }
    void SetPosition(float x, float y);
    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    void SetDepth(float z);
    void SetHAlign(uint32_t align);
    void SetVAlign(uint32_t align);
    uint32_t GetHAlign() const { return m_HAlign; }
    uint32_t GetVAlign() const { return m_VAlign; }
    // Ignored when left > right or top > bottom.
    void SetClipRect(float left, float top, float right, float bottom);
    void SetClipRect(const float rect[4]);

    float GetCharSpacing() const;
    float GetSpaceWidth() const;
    // Advance of the character's glyph in font pixels; 0 without font or glyph.
    float GetGlyphWidth(uint32_t character) const;
    const Z_FontGlyph* FindGlyph(uint32_t character) const;
    const Z_TextGlyph* GetGlyphRecord(uint32_t index) const;
    uint32_t GetGlyphCount() const { return static_cast<uint32_t>(m_Glyphs.size()); }
    // Width of the laid-out string: fraction of the screen width and pixels.
    float GetWidth() const { return m_Width; }
    float GetWidthPixels() const { return m_WidthPixels; }
    const Z_Font* GetFont() const { return m_Font; }
    uint32_t IsExactSize() const { return m_ExactSize; }

    // Width of the characters first..last as a fraction of the screen width.
    float MeasureRange(uint32_t first, uint32_t last) const;
    // The lowest index from which the characters up to last fit the room
    // (fraction of the screen width), and the highest up to which those from
    // first fit.
    uint32_t FitBackward(float room, uint32_t last) const;
    uint32_t FitForward(float room, uint32_t first) const;
    uint32_t PrevSpace(uint32_t index) const;
    uint32_t NextSpace(uint32_t index) const;
    uint32_t PrevNonSpace(uint32_t index) const;
    uint32_t NextNonSpace(uint32_t index) const;
    // 1 when the point (fractions) lies in the clipping rectangle and in the
    // text's box, edges included.
    uint32_t HitTest(float x, float y) const;

    // Queues the glyph quads for this frame.
    void Draw();

    // Reads a text style block: u32 packed ARGB colour, f32 size, u32
    // horizontal and u32 vertical alignment, then a string record naming a
    // font family file relative to the folder (empty: none). 0 when the block
    // or the string cannot be read.
    int Load(Z_File& file, const Z_String& folder);
    // Takes the other element's family, colours, size, exact-size flag,
    // alignments and font; not its text or glyphs.
    void CopyStyle(const Z_TextElement& other);

private:
    void SelectFont();
    void Layout();
    // Draws the text queue first when this element's quads may be in it.
    void BeforeChange();
    bool IsSpace(const Z_TextGlyph& g) const { return g.glyph != nullptr && g.glyph->code == 32; }
    float SpaceAdvance() const;
    float Spacing(uint32_t screenWidth) const;
    // Left edge of glyph i in pixels relative to the first glyph.
    float GlyphLeft(uint32_t index) const;

    Z_String m_Text;
    Z_FontHandle m_Family;
    Z_Color m_Color;
    Z_Color m_BaseColor;
    uint32_t m_ExactSize;
    float m_Width;
    float m_Size;
    float m_WidthPixels;
    float m_X, m_Y;
    float m_Depth;
    uint32_t m_HAlign;
    uint32_t m_VAlign;
    float m_ClipLeft, m_ClipTop, m_ClipRight, m_ClipBottom;
    const Z_Font* m_Font;
    std::vector<Z_TextGlyph> m_Glyphs;
    uint32_t m_QueuedGeneration;  // queue generation of the last Draw (0: none)
};

// The screen size the elements compute pixels with (from the renderer; 0 x 0
// without one).
void Z_GetScreenSize(uint32_t* width, uint32_t* height);
