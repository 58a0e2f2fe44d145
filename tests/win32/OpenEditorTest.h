#pragma once
// A test whose editor is open in a host window, has painted and ticked once,
// and leaves no mouse button pressed for the next test.
#include "WindowTestHost.h"

#include <gtest/gtest.h>

namespace wintest {

class OpenEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.instance.Effect()) << Library().Error();
        ASSERT_TRUE(s.Open());
        editor = s.Editor();
        ASSERT_NE(editor, nullptr);
        Drain();
        ASSERT_TRUE(PumpTicks(editor, 1));
    }
    void TearDown() override { input::ReleaseButtons(); }

    EditorSession s;
    HWND editor = nullptr;
};

} // namespace wintest
