/*
 * Maps control blends to blit modes, resolves a mode and a weight into an IPixelBlend that mixes
 * one pixel pair in integer arithmetic, and copies clipped rectangles between surfaces with it.
 * Blit builds one IPixelBlend per call and clips the rectangle against both surfaces. It then
 * applies the blend row by row through SurfaceRow, so bottom-up surfaces are handled too.
 */
#include "IBlit.h"

#include <algorithm>
#include <cstring>

namespace {

int ByteAt(std::uint32_t v, int shift) { return static_cast<int>(v >> shift & 0xFF); }

// Applies f to each of the bytes selected by shifts, leaving the others as in d.
template <typename F>
std::uint32_t PerByte(std::uint32_t d, std::uint32_t s, bool withAlpha, F f)
{
    // Without alpha, the destination's alpha byte is kept and only the colour bytes (shifts 0, 8
    // and 16) go through f.
    std::uint32_t out = withAlpha ? 0 : (d & 0xFF000000u);
    for (int shift = 0; shift < (withAlpha ? 32 : 24); shift += 8) {
        const int v = f(ByteAt(d, shift), ByteAt(s, shift));
        out |= static_cast<std::uint32_t>(v & 0xFF) << shift;
    }
    return out;
}

} // namespace

IBlitSetting BlitSettingFor(const IBlendSpec* blend)
{
    if (!blend) return {BlitCopyAlpha, 1.0f};
    switch (blend->method) {
    case BlendCopy: return {BlitCopy, blend->weight};
    case BlendAdd: return {BlitAddAlpha, blend->weight};
    case BlendDodge: return {BlitDodgeAlpha, blend->weight};
    // Every other method copies, weighted by the source's alpha.
    default: return {BlitCopyAlpha, blend->weight};
    }
}

IBlitSetting OpaqueBlitSettingFor(const IBlendSpec* blend)
{
    if (!blend) return {BlitCopy, 1.0f};
    switch (blend->method) {
    case BlendAdd: return {BlitAdd, blend->weight};
    case BlendDodge: return {BlitDodge, blend->weight};
    default: return {BlitCopy, blend->weight};
    }
}

IPixelBlend::IPixelBlend(int mode, float w)
    : operation(mode & 0xFF), useAlpha((mode & BlitUseAlpha) != 0),
      weight(w > 0.0f ? std::min(w, 1.0f) : 0.0f), // NaN ends up 0 as well
      c(static_cast<int>(weight * 256.0f))
{
    // Unknown operations become copy, so Apply only ever meets add, dodge and copy.
    if (operation != BlitAdd && operation != BlitDodge) operation = BlitCopy;
}

std::uint32_t IPixelBlend::Apply(std::uint32_t d, std::uint32_t s) const
{
    const int a = useAlpha ? ByteAt(s, 24) : 255;
    switch (operation) {
    case BlitAdd: {
        if (a == 0) return d;
        // For example, weight 1 gives c 256. Source alpha 255 then gives m = 256 * 256 / 256 =
        // 256, full strength, and alpha 127 gives m 128.
        const int m = c * (a + 1) / 256;
        // The alpha byte adds up like the colours, so masks drawn into a
        // cleared image build up its coverage.
        return PerByte(d, s, true, [m](int dv, int sv) { return std::min(255, dv + m * sv / 256); });
    }
    case BlitDodge: {
        const int m = c * (a + 1) / 256;
        return PerByte(d, s, false, [m](int dv, int sv) {
            const int t = sv * m / 256;
            // t is the dodge amount, 0 to 255. Dividing by 256 - t brightens the destination; at t
            // 255 the divisor would be 1, which the second branch computes directly.
            return t <= 254 ? std::min(255, dv * 256 / (256 - t)) : std::min(255, dv * 256);
        });
    }
    default:
        break;
    }
    if (useAlpha) {
        if (a == 0) return d;
        // k is the share of the destination kept: weight 1 with alpha 255 gives k 0, the pure
        // source.
        const int k = 256 - c * (a + 1) / 256;
        return PerByte(d, s, true, [k](int dv, int sv) { return sv + (dv - sv) * k / 256; });
    }
    if (weight == 1.0f) return s;
    // Half weight averages every byte by halving both pixels and adding them; the mask drops the
    // bit each shift moves in from the neighbouring byte.
    if (weight == 0.5f) return (s >> 1 & 0x7F7F7F7Fu) + (d >> 1 & 0x7F7F7F7Fu);
    const int k = 256 - c;
    return PerByte(d, s, true, [k](int dv, int sv) { return sv + (dv - sv) * k / 256; });
}

std::uint32_t* SurfaceRow(IPixelSurface* surface, int y)
{
    // A flipped surface stores row 0 last.
    const int row = surface->IsFlipped() ? surface->Height() - 1 - y : y;
    return surface->Pixels() + static_cast<std::ptrdiff_t>(row) * surface->RowSpan();
}

void Blit(IPixelSurface* dest, IPixelSurface* source, int destX, int destY, int srcX, int srcY, int width,
          int height, float weight, int mode)
{
    if (!dest || !source || weight == 0.0f) return;
    const IPixelBlend blend(mode, weight);
    if (blend.DoesNothing()) return;

    // 64-bit so that no combination of arguments can wrap.
    std::int64_t sl = srcX, st = srcY;
    std::int64_t sr = sl + width, sb = st + height;
    std::int64_t x = destX, y = destY;
    sr = std::min<std::int64_t>(sr, source->Width());
    sb = std::min<std::int64_t>(sb, source->Height());
    if (st < 0) {
        y -= st;
        st = 0;
    }
    if (sl < 0) {
        x -= sl;
        sl = 0;
    }
    if (x < 0) {
        sl -= x;
        x = 0;
    }
    if (y < 0) {
        st -= y;
        y = 0;
    }
    // Pulls the source's right edge in so that the destination span ends at dest's width; the next
    // line does the same for height.
    if (dest->Width() < sr + x - sl) sr = dest->Width() + sl - x;
    if (dest->Height() < sb + y - st) sb = dest->Height() + st - y;
    if (sl >= sr || st >= sb) return;
    if (!dest->Pixels() || !source->Pixels()) return;

    const int columns = static_cast<int>(sr - sl);
    const int rows = static_cast<int>(sb - st);
    for (int j = 0; j < rows; ++j) {
        const std::uint32_t* s = SurfaceRow(source, static_cast<int>(st) + j) + sl;
        std::uint32_t* d = SurfaceRow(dest, static_cast<int>(y) + j) + x;
        // An opaque copy at full weight moves the whole row with one memmove, which also allows
        // the two rows to overlap.
        if (blend.Operation() == BlitCopy && !blend.UsesAlpha() && blend.Weight() == 1.0f) {
            std::memmove(d, s, static_cast<std::size_t>(columns) * 4);
            continue;
        }
        for (int i = 0; i < columns; ++i) d[i] = blend.Apply(d[i], s[i]);
    }
}
