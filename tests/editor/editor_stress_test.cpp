// The host's automation thread and the window's thread on one editor at once,
// built on its own so it can run under ThreadSanitizer.
#include "AmpPanel.h"
#include "EditorTestSupport.h"
#include "IBitmapControls.h"
#include "IKnobControls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <utility>
#include <thread>

namespace {

// Counts what reaches the host side without touching the shared logs: the
// window's thread reports gestures without the plug-in's lock.
class StressEffect : public TestEffect {
public:
    StressEffect() : TestEffect(AmpParameterSetup()) { DefineAmpParameters(*this); }

    void ParameterChanged(int) override { ++changes; }
    void HostAutomate(int, double) override { ++automations; }
    std::intptr_t HostBeginEdit(int) override
    {
        ++gestures;
        return 0;
    }
    std::intptr_t HostEndEdit(int) override
    {
        --gestures;
        return 0;
    }

    std::atomic<int> changes{0};
    std::atomic<int> automations{0};
    std::atomic<int> gestures{0};
};

IBitmapStrip StripOf(const IControl* control)
{
    if (const auto* bitmap = dynamic_cast<const IBitmapControl*>(control)) return bitmap->Strip();
    if (const auto* knob = dynamic_cast<const IKnobMultiControl*>(control)) return knob->Strip();
    return {};
}

TEST(EditorStress, HostAutomationWhileTheWindowDrawsAndDrags)
{
    StressEffect plugin;
    auto* editor = new RecordingEditor(&plugin, AmpPanel::Width, AmpPanel::Height, AmpPanel::FrameRate);
    AmpPanel::Build(*editor);
    plugin.AttachEditor(editor);

    constexpr int HostChanges = 20000;
    std::atomic<bool> hostDone{false};

    // The host's set-parameter path: under the plug-in's lock, the editor first,
    // then the parameter and its handler; now and then a whole refresh as after
    // a preset load.
    std::thread host([&] {
        for (int i = 0; i < HostChanges; ++i) {
            const int index = i % 5;
            const double v = (i % 17) / 16.0;
            IEffectLock::Scope hold(plugin.Lock());
            editor->ApplyParameterFromPlugin(index, v, true);
            plugin.Parameter(index)->SetFromNormalized(v);
            plugin.ParameterChanged(index);
            if (i % 1000 == 0) plugin.RefreshEditorControls();
        }
        hostDone = true;
    });

    // The window's thread: timer ticks and a user working the Drive knob, the
    // wheel on the Low knob and the switch. Remembers the frame row each control
    // was last drawn with.
    std::map<std::pair<int, int>, int> lastRow;
    auto tick = [&] {
        IRectangle area;
        if (editor->CollectDirtyArea(area)) editor->RedrawArea(area);
        for (const auto& blit : editor->blits) lastRow[{blit.dest.left, blit.dest.top}] = blit.srcY;
        editor->blits.clear();
        editor->presented.clear();
    };
    int ticks = 0;
    while (!hostDone.load() || ticks < 100) {
        tick();
        editor->HandleMouseDown(230, 47, LeftButton());
        editor->HandleMouseDrag(230, 40 - ticks % 5, LeftButton());
        editor->HandleMouseUp(230, 40, {});
        editor->HandleWheel(270, 47, {}, ticks % 2 ? 3 : -3);
        if (ticks % 50 == 0) editor->HandleDoubleClick(150, 50, LeftButton());
        ++ticks;
    }
    host.join();

    // Once both threads are quiet, two more ticks bring every control up to
    // date: no value set by either side may be left undrawn.
    tick();
    tick();
    for (int i = AmpPanel::SwitchIndex; i < AmpPanel::AboutIndex; ++i) {
        const IControl* control = editor->Control(i);
        const IBitmapStrip strip = StripOf(control);
        const IRectangle& a = control->Area();
        EXPECT_FALSE(control->IsDirty()) << i;
        ASSERT_EQ(lastRow.count({a.left, a.top}), 1u) << i;
        const int frame = lastRow[{a.left, a.top}] / strip.FrameHeight() + 1;
        EXPECT_EQ(frame, FrameForValue(strip.frames, control->Value())) << i;
    }
    EXPECT_EQ(plugin.gestures.load(), 0);
    EXPECT_GT(plugin.automations.load(), 0);
    EXPECT_GE(plugin.changes.load(), HostChanges);
}

} // namespace
