/*
 * Tests the effect base through TestEffect, a subclass that records host calls, plug-in hooks,
 * editor traffic and lock state in members the tests read back. Most tests build an effect with
 * five parameter slots and three preset slots, define amp-like parameters, call one entry point
 * such as SetParameterFromGUI or AttachEditor, and then check both the stored values and the order
 * of the recorded events. Host notifications made while the effect lock is held are expected to
 * wait in a queue until the outermost release. The last tests check IEffectLock itself: recursive
 * entry, exclusion of other threads seen through LockProbe, and release by its Scope guard.
 */
#include "TestEffect.h"

#include <gtest/gtest.h>

#include <memory>

#include <cmath>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Five undefined parameter slots and three preset slots. Every other setup field keeps its
// default, which the construction test shows yields the "Test ..." names and ids.
TestEffectSetup FiveParameters()
{
    TestEffectSetup s;
    s.parameters = 5;
    s.presets = 3;
    return s;
}

// Four knobs and a two-state channel switch at index 4.
void DefineAmpLikeParameters(IEffectBase& fx)
{
    // All four knobs span 0..1, so their real and normalized values coincide. That lets the editor
    // tests compare either form against the same numbers. Drive's 0.3 default keeps it
    // distinguishable from the others.
    fx.Parameter(0)->DefineContinuous("Level", 0.5, 0.0, 1.0, 0.001, "");
    fx.Parameter(1)->DefineContinuous("Drive", 0.3, 0.0, 1.0, 0.001, "");
    fx.Parameter(2)->DefineContinuous("Low", 0.5, 0.0, 1.0, 0.001, "");
    fx.Parameter(3)->DefineContinuous("High", 0.5, 0.0, 1.0, 0.001, "");
    // Channel starts at state 1 of two, so its real value 1 normalizes to 1.0, as the editor tests
    // expect.
    fx.Parameter(4)->DefineEnumerated("Channel", 1, 2);
    fx.Parameter(4)->AddValueText(0, "Clean");
    fx.Parameter(4)->AddValueText(1, "Dirty");
}

} // namespace

TEST(EffectBase, ConstructionSetsIdentityAndDefaults)
{
    TestEffectSetup s = FiveParameters();
    s.latency = 12;
    s.doesChunks = true;
    TestEffect fx(s);
    EXPECT_STREQ(fx.effectName, "Test Effect");
    EXPECT_STREQ(fx.productName, "Test Product");
    EXPECT_STREQ(fx.makerName, "Test Maker");
    EXPECT_EQ(fx.uniqueId, 0x54657374);
    EXPECT_EQ(fx.makerId, 0x4D616B72);
    EXPECT_EQ(fx.version, 0x00010300);
    EXPECT_EQ(fx.latency, 12);
    EXPECT_TRUE(fx.doesChunks);
    EXPECT_FALSE(fx.isInstrument);

    // Nothing is known about the host yet.
    EXPECT_EQ(fx.SampleRate(), 44100.0);
    // A hostKind of -1 marks a host that has not been asked yet. QueryHost reports it unchanged
    // until SetHost stores a kind.
    EXPECT_EQ(fx.hostKind, -1);
    EXPECT_EQ(fx.hostVersion, 0);
    EXPECT_EQ(fx.QueryHost(), -1);
    EXPECT_EQ(fx.BlockSize(), 0);
    EXPECT_EQ(fx.Editor(), nullptr);

    // Slots exist before any Define call and report KindNone. Indexes outside 0..4 give null
    // rather than failing.
    ASSERT_EQ(fx.ParameterCount(), 5);
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(fx.Parameter(i), nullptr);
        EXPECT_EQ(fx.Parameter(i)->kind, IParameter::KindNone);
    }
    EXPECT_EQ(fx.Parameter(-1), nullptr);
    EXPECT_EQ(fx.Parameter(5), nullptr);
}

// Each empty slot is named "- n -" with n counting from 1. It is not initialized and holds zero
// state bytes, and slot 0 is current.
TEST(EffectBase, PresetSlotsStartEmptyWithNumberedNames)
{
    TestEffect fx(FiveParameters());
    ASSERT_EQ(fx.PresetCount(), 3);
    const char* names[] = {"- 1 -", "- 2 -", "- 3 -"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(fx.PresetName(i), names[i]);
        EXPECT_FALSE(fx.Preset(i)->initialized);
        EXPECT_EQ(fx.Preset(i)->state.Size(), 0);
    }
    EXPECT_EQ(fx.CurrentPresetIndex(), 0);
}

TEST(EffectBase, LongNamesAreCutToTheirFields)
{
    // 300 characters overrun the name fields. The expected 127 copied characters leave room for a
    // terminator, and a null maker name becomes the empty string.
    const std::string longName(300, 'x');
    TestEffectSetup s;
    s.effectName = longName.c_str();
    s.productName = longName.c_str();
    s.makerName = nullptr;
    TestEffect fx(s);
    EXPECT_EQ(std::string(fx.effectName), std::string(127, 'x'));
    EXPECT_EQ(std::string(fx.productName), std::string(127, 'x'));
    EXPECT_STREQ(fx.makerName, "");
}

TEST(EffectBase, VersionNumber)
{
    struct Case {
        int version;
        int decimal;
    };
    // The decimal form is major*10000 + minor*100 + patch, taken from the upper 16 bits, the next
    // byte and the low byte. For example, 0x00020A05 gives 2*10000 + 10*100 + 5 = 21005. With
    // false, the raw value comes back.
    const Case cases[] = {
        {0x00010300, 10300},
        {0x00020A05, 21005},
        {0x00000001, 1},
        {static_cast<int>(0xFFFF0000u), 655350000}, // the major number is read unsigned
    };
    for (const Case& c : cases) {
        TestEffectSetup s;
        s.version = c.version;
        TestEffect fx(s);
        EXPECT_EQ(fx.VersionNumber(true), c.decimal) << std::hex << c.version;
        EXPECT_EQ(fx.VersionNumber(false), c.version);
    }
    TestEffect fx;
    // 66304 equals 0x00010300, the default version seen in the construction test.
    EXPECT_EQ(fx.VersionNumber(false), 66304);
}

// The host hears of the change last, once the lock is free (its automate may
// wait for the audio thread, which waits for the lock).
TEST(EffectBase, SetParameterFromGUISetsThenNotifiesThenAutomates)
{
    TestEffect fx(FiveParameters());
    DefineAmpLikeParameters(fx);
    // 0.7 on a two-state switch rounds to state 1.
    fx.SetParameterFromGUI(4, 0.7);

    EXPECT_EQ(fx.Parameter(4)->value, 1.0);
    ASSERT_EQ(fx.automations.size(), 1u);
    EXPECT_EQ(fx.automations[0].index, 4);
    EXPECT_EQ(fx.automations[0].normalized, 0.7);  // what the editor passed, not the rounded value
    EXPECT_EQ(fx.automations[0].valueAtCall, 1.0); // the value was stored before the host heard of it
    // The plug-in's own hook runs first and the host's automate comes last.
    EXPECT_EQ(fx.events, (std::vector<std::string>{"changed 4", "automate 4"}));
}

TEST(EffectBase, HostCallsWaitForTheOutermostReleaseAndKeepTheirOrder)
{
    TestEffect fx(FiveParameters());
    DefineAmpLikeParameters(fx);
    {
        // While the lock is held, the plug-in hook still runs at once, but the begin-edit and the
        // automate both wait in the queue.
        IEffectLock::Scope hold(fx.Lock());
        fx.ReportBeginEdit(2);
        fx.SetParameterFromGUI(2, 0.25);
        EXPECT_TRUE(fx.events == std::vector<std::string>{"changed 2"}) << "nothing reaches the host under the lock";
    }
    // After the outermost Scope has released, the queued calls go out in the order they were made,
    // behind the "changed 2" that already ran.
    fx.DeliverHostCalls();
    EXPECT_EQ(fx.events, (std::vector<std::string>{"changed 2", "begin 2", "automate 2"}));
    // The single probe result shows the lock was free while the host was being called.
    EXPECT_EQ(fx.lockHeldInHostCall, std::vector<bool>{false});

    // A host that calls back from inside a request: what that queues follows
    // everything queued before it.
    fx.events.clear();
    bool once = true;
    // The callback runs inside the delivery of "begin 1". Its GUI change is delivered before
    // ReportEndEdit is even called, so "end 1" comes last.
    fx.onHostCall = [&] {
        // Without this guard, the later host calls ("automate 3", "end 1") would re-enter and
        // queue further changes.
        if (!once) return;
        once = false;
        fx.SetParameterFromGUI(3, 0.5);
    };
    fx.ReportBeginEdit(1);
    fx.ReportEndEdit(1);
    EXPECT_EQ(fx.events, (std::vector<std::string>{"begin 1", "changed 3", "automate 3", "end 1"}));
}

TEST(EffectBase, AGestureEndedByTheEditorClosingReachesTheHostOnlyWhileThePluginIsWhole)
{
    {
        auto fx = std::make_unique<TestEffect>(FiveParameters());
        auto* editor = new FakeEditor();
        fx->AttachEditor(editor);
        // With gestureOpenOn set, the editor's closing ends a gesture on parameter 0, as the
        // expected "end 0" shows.
        editor->gestureOpenOn = fx.get();
        // Detaching closes the editor while the host is still reachable, so its end-edit gets
        // through. Reports made after that are dropped.
        fx->DetachFromHost();
        EXPECT_EQ(fx->events, std::vector<std::string>{"end 0"});
        fx->ReportBeginEdit(1);
        EXPECT_EQ(fx->events.size(), 1u) << "after detaching, the host hears nothing";
    }
    // Destroyed with the gesture still open: the base's destructor calls no host
    // (the derived part that would answer is already gone).
    auto fx = std::make_unique<TestEffect>(FiveParameters());
    auto* editor = new FakeEditor();
    fx->AttachEditor(editor);
    editor->gestureOpenOn = fx.get();
    // The test passes if destruction with the gesture still open returns normally. No event check
    // follows because the object is gone.
    fx.reset();
}

TEST(EffectBase, SetParameterFromGUIRefusesUnknownIndexesAndNonFiniteValues)
{
    TestEffect fx(FiveParameters());
    DefineAmpLikeParameters(fx);
    const double before = fx.Parameter(0)->value;
    fx.SetParameterFromGUI(5, 0.5);
    fx.SetParameterFromGUI(-1, 0.5);
    // NaN and both infinities are refused outright, whereas finite out-of-range values are
    // clamped, as the next test shows.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) fx.SetParameterFromGUI(0, bad);
    EXPECT_TRUE(fx.events.empty()) << "neither the host nor the plug-in hears of it";
    EXPECT_EQ(fx.Parameter(0)->value, before);
    EXPECT_FALSE(fx.ParametersEdited());
}

TEST(EffectBase, SetParameterFromGUIClampsAndCountsRealChangesAsEdits)
{
    TestEffect fx(FiveParameters());
    DefineAmpLikeParameters(fx);
    fx.SetParameterFromGUI(0, fx.Parameter(0)->Normalized());
    EXPECT_FALSE(fx.ParametersEdited()) << "the same value again is no edit";
    // -0.5 clamps to 0.0 on the 0..1 range, which is a real change from the 0.5 default and so
    // counts as an edit.
    fx.SetParameterFromGUI(0, -0.5);
    EXPECT_EQ(fx.Parameter(0)->value, 0.0);
    ASSERT_FALSE(fx.automations.empty());
    EXPECT_EQ(fx.automations.back().normalized, 0.0) << "the host hears the clamped value";
    EXPECT_TRUE(fx.ParametersEdited());
    // 3.0 clamps to the top of the range.
    fx.SetParameterFromGUI(1, 3.0);
    EXPECT_EQ(fx.Parameter(1)->value, 1.0);
}

TEST(EffectBase, ParameterChangedRunsUnderTheLock)
{
    TestEffect fx(FiveParameters());
    DefineAmpLikeParameters(fx);
    // The probe checks, from inside ParameterChanged, whether the lock is held. FinishProbes must
    // run before the result is read.
    fx.probeLockInParameterChanged = true;
    fx.SetParameterFromGUI(1, 0.25);
    fx.FinishProbes();
    EXPECT_EQ(fx.lockHeldInParameterChanged, std::vector<bool>{true});
}

TEST(EffectBase, NotifyAllParametersChangedGoesInIndexOrder)
{
    TestEffect fx(FiveParameters());
    // No parameter is defined, yet every slot is still notified, starting at index 0.
    fx.NotifyAllParametersChanged();
    EXPECT_EQ(fx.changed, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(EffectBase, AttachEditorWithoutEditorChangesNothing)
{
    TestEffect fx(FiveParameters());
    // A null editor is ignored, so nothing is attached and nothing is freed.
    fx.AttachEditor(nullptr);
    EXPECT_EQ(fx.Editor(), nullptr);
    fx.RefreshEditorControls(); // no editor: nothing to do
}

TEST(EffectBase, AttachEditorHandsOverNormalizedValuesBeforeTheSurface)
{
    int deletions = 0;
    {
        TestEffect fx(FiveParameters());
        DefineAmpLikeParameters(fx);
        // SetValue takes a real value, and on a 0..1 range 0.25 normalizes to 0.25.
        fx.Parameter(0)->SetValue(0.25);
        auto* editor = new FakeEditor(&deletions);
        fx.AttachEditor(editor);

        EXPECT_EQ(fx.Editor(), editor);
        ASSERT_EQ(editor->applied.size(), 5u);
        const double expected[] = {0.25, 0.3, 0.5, 0.5, 1.0};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(editor->applied[i].index, i);
            EXPECT_DOUBLE_EQ(editor->applied[i].value, expected[i]) << i;
            EXPECT_TRUE(editor->applied[i].isNormalized);
            EXPECT_EQ(editor->applied[i].surfacesBefore, 0) << "surface created before parameter " << i;
        }
        // The editor receives all values before its surface is created, and the surface is created
        // exactly once.
        EXPECT_EQ(editor->surfaces, 1);
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1); // the plug-in owns the editor
}

TEST(EffectBase, AttachingAnotherEditorReplacesTheFirst)
{
    int firstDeleted = 0, secondDeleted = 0;
    {
        TestEffect fx(FiveParameters());
        fx.AttachEditor(new FakeEditor(&firstDeleted));
        auto* second = new FakeEditor(&secondDeleted);
        fx.AttachEditor(second);
        // Replacing an editor deletes the previous one at once. The second editor is deleted
        // together with the plug-in.
        EXPECT_EQ(firstDeleted, 1);
        EXPECT_EQ(fx.Editor(), second);
    }
    EXPECT_EQ(secondDeleted, 1);
}

TEST(EffectBase, AttachingTheSameEditorAgainKeepsIt)
{
    int deletions = 0;
    {
        TestEffect fx(FiveParameters());
        auto* editor = new FakeEditor(&deletions);
        fx.AttachEditor(editor);
        // Re-attaching the same pointer must not delete it. It still builds a new surface, which
        // makes two.
        fx.AttachEditor(editor);
        EXPECT_EQ(deletions, 0);
        ASSERT_EQ(fx.Editor(), editor);
        EXPECT_EQ(editor->surfaces, 2);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(EffectBase, RefreshEditorControlsHandsOverRealValues)
{
    TestEffect fx(FiveParameters());
    DefineAmpLikeParameters(fx);
    // Redefining Drive on 0..10 makes its real value 5.0 differ from its normalized 0.5. The
    // refresh's 5.0 therefore proves that real values are passed.
    fx.Parameter(1)->DefineContinuous("Drive", 5.0, 0.0, 10.0, 0.1, "");
    auto* editor = new FakeEditor();
    fx.AttachEditor(editor);
    // Clearing drops the normalized values that AttachEditor pushed, so only the refresh is
    // checked.
    editor->applied.clear();

    fx.RefreshEditorControls();
    ASSERT_EQ(editor->applied.size(), 5u);
    const double expected[] = {0.5, 5.0, 0.5, 0.5, 1.0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(editor->applied[i].index, i);
        EXPECT_EQ(editor->applied[i].value, expected[i]);
        EXPECT_FALSE(editor->applied[i].isNormalized);
    }
}

TEST(EffectBase, SmallHooksAndSetters)
{
    TestEffect fx(FiveParameters());
    fx.ChangeSampleRate(96000.0);
    EXPECT_EQ(fx.SampleRate(), 96000.0);
    fx.SetLatency(64);
    EXPECT_EQ(fx.latency, 64);

    IMidiMessage m;
    m.offset = 17;
    m.status = 0x90;
    m.data1 = 60;
    m.data2 = 100;
    // The base handler passes the message on as it is, so all four fields match what midiSent
    // recorded.
    fx.HandleMidiMessage(m);
    ASSERT_EQ(fx.midiSent.size(), 1u);
    EXPECT_EQ(fx.midiSent[0].offset, 17);
    EXPECT_EQ(fx.midiSent[0].status, 0x90);
    EXPECT_EQ(fx.midiSent[0].data1, 60);
    EXPECT_EQ(fx.midiSent[0].data2, 100);

    // The base knows no note names. It fails, empties a given buffer, and accepts a null buffer
    // with size zero.
    char note[16] = "C4";
    EXPECT_FALSE(fx.GetNoteName(60, note, sizeof note));
    EXPECT_STREQ(note, "");
    EXPECT_FALSE(fx.GetNoteName(60, nullptr, 0));
}

TEST(EffectBase, BaseHooksLeaveTheLockFree)
{
    TestEffect fx(FiveParameters());
    fx.ResetAudioState();
    fx.ActiveChanged(true);
    fx.ParameterChanged(0);
    LockProbe probe(fx.Lock());
    probe.Finish(); // would hang if any of them had kept the lock
    EXPECT_TRUE(probe.Entered());
}

TEST(EffectLock, IsRecursiveAndExcludesOtherThreads)
{
    IEffectLock lock;
    lock.Enter();
    lock.Enter(); // the same thread may take it again
    {
        // The probe tries to enter from another thread and stays out while this thread holds the
        // lock.
        LockProbe probe(lock);
        EXPECT_TRUE(probe.KeptOut());
        lock.Leave();
        EXPECT_TRUE(probe.KeptOut()) << "one release of two must not free the lock";
        lock.Leave();
        probe.Finish();
        EXPECT_TRUE(probe.Entered());
    }
}

TEST(EffectLock, ScopeReleasesOnEveryWayOut)
{
    IEffectLock lock;
    // Scope's destructor releases the lock on both return paths. If either path left an entry
    // behind, the probe below could never get in.
    auto leaveEarly = [&](bool early) {
        IEffectLock::Scope hold(lock);
        if (early) return 1;
        return 2;
    };
    leaveEarly(true);
    leaveEarly(false);
    LockProbe probe(lock);
    probe.Finish();
    EXPECT_TRUE(probe.Entered());
}
