// An instance as the host library holds it: creation, the helpers' opcodes and
// arguments, chunks, the editor, the process calls and the order of closing.
#include "FakeEffect.h"
#include "Host.h"
#include "Instance.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Entry points that break the rules in one way each.
AEffect* NoRecordEntry(audioMasterCallback) { return nullptr; }

// Holds the last rejected record so the test can free it, because Create must not close a record
// it refused.
FakeEffect* lastBroken = nullptr;
std::vector<Dispatched> brokenJournal;

// A wrong magic number with a journal attached, so any dispatcher call on the rejected record
// would show up.
AEffect* BadMagicEntry(audioMasterCallback host)
{
    lastBroken = new FakeEffect(host);
    lastBroken->journal = &brokenJournal;
    lastBroken->effect.magic = FourCharCode('V', 's', 't', 'X');
    return &lastBroken->effect;
}

AEffect* NoDispatcherEntry(audioMasterCallback host)
{
    lastBroken = new FakeEffect(host);
    lastBroken->effect.dispatcher = nullptr;
    return &lastBroken->effect;
}

// A refused Create leaves no record and an error that names the problem. Dispatch then returns 0
// and Close is harmless. For a record that was returned but rejected, the dispatcher is never
// called, not even with effClose, and the record is never routed.
TEST(Instance, CreateRefusesBrokenEntryPoints)
{
    struct Case {
        vsthost::EntryProc entry;
        const char* says;
        bool leavesRecord;
    };
    const Case cases[] = {
        {nullptr, "no entry point", false},
        {&NoRecordEntry, "returned no effect", false},
        {&BadMagicEntry, "without the VST 2 magic 'VstP' (found 0x56737458)", true},
        {&NoDispatcherEntry, "without a dispatcher", true},
    };
    vsthost::Host host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        lastBroken = nullptr;
        brokenJournal.clear();
        vsthost::Instance instance;
        EXPECT_FALSE(instance.Create(c.entry, &host));
        EXPECT_NE(instance.Error().find(c.says), std::string::npos) << instance.Error();
        EXPECT_EQ(instance.Effect(), nullptr);
        EXPECT_EQ(instance.Dispatch(effGetProgram), 0);
        instance.Close();
        if (c.leavesRecord) {
            ASSERT_NE(lastBroken, nullptr);
            EXPECT_TRUE(brokenJournal.empty()) << "an untrustworthy record must not be called";
            // Not routed: its requests reach no host.
            lastBroken->Ask(audioMasterAutomate);
            EXPECT_EQ(host.Traffic().Count(), 0u);
            delete lastBroken;
        }
    }
}

// An instance of the quiet fake, its dispatcher calls journaled.
class JournaledInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Created without a host. The journal is attached only after Create, so the journal sees
        // only calls made by the tests.
        ASSERT_TRUE(instance.Create(&QuietEntry, nullptr));
        fake = &FakeEffect::Of(instance.Effect());
        fake->journal = &journal;
    }
    std::vector<VstInt32> Opcodes() const
    {
        std::vector<VstInt32> codes;
        for (const Dispatched& d : journal) codes.push_back(d.opcode);
        return codes;
    }

    std::vector<Dispatched> journal; // declared first: written to until the instance is closed
    vsthost::Instance instance;
    FakeEffect* fake = nullptr;
};

// Each helper sends exactly one dispatcher call. Resume and Suspend both send effMainsChanged,
// with value 1 and 0. A boolean travels as value 1, and the sample rate travels in opt.
TEST_F(JournaledInstance, HelpersSendTheirOpcodesAndArguments)
{

    struct Case {
        const char* name;
        std::function<void()> call;
        VstInt32 opcode, index;
        VstIntPtr value;
        float opt;
    };
    const Case cases[] = {
        {"Open", [&] { instance.Open(); }, effOpen, 0, 0, 0.0f},
        {"SetSampleRate", [&] { instance.SetSampleRate(48000.0f); }, effSetSampleRate, 0, 0, 48000.0f},
        {"SetBlockSize", [&] { instance.SetBlockSize(256); }, effSetBlockSize, 0, 256, 0.0f},
        {"SetProcessPrecision", [&] { instance.SetProcessPrecision(true); }, effSetProcessPrecision, 0, 1, 0.0f},
        {"Resume", [&] { instance.Resume(); }, effMainsChanged, 0, 1, 0.0f},
        {"Suspend", [&] { instance.Suspend(); }, effMainsChanged, 0, 0, 0.0f},
        {"StartProcess", [&] { instance.StartProcess(); }, effStartProcess, 0, 0, 0.0f},
        {"StopProcess", [&] { instance.StopProcess(); }, effStopProcess, 0, 0, 0.0f},
        {"SetProgram", [&] { instance.SetProgram(3); }, effSetProgram, 0, 3, 0.0f},
        {"IdleEditor", [&] { instance.IdleEditor(); }, effEditIdle, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        c.call();
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_EQ(journal[0].opcode, c.opcode);
        EXPECT_EQ(journal[0].index, c.index);
        EXPECT_EQ(journal[0].value, c.value);
        EXPECT_EQ(journal[0].opt, c.opt);
    }
    // SetProgram(3) stored 3 in the fake, and Program reads it back through effGetProgram.
    EXPECT_EQ(instance.Program(), 3);

    // The fake prints the opcode and index it received, so each expected text ties a helper to its
    // opcode and to the index it passes on.
    const struct {
        std::string got, expected;
    } texts[] = {
        {instance.EffectName(), "text 45"},           {instance.VendorString(), "text 47"},
        {instance.ProductString(), "text 48"},        {instance.ProgramName(), "text 5"},
        {instance.ProgramNameIndexed(9), "text 29/9"}, {instance.ParameterName(1), "text 8/1"},
        {instance.ParameterDisplay(2), "text 7/2"},    {instance.ParameterLabel(3), "text 6/3"},
    };
    for (const auto& t : texts) EXPECT_EQ(t.got, t.expected);

    // Parameters go through the record's own function pointers, not the dispatcher.
    instance.SetParameter(2, 0.75f);
    EXPECT_EQ(instance.GetParameter(2), 0.75f);
}

TEST_F(JournaledInstance, ChunksAreCopiedBothWays)
{
    FakeEffect& fake = *this->fake;

    EXPECT_TRUE(instance.GetChunk(true).empty()) << "a plug-in without a chunk";
    fake.chunk = {1, 2, 3, 4, 5};
    const std::vector<std::uint8_t> program = instance.GetChunk(true);
    const std::vector<std::uint8_t> bank = instance.GetChunk(false);
    fake.chunk.assign(5, 0); // the plug-in's buffer changes; the copies do not
    EXPECT_EQ(program, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(bank, program);
    // journal[0] is the empty read at the start. A program read sends index 1 and a bank read
    // sends index 0.
    EXPECT_EQ(journal[1].index, 1);
    EXPECT_EQ(journal[2].index, 0);

    EXPECT_TRUE(instance.SetChunk({9, 8, 7}, true));
    EXPECT_EQ(fake.received, (std::vector<std::uint8_t>{9, 8, 7}));
    EXPECT_EQ(fake.receivedIndex, 1);
    // The chunk's size travels as value. An empty chunk still reaches the plug-in with index 0,
    // but the plug-in's 0 answer makes SetChunk return false.
    EXPECT_EQ(journal.back().value, 3);
    EXPECT_FALSE(instance.SetChunk({}, false));
    EXPECT_EQ(fake.receivedIndex, 0);
}

TEST_F(JournaledInstance, EditorRectAndWindow)
{
    FakeEffect& fake = *this->fake;

    // With no editor, EditorRect returns false and does not touch rect.
    ERect rect{-1, -1, -1, -1};
    EXPECT_FALSE(instance.EditorRect(rect));
    EXPECT_EQ(rect.bottom, -1) << "left alone without an editor";
    EXPECT_FALSE(instance.OpenEditor(nullptr));

    fake.hasEditor = true;
    ASSERT_TRUE(instance.EditorRect(rect));
    // The ERect fields are top, left, bottom, right, so the fake's 357 and 432 are its bottom and
    // right.
    EXPECT_EQ(rect.bottom, 357);
    EXPECT_EQ(rect.right, 432);
    int window = 0;
    EXPECT_TRUE(instance.OpenEditor(&window));
    EXPECT_EQ(journal.back().opcode, effEditOpen);
    // The window handle goes to the plug-in unchanged as ptr.
    EXPECT_EQ(journal.back().ptr, &window);
    instance.CloseEditor();
    EXPECT_EQ(journal.back().opcode, effEditClose);
}

TEST_F(JournaledInstance, CloseUndoesWhatItStartedInReverseOrder)
{
    fake->hasEditor = true;
    instance.Open();
    instance.Resume();
    instance.StartProcess();
    instance.OpenEditor(nullptr);
    journal.clear();
    instance.Close();
    // Close undoes the steps in reverse order: editor, processing, then mains off with value 0,
    // and finally effClose.
    EXPECT_EQ(Opcodes(), (std::vector<VstInt32>{effEditClose, effStopProcess, effMainsChanged, effClose}));
    EXPECT_EQ(journal[2].value, 0);
    EXPECT_EQ(instance.Effect(), nullptr);

    // What was already undone is not undone again; a second Close does nothing.
    ASSERT_TRUE(instance.Create(&QuietEntry, nullptr));
    // The previous fake deleted itself on effClose, so the new record needs the journal attached
    // again.
    FakeEffect::Of(instance.Effect()).journal = &journal;
    instance.Resume();
    instance.Suspend();
    journal.clear();
    instance.Close();
    instance.Close();
    // Suspend already undid Resume, so only effClose is sent, and the second Close sends nothing.
    EXPECT_EQ(Opcodes(), (std::vector<VstInt32>{effClose}));
}

TEST(Instance, ProcessHelpersCallTheMatchingFunction)
{
    vsthost::Instance instance;
    ASSERT_TRUE(instance.Create(&QuietEntry, nullptr));
    AEffect& effect = *instance.Effect();
    float fin[2][3] = {{1, 2, 3}, {4, 5, 6}}, fout[2][3] = {{1, 1, 1}, {1, 1, 1}};
    double din[2][3] = {{1, 2, 3}, {4, 5, 6}}, dout[2][3] = {};
    float* fi[2] = {fin[0], fin[1]};
    float* fo[2] = {fout[0], fout[1]};
    double* di[2] = {din[0], din[1]};
    double* dd[2] = {dout[0], dout[1]};

    EXPECT_TRUE(instance.CanReplace() && instance.CanDoubleReplace() && instance.CanAccumulate());
    ASSERT_TRUE(instance.ProcessAccumulating(fi, fo, 3));
    // Accumulating adds the input to the output: 1 + 6 = 7. Replacing then doubles it, 2 × 6 = 12.
    // Double replacing triples it, 3 × 2 = 6.
    EXPECT_EQ(fout[1][2], 7.0f);
    ASSERT_TRUE(instance.ProcessReplacing(fi, fo, 3));
    EXPECT_EQ(fout[1][2], 12.0f);
    ASSERT_TRUE(instance.ProcessDoubleReplacing(di, dd, 3));
    EXPECT_EQ(dout[0][1], 6.0);

    // A function without its flag is not offered; a missing one is not called.
    effect.flags = 0;
    EXPECT_FALSE(instance.CanReplace() || instance.CanDoubleReplace());
    effect.process = nullptr;
    effect.processReplacing = nullptr;
    effect.processDoubleReplacing = nullptr;
    EXPECT_FALSE(instance.CanAccumulate());
    // With the pointers null, each helper returns false instead of calling.
    EXPECT_FALSE(instance.ProcessAccumulating(fi, fo, 3));
    EXPECT_FALSE(instance.ProcessReplacing(fi, fo, 3));
    EXPECT_FALSE(instance.ProcessDoubleReplacing(di, dd, 3));
}

} // namespace
