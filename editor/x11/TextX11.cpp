// Text with the X server's core fonts: the value-entry font, and WriteText,
// which draws into the surface like any other drawing operation, so the text
// reaches the screen with the next presented area.
#include "EditorNativeX11.h"

#include "EditorScale.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

XFontStruct* LoadFirst(Display* display, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (XFontStruct* font = XLoadQueryFont(display, name.c_str())) return font;
    return nullptr;
}

// The first style asked for picks the font, as a name pattern of the core font
// system: the family, then Helvetica, then any family of that size, then "fixed".
// Core fonts are not turned, so the style's orientation is not honoured.
XFontStruct* LoadTextFont(Display* display, const ITextStyle& style)
{
    std::string family;
    for (const char* c = style.font; *c && c < style.font + sizeof style.font; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)) || *c == ' ')
            family.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
    const std::string weight = style.style == ITextStyle::Bold ? "bold" : "medium";
    const bool italic = style.style == ITextStyle::Italic;
    const std::string size = style.size > 0 ? std::to_string(style.size) : "*";
    auto pattern = [&](const std::string& face, const char* slant) {
        return "-*-" + face + "-" + weight + "-" + slant + "-*--" + size + "-*-*-*-*-*-iso8859-1";
    };
    std::vector<std::string> names;
    if (!family.empty()) {
        names.push_back(pattern(family, italic ? "i" : "r"));
        if (italic) names.push_back(pattern(family, "o"));
    }
    names.push_back(pattern("helvetica", italic ? "o" : "r"));
    names.push_back(pattern("*", "r"));
    names.push_back("fixed");
    return LoadFirst(display, names);
}

std::vector<std::string> SplitLines(const char* text)
{
    std::vector<std::string> lines(1);
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') lines.emplace_back();
        else if (*c != '\r') lines.back().push_back(*c);
    }
    return lines;
}

} // namespace

namespace x11 {

XFontStruct* LoadUiFont(Display* display, bool& owned, double scale)
{
    owned = true;
    // 12 pixels at 100 %; the fixed faces every server has come in a few sizes,
    // the nearest one not larger than wanted is taken.
    const int pixels = DeviceLength(12, scale);
    std::vector<std::string> names{"-*-helvetica-medium-r-normal--" + std::to_string(pixels) +
                                   "-*-*-*-*-*-iso8859-1"};
    for (int size : {20, 18, 15, 13})
        if (size <= pixels + 1) names.push_back("-misc-fixed-medium-r-normal--" + std::to_string(size) +
                                                "-*-*-*-*-*-iso8859-1");
    names.push_back("-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso8859-1");
    names.push_back("fixed");
    if (XFontStruct* font = LoadFirst(display, names)) return font;
    owned = false;
    return XQueryFont(display, XGContextFromGC(DefaultGC(display, DefaultScreen(display))));
}

void ReleaseTextResources(IEditorWindow::Native& n)
{
    if (n.textFont) XFreeFont(n.display, n.textFont);
    n.textFont = nullptr;
    if (n.textGc) XFreeGC(n.display, n.textGc);
    n.textGc = nullptr;
}

} // namespace x11

bool IEditorWindow::WriteText(const ITextStyle& style, const char* text, const IRectangle& rect)
{
    if (!text || !*text) return true;
    Native& n = *native;
    IPixelSurface* target = Surface();
    if (!n.display || !n.window || !target || !target->Pixels() || target->IsFlipped()) return false;
    if (!n.textStyleChosen) {
        n.textStyle = style;
        n.textStyleChosen = true;
    }
    if (!n.textFont) n.textFont = LoadTextFont(n.display, n.textStyle);
    if (!n.textFont) return false;
    if (!n.textGc) {
        n.textGc = XCreateGC(n.display, n.window, 0, nullptr);
        XSetFont(n.display, n.textGc, n.textFont->fid);
        XSetGraphicsExposures(n.display, n.textGc, False);
    }
    n.textColor = style.color;

    // Where each line goes: from the rectangle's top, aligned within its width,
    // not clipped to it.
    const std::vector<std::string> lines = SplitLines(text);
    const int lineHeight = n.textFont->ascent + n.textFont->descent;
    std::vector<int> lineX;
    IRectangle ink;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int direction = 0, ascent = 0, descent = 0;
        XCharStruct extent{};
        XTextExtents(n.textFont, lines[i].data(), static_cast<int>(lines[i].size()), &direction, &ascent, &descent,
                     &extent);
        int x = rect.left;
        if (style.align == ITextStyle::Centre) x = rect.left + (rect.Width() - extent.width) / 2;
        else if (style.align == ITextStyle::Right) x = rect.right - extent.width;
        lineX.push_back(x);
        const int top = rect.top + static_cast<int>(i) * lineHeight;
        if (!lines[i].empty())
            ink = ink.Union({x + std::min<int>(extent.lbearing, 0), top, x + std::max<int>(extent.rbearing, extent.width),
                             top + lineHeight});
    }
    const IRectangle box{std::max(ink.left, 0), std::max(ink.top, 0), std::min(ink.right, target->Width()),
                         std::min(ink.bottom, target->Height())};
    if (ink.IsEmpty() || box.right <= box.left || box.bottom <= box.top) return true;

    // The server draws the text over a copy of that part of the surface, which
    // then comes back into the surface, alpha bytes kept.
    const auto w = static_cast<unsigned>(box.Width());
    const auto h = static_cast<unsigned>(box.Height());
    const Pixmap canvas = XCreatePixmap(n.display, n.window, w, h, static_cast<unsigned>(n.depth));
    XImage* part = XCreateImage(n.display, n.visual, static_cast<unsigned>(n.depth), ZPixmap, 0, nullptr,
                                static_cast<unsigned>(target->Width()), static_cast<unsigned>(target->Height()), 32,
                                target->RowSpan() * 4);
    bool drawn = false;
    if (part) {
        part->data = reinterpret_cast<char*>(target->Pixels());
        part->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        XPutImage(n.display, canvas, n.textGc, part, box.left, box.top, 0, 0, w, h);
        part->data = nullptr;
        XDestroyImage(part);
        XSetForeground(n.display, n.textGc, style.color.Packed() & 0xFFFFFF);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int baseline = rect.top + static_cast<int>(i) * lineHeight + n.textFont->ascent;
            XDrawString(n.display, canvas, n.textGc, lineX[i] - box.left, baseline - box.top, lines[i].data(),
                        static_cast<int>(lines[i].size()));
        }
        if (XImage* result = XGetImage(n.display, canvas, 0, 0, w, h, AllPlanes, ZPixmap)) {
            for (int y = 0; y < box.Height(); ++y) {
                std::uint32_t* row = target->Pixels() + static_cast<std::size_t>(box.top + y) * target->RowSpan();
                for (int x = 0; x < box.Width(); ++x) {
                    std::uint32_t& pixel = row[box.left + x];
                    pixel = (pixel & 0xFF000000u) | (static_cast<std::uint32_t>(XGetPixel(result, x, y)) & 0xFFFFFF);
                }
            }
            XDestroyImage(result);
            drawn = true;
        }
    }
    XFreePixmap(n.display, canvas);
    return drawn;
}
