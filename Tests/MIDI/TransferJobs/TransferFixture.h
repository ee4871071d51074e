#pragma once

#include "MIDI/KettoraManager/LinkFixture.h"
#include "MIDI/TransferJobs/DeviceTransferJob.h"
#include "Support/TemporaryFolder.h"

namespace voxlane_test
{

/** A connected simulated mixer whose card jobs run on the engine's job pool
    while the test, on the message thread, handles what they post. */
struct TransferFixture  : public LinkFixture
{
    TransferFixture()
    {
        mixer.plugIn();
        tick();
        pump();
        listener.take();
        mixer.clearLog();
    }

    struct Run
    {
        juce::Result result { juce::Result::fail ("never completed") };
        std::vector<float> progress;
        juce::int64 lastProgressMs = 0, completedMs = 0, startedMs = 0;
        int completions = 0;
    };

    /** Runs the job as its starters do: callbacks set, queued on the engine's
        pool, removed from it once complete. */
    Run run (Brevane::DeviceTransferJob& job)
    {
        Run r;
        std::atomic<bool> done { false };
        r.startedMs = clock->getMilliseconds();

        job.progressCallback = [&] (float p)
        {
            r.progress.push_back (p);
            r.lastProgressMs = clock->getMilliseconds();
        };

        job.completionCallback = [&] (const juce::Result& result)
        {
            r.result = result;
            r.completedMs = clock->getMilliseconds();
            ++r.completions;
            done = true;
        };

        auto& jobs = engine->getBackgroundJobs();
        jobs.addJob (&job, false);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return done.load(); }, 60000));
        EXPECT_TRUE (jobs.pool.removeJob (&job, false, 10000));
        pump();
        return r;
    }

    bool deviceOpen()   { return audioDevices().getCurrentAudioDevice() != nullptr; }

    /** The card is back with the mixer, its volume gone, the audio device open again. */
    void expectCardHandedBack()
    {
        EXPECT_EQ (mixer.getCardState(), SimulatedMixer::Idle);
        EXPECT_FALSE (mixer.isVolumeShown());
        EXPECT_TRUE (manager->getDeviceRoot().isEmpty());
        EXPECT_TRUE (pumpMessagesUntil ([this] { return deviceOpen(); }));
    }

    juce::File card (const juce::String& path) const    { return mixer.getCardStore().getChildFile (path); }
};

/** Writes a file of this many bytes, each byte its position's low byte plus a seed. */
inline void writeBytes (const juce::File& file, int size, int seed = 0)
{
    juce::MemoryBlock data ((size_t) size);

    for (int i = 0; i < size; ++i)
        data[(size_t) i] = (char) (i + seed);

    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

/** A pad list of items, each an outnumber and a file name, in the mixer's layout. */
inline juce::String padListText (const std::vector<std::pair<int, juce::String>>& items)
{
    juce::String text = "<ppl>\r\n  <head>\r\n    <items>" + juce::String ((int) items.size()) + "</items>\r\n  </head>\r\n  <body>\r\n";

    for (auto& [number, name] : items)
        text << "    <item>\r\n      <outnumber>A" << juce::String (number).paddedLeft ('0', 3) << "</outnumber>\r\n"
             << "      <fname>" << name << "</fname>\r\n    </item>\r\n";

    return text + "  </body>\r\n</ppl>\r\n";
}

} // namespace voxlane_test
