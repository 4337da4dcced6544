/*
 * Turns a string into one textured screen quad per character and hands those quads to the font
 * module's queue. SelectFont settles the font and may adjust the size, SetText then builds the
 * glyph records and the total width, and Layout moves the finished quads to the anchor. Draw
 * queues the prepared quads, or cropped copies of them, without rebuilding anything. Setters that
 * alter the element call BeforeChange before they touch glyph data, because the queue is given
 * addresses inside m_Glyphs. Spacing and SpaceAdvance are shared by building, placing and
 * measuring, so these must step the pen by the same rules.
 */
#include "gui/Z_TextElement.h"

#include <algorithm>
#include <cmath>

#include "Z_Rasterizer/Z_RastTable.h"
#include "z_standard/Z_File.h"

namespace {

// Reciprocal w of pre-transformed screen vertices (bit pattern 0x3F800008).
constexpr float SCREEN_RHW = 1.0000009536743164f;

// Halves go towards positive infinity, so 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
float RoundHalfUp(float v)
{
    return std::floor(v + 0.5f);
}

// Quad corners in strip order.
enum { BL = 0, BR = 1, TL = 2, TR = 3 };

// y grows downwards on the screen, so y0 is the top edge and belongs to the TL and TR corners.
// Texture coordinates, depth and colour stay untouched, which lets Layout move a finished quad.
void SetRect(Z_GlyphQuad& q, float x0, float y0, float x1, float y1)
{
    q.v[BL].x = x0;
    q.v[BL].y = y1;
    q.v[BR].x = x1;
    q.v[BR].y = y1;
    q.v[TL].x = x0;
    q.v[TL].y = y0;
    q.v[TR].x = x1;
    q.v[TR].y = y0;
}

// The corner order must match SetRect, or the glyph would appear mirrored or flipped.
void SetUV(Z_GlyphQuad& q, float left, float top, float right, float bottom)
{
    q.v[BL].u = left;
    q.v[BL].v = bottom;
    q.v[BR].u = right;
    q.v[BR].v = bottom;
    q.v[TL].u = left;
    q.v[TL].v = top;
    q.v[TR].u = right;
    q.v[TR].v = top;
}

// The alpha is kept a second time as the quad's opacity, so a colour change must pass through here
// to keep it in step with the packed vertex colour.
void SetDepthColor(Z_GlyphQuad& q, float z, const Z_Color& color)
{
    for (Z_GlyphVertex& v : q.v) {
        v.z = z;
        v.rhw = SCREEN_RHW;
        v.diffuse = color.packed;
    }
    q.opacity = color.a;
}

}  // namespace

// Either pointer may be null when the caller needs only one dimension. Without a renderer function
// both sizes are 0, which is why code dividing by them tests for zero first.
void Z_GetScreenSize(uint32_t* width, uint32_t* height)
{
    uint32_t w = 0, h = 0;
    if (RastGetScreenSize)
        RastGetScreenSize(&w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

// By default the left edge of the text sits at x, its bottom at y, and the clipping rectangle
// covers the whole screen. No font is chosen yet, so SetText only stores the string until
// something runs SelectFont.
Z_TextElement::Z_TextElement()
    : m_Family(Z_FontFamily::GetDefault()),
      m_Color(1.0f, 1.0f, 1.0f, 1.0f),
      m_BaseColor(1.0f, 1.0f, 1.0f, 1.0f),
      m_ExactSize(0),
      m_Width(0.0f),
      m_Size(0.0f),
      m_WidthPixels(0.0f),
      m_X(0.0f),
      m_Y(0.0f),
      m_Depth(DEFAULT_DEPTH),
      m_HAlign(1),
      m_VAlign(2),
      m_ClipLeft(0.0f),
      m_ClipTop(0.0f),
      m_ClipRight(1.0f),
      m_ClipBottom(1.0f),
      m_Font(nullptr),
      m_QueuedGeneration(0)
{
}

// Quads of the last Draw may still be queued, and they live in m_Glyphs, so the queue has to be
// drawn before that memory is released.
Z_TextElement::~Z_TextElement()
{
    BeforeChange();
}

// The assignment calls BeforeChange, which reads the generation, so it must be 0 before that. A
// new element has nothing in the queue.
Z_TextElement::Z_TextElement(const Z_TextElement& other)
{
    m_QueuedGeneration = 0;
    *this = other;
}

Z_TextElement& Z_TextElement::operator=(const Z_TextElement& other)
{
    if (this == &other)
        return *this;
    BeforeChange();
    m_Text = other.m_Text;
    m_Family = other.m_Family;
    m_Color = other.m_Color;
    m_BaseColor = other.m_BaseColor;
    m_ExactSize = other.m_ExactSize;
    m_Width = other.m_Width;
    m_Size = other.m_Size;
    m_WidthPixels = other.m_WidthPixels;
    m_X = other.m_X;
    m_Y = other.m_Y;
    m_Depth = other.m_Depth;
    m_HAlign = other.m_HAlign;
    m_VAlign = other.m_VAlign;
    m_ClipLeft = other.m_ClipLeft;
    m_ClipTop = other.m_ClipTop;
    m_ClipRight = other.m_ClipRight;
    m_ClipBottom = other.m_ClipBottom;
    m_Font = other.m_Font;
    m_Glyphs = other.m_Glyphs;
    // The copied glyph records have addresses of their own that were never queued, so the other
    // element's generation must not be taken over.
    m_QueuedGeneration = 0;
    return *this;
}

// A generation equal to the current one means that quads from this element's last Draw may still
// wait in the queue. Any other value means that queue is over and no drawing is needed. Resetting
// to 0 lets several changes in a row draw the queue at most once.
void Z_TextElement::BeforeChange()
{
    if (m_QueuedGeneration != 0 && m_QueuedGeneration == Z_Font::GetQueueGeneration())
        Z_Font::DrawQueuedText();
    m_QueuedGeneration = 0;
}

// The family stores its spacing as a fraction of the screen width: 0.002 on a screen 1000 pixels
// wide gives 2 pixels.
float Z_TextElement::Spacing(uint32_t screenWidth) const
{
    const Z_FontFamily* family = Z_FontFamily::FromHandle(m_Family);
    return family ? static_cast<float>(screenWidth) * family->GetSpacing() : 0.0f;
}

float Z_TextElement::SpaceAdvance() const
{
    // The advance of the font's "t", else the family's space width.
    if (m_Font)
        if (const Z_FontGlyph* t = m_Font->FindGlyph('t'))
            return t->advance;
    const Z_FontFamily* family = Z_FontFamily::FromHandle(m_Family);
    uint32_t width = 0;
    Z_GetScreenSize(&width, nullptr);
    return family ? static_cast<float>(width) * family->GetSpaceWidth() : 0.0f;
}

// Picks the family's font for the current screen height and then decides whether the size counts
// as exact. It can overwrite m_Size, so it has to run before SetText, which derives the glyph
// dimensions from that size.
void Z_TextElement::SelectFont()
{
    m_Font = nullptr;
    const Z_FontFamily* family = Z_FontFamily::FromHandle(m_Family);
    if (family == nullptr)
        return;
    uint32_t height = 0;
    Z_GetScreenSize(nullptr, &height);
    const float h = static_cast<float>(height);
    m_Font = family->PickFontForHeight(height, m_Size);
    if (m_Font && height > 0) {
        const uint32_t requested = static_cast<uint32_t>(h * m_Size + 0.5f);
        // Sizes at or above the largest cell height are kept, and the glyphs are scaled up.
        // Smaller ones snap: at height 1000, size 0.021 requests 21 pixels, and if a 20-pixel font
        // is picked the size becomes 0.02. The second pass then requests 20, which equals the cell
        // height when the same font is picked again, and the recursion ends.
        if (requested < family->GetLargestCellHeight() && requested != m_Font->GetCellHeight()) {
            // The size snaps to the chosen font.
            m_Size = static_cast<float>(m_Font->GetCellHeight()) / h;
            SelectFont();
            return;
        }
    }
    m_ExactSize = 0;
    if (m_Font) {
        // One pixel of tolerance either way: a 20-pixel cell is exact for drawn heights 19 to 21.
        // The signed 64-bit type keeps cell - 1 from wrapping around when the cell height is 0.
        const int64_t drawn = static_cast<int64_t>(h * m_Size);
        const int64_t cell = m_Font->GetCellHeight();
        m_ExactSize = drawn >= cell - 1 && drawn <= cell + 1 ? 1 : 0;
    }
}

// The string is stored before the font check, so text set without a font is not lost and a later
// Refresh can build it. Positions come last, from Layout, because centred and right-aligned text
// need the total width first.
void Z_TextElement::SetText(const Z_String& text)
{
    BeforeChange();
    // Refresh passes m_Text itself, which needs no copy.
    if (&text != &m_Text)
        m_Text = text;
    if (m_Font == nullptr || m_Font->GetCellHeight() == 0)
        return;
    uint32_t width = 0, height = 0;
    Z_GetScreenSize(&width, &height);
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    const uint32_t length = m_Text.GetLength();
    // Clearing before the resize gives every character a fresh default record instead of one left
    // from the previous string.
    m_Glyphs.clear();
    m_Glyphs.resize(length);

    const float spacing = Spacing(width);
    const float spaceAdvance = SpaceAdvance();
    const float glyphHeight = RoundHalfUp(H * m_Size - 1.0f);
    // Glyphs are drawn one pixel lower than the element's height. At screen height 720 and size
    // 0.05 the element is 36 pixels high and the glyphs 35, so a 28-pixel cell gets scale 1.25 and
    // an advance of 16 becomes 20.
    const float scale = (H * m_Size - 1.0f) / static_cast<float>(m_Font->GetCellHeight());
    const char16_t* chars = m_Text.GetWide();
    float pen = 0.0f;
    for (uint32_t i = 0; i < length; ++i) {
        Z_TextGlyph& record = m_Glyphs[i];
        const Z_FontGlyph* g = m_Font->FindGlyph(chars[i]);
        record.glyph = g;
        SetDepthColor(record.quad, m_Depth, m_Color);
        if (g) {
            // The scale turns negative when the element is less than one pixel high, so the width
            // is held at 0 or more.
            const float quadWidth = std::max(RoundHalfUp(scale * g->advance), 0.0f);
            SetRect(record.quad, 0.0f, 0.0f, quadWidth, glyphHeight);
            // Nearest-texel sampling only where every texel of the cell
            // lands on a pixel of its own: a glyph drawn even one pixel
            // smaller loses whole columns and rows that way (thin stems
            // vanish and "o" turns into "c"), so it is filtered.
            const bool texelForPixel =
                quadWidth == g->advance && glyphHeight == static_cast<float>(m_Font->GetCellHeight());
            // m_ExactSize alone is not enough, since it tolerates a pixel of difference. The point
            // material also needs this glyph's own width and height to match the cell.
            record.quad.material = m_ExactSize && texelForPixel ? g->pointMaterial : g->fontMaterial;
            SetUV(record.quad, g->u, g->v, g->u + g->texWidth, g->v + m_Font->GetTexCellHeight());
            record.advance = quadWidth;
            // A space moves the pen by SpaceAdvance alone, without character spacing and
            // regardless of its quad's width. Layout and GlyphLeft repeat this rule.
            pen += IsSpace(record) ? spaceAdvance : quadWidth + spacing;
        } else {
            // A character without a glyph still keeps its record, so record indices stay equal to
            // character indices. Its null glyph makes Draw skip it.
            SetRect(record.quad, 0.0f, 0.0f, 0.0f, 0.0f);
            record.quad.material = nullptr;
            record.advance = 0.0f;
            pen += spacing;
        }
    }
    // Spacing belongs between glyphs, so the one added after the last is taken off again. Two
    // glyphs of 10 and 8 pixels with spacing 2 give 10 + 2 + 8 = 20.
    if (length > 0 && m_Glyphs.back().glyph != nullptr && !IsSpace(m_Glyphs.back()))
        pen -= spacing;
    m_WidthPixels = pen;
    m_Width = W > 0.0f ? pen / W : 0.0f;
    Layout();
}

// The order matters: SelectFont may snap m_Size, and SetText computes the glyph sizes from it.
// Quad sizes stay fixed until the next rebuild, so a new screen size reaches them through this
// call.
void Z_TextElement::Refresh()
{
    BeforeChange();
    SelectFont();
    SetText(m_Text);
    Layout();
}

void Z_TextElement::SetFontFamily(Z_FontHandle family)
{
    m_Family = family;
    Refresh();
}

void Z_TextElement::SetSize(float fraction)
{
    // The negated comparison also catches NaN, which becomes 0 just like a negative size.
    m_Size = !(fraction >= 0.0f) ? 0.0f : std::min(fraction, 1.0f);
    Refresh();
}

// Recolours the existing quads in place without a new layout. Cropped copies need no update here
// because Draw makes them again with the current colour.
void Z_TextElement::SetColor(const Z_Color& color)
{
    BeforeChange();
    m_Color = color;
    for (Z_TextGlyph& g : m_Glyphs)
        SetDepthColor(g.quad, m_Depth, m_Color);
}

// SetColor by itself leaves the base colour alone, so GetBaseColor still returns it after a
// temporary tint.
void Z_TextElement::SetBaseColor(const Z_Color& color)
{
    m_BaseColor = color;
    SetColor(color);
}

// Moving the anchor changes no widths, so placing the existing quads again is enough.
void Z_TextElement::SetPosition(float x, float y)
{
    BeforeChange();
    m_X = x;
    m_Y = y;
    Layout();
}

void Z_TextElement::SetDepth(float z)
{
    BeforeChange();
    m_Depth = z;
    for (Z_TextGlyph& g : m_Glyphs)
        for (Z_GlyphVertex& v : g.quad.v)
            v.z = z;
}

void Z_TextElement::SetHAlign(uint32_t align)
{
    // An unchanged value returns before BeforeChange, which avoids drawing the queue early for
    // nothing.
    if (align == m_HAlign)
        return;
    BeforeChange();
    m_HAlign = align;
    Layout();
}

void Z_TextElement::SetVAlign(uint32_t align)
{
    if (align == m_VAlign)
        return;
    BeforeChange();
    m_VAlign = align;
    Layout();
}

// Equal edges are accepted. The glyphs are not touched here, because Draw applies the rectangle
// each time it runs.
void Z_TextElement::SetClipRect(float left, float top, float right, float bottom)
{
    if (left > right || top > bottom)
        return;
    BeforeChange();
    m_ClipLeft = left;
    m_ClipTop = top;
    m_ClipRight = right;
    m_ClipBottom = bottom;
}

void Z_TextElement::SetClipRect(const float rect[4])
{
    SetClipRect(rect[0], rect[1], rect[2], rect[3]);
}

// Moves the quads from the anchor and alignment while keeping the sizes SetText gave them, so it
// can run any number of times. With W 1000, x 0.5 and a width of 200 pixels, the left edge is 400
// when centred, 500 when left-aligned and 300 when right-aligned. An alignment outside 0 to 2
// leaves the quads where they were.
void Z_TextElement::Layout()
{
    if (m_Font == nullptr || m_Glyphs.empty())
        return;
    uint32_t width = 0, height = 0;
    Z_GetScreenSize(&width, &height);
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    float left = 0.0f, top = 0.0f;
    switch (m_HAlign) {
    case 0: left = W * m_X - m_WidthPixels / 2.0f; break;
    case 1: left = W * m_X; break;
    case 2: left = W * m_X - m_WidthPixels; break;
    default: return;
    }
    switch (m_VAlign) {
    case 0: top = H * (m_Y - m_Size / 2.0f); break;
    case 1: top = H * m_Y; break;
    case 2: top = H * (m_Y - m_Size); break;
    default: return;
    }
    const float spacing = Spacing(width);
    const float spaceAdvance = SpaceAdvance();
    float pen = 0.0f;
    for (Z_TextGlyph& g : m_Glyphs) {
        if (g.glyph == nullptr) {
            pen += spacing;
            continue;
        }
        // The size is read back from the quad before SetRect overwrites its corners.
        const float w = g.quad.v[BR].x - g.quad.v[BL].x;
        const float h = g.quad.v[BL].y - g.quad.v[TL].y;
        SetRect(g.quad, left + pen, top, left + pen + w, top + h);
        pen += IsSpace(g) ? spaceAdvance : g.advance + spacing;
    }
}

// Tests the whole string against the clipping rectangle first and single glyphs only when the
// string crosses an edge. A glyph fully inside queues its own quad, one outside is skipped, and
// one on the edge queues a cropped copy.
void Z_TextElement::Draw()
{
    if (m_Glyphs.empty())
        return;
    uint32_t width = 0, height = 0;
    Z_GetScreenSize(&width, &height);
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    const float cl = W * m_ClipLeft, ct = H * m_ClipTop, cr = W * m_ClipRight, cb = H * m_ClipBottom;

    // The string box over the placed glyphs.
    bool any = false;
    float bx0 = 0.0f, by0 = 0.0f, bx1 = 0.0f, by1 = 0.0f;
    for (const Z_TextGlyph& g : m_Glyphs) {
        if (g.glyph == nullptr)
            continue;
        if (!any) {
            bx0 = g.quad.v[TL].x;
            by0 = g.quad.v[TL].y;
            bx1 = g.quad.v[BR].x;
            by1 = g.quad.v[BR].y;
            any = true;
        } else {
            bx0 = std::min(bx0, g.quad.v[TL].x);
            by0 = std::min(by0, g.quad.v[TL].y);
            bx1 = std::max(bx1, g.quad.v[BR].x);
            by1 = std::max(by1, g.quad.v[BR].y);
        }
    }
    if (!any)
        return;
    auto inside = [&](float x0, float y0, float x1, float y1) {
        return x0 >= cl && x1 <= cr && y0 >= ct && y1 <= cb;
    };
    // Strict comparisons: text that merely touches the rectangle's edge has no visible area and is
    // not drawn, while inside accepts touching edges.
    auto overlaps = [&](float x0, float y0, float x1, float y1) {
        return x0 < cr && x1 > cl && y0 < cb && y1 > ct;
    };
    if (!overlaps(bx0, by0, bx1, by1))
        return;
    const bool whole = inside(bx0, by0, bx1, by1);
    const float elementHeight = H * m_Size;
    for (Z_TextGlyph& g : m_Glyphs) {
        if (g.glyph == nullptr)
            continue;
        const Z_GlyphQuad& q = g.quad;
        const float x0 = q.v[TL].x, y0 = q.v[TL].y, x1 = q.v[BR].x, y1 = q.v[BR].y;
        if (whole || inside(x0, y0, x1, y1)) {
            Z_Font::QueueQuad(&g.quad);
            continue;
        }
        // The advance test also drops glyphs of zero width, which would otherwise lead to a
        // division by zero quadWidth below.
        if (!overlaps(x0, y0, x1, y1) || !(g.advance > 0.0f))
            continue;
        const float nx0 = std::max(x0, cl), ny0 = std::max(y0, ct);
        const float nx1 = std::min(x1, cr), ny1 = std::min(y1, cb);
        const float uL = q.v[TL].u, uR = q.v[TR].u, vT = q.v[TL].v, vB = q.v[BL].v;
        const float quadWidth = x1 - x0;
        float left = uL, right = uR, top = vT, bottom = vB;
        // The texture edge moves in the same proportion as the screen edge. For a quad from x 100
        // to 120 with u from 0.2 to 0.4 and the clip edge at 105, left becomes 0.2 + 5 / 20 * 0.2
        // = 0.25.
        if (nx0 > x0)
            left = uL + (nx0 - x0) / quadWidth * (uR - uL);
        if (nx1 < x1)
            right = uL + (nx1 - x0) / quadWidth * (uR - uL);
        if (elementHeight > 0.0f) {
            if (ny0 > y0)
                top = vT + (ny0 - y0) / elementHeight * (vB - vT);
            if (ny1 < y1)
                bottom = vT + (ny1 - y0) / elementHeight * (vB - vT);
        }
        // The crop goes into a member, not a local, because the queue is given its address and may
        // use it after Draw returns. The full quad stays intact for later frames with another
        // clipping rectangle.
        g.cropped = q;
        SetRect(g.cropped, nx0, ny0, nx1, ny1);
        SetUV(g.cropped, left, top, right, bottom);
        SetDepthColor(g.cropped, m_Depth, m_Color);
        g.cropped.material = q.material;
        Z_Font::QueueQuad(&g.cropped);
    }
    // Tells BeforeChange which queue may hold these quads. It is set even if every glyph was
    // skipped, which costs at most one needless drawing of the queue.
    m_QueuedGeneration = Z_Font::GetQueueGeneration();
}

float Z_TextElement::GetCharSpacing() const
{
    const Z_FontFamily* family = Z_FontFamily::FromHandle(m_Family);
    return family ? family->GetSpacing() : 0.0f;
}

float Z_TextElement::GetSpaceWidth() const
{
    const Z_FontFamily* family = Z_FontFamily::FromHandle(m_Family);
    return family ? family->GetSpaceWidth() : 0.0f;
}

float Z_TextElement::GetGlyphWidth(uint32_t character) const
{
    const Z_FontGlyph* g = FindGlyph(character);
    return g ? g->advance : 0.0f;
}

const Z_FontGlyph* Z_TextElement::FindGlyph(uint32_t character) const
{
    return m_Font ? m_Font->FindGlyph(character) : nullptr;
}

// The pointer refers into m_Glyphs and becomes invalid once SetText rebuilds the records.
const Z_TextGlyph* Z_TextElement::GetGlyphRecord(uint32_t index) const
{
    return index < m_Glyphs.size() ? &m_Glyphs[index] : nullptr;
}

// last is inclusive and is cut to the final character; an empty or reversed range gives 0. Spacing
// after the last glyph is counted, unlike in GetWidth: glyphs of 10 and 8 pixels with spacing 2
// measure 22 here, not 20.
float Z_TextElement::MeasureRange(uint32_t first, uint32_t last) const
{
    const uint32_t length = static_cast<uint32_t>(m_Glyphs.size());
    if (length == 0 || last < first || first >= length)
        return 0.0f;
    last = std::min(last, length - 1);
    uint32_t width = 0;
    Z_GetScreenSize(&width, nullptr);
    const float spacing = Spacing(width);
    const float spaceAdvance = SpaceAdvance();
    float sum = 0.0f;
    for (uint32_t i = first; i <= last; ++i) {
        const Z_TextGlyph& g = m_Glyphs[i];
        sum += g.glyph != nullptr && !IsSpace(g) ? g.advance + spacing : spaceAdvance;
    }
    return width > 0 ? sum / static_cast<float>(width) : 0.0f;
}

// Adds up advances from the start on each call, so its cost grows with the index. An index past
// the end gives the pen position after the last character, trailing spacing included.
float Z_TextElement::GlyphLeft(uint32_t index) const
{
    uint32_t width = 0;
    Z_GetScreenSize(&width, nullptr);
    const float spacing = Spacing(width);
    const float spaceAdvance = SpaceAdvance();
    float pen = 0.0f;
    for (uint32_t i = 0; i < index && i < m_Glyphs.size(); ++i) {
        const Z_TextGlyph& g = m_Glyphs[i];
        if (g.glyph == nullptr)
            pen += spacing;
        else
            pen += IsSpace(g) ? spaceAdvance : g.advance + spacing;
    }
    return pen;
}

// With advances of 10 pixels, no spacing, room for 25 pixels and last 5, characters 4 and 5 take
// 20 while 3 to 5 would take 30, so the result is 4. last itself comes back even when its glyph
// alone is too wide, so callers cannot tell that case from a fit.
uint32_t Z_TextElement::FitBackward(float room, uint32_t last) const
{
    const uint32_t length = static_cast<uint32_t>(m_Glyphs.size());
    if (length == 0 || length < last)
        return 0;
    uint32_t width = 0;
    Z_GetScreenSize(&width, nullptr);
    const float roomPixels = room * static_cast<float>(width);
    // last may equal the length, and that test must come before m_Glyphs[last] is read.
    if (room <= 0.0f || last == length || m_Glyphs[last].advance >= roomPixels)
        return last;
    const float right = GlyphLeft(last) + m_Glyphs[last].advance;
    uint32_t fits = last;
    // A signed counter lets the loop end below index 0; an unsigned one would wrap around.
    for (int64_t i = static_cast<int64_t>(last); i >= 0; --i) {
        if (right - GlyphLeft(static_cast<uint32_t>(i)) > roomPixels)
            break;
        fits = static_cast<uint32_t>(i);
    }
    return fits;
}

// The mirror of FitBackward, returning an inclusive index: with 10-pixel advances, no spacing,
// room for 25 pixels and first 0, the result is 1. first comes back both when only it fits and
// when it is too wide.
uint32_t Z_TextElement::FitForward(float room, uint32_t first) const
{
    const uint32_t length = static_cast<uint32_t>(m_Glyphs.size());
    if (length == 0 || length < first)
        return 0;
    uint32_t width = 0;
    Z_GetScreenSize(&width, nullptr);
    const float roomPixels = room * static_cast<float>(width);
    if (room <= 0.0f || first == length || m_Glyphs[first].advance >= roomPixels)
        return first;
    const float left = GlyphLeft(first);
    uint32_t fits = first;
    for (uint32_t i = first; i < length; ++i) {
        if (GlyphLeft(i) + m_Glyphs[i].advance - left > roomPixels)
            break;
        fits = i;
    }
    return fits;
}

// The search includes index itself. 0 means either a space at the start or none found, so a caller
// that cares must look at character 0.
uint32_t Z_TextElement::PrevSpace(uint32_t index) const
{
    if (index >= m_Glyphs.size())
        return index;
    for (int64_t i = index; i >= 0; --i)
        if (IsSpace(m_Glyphs[static_cast<size_t>(i)]))
            return static_cast<uint32_t>(i);
    return 0;
}

// Returns the length when no space follows, which is one past the last valid index.
uint32_t Z_TextElement::NextSpace(uint32_t index) const
{
    const uint32_t length = static_cast<uint32_t>(m_Glyphs.size());
    if (index >= length)
        return index;
    for (uint32_t i = index; i < length; ++i)
        if (IsSpace(m_Glyphs[i]))
            return i;
    return length;
}

// Characters without a glyph count neither as spaces nor as non-spaces, so they are passed over
// here as in PrevSpace.
uint32_t Z_TextElement::PrevNonSpace(uint32_t index) const
{
    if (index >= m_Glyphs.size())
        return index;
    for (int64_t i = index; i >= 0; --i) {
        const Z_TextGlyph& g = m_Glyphs[static_cast<size_t>(i)];
        if (g.glyph != nullptr && !IsSpace(g))
            return static_cast<uint32_t>(i);
    }
    return 0;
}

uint32_t Z_TextElement::NextNonSpace(uint32_t index) const
{
    const uint32_t length = static_cast<uint32_t>(m_Glyphs.size());
    if (index >= length)
        return index;
    for (uint32_t i = index; i < length; ++i)
        if (m_Glyphs[i].glyph != nullptr && !IsSpace(m_Glyphs[i]))
            return i;
    return length;
}

// Works in screen fractions and builds the same box as Layout does in pixels: with x 0.5, width
// 0.2 and centring it spans 0.4 to 0.6. The width is the one from the last SetText.
uint32_t Z_TextElement::HitTest(float x, float y) const
{
    if (x < m_ClipLeft || x > m_ClipRight || y < m_ClipTop || y > m_ClipBottom)
        return 0;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    switch (m_HAlign) {
    case 0: left = m_X - m_Width / 2.0f; right = m_X + m_Width / 2.0f; break;
    case 1: left = m_X; right = m_X + m_Width; break;
    case 2: left = m_X - m_Width; right = m_X; break;
    default: break;
    }
    switch (m_VAlign) {
    case 0: top = m_Y - m_Size / 2.0f; bottom = m_Y + m_Size / 2.0f; break;
    case 1: top = m_Y; bottom = m_Y + m_Size; break;
    case 2: top = m_Y - m_Size; bottom = m_Y; break;
    default: break;
    }
    return x >= left && x <= right && y >= top && y <= bottom ? 1 : 0;
}

int Z_TextElement::Load(Z_File& file, const Z_String& folder)
{
    uint32_t packed = 0, hAlign = 0, vAlign = 0;
    float size = 0.0f;
    if (!file.Read(&packed, 4, 1) || !file.Read(&size, 4, 1) || !file.Read(&hAlign, 4, 1) ||
        !file.Read(&vAlign, 4, 1))
        return 0;
    // Nothing changes until all four fixed values have been read. If the name then fails to load,
    // the colours, size and alignments have already been replaced although the result is 0.
    BeforeChange();
    m_Color.SetARGB(packed);
    m_BaseColor.SetARGB(packed);
    m_Size = !(size >= 0.0f) ? 0.0f : std::min(size, 1.0f);
    m_HAlign = hAlign;
    m_VAlign = vAlign;
    Z_String name;
    if (!name.Load(file))
        return 0;
    if (!name.IsEmpty()) {
        m_Family = Z_FontFamily::Load(folder + name);
        // Needs m_Size to be set already, since the font is picked for that size. The glyphs are
        // not rebuilt here; that takes a SetText or Refresh afterwards.
        SelectFont();
    }
    return 1;
}

// Size, exact-size flag and font are taken together because they result from one SelectFont run,
// so no new selection is needed. Existing glyphs keep their old look until SetText or Refresh
// rebuilds them.
void Z_TextElement::CopyStyle(const Z_TextElement& other)
{
    BeforeChange();
    m_Family = other.m_Family;
    m_Color = other.m_Color;
    m_BaseColor = other.m_BaseColor;
    m_Size = other.m_Size;
    m_ExactSize = other.m_ExactSize;
    m_HAlign = other.m_HAlign;
    m_VAlign = other.m_VAlign;
    m_Font = other.m_Font;
}
