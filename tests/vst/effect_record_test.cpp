// The effect record a host receives from the entry point.
#include "VstTestHost.h"

#include <gtest/gtest.h>

namespace {

TEST(EffectRecord, DescribesTheAmplifier)
{
    RecordingHost host;
    const int before = RecordingHost::unattributedCalls.load();
    PluginInstance plugin(&host);
    AEffect* e = plugin.effect;
    ASSERT_NE(e, nullptr);
    // The entry point only builds the instance; the host hears nothing until effOpen.
    EXPECT_EQ(RecordingHost::unattributedCalls.load(), before);

    EXPECT_EQ(e->magic, 0x56737450); // 'VstP'
    EXPECT_EQ(e->numPrograms, 16);
    EXPECT_EQ(e->numParams, 5);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    // CanMono | CanReplacing | CanDoubleReplacing, plus HasEditor once an editor is attached.
    const bool hasEditor = plugin.Amp().Editor() != nullptr;
    EXPECT_EQ(e->flags, 0x1018 | (hasEditor ? effFlagsHasEditor : 0));
    EXPECT_EQ(e->resvd1, 0);
    EXPECT_EQ(e->resvd2, 0);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->realQualities, 0);
    EXPECT_EQ(e->offQualities, 0);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_EQ(e->version, 10300);
    EXPECT_EQ(e->uniqueID, 0x546E776C); // 'Tnwl'
    EXPECT_EQ(e->object, static_cast<void*>(EffectFromRecord(e)));
    EXPECT_NE(e->object, nullptr);
    EXPECT_NE(e->dispatcher, nullptr);
    EXPECT_NE(e->process, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->processDoubleReplacing, nullptr);
    EXPECT_NE(e->setParameter, nullptr);
    EXPECT_NE(e->getParameter, nullptr);
    for (char byte : e->future) EXPECT_EQ(byte, 0);
}

TEST(EffectRecord, UserFieldIsLeftToTheHost)
{
    AEffect* e = VSTPluginMain(nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->user, nullptr);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}

TEST(EffectRecord, EachCallMakesItsOwnInstance)
{
    PluginInstance a, b;
    ASSERT_TRUE(a.effect && b.effect);
    EXPECT_NE(a.effect, b.effect);
    EXPECT_NE(a.effect->object, b.effect->object);

    // Separate state: a change in one leaves the other alone.
    a.Set(0, 0.125f);
    EXPECT_EQ(a.Get(0), 0.125f);
    EXPECT_EQ(b.Get(0), 0.5f);
}

} // namespace
