// Audio, host automation and the editor at once on one instance: the audio
// thread processes, an automation thread moves every parameter, and the
// user-interface thread idles the editor while the user drags a knob and flips
// the switch. Built on its own so it runs under ThreadSanitizer.
#include "X11TestSupport.h"

#include <atomic>
#include <cmath>

namespace {

using namespace x11test;

TEST(X11Stress, AudioAutomationAndEditorTogether)
{
    TestScreen screen;
    ASSERT_TRUE(screen.Usable()) << screen.Problem() << ": needs an X display with XTEST (run under xvfb-run)";
    PluginEditor plugin;
    ASSERT_TRUE(plugin.Created()) << TarnwellModule().Error();
    plugin.Plugin().StartProcess();
    const Window parent = screen.CreateParent(100, 100);
    ASSERT_TRUE(plugin.Open(parent));
    const Window editor = screen.OnlyChild(parent);
    ASSERT_NE(editor, 0u);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> badOutput{false};
    std::thread audio([&] {
        std::vector<float> in(256), left(256), right(256);
        float* inputs[] = {in.data(), in.data()};
        float* outputs[] = {left.data(), right.data()};
        double phase = 0.0;
        while (!stop.load()) {
            for (float& v : in) v = 0.4f * static_cast<float>(std::sin(phase += 0.03));
            plugin.Plugin().ProcessReplacing(inputs, outputs, 256);
            for (float v : left)
                if (!std::isfinite(v)) badOutput = true;
            ++blocks;
        }
    });
    std::thread automation([&] {
        for (int i = 0; !stop.load(); ++i) {
            plugin.Plugin().SetParameter(i % 5 == 1 ? 2 : i % 5, static_cast<float>(i % 13) / 12.0f);
            if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    // The user: drags Drive up and down, turns the wheel on Level, flips the switch.
    const auto start = std::chrono::steady_clock::now();
    int round = 0;
    while (MillisecondsSince(start) < 1500) {
        screen.MoveTo(editor, 235, 47);
        screen.Press(Button1);
        for (int step = 0; step < 6; ++step) {
            screen.MoveTo(editor, 235, 47 + ((round + step) % 2 ? -30 : 30));
            plugin.IdleFor(8);
        }
        screen.Release(Button1);
        screen.Click(editor, 195, 47, round % 2 ? Button4 : Button5);
        if (round % 3 == 0) screen.Click(editor, 154, 50);
        plugin.IdleFor(10);
        ++round;
    }
    stop = true;
    audio.join();
    automation.join();

    EXPECT_FALSE(badOutput.load());
    EXPECT_GT(blocks.load(), 0);
    // Settled, the window shows the panel for the values the plug-in holds.
    EXPECT_EQ(plugin.ShowsPanel(screen, editor), "");
    const std::vector<std::string> g = Gestures(plugin.Traffic());
    int open = 0, drags = 0;
    for (const std::string& s : g) {
        if (s.rfind("begin 1", 0) == 0) ++open, ++drags;
        if (s.rfind("end 1", 0) == 0) --open;
    }
    EXPECT_GT(drags, 0) << "the user's drags reached the plug-in";
    EXPECT_EQ(open, 0) << "every drag of Drive ended";
    plugin.Close();
}

} // namespace
