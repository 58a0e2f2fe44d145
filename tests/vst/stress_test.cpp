// Several host threads on the plug-in at once: audio, automation and dispatcher
// traffic on one instance, and instances created and closed from several
// threads. Bounded work, so it finishes in well under a second natively and in a
// few seconds under ThreadSanitizer.
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Collects failures seen on worker threads; reported on the main thread.
class Problems {
public:
    // Under the mutex, only the first 20 messages are kept, so the report stays short. Every call
    // still increments the atomic count, which Count reads without taking the lock.
    void Add(const std::string& what)
    {
        std::lock_guard<std::mutex> hold(mutex);
        if (list.size() < 20) list.push_back(what);
        ++count;
    }
    std::string Report() const
    {
        std::string text;
        for (const std::string& s : list) text += s + "\n";
        return text;
    }
    int Count() const { return count.load(); }

private:
    mutable std::mutex mutex;
    std::vector<std::string> list;
    std::atomic<int> count{0};
};

// Releases every waiting thread at once, so they really overlap.
class StartGate {
public:
    // The thread spins with yield until Open. The acquire load pairs with Open's release store.
    void Wait() const
    {
        while (!open.load(std::memory_order_acquire)) std::this_thread::yield();
    }
    void Open() { open.store(true, std::memory_order_release); }

private:
    std::atomic<bool> open{false};
};

VstIntPtr Call(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
               float opt = 0.0f)
{
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

bool InRange(float normalised) { return !std::isnan(normalised) && normalised >= 0.0f && normalised <= 1.0f; }

TEST(Stress, AudioAutomationAndDispatcherOnOneInstance)
{
    constexpr int kFrames = 128;
    // kMaxBlocks stops the audio thread even if automation never reports that it is done.
    constexpr int kMinBlocks = 400, kMaxBlocks = 20000;
    constexpr int kAutomationRounds = 2000;
    constexpr int kDispatcherRounds = 400;
    const float finalValues[5] = {0.125f, 0.875f, 0.25f, 0.625f, 0.0f};

    // A null callback means this instance has no host to call.
    AEffect* e = VSTPluginMain(nullptr);
    ASSERT_NE(e, nullptr);
    Call(e, effOpen);
    Call(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Call(e, effSetBlockSize, 0, kFrames);
    Call(e, effMainsChanged, 0, 1);

    Problems problems;
    StartGate gate;
    std::atomic<bool> dispatcherDone{false}, automationDone{false};
    std::atomic<int> blocks{0};

    // (a) The host's audio thread: runs at least kMinBlocks and keeps going while
    // the automation thread finishes, so the final values land during audio.
    std::thread audio([&] {
        std::vector<float> in0 = TestSignal(kFrames, 0), in1 = TestSignal(kFrames, 1);
        std::vector<float> out0(kFrames), out1(kFrames);
        float* inputs[2] = {in0.data(), in1.data()};
        float* outputs[2] = {out0.data(), out1.data()};
        gate.Wait();
        for (int b = 0; b < kMaxBlocks; ++b) {
            // The loop stops only once the minimum number of blocks has run and automation has
            // finished, so the final writes overlap audio.
            if (b >= kMinBlocks && automationDone.load()) break;
            e->processReplacing(e, inputs, outputs, kFrames);
            for (int k = 0; k < kFrames; ++k)
                if (!std::isfinite(out0[k]) || out0[k] != out1[k]) {
                    problems.Add("audio: bad sample in block " + std::to_string(b));
                    break;
                }
            blocks.fetch_add(1);
        }
    });

    // (b) Automation on all five parameters; every value read back is in range.
    std::thread automation([&] {
        gate.Wait();
        for (int i = 0; i < kAutomationRounds; ++i) {
            const int index = i % 5;
            // Values step through multiples of 0.01 up to 1.0. For example, i = 3 writes (111 %
            // 101) / 100 = 0.10 to index 3. The read is taken from a different index, (i + 2) % 5.
            e->setParameter(e, index, static_cast<float>((i * 37) % 101) / 100.0f);
            const float read = e->getParameter(e, (i + 2) % 5);
            if (!InRange(read)) problems.Add("automation: read " + std::to_string(read));
        }
        // The last word on every parameter, once nothing else writes them.
        while (!dispatcherDone.load()) std::this_thread::yield();
        for (int round = 0; round < 3; ++round)
            for (int index = 0; index < 5; ++index) e->setParameter(e, index, finalValues[index]);
        automationDone.store(true);
    });

    // (c) The host's user-interface thread: programs, chunks and texts.
    std::thread dispatcher([&] {
        gate.Wait();
        char text[64];
        for (int i = 0; i < kDispatcherRounds; ++i) {
            // Seven kinds of request are taken in turn, so each comes up about 57 times in 400
            // rounds.
            switch (i % 7) {
            case 0:
                Call(e, effSetProgram, 0, i % 16);
                if (const VstIntPtr p = Call(e, effGetProgram); p < 0 || p > 15)
                    problems.Add("dispatcher: program " + std::to_string(static_cast<long long>(p)));
                break;
            case 1:
            case 2: {
                // Cases 1 and 2 give kinds 1 and 0, so both chunk kinds are read and written back.
                const VstInt32 kind = i % 2; // bank and program chunks
                void* data = nullptr;
                const VstIntPtr size = Call(e, effGetChunk, kind, 0, &data);
                if (size != 48 || !data) {
                    problems.Add("dispatcher: chunk size " + std::to_string(static_cast<long long>(size)));
                    break;
                }
                std::vector<std::uint8_t> copy(static_cast<std::uint8_t*>(data),
                                               static_cast<std::uint8_t*>(data) + size);
                for (int p = 0; p < 5; ++p) {
                    double v;
                    // The five doubles from byte 8 on must each lie in [0, 1]. They are copied out
                    // with memcpy because the offsets carry no alignment guarantee.
                    std::memcpy(&v, &copy[static_cast<std::size_t>(8 + 8 * p)], sizeof v);
                    if (std::isnan(v) || v < 0.0 || v > 1.0) problems.Add("dispatcher: stored " + std::to_string(v));
                }
                if (Call(e, effSetChunk, kind, size, copy.data()) != 1) problems.Add("dispatcher: chunk refused");
                break;
            }
            case 3:
                std::memset(text, '#', sizeof text);
                Call(e, effGetParamDisplay, i % 5, 0, text);
                // The display text must be terminated within its first 8 bytes.
                if (!std::memchr(text, '\0', 8)) problems.Add("dispatcher: display not terminated");
                break;
            case 4:
                Call(e, effGetParamName, i % 5, 0, text);
                // i % 17 reaches 16, one past the 16 programs, so an out-of-range name index is
                // requested too.
                Call(e, effGetProgramNameIndexed, i % 17, 0, text);
                break;
            case 5:
                // A reset while audio runs.
                Call(e, effSetSampleRate, 0, 0, nullptr, (i / 7) % 2 ? 48000.0f : 44100.0f);
                break;
            default:
                Call(e, effMainsChanged, 0, 0);
                Call(e, effMainsChanged, 0, 1);
                break;
            }
        }
        dispatcherDone.store(true);
    });

    gate.Open();
    // Joining in this order cannot hang: audio waits on automation, and automation waits on the
    // dispatcher.
    dispatcher.join();
    automation.join();
    audio.join();

    EXPECT_EQ(problems.Count(), 0) << problems.Report();
    EXPECT_GE(blocks.load(), kMinBlocks);
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(e->getParameter(e, index), finalValues[index]) << "parameter " << index << " lost its last value";
    Call(e, effClose);
}

TEST(Stress, InstancesCreatedAndClosedFromSeveralThreads)
{
    // Four threads create ten instances each, forty in total.
    constexpr int kThreads = 4, kPerThread = 10;
    std::vector<AEffect*> made(kThreads * kPerThread, nullptr);
    StartGate gate;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            gate.Wait();
            for (int j = 0; j < kPerThread; ++j) {
                AEffect* e = VSTPluginMain(nullptr);
                // Each thread writes only its own slots, t * 10 to t * 10 + 9, so the shared
                // vector needs no lock.
                made[static_cast<std::size_t>(t * kPerThread + j)] = e;
                if (!e) continue;
                // Open and reset touch the noise seed every instance shares.
                Call(e, effOpen);
                Call(e, effSetSampleRate, 0, 0, nullptr, 44100.0f + 100.0f * static_cast<float>(t));
                Call(e, effSetBlockSize, 0, 64);
                std::vector<float> buffer = TestSignal(64, t);
                // One buffer serves as both channels of input and output, so the block is
                // processed in place.
                float* io[2] = {buffer.data(), buffer.data()};
                e->processReplacing(e, io, io, 64);
            }
        });
    gate.Open();
    for (std::thread& t : threads) t.join();

    std::set<AEffect*> records;
    std::set<void*> objects;
    for (AEffect* e : made) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->magic, kEffectMagic);
        records.insert(e);
        objects.insert(e->object);
    }
    // Forty distinct records and forty distinct objects show that no two creations returned the
    // same instance.
    EXPECT_EQ(records.size(), made.size());
    EXPECT_EQ(objects.size(), made.size());

    // Closing, several threads at once as well.
    StartGate closeGate;
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            closeGate.Wait();
            // Each thread closes the ten instances it created.
            for (int j = 0; j < kPerThread; ++j) Call(made[static_cast<std::size_t>(t * kPerThread + j)], effClose);
        });
    closeGate.Open();
    for (std::thread& t : threads) t.join();
}

} // namespace
