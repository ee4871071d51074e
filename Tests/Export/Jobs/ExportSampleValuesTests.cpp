// 24-bit material exported at 24 bits comes out sample for sample as it went in,
// through every export that writes it: the stereo mix, the per-track files and
// the multichannel file, the top half of the range included.

#include "ExportJobFixture.h"
#include "Engine/core/BackgroundJobManager.h"
#include "Export/Jobs/PolyFileExportJob.h"
#include "Export/Jobs/StereoMixExportJob.h"
#include "Export/Jobs/WavFilesExportJob.h"

namespace voxlane_test
{
namespace
{

using namespace Brevane;

constexpr double fullScale = 8388608.0;     // 2^23

/** Values over the whole 24-bit range: both extremes, every power of two with its
    neighbours, and random values, most of them in the top half. */
std::vector<int> valuesOverTheRange (int count)
{
    std::vector<int> values { 8388607, -8388608, 8388606, -8388607, 4194304, 4194303, -4194304, -4194305, 0, 1, -1 };

    for (int bit = 1; bit < 23; ++bit)
        for (int v : { (1 << bit) - 1, 1 << bit, (1 << bit) + 1 })
            values.insert (values.end(), { v, -v });

    juce::Random random (24);

    while ((int) values.size() < count)
        values.push_back (random.nextInt (juce::Range<int> (-8388608, 8388608)));

    return values;
}

/** A 24-bit mono WAV of the values, its bytes written here rather than by any writer under test. */
juce::File write24BitWav (const juce::File& file, const std::vector<int>& values)
{
    juce::MemoryBlock data (values.size() * 3);
    auto* bytes = static_cast<juce::uint8*> (data.getData());

    for (auto v : values)
    {
        *bytes++ = (juce::uint8) (v & 0xff);
        *bytes++ = (juce::uint8) ((v >> 8) & 0xff);
        *bytes++ = (juce::uint8) ((v >> 16) & 0xff);
    }

    RawWavHeader header;
    header.bitsPerSample = 24;
    return writeRawWav (file, header, data);
}

/** How many samples of the channel differ from the values, and the first that does. */
juce::String compareWithValues (const juce::AudioBuffer<float>& audio, int channel, const std::vector<int>& values)
{
    if (audio.getNumSamples() < (int) values.size())
        return "only " + juce::String (audio.getNumSamples()) + " samples";

    int wrong = 0;
    juce::String first;

    for (size_t i = 0; i < values.size(); ++i)
    {
        auto value = (double) audio.getSample (channel, (int) i) * fullScale;

        if (value != (double) values[i])
        {
            if (wrong++ == 0)
                first = "sample " + juce::String ((int) i) + ": " + juce::String (value) + " for " + juce::String (values[i]);
        }
    }

    return wrong == 0 ? juce::String() : juce::String (wrong) + " differ, first " + first;
}

struct ExportSampleValuesTest  : public ::testing::Test, public ExportJobFixture
{
    ExportSampleValuesTest()
    {
        auto track = edit->insertNewAudioTrack ("Host");
        track->insertWaveClip ("Host", write24BitWav (folder.getChildFile ("sources/host.wav"), values),
                               { { 0.0, (double) values.size() / 48000.0 }, 0.0 }, false);
    }

    const std::vector<int> values = valuesOverTheRange (48000);
};

TEST_F (ExportSampleValuesTest, TwentyFourBitSourcesComeOutOfEveryExportUnchanged)
{
    struct Output
    {
        const char* file;
        int channel;
    };

    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<IExportJobBase> (const juce::File& folder)> makeJob;
        std::vector<Output> outputs;        // each the one track's source
    };

    auto option = [] (int type)
    {
        ExportOption o;
        o.exportType = type;
        o.sampleRate = 48000.0;
        o.bitDepth = 24;
        o.loudnessNormalization = false;
        return o;
    };

    const Case cases[] =
    {
        { "stereo mix",
          [&] (const juce::File& f) { return std::make_unique<StereoMixExportJob> (*edit, juce::URL (f.getChildFile ("Show.wav")), option (ExportOption::stereoMix)); },
          { { "Show.wav", 0 }, { "Show.wav", 1 } } },

        { "per-track files",
          [&] (const juce::File& f) { return std::make_unique<WavFilesExportJob> (*edit, juce::URL (f), option (ExportOption::wavFiles), "Show"); },
          { { "Show - Host.wav", 0 } } },

        // The Lite layout of a one-track edit: the track, then the mix.
        { "multichannel file",
          [&] (const juce::File& f)
          {
              auto o = option (ExportOption::polyFile);
              o.polyFileFormat = 0;
              return std::make_unique<PolyFileExportJob> (*edit, juce::URL (f.getChildFile ("Show.wav")), o);
          },
          { { "Show_01.wav", 0 }, { "Show_01.wav", 1 }, { "Show_01.wav", 2 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto out = folder.getChildFile (juce::File::createLegalFileName (c.name));
        out.createDirectory();

        auto job = c.makeJob (out);

        // The stereo mix runs on the engine's pool, the others on a thread of their own.
        if (auto* stereo = dynamic_cast<StereoMixExportJob*> (job.get()))
        {
            engine->getBackgroundJobs().addJob (stereo, false);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return job->finished.load(); }, 60000));
            engine->getBackgroundJobs().pool.removeJob (stereo, false, 10000);
        }
        else
        {
            run (*job);
        }

        ASSERT_EQ (job->getState(), ExportJobState::finished) << job->getErrorMessage();

        for (auto& o : c.outputs)
        {
            SCOPED_TRACE (::testing::Message() << o.file << ", channel " << o.channel + 1);
            auto audio = readWav (out.getChildFile (o.file));
            ASSERT_GT (audio.getNumChannels(), o.channel);
            auto differences = compareWithValues (audio, o.channel, values);
            EXPECT_TRUE (differences.isEmpty()) << differences;
        }
    }
}

} // namespace
} // namespace voxlane_test
