#pragma once
#include <algorithm>
#include <cstdint>

class IPixelSurface;

// A rectangle of the editor; right and bottom are exclusive. All zero is empty;
// a rectangle with no width but some non-zero field is not.
struct IRectangle {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }

    // The overlap rule compares right >= left but left < right: a rectangle that
    // only touches the other's left or top edge counts as overlapping.
    bool Overlaps(const IRectangle& b) const
    {
        return !IsEmpty() && !b.IsEmpty() && right >= b.left && left < b.right && bottom >= b.top && top < b.bottom;
    }
    IRectangle Intersection(const IRectangle& b) const
    {
        if (!Overlaps(b)) return {};
        return {std::max(left, b.left), std::max(top, b.top), std::min(right, b.right), std::min(bottom, b.bottom)};
    }
    IRectangle Union(const IRectangle& b) const
    {
        if (IsEmpty()) return b;
        if (b.IsEmpty()) return *this;
        return {std::min(left, b.left), std::min(top, b.top), std::max(right, b.right), std::max(bottom, b.bottom)};
    }
    bool operator==(const IRectangle&) const = default;
};

// A cached image cut into frames stacked vertically. The image belongs to the
// process-wide image cache; a strip is a small value copied freely.
struct IBitmapStrip {
    IPixelSurface* image = nullptr;
    int width = 0;
    int height = 0;
    int frames = 1;

    int FrameHeight() const { return frames > 0 ? height / frames : height; }
};

// The button a press or release is about; Any where the window system does not say.
enum class IMouseButton { Any, Left, Right };

// Button and modifier state handed with every mouse event.
struct IMouseKeys {
    bool left = false;
    bool right = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
};

enum IBlendMethod : int { BlendAlpha = 0, BlendCopy = 1, BlendAdd = 2, BlendDodge = 3 };

// How a control's image is combined with what is already drawn.
struct IBlendSpec {
    int method = BlendAlpha;
    float weight = 1.0f;
};

// A colour as four 0..255 ints; packed for pixel work as 0xAARRGGBB.
struct IColorARGB {
    int alpha = 255;
    int red = 0;
    int green = 0;
    int blue = 0;

    std::uint32_t Packed() const
    {
        return static_cast<std::uint32_t>(alpha & 0xFF) << 24 | static_cast<std::uint32_t>(red & 0xFF) << 16 |
               static_cast<std::uint32_t>(green & 0xFF) << 8 | static_cast<std::uint32_t>(blue & 0xFF);
    }
    static IColorARGB FromPacked(std::uint32_t v)
    {
        return {static_cast<int>(v >> 24), static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF),
                static_cast<int>(v & 0xFF)};
    }
};

// Text drawn by the window layer.
struct ITextStyle {
    enum Style : int { Normal = 0, Bold = 1, Italic = 2 };
    enum Align : int { Left = 0, Centre = 1, Right = 2 };
    char font[32] = "Arial";
    int size = 12;
    IColorARGB color{255, 0, 0, 0};
    int style = Normal;
    int align = Left;
    int orientation = 0; // degrees
};
