/*
 * Tests image resource lookup, file-name-driven decoding, the process-wide bitmap cache and an
 * editor with no window. Bytes are fetched by type and id with FindImageResource, and
 * LoadImageResource picks a decoder from the name's ending. Editors share decoded strips through
 * IBitmapCache, so tests that count entries clear it before and after they run. The panel artwork
 * checks run only when TARNWELL_ARTWORK is defined and are skipped otherwise.
 */
#include "AmpPanel.h"
#include "IBitmapCache.h"
#include "IOffscreenEditor.h"
#include "ImageResources.h"
#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

// The test program carries frames_rgba.png as resource PNG 200 and flat.jpg as
// JPG 201 (a resource script on Windows, a built-in table elsewhere); a null
// module is the program itself.

namespace {
#ifdef NDEBUG
// Follows NDEBUG, so the missing-resource test knows whether LoadStrip stops on an assertion or
// returns an empty strip.
constexpr bool kAssertionsOn = false;
#else
constexpr bool kAssertionsOn = true;
#endif
#ifdef TARNWELL_ARTWORK
// Lets the artwork tests skip rather than fail when the panel images are not compiled in.
constexpr bool kArtworkBuiltIn = true;
#else
constexpr bool kArtworkBuiltIn = false;
#endif
} // namespace

TEST(ImageResources, FindsTheBytesOfAResourceByTypeAndId)
{
    const IResourceBytes png = FindImageResource(nullptr, "PNG", 200);
    ASSERT_NE(png.data, nullptr);
    // The stored resource is 92 bytes and begins with the eight-byte PNG signature.
    EXPECT_EQ(png.size, 92u);
    EXPECT_EQ(std::memcmp(png.data, "\x89PNG\r\n\x1a\n", 8), 0);
    // The type is matched without regard to case: "png" finds the same bytes as "PNG".
    EXPECT_EQ(FindImageResource(nullptr, "png", 200).data, png.data);

    const IResourceBytes jpg = FindImageResource(nullptr, "JPG", 201);
    ASSERT_NE(jpg.data, nullptr);
    // A JPEG stream opens with the 0xFF 0xD8 start-of-image marker.
    EXPECT_EQ(jpg.data[0], 0xFF);
    EXPECT_EQ(jpg.data[1], 0xD8);

    // Wrong type, unknown ids, ids that are no integer resource names.
    EXPECT_EQ(FindImageResource(nullptr, "JPG", 200).data, nullptr);
    EXPECT_EQ(FindImageResource(nullptr, "PNG", 201).data, nullptr);
    // 0x10000 + 200 is 65736, whose low 16 bits are 200, so a lookup that dropped the high bits
    // would wrongly find PNG 200.
    for (const int id : {0, -1, 199, 0x10000 + 200, INT32_MAX})
        EXPECT_EQ(FindImageResource(nullptr, "PNG", id).data, nullptr) << id;
    // A null type gives empty bytes instead of a match.
    EXPECT_EQ(FindImageResource(nullptr, nullptr, 200).data, nullptr);
}

TEST(ImageResources, ExtensionChoosesTheDecoder)
{
    struct Case {
        int id;
        const char* name;
        bool loads;
    };
    // The ending is matched in any case, and a name loads when png, jpg or jpeg follows at least
    // one other character ("xpng" and ".png" load, "png" does not). A right ending on the wrong
    // data fails, because the name chooses the decoder and the bytes are not examined.
    const Case cases[] = {
        {200, "img/frames.png", true},  {200, "FRAMES.PNG", true},     {200, "a.b.Png", true},
        {201, "img/flat.jpg", true},    {201, "flat.JPEG", true},      {201, "x.jpeg", true},
        {200, "img/frames.jpg", false}, {201, "img/flat.png", false},  {200, "frames.bmp", false},
        {200, "frames.png.txt", false}, {200, "frames.", false},       {200, "", false},
        {200, nullptr, false},          {200, "png", false},           {200, "xpng", true},
        {200, ".png", true},            {202, "missing.png", false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<IMemorySurface> image(LoadImageResource(nullptr, c.id, c.name));
        EXPECT_EQ(image != nullptr, c.loads) << (c.name ? c.name : "(null)");
    }
    std::unique_ptr<IMemorySurface> frames(LoadImageResource(nullptr, 200, "frames.png"));
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->Width(), 2);
    EXPECT_EQ(frames->Height(), 4);
    EXPECT_EQ(At(frames.get(), 0, 0), 0xFFFF0000u);
    // The half-transparent pixel comes back with exactly the packed value expected.
    EXPECT_EQ(At(frames.get(), 0, 2), 0x80C86432u);
    std::unique_ptr<IMemorySurface> flat(LoadImageResource(nullptr, 201, "flat.jpg"));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->Width(), 8);
    // JPEG is lossy, so the red channel (bits 16 to 23) is allowed to differ from 200 by up to 2.
    EXPECT_NEAR(static_cast<int>(At(flat.get(), 4, 4) >> 16 & 0xFF), 200, 2);
}

TEST(ImageResources, ArtworkHasTheSizesAndColourTypesOfThePanel)
{
    if (!kArtworkBuiltIn) GTEST_SKIP() << "the artwork is not in the tree yet";
    struct Case {
        int id;
        const char* name;
        int width, height;
        int colorType; // 2 RGB, 6 RGB with alpha
    };
    const Case cases[] = {
        {AmpPanel::SwitchImageId, AmpPanel::SwitchImageName, 30, 60, 6},
        {AmpPanel::KnobImageId, AmpPanel::KnobImageName, 36, 2340, 6},
        {AmpPanel::BackgroundImageId, AmpPanel::BackgroundImageName, 432, 357, 2},
        {AmpPanel::AboutImageId, AmpPanel::AboutImageName, 391, 221, 6},
        {AmpPanel::SwitchImage2xId, AmpPanel::SwitchImage2xName, 60, 120, 6},
        {AmpPanel::KnobImage2xId, AmpPanel::KnobImage2xName, 72, 4680, 6},
        {AmpPanel::BackgroundImage2xId, AmpPanel::BackgroundImage2xName, 864, 714, 2},
        {AmpPanel::AboutImage2xId, AmpPanel::AboutImage2xName, 782, 442, 6},
    };
    for (const Case& c : cases) {
        const IResourceBytes bytes = FindImageResource(nullptr, "PNG", c.id);
        // PNG IHDR data starts at offset 16: width, height, then bit depth at 24, colour type at
        // 25 and interlace at 28. More than 29 bytes keeps byte 28 in range.
        ASSERT_GT(bytes.size, 29u) << c.name;
        // Header: 8 bits a sample, the colour type, not interlaced.
        EXPECT_EQ(bytes.data[24], 8) << c.name;
        EXPECT_EQ(bytes.data[25], c.colorType) << c.name;
        EXPECT_EQ(bytes.data[28], 0) << c.name;
        std::unique_ptr<IMemorySurface> image(LoadImageResource(nullptr, c.id, c.name));
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->Width(), c.width) << c.name;
        EXPECT_EQ(image->Height(), c.height) << c.name;
        // Colour type 2 stores no alpha, so every decoded pixel must come out with alpha 0xFF.
        if (c.colorType == 2) {
            bool opaque = true;
            for (int i = 0; i < c.width * c.height; ++i) opaque = opaque && image->Pixels()[i] >> 24 == 0xFF;
            EXPECT_TRUE(opaque) << c.name;
        }
    }
}

// The 2x set is decoded only when an editor first draws at another scale than
// 100 %; other scales are made from it once per process.
TEST(ImageResources, TheDoubleSizeArtworkIsLoadedOnlyWhenAScaleNeedsIt)
{
    if (!kArtworkBuiltIn) GTEST_SKIP() << "the artwork is not in the tree yet";
    // The cache lives for the whole process, so it is emptied to make the counts below start from
    // zero.
    IBitmapCache::Clear();
    // Each call builds a new editor, so anything reused between calls can only come from the
    // cache.
    const auto draw = [](double scale) {
        IOffscreenEditor editor(nullptr, AmpPanel::Width, AmpPanel::Height, 0);
        AmpPanel::Build(editor);
        editor.SetSystemScale(scale);
        editor.CreateSurface();
        editor.MarkAllControlsDirty();
        editor.RedrawArea({0, 0, AmpPanel::Width, AmpPanel::Height});
        return std::make_pair(editor.Surface()->Width(), editor.Surface()->Height());
    };
    EXPECT_EQ(draw(1.0), std::make_pair(432, 357));
    const int at100 = IBitmapCache::Count();
    EXPECT_EQ(IBitmapCache::Find(AmpPanel::KnobImage2xId), nullptr) << "a 100 % user never pays for the 2x set";
    // 357 × 1.5 is 535.5, and the surface comes out 536 high.
    EXPECT_EQ(draw(1.5), std::make_pair(648, 536));
    EXPECT_NE(IBitmapCache::Find(AmpPanel::KnobImage2xId), nullptr);
    const int at150 = IBitmapCache::Count();
    // The background, the switch and the knobs, each at 2x and at 150 %; the
    // hidden about panel waits until it is first shown.
    EXPECT_EQ(at150, at100 + 6);
    EXPECT_EQ(draw(1.5), std::make_pair(648, 536));
    EXPECT_EQ(IBitmapCache::Count(), at150) << "made once per process";
    // 2.0 matches the 2x artwork sizes, so those images are drawn directly and the count does not
    // change.
    EXPECT_EQ(draw(2.0), std::make_pair(864, 714));
    EXPECT_EQ(IBitmapCache::Count(), at150) << "200 % shows the 2x set itself";
    // Leaves the cache empty for later tests.
    IBitmapCache::Clear();
}

class LoadStripTest : public RasterEditorTest {};

TEST_F(LoadStripTest, DecodesOnceAndHandsOutTheCachedImage)
{
    const IBitmapStrip first = editor->LoadStrip(200, "img/frames.png", 2);
    ASSERT_NE(first.image, nullptr);
    EXPECT_EQ(first.width, 2);
    EXPECT_EQ(first.height, 4);
    EXPECT_EQ(first.frames, 2);
    EXPECT_EQ(IBitmapCache::Count(), 1);
    // Cache entries are keyed by resource id and hold the decoded image.
    EXPECT_EQ(IBitmapCache::Find(200), first.image);

    // Another editor of the process finds it too, with its own frame count.
    IOffscreenEditor other(&plugin, 8, 8, 0);
    // The frame count belongs to each strip, so a second caller can split the same shared image
    // differently.
    const IBitmapStrip second = other.LoadStrip(200, "img/frames.png", 4);
    EXPECT_EQ(second.image, first.image);
    EXPECT_EQ(second.frames, 4);
    EXPECT_EQ(IBitmapCache::Count(), 1);
}

TEST_F(LoadStripTest, MissingResourceGivesAnEmptyStripInReleaseBuilds)
{
    if (kAssertionsOn) {
        // In builds with assertions on, the missing resource aborts with a message containing
        // imgResourceFound.
        EXPECT_DEATH(editor->LoadStrip(202, "img/missing.png", 1), "imgResourceFound");
        return;
    }
    const IBitmapStrip strip = editor->LoadStrip(202, "img/missing.png", 3);
    EXPECT_EQ(strip.image, nullptr);
    EXPECT_EQ(strip.width, 0);
    EXPECT_EQ(strip.height, 0);
    EXPECT_EQ(IBitmapCache::Count(), 0);
    // Drawing it does nothing.
    Paint(0xFF123456u);
    // Blitting an empty strip still returns true and writes nothing.
    EXPECT_TRUE(editor->BlitImage(strip, {0, 0, 16, 12}, 0, 0, nullptr));
    EXPECT_TRUE(UntouchedOutside({}, 0xFF123456u));
    // A name the loader does not read is missing as well.
    EXPECT_EQ(editor->LoadStrip(200, "img/frames.gif", 1).image, nullptr);
    EXPECT_EQ(IBitmapCache::Count(), 0);
}

TEST(OffscreenEditor, HasNoWindowAndRefusesDialogs)
{
    TestEffect plugin;
    IOffscreenEditor editor(&plugin, 20, 10, 0);
    EXPECT_EQ(editor.OpenEditorWindow(reinterpret_cast<void*>(0x1234)), nullptr);
    EXPECT_EQ(editor.NativeWindow(), nullptr);
    EXPECT_FALSE(editor.IsWindowOpen());
    editor.CloseEditorWindow();
    EXPECT_TRUE(editor.PresentArea({0, 0, 5, 5}));
    EXPECT_FALSE(editor.WriteText(ITextStyle{}, "text", {0, 0, 10, 10}));
    // The buffer is pre-filled (and refilled between calls) so each call is seen to write an empty
    // string.
    char folder[16] = "unchanged";
    editor.HostDirectory(folder, sizeof folder);
    EXPECT_STREQ(folder, "");
    std::strcpy(folder, "unchanged");
    editor.PluginDirectory(folder, sizeof folder);
    EXPECT_STREQ(folder, "");
    std::strcpy(folder, "unchanged");
    editor.AskForFile(folder, sizeof folder, 1, nullptr);
    EXPECT_STREQ(folder, "");
    IColorARGB colour{255, 1, 2, 3};
    EXPECT_FALSE(editor.AskForColor(colour, "title"));
    // A refused colour dialog leaves the colour as it was: {255, 1, 2, 3} packs to 0xFF010203.
    EXPECT_EQ(colour.Packed(), 0xFF010203u);
    EXPECT_FALSE(editor.OpenWebPage("http://example.invalid/", "t", nullptr, nullptr));
    editor.EditParameterText(nullptr, nullptr);

    // The surface exists from CreateSurface on and follows size changes.
    EXPECT_EQ(editor.SurfacePixels(), nullptr);
    editor.CreateSurface();
    ASSERT_NE(editor.Surface(), nullptr);
    EXPECT_EQ(editor.Surface()->Width(), 20);
    EXPECT_EQ(editor.Surface()->Height(), 10);
    // CreateSurface gives the scratch surface no pixels.
    EXPECT_EQ(editor.Scratch()->Width(), 0);
    // ChangeSize resizes both the editor and its existing surface.
    editor.ChangeSize(30, 40);
    EXPECT_EQ(editor.Width(), 30);
    EXPECT_EQ(editor.Surface()->Width(), 30);
    EXPECT_EQ(editor.Surface()->Height(), 40);
}
