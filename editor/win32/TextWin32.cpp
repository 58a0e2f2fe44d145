// Text drawn with GDI straight into the drawing surface.
#include "EditorNativeWin32.h"

#include <cstring>

bool IEditorWindow::WriteText(const ITextStyle& style, const char* text, const IRectangle& rect)
{
    if (!text || !*text) return true;
    IPixelSurface* surface = Surface();
    HDC context = surface ? static_cast<HDC>(surface->DeviceContext()) : nullptr;
    if (!context) return false;
    Native& n = *native;

    // One font for the editor's life, made from the first style asked for.
    bool fontJustSelected = false;
    if (!n.textFontMade) {
        n.textFont = CreateFontA(style.size, 0, style.orientation * 10, style.orientation * 10,
                                 style.style == ITextStyle::Bold ? FW_BOLD : 0, style.style == ITextStyle::Italic,
                                 FALSE, FALSE, 0, 0, 0, 0, 0, style.font);
        n.textFontMade = true;
    }
    if (n.textFontContext != context) {
        // First text, or a new surface since: select the font into its context.
        n.textPreviousFont = n.textFont ? SelectObject(context, n.textFont) : nullptr;
        n.textFontContext = context;
        SetBkMode(context, TRANSPARENT);
        fontJustSelected = true;
    }
    const IColorARGB& c = style.color;
    if (fontJustSelected || c.alpha != n.textColor.alpha || c.red != n.textColor.red ||
        c.green != n.textColor.green || c.blue != n.textColor.blue) {
        SetTextColor(context, RGB(c.red, c.green, c.blue));
        n.textColor = c;
    }
    UINT format = DT_NOCLIP | DT_LEFT;
    if (style.align == ITextStyle::Centre) format = DT_NOCLIP | DT_CENTER;
    else if (style.align == ITextStyle::Right) format = DT_NOCLIP | DT_RIGHT;
    RECT r{rect.left, rect.top, rect.right, rect.bottom};
    return DrawTextA(context, text, static_cast<int>(std::strlen(text)), &r, format) != 0;
}

void IEditorWindow::Native::ReleaseTextFont()
{
    if (!textFont) return;
    // Put the context's own font back if the font is still selected in it.
    IPixelSurface* surface = editor.Surface();
    HDC context = surface ? static_cast<HDC>(surface->DeviceContext()) : nullptr;
    if (context && context == textFontContext && textPreviousFont) SelectObject(context, textPreviousFont);
    DeleteObject(textFont);
    textFont = nullptr;
    textFontContext = nullptr;
    textPreviousFont = nullptr;
}
