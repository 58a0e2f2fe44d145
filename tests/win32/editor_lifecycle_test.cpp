// Opening and closing the editor the ways hosts do: many times over, for two
// instances at once, and with the host tearing its window down first.
#include "WindowTestHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace wintest;

namespace {

struct Resources {
    int gdiObjects;
    int windows;
    std::size_t committedBytes;
};

Resources Measure()
{
    Drain();
    return {LiveGdiObjects(), LiveWindows(), CommittedBytes()};
}

HWND TextBox(HWND editor) { return FindWindowExA(editor, nullptr, "EDIT", nullptr); }

// Right-clicks the knob and gives the text box that opened.
HWND OpenTextBox(const EditorSession& s, int knob)
{
    input::Click(s.Centre(KnobArea(knob)), true);
    Drain();
    return TextBox(s.Editor());
}

// Right-clicks the knob of an editor that is not in its session's own frame.
HWND OpenTextBoxIn(HWND editor, int knob)
{
    const IRectangle r = KnobArea(knob);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(editor, &centre);
    input::Click(centre, true);
    Drain();
    return TextBox(editor);
}

HGDIOBJ FontOf(HWND box) { return reinterpret_cast<HGDIOBJ>(SendMessageA(box, WM_GETFONT, 0, 0)); }

} // namespace

TEST(EditorLifecycle, TwoHundredOpensAndClosesLeaveNothingBehind)
{
    EditorSession s;
    ASSERT_TRUE(s.instance.Effect()) << Library().Error();
    s.host.Traffic().SetEnabled(false); // the host's own record would grow
    auto cycle = [&](int n) {
        ASSERT_TRUE(s.Open());
        Drain();
        if (n % 10 == 0) {
            // Every tenth time a tick runs and a text box is left open for the close.
            ASSERT_TRUE(PumpTicks(s.Editor(), 1));
            ASSERT_NE(OpenTextBox(s, n / 10 % 4), nullptr);
        }
        s.Close();
        ASSERT_FALSE(EditorClassRegistered());
    };
    cycle(0);
    const Resources first = Measure();
    for (int n = 1; n < 200; ++n) {
        cycle(n);
        if (HasFatalFailure()) return;
    }
    const Resources last = Measure();

    std::printf("[ FIGURE   ] committed memory after 1 open/close cycle %zu KiB, after 200 %zu KiB (%+lld bytes); "
                "GDI objects %d and %d; windows %d and %d\n",
                first.committedBytes / 1024, last.committedBytes / 1024,
                static_cast<long long>(last.committedBytes) - static_cast<long long>(first.committedBytes),
                first.gdiObjects, last.gdiObjects, first.windows, last.windows);
    EXPECT_EQ(last.gdiObjects, first.gdiObjects);
    EXPECT_EQ(last.windows, first.windows);
    EXPECT_LT(static_cast<long long>(last.committedBytes) - static_cast<long long>(first.committedBytes), 64 * 1024);
}

TEST(EditorLifecycle, TwoInstancesHaveTheirEditorsOpenAtOnce)
{
    EditorSession a(40, 140), b(560, 140);
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(b.Open());
    Drain();
    EXPECT_TRUE(EditorClassRegistered());

    a.instance.SetParameter(0, 0.2f);
    b.instance.SetParameter(0, 0.8f);
    ASSERT_TRUE(PumpTicks(a.Editor(), 2));
    ASSERT_TRUE(PumpTicks(b.Editor(), 2));
    for (EditorSession* s : {&a, &b}) {
        const Difference d = Compare(Capture(s->Editor()), ReferencePanel(s->Current()));
        EXPECT_EQ(d.count, 0) << Describe(d);
    }

    // The mouse plays the editor it is over.
    input::Click(b.Centre(kSwitchArea));
    Drain();
    EXPECT_EQ(b.instance.GetParameter(4), 0.0f);
    EXPECT_EQ(a.instance.GetParameter(4), 1.0f);

    // The first close leaves the class to the other editor, which goes on working.
    a.Close();
    EXPECT_TRUE(EditorClassRegistered());
    ASSERT_TRUE(PumpTicks(b.Editor(), 2));
    input::Click(b.Centre(kSwitchArea));
    Drain();
    EXPECT_EQ(b.instance.GetParameter(4), 1.0f);
    b.Close();
    EXPECT_FALSE(EditorClassRegistered());
}

TEST(EditorLifecycle, TheHostMayEndTheEditorWhileATextBoxIsOpen)
{
    enum class Ending { EditClose, HostDestroysWindowThenEditClose, HostDestroysWindowAndOpensAgain, EffectClose };
    const struct {
        Ending ending;
        const char* name;
    } cases[] = {
        {Ending::EditClose, "effEditClose"},
        {Ending::HostDestroysWindowThenEditClose, "host window destroyed, then effEditClose"},
        {Ending::HostDestroysWindowAndOpensAgain, "host window destroyed, then effEditOpen in a new one"},
        {Ending::EffectClose, "effClose"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Resources before = Measure();
        {
            auto s = std::make_unique<EditorSession>();
            ASSERT_TRUE(s->Open());
            Drain();
            HWND box = OpenTextBox(*s, 1);
            ASSERT_NE(box, nullptr);
            const HGDIOBJ font = FontOf(box);
            ASSERT_NE(font, nullptr);
            HWND editor = s->Editor();

            switch (c.ending) {
            case Ending::EditClose: s->Close(); break;
            case Ending::HostDestroysWindowThenEditClose:
                s->frame.Destroy();
                PumpFor(100); // the editor's timer went with its window
                s->Close();
                break;
            case Ending::HostDestroysWindowAndOpensAgain: {
                s->frame.Destroy();
                PumpFor(100);
                Frame other(40, 140);
                ASSERT_TRUE(s->instance.OpenEditor(other.Handle()));
                HWND reopened = FindWindowExA(other.Handle(), nullptr, "TarnwellWndClass", nullptr);
                ASSERT_NE(reopened, nullptr);
                Drain();
                // A fresh box opens: nothing of the old one is left in the editor.
                const HWND fresh = OpenTextBoxIn(reopened, 1);
                ASSERT_NE(fresh, nullptr);
                const HGDIOBJ freshFont = FontOf(fresh);
                ASSERT_TRUE(PumpTicks(reopened, 2));
                s->Close();
                EXPECT_EQ(GetObjectType(freshFont), 0u);
                break;
            }
            case Ending::EffectClose: s->instance.Close(); break;
            }
            EXPECT_FALSE(IsWindow(editor));
            EXPECT_FALSE(IsWindow(box));
            EXPECT_EQ(GetObjectType(font), 0u);
            EXPECT_FALSE(EditorClassRegistered());

            if (c.ending == Ending::EditClose || c.ending == Ending::HostDestroysWindowThenEditClose) {
                // Open again later, in another window: the box comes back as new.
                Frame other(560, 140);
                ASSERT_TRUE(s->instance.OpenEditor(other.Handle()));
                HWND reopened = FindWindowExA(other.Handle(), nullptr, "TarnwellWndClass", nullptr);
                Drain();
                EXPECT_NE(OpenTextBoxIn(reopened, 2), nullptr);
                ASSERT_TRUE(PumpTicks(reopened, 2));
                s->Close();
            }
        }
        const Resources after = Measure();
        EXPECT_EQ(after.gdiObjects, before.gdiObjects);
        EXPECT_EQ(after.windows, before.windows);
        EXPECT_FALSE(EditorClassRegistered());
    }
}
