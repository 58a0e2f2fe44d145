// The desktop's scale as the X11 layer reads it: Xft.dpi from the server's
// resources (set here with xrdb), else GDK_SCALE, else 100 %.
#include "ScopedVariable.h"

#include <gtest/gtest.h>

// After the test framework: Xlib's macros would clash with its names.
#include "DisplayScaleX11.h"
#include "ScopedXResources.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

Display* OpenDisplay()
{
    // A server just started by xvfb-run may still be refusing connections.
    Display* display = nullptr;
    for (int attempt = 0; attempt < 20 && !display; ++attempt) {
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        display = XOpenDisplay(nullptr);
    }
    return display;
}

class DisplayScaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display";
        ASSERT_TRUE(resources.Usable()) << "xrdb failed (Debian: x11-xserver-utils)";
    }

    void SetResources(const std::string& text) { ASSERT_TRUE(resources.Set(text)) << text; }

    // The resources are read when a connection opens, so each look is a new one.
    static double ScaleOfNewConnection()
    {
        Display* display = OpenDisplay();
        if (!display) return -1.0;
        const double scale = x11::SystemScale(display);
        XCloseDisplay(display);
        return scale;
    }

    ScopedXResources resources;
};

TEST_F(DisplayScaleTest, FontDpiOfTheResources)
{
    ScopedVariable gdk("GDK_SCALE", nullptr);
    const struct {
        const char* resources;
        double scale;
    } cases[] = {
        {"Xft.dpi: 192\n", 2.0},
        {"Xft.dpi: 144\n", 1.5},
        {"Xft.dpi: 96\n", 1.0},
        {"Xft.dpi: 120\n", 1.25},
        {"Xft.dpi: 110\n", 1.25},
        {"Xft.dpi: 288\n", 3.0},
        {"Xft.dpi: 960\n", 3.0},
        {"Xft.antialias: 1\nXft.dpi: 168\nXterm*faceSize: 11\n", 1.75},
        {"", 1.0},
        {"Xft.antialias: 1\n", 1.0},
        {"Xft.dpi: abc\n", 1.0},
        {"Xft.dpi: 192x\n", 1.0},
        {"Xft.dpi:\n", 1.0},
        {"Xft.dpi: 0\n", 1.0},
        {"Xft.dpi: -192\n", 1.0},
        {"Xft.dpi: nan\n", 1.0},
        {"Xft.dpi: inf\n", 1.0},
    };
    for (const auto& c : cases) {
        SetResources(c.resources);
        EXPECT_EQ(ScaleOfNewConnection(), c.scale) << c.resources;
    }
}

TEST_F(DisplayScaleTest, GdkScaleWhenTheResourcesHaveNoDpi)
{
    SetResources("");
    const struct {
        const char* variable;
        double scale;
    } cases[] = {
        {"2", 2.0}, {"1", 1.0}, {"3", 3.0}, {"4", 3.0}, {nullptr, 1.0}, {"", 1.0},
        {"0", 1.0}, {"-2", 1.0}, {"1.5", 1.0}, {"2x", 1.0}, {"x", 1.0}, {"99999999999999999999", 1.0},
    };
    for (const auto& c : cases) {
        ScopedVariable gdk("GDK_SCALE", c.variable);
        EXPECT_EQ(ScaleOfNewConnection(), c.scale) << (c.variable ? c.variable : "unset");
    }
    ScopedVariable gdk("GDK_SCALE", "2");
    EXPECT_EQ(x11::SystemScale(nullptr), 2.0) << "no display";
}

TEST_F(DisplayScaleTest, TheResourcesComeBeforeGdkScale)
{
    ScopedVariable gdk("GDK_SCALE", "2");
    SetResources("Xft.dpi: 144\n");
    EXPECT_EQ(ScaleOfNewConnection(), 1.5);
    // A dpi that is no number counts as none.
    SetResources("Xft.dpi: large\n");
    EXPECT_EQ(ScaleOfNewConnection(), 2.0);
}

} // namespace
