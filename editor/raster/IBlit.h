#pragma once
#include "IEditorTypes.h"
#include "IPixelSurface.h"

#include <cstdint>

// Blit modes: the low byte picks the operation, BlitUseAlpha weighs each source
// pixel by its own alpha.
enum IBlitMode : int {
    BlitCopy = 0,
    BlitAdd = 1,
    BlitDodge = 2,
    BlitUseAlpha = 0x10000,
    BlitCopyAlpha = BlitUseAlpha | BlitCopy,
    BlitAddAlpha = BlitUseAlpha | BlitAdd,
    BlitDodgeAlpha = BlitUseAlpha | BlitDodge,
};

struct IBlitSetting {
    int mode = BlitCopyAlpha;
    float weight = 1.0f;
};

// The mode a control's blend draws with; no blend draws with alpha at full weight.
IBlitSetting BlitSettingFor(const IBlendSpec* blend);
// The same without the alpha flag: add and dodge stay, everything else copies.
IBlitSetting OpaqueBlitSettingFor(const IBlendSpec* blend);

// One blend operation with its weight resolved: c = trunc(weight * 256).
// Weights outside 0..1 are taken as the nearest end, so no argument can push
// the integer arithmetic out of range.
class IPixelBlend {
public:
    IPixelBlend(int mode, float weight);
    bool DoesNothing() const { return c == 0; }
    std::uint32_t Apply(std::uint32_t dest, std::uint32_t source) const;
    int Operation() const { return operation; }
    bool UsesAlpha() const { return useAlpha; }
    float Weight() const { return weight; }
    int Code() const { return c; }

private:
    int operation;
    bool useAlpha;
    float weight;
    int c;
};

// Row y of a surface, honouring bottom-up storage; the caller keeps y in range.
std::uint32_t* SurfaceRow(IPixelSurface* surface, int y);

// Copies the source rectangle (srcX, srcY, width, height) of source to (destX,
// destY) of dest with the mode's blending. Everything outside either surface
// is cut away; a missing surface, a surface without pixels or weight 0 draws
// nothing.
void Blit(IPixelSurface* dest, IPixelSurface* source, int destX, int destY, int srcX, int srcY, int width,
          int height, float weight, int mode);
