// tarnwell-render --snapshot: the panel of the built-in plug-in drawn headless.
#include "RenderToolTest.h"

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <vector>

namespace {

struct Image {
    int width = 0, height = 0;
    int colorType = -1, bitDepth = 0;
    std::vector<std::uint8_t> rgb;

    std::uint32_t At(int x, int y) const
    {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
    // Pixels inside (left, top, right, bottom) that differ from `other`.
    int Differences(const Image& other, int left, int top, int right, int bottom) const
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += At(x, y) != other.At(x, y);
        return n;
    }
    int Differences(const Image& other) const { return Differences(other, 0, 0, width, height); }
};

// Everything between setjmp and longjmp stays in here; the caller owns the file.
bool ReadPngFrom(std::FILE* file, Image& image)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.colorType = png_get_color_type(png, info);
    image.bitDepth = png_get_bit_depth(png, info);
    if (image.colorType == PNG_COLOR_TYPE_RGB && image.bitDepth == 8) {
        image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
        for (int y = 0; y < image.height; ++y)
            png_read_row(png, &image.rgb[static_cast<std::size_t>(y) * image.width * 3], nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

Image ReadPng(const fs::path& path)
{
    Image image;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        ADD_FAILURE() << "no file " << path;
        return image;
    }
    const bool read = ReadPngFrom(file, image);
    std::fclose(file);
    if (!read) {
        ADD_FAILURE() << "not a PNG: " << path;
        return Image{};
    }
    return image;
}

// Where the panel puts its controls.
constexpr int kSwitch[4] = {139, 35, 169, 65};
constexpr int kDrive[4] = {217, 29, 253, 65};
constexpr int kAbout[4] = {19, 97, 410, 318};

} // namespace

class Snapshot : public RenderTool {
protected:
    Image Take(const std::string& name, const std::string& options, const std::string& size = "432 x 357")
    {
        const Result r = Run("--snapshot " + name + " " + options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(Contains(r.err, "panel    '" + name + "' (" + size + ", RGB)")) << r.err;
        return ReadPng(Path(name));
    }
};

namespace {
// A 2x picture brought to 1x by averaging each 2 by 2 block.
Image Halved(const Image& big)
{
    Image small;
    small.width = big.width / 2;
    small.height = big.height / 2;
    small.rgb.resize(static_cast<std::size_t>(small.width) * small.height * 3);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += big.rgb[(static_cast<std::size_t>(2 * y + dy) * big.width + 2 * x + dx) * 3 + c];
                small.rgb[(static_cast<std::size_t>(y) * small.width + x) * 3 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
    return small;
}

// Mean absolute difference of the colour channels inside an area.
double MeanDifference(const Image& a, const Image& b, const int area[4])
{
    double sum = 0.0;
    int n = 0;
    for (int y = area[1]; y < area[3]; ++y)
        for (int x = area[0]; x < area[2]; ++x)
            for (int c = 0; c < 3; ++c, ++n)
                sum += std::abs(a.rgb[(static_cast<std::size_t>(y) * a.width + x) * 3 + c] -
                                b.rgb[(static_cast<std::size_t>(y) * b.width + x) * 3 + c]);
    return n ? sum / n : 0.0;
}
} // namespace

// At 200 % the panel is drawn from the artwork made at twice the size: every
// control in twice its area, each knob at the very frame it shows at 100 %.
TEST_F(Snapshot, DrawsAtTwiceTheSizeFromTheDoubleSizeArtwork)
{
    const Image small = Take("small.png", "--preset Clean --param Drive=0.8");
    const Image big = Take("big.png", "--preset Clean --param Drive=0.8 --scale 2", "864 x 714");
    ASSERT_EQ(big.width, 864);
    ASSERT_EQ(big.height, 714);
    const Image turned = Take("turned.png", "--preset Clean --param Drive=0.1 --scale 2", "864 x 714");
    const int driveTwice[4] = {2 * kDrive[0], 2 * kDrive[1], 2 * kDrive[2], 2 * kDrive[3]};
    const int inside = big.Differences(turned, driveTwice[0], driveTwice[1], driveTwice[2], driveTwice[3]);
    EXPECT_GT(inside, 4 * 20);
    EXPECT_EQ(big.Differences(turned) - inside, 0) << "only the Drive knob's doubled area changes";

    // Brought back to 100 %, the panel is the 100 % panel, and the Drive knob
    // is nearer its own frame than a neighbouring value's.
    const Image halved = Halved(big);
    const int whole[4] = {0, 0, 432, 357};
    EXPECT_LT(MeanDifference(halved, small, whole), 6.0);
    const Image neighbour = Take("neighbour.png", "--preset Clean --param Drive=0.84");
    EXPECT_LT(MeanDifference(halved, small, kDrive), MeanDifference(halved, neighbour, kDrive));

    // Other steps are made from the 2x artwork at their own size; 1 is today's panel.
    EXPECT_EQ(Take("mid.png", "--preset Clean --scale 1.5", "648 x 536").width, 648);
    EXPECT_EQ(Take("one.png", "--preset Clean --param Drive=0.8 --scale 1").Differences(small), 0);
}

TEST_F(Snapshot, DrawsTheWholePanelAtTheGivenValues)
{
    const Image clean = Take("clean.png", "--preset Clean --param Drive=0.1");
    ASSERT_EQ(clean.width, 432);
    ASSERT_EQ(clean.height, 357);
    ASSERT_EQ(clean.colorType, PNG_COLOR_TYPE_RGB);
    ASSERT_EQ(clean.bitDepth, 8);
    ASSERT_EQ(clean.rgb.size(), 432u * 357u * 3u);

    // The Drive knob alone turns.
    const Image drive = Take("drive.png", "--preset Clean --param Drive=0.8");
    EXPECT_GT(drive.Differences(clean, kDrive[0], kDrive[1], kDrive[2], kDrive[3]), 20);
    EXPECT_EQ(drive.Differences(clean) - drive.Differences(clean, kDrive[0], kDrive[1], kDrive[2], kDrive[3]), 0);

    // The channel switch alone flips: Dirty with the same knobs.
    const Image dirty = Take("dirty.png", "--preset Clean --param Drive=0.1 --channel dirty");
    EXPECT_GT(dirty.Differences(clean, kSwitch[0], kSwitch[1], kSwitch[2], kSwitch[3]), 20);
    EXPECT_EQ(dirty.Differences(clean) - dirty.Differences(clean, kSwitch[0], kSwitch[1], kSwitch[2], kSwitch[3]), 0);

    // The about panel covers the grille and nothing else.
    const Image about = Take("about.png", "--preset Clean --param Drive=0.1 --about");
    const int inside = about.Differences(clean, kAbout[0], kAbout[1], kAbout[2], kAbout[3]);
    EXPECT_GT(inside, 391 * 221 / 2);
    EXPECT_EQ(about.Differences(clean) - inside, 0);

    // The same values draw the same picture, whichever way they were given.
    const Image again = Take("again.png", "--param channel=clean --param drive=0.1");
    EXPECT_EQ(again.Differences(clean), 0);
}

TEST_F(Snapshot, RefusesWhatItCannotDraw)
{
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"--snapshot panel.jpg", "name the file *.png"},
        {"--snapshot panel.png --plugin other.so", "no files, --plugin or --rate"},
        {"--snapshot panel.png in.wav", "no files, --plugin or --rate"},
        {"--about", "--about applies to --snapshot only"},
        {"--snapshot panel.png --param Gain=0.5", "no parameter named \"Gain\""},
        {"--snapshot panel.png --param Drive=2", "--param Drive takes a number from 0 to 1.000, not '2'"},
        {"--snapshot panel.png --scale 1.3", "--scale wants 1, 1.25, 1.5 ... 3"},
        {"--snapshot panel.png --scale 4", "--scale wants 1, 1.25, 1.5 ... 3"},
        {"--scale 2", "--scale applies to --snapshot only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(Path("panel.png")) || fs::exists(Path("panel.png.partial")));
    }
}
