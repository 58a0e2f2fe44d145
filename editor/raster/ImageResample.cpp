#include "ImageResample.h"
#include "IBlit.h"
#include "ImageDecoders.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

// Lanczos' windowed sinc over three lobes. Stretched over a shrink's step it
// holds back detail finer than the result can show far better than a cubic
// does (1-pixel stripes shrunk by 3:4 stay within 11 of mid grey, against 35
// for the Catmull-Rom cubic), at the price of slight ringing at hard edges.
constexpr double kLobes = 3.0;
constexpr double kPi = 3.14159265358979323846;

double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

double Lanczos(double x) { return std::abs(x) < kLobes ? Sinc(x) * Sinc(x / kLobes) : 0.0; }

// Which source pixels of one axis make each result pixel, and by how much:
// result pixel i takes count[i] source pixels from first[i] on, with the
// weights from weights[i * stride] on, which add up to 1.
struct AxisWeights {
    int stride = 0;
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;
};

// Stride 0 when the table would pass what int offsets address (a shrink of
// many thousands of pixels to a few).
AxisWeights WeighAxis(int sourceSize, int resultSize)
{
    const double step = static_cast<double>(sourceSize) / resultSize;
    // Shrinking stretches the filter over the source pixels one result pixel
    // covers, so it averages them rather than picking some.
    const double stretch = std::max(step, 1.0);
    const double radius = kLobes * stretch;
    AxisWeights axis;
    const double stride = std::ceil(2.0 * radius);
    if (stride * resultSize > INT_MAX / 4) return axis;
    axis.stride = static_cast<int>(stride);
    axis.first.resize(resultSize);
    axis.count.resize(resultSize);
    axis.weights.assign(static_cast<std::size_t>(resultSize) * axis.stride, 0.0f);
    std::vector<double> taps(axis.stride);
    for (int i = 0; i < resultSize; ++i) {
        const double centre = (i + 0.5) * step;
        // The pixels whose centres lie strictly within radius of the centre;
        // those beyond the edges count as the edge pixel.
        const int low = static_cast<int>(std::floor(centre - radius - 0.5)) + 1;
        const int high = std::min(static_cast<int>(std::ceil(centre + radius - 0.5)) - 1, low + axis.stride - 1);
        const int first = std::clamp(low, 0, sourceSize - 1);
        const int last = std::clamp(high, 0, sourceSize - 1);
        std::fill(taps.begin(), taps.end(), 0.0);
        double sum = 0.0;
        for (int k = low; k <= high; ++k) {
            const double w = Lanczos((k + 0.5 - centre) / stretch);
            taps[std::clamp(k, first, last) - first] += w;
            sum += w;
        }
        axis.first[i] = first;
        axis.count[i] = last - first + 1;
        float* out = &axis.weights[static_cast<std::size_t>(i) * axis.stride];
        for (int k = 0; k < axis.count[i]; ++k) out[k] = static_cast<float>(taps[k] / sum);
    }
    return axis;
}

// Four floats a pixel: blue, green, red times alpha / 255, then alpha. Null when
// the buffer would pass what int offsets address, or memory runs out.
std::unique_ptr<float[]> PremultipliedBuffer(std::int64_t width, std::int64_t height)
{
    if (width > INT_MAX / 16 / height) return nullptr;
    return std::unique_ptr<float[]>(new (std::nothrow) float[static_cast<std::size_t>(width * height * 4)]);
}

void Premultiply(const std::uint32_t* row, int width, float* out)
{
    for (int x = 0; x < width; ++x, out += 4) {
        const std::uint32_t p = row[x];
        const float alpha = static_cast<float>(p >> 24);
        const float scale = alpha / 255.0f;
        out[0] = static_cast<float>(p & 0xFF) * scale;
        out[1] = static_cast<float>(p >> 8 & 0xFF) * scale;
        out[2] = static_cast<float>(p >> 16 & 0xFF) * scale;
        out[3] = alpha;
    }
}

std::uint32_t ToByte(float value) { return static_cast<std::uint32_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f); }

void Unpremultiply(const float* in, int width, std::uint32_t* row)
{
    for (int x = 0; x < width; ++x, in += 4) {
        const std::uint32_t alpha = ToByte(in[3]);
        if (alpha == 0) {
            row[x] = 0;
            continue;
        }
        // The lobes' overshoot can leave colour above alpha; ToByte clamps it.
        const float scale = 255.0f / std::max(in[3], 0.5f);
        row[x] = alpha << 24 | ToByte(in[2] * scale) << 16 | ToByte(in[1] * scale) << 8 | ToByte(in[0] * scale);
    }
}

// Every source row filtered across into frameWidth premultiplied pixels.
void FilterAcross(IPixelSurface& source, const AxisWeights& across, float* sourceRow, float* narrowed)
{
    const int frameWidth = static_cast<int>(across.first.size());
    for (int y = 0; y < source.Height(); ++y) {
        Premultiply(SurfaceRow(&source, y), source.Width(), sourceRow);
        for (int x = 0; x < frameWidth; ++x, narrowed += 4) {
            const float* w = &across.weights[static_cast<std::size_t>(x) * across.stride];
            const float* in = sourceRow + static_cast<std::size_t>(across.first[x]) * 4;
            float b = 0, g = 0, r = 0, a = 0;
            for (int k = 0; k < across.count[x]; ++k, in += 4) {
                b += w[k] * in[0];
                g += w[k] * in[1];
                r += w[k] * in[2];
                a += w[k] * in[3];
            }
            narrowed[0] = b;
            narrowed[1] = g;
            narrowed[2] = r;
            narrowed[3] = a;
        }
    }
}

// Each frame's rows filtered down, taking rows of that frame only.
void FilterDown(const float* narrowed, int frames, int sourceFrameHeight, const AxisWeights& down, float* sum,
                IMemorySurface& result)
{
    const int frameHeight = static_cast<int>(down.first.size());
    const std::size_t rowFloats = static_cast<std::size_t>(result.Width()) * 4;
    for (int frame = 0; frame < frames; ++frame) {
        const float* frameTop = narrowed + static_cast<std::size_t>(frame) * sourceFrameHeight * rowFloats;
        for (int y = 0; y < frameHeight; ++y) {
            const float* w = &down.weights[static_cast<std::size_t>(y) * down.stride];
            const float* in = frameTop + static_cast<std::size_t>(down.first[y]) * rowFloats;
            std::fill(sum, sum + rowFloats, 0.0f);
            for (int k = 0; k < down.count[y]; ++k, in += rowFloats)
                for (std::size_t i = 0; i < rowFloats; ++i) sum[i] += w[k] * in[i];
            Unpremultiply(sum, result.Width(), SurfaceRow(&result, frame * frameHeight + y));
        }
    }
}

} // namespace

IMemorySurface* ResampleStrip(IPixelSurface& source, int frames, int frameWidth, int frameHeight)
{
    const int sourceWidth = source.Width(), sourceHeight = source.Height();
    if (!source.Pixels() || sourceWidth <= 0 || sourceHeight <= 0 || frames <= 0 || sourceHeight % frames != 0)
        return nullptr;
    if (frameWidth <= 0 || frameHeight <= 0 || frameWidth > kMaxImageSide || frameHeight > kMaxImageSide)
        return nullptr;
    const int sourceFrameHeight = sourceHeight / frames;
    const std::int64_t resultHeight = static_cast<std::int64_t>(frames) * frameHeight;
    if (resultHeight > INT_MAX) return nullptr;

    AxisWeights across, down;
    try {
        across = WeighAxis(sourceWidth, frameWidth);
        down = WeighAxis(sourceFrameHeight, frameHeight);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (across.stride == 0 || down.stride == 0) return nullptr;
    // One premultiplied source row, the whole strip filtered across, one result
    // row filtered down.
    const auto sourceRow = PremultipliedBuffer(sourceWidth, 1);
    const auto narrowed = PremultipliedBuffer(frameWidth, sourceHeight);
    const auto resultRow = PremultipliedBuffer(frameWidth, 1);
    std::unique_ptr<IMemorySurface> result(
        new (std::nothrow) IMemorySurface(frameWidth, static_cast<int>(resultHeight)));
    if (!sourceRow || !narrowed || !resultRow || !result || !result->Pixels()) return nullptr;

    FilterAcross(source, across, sourceRow.get(), narrowed.get());
    FilterDown(narrowed.get(), frames, sourceFrameHeight, down, resultRow.get(), *result);
    return result.release();
}
