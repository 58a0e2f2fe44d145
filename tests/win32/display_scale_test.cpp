// The system's scale as the Win32 layer reads it, in a DPI-aware host with the
// plug-in's editor open. The run says which scale the system is set to in
// TARNWELL_EXPECT_SCALE (unset: 1); the test script runs this program once in a
// Wine prefix at 96 DPI and once in one at 192.
#include "DisplayScaleWin32.h"
#include "OpenEditorTest.h"
#include "TypedNumber.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace wintest;

namespace {

class ScaleTest : public OpenEditorTest {
protected:
    void SetUp() override
    {
        const char* text = std::getenv("TARNWELL_EXPECT_SCALE");
        if (text && *text) {
            ASSERT_TRUE(ReadTypedNumber(text, expected)) << "TARNWELL_EXPECT_SCALE=" << text;
        }
        OpenEditorTest::SetUp();
    }

    double expected = 1.0;
};

TEST_F(ScaleTest, TheEditorOpensInTheHostsFrame)
{
    EXPECT_TRUE(IsWindowVisible(editor));
    EXPECT_EQ(GetParent(editor), s.frame.Handle());
}

TEST_F(ScaleTest, WindowsAndTheScreenHaveTheSystemsScale)
{
    EXPECT_EQ(win32::WindowScale(editor), expected);
    EXPECT_EQ(win32::WindowScale(HostMainWindow()), expected);
    EXPECT_EQ(win32::WindowScale(nullptr), expected) << "the screen's";

    HWND gone = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, s.frame.Handle(), nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    EXPECT_EQ(win32::WindowScale(gone), expected) << "a destroyed window: the screen's";
}

} // namespace
