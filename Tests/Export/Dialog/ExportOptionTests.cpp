// The export settings record: the defaults the dialog starts from, the loudness
// slider's mapping, the values derived for the jobs, and the listener walk.

#include <gtest/gtest.h>

#include "Export/Dialog/ExportOption.h"

using namespace Brevane;

// The id of -1 stands for no mixer here: it is the one case with transferToKettora off. The file
// format follows the id as well: 1 selects format 0, while 0 and -1 select format 1. The remaining
// fields must come out the same for all three ids, so they are checked inside the loop against
// fixed values.
TEST (ExportOption, DefaultsFollowTheConnectedMixer)
{
    struct Case { int modelId; int polyFileFormat; bool transferToKettora; };
    const Case cases[] = { { -1, 1, false }, { 0, 1, true }, { 1, 0, true } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.modelId);
        auto o = ExportOption::createDefault (c.modelId);
        EXPECT_EQ (o.polyFileFormat, c.polyFileFormat);
        EXPECT_EQ (o.transferToKettora, c.transferToKettora);

        EXPECT_EQ (o.exportType, 0);
        EXPECT_EQ (o.stereoMixFormat, 0);
        EXPECT_EQ (o.videoSize, 0);
        EXPECT_EQ (o.sampleRate, 44100.0);
        EXPECT_EQ (o.bitDepth, 16);
        EXPECT_EQ (o.mp3BitRate, 256);
        EXPECT_EQ (o.mp4AudioBitRate, 192);
        EXPECT_TRUE (o.pictureURL.isEmpty());
        EXPECT_TRUE (o.loudnessNormalization);
        EXPECT_EQ (o.loudnessLevel, -15.0);
    }
}

TEST (ExportOption, LoudnessSliderMapsPositionsToLevels)
{
    struct Case { double position; double level; const char* text; };
    // The mapping is position / 10 - 25, with the position held to 0..130 first. So 87 gives 8.7 -
    // 25 = -16.3, 140 is treated as 130 and gives -12.0, and -5 is treated as 0 and gives -25.0.
    const Case cases[] = { { 0, -25.0, "-25.0 LUFS" }, { 100, -15.0, "-15.0 LUFS" }, { 130, -12.0, "-12.0 LUFS" },
                           { 87, -16.3, "-16.3 LUFS" }, { 140, -12.0, "-12.0 LUFS" }, { -5, -25.0, "-25.0 LUFS" } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        // The level is compared with a tolerance because tenths such as -16.3 have no exact binary
        // form. The text is rounded to one decimal, so it can be compared exactly.
        EXPECT_NEAR (ExportOptionValues::loudnessLevelForSliderPosition (c.position), c.level, 1e-9);
        EXPECT_EQ (ExportOptionValues::loudnessTextForSliderPosition (c.position), juce::String (c.text));
    }

    // The inverse mapping is (level + 25) * 10: -23.5 gives 1.5 * 10 = 15.
    EXPECT_NEAR (ExportOptionValues::sliderPositionForLoudnessLevel (-15.0), 100.0, 1e-9);
    EXPECT_NEAR (ExportOptionValues::sliderPositionForLoudnessLevel (-23.5), 15.0, 1e-9);
}

TEST (ExportOption, DerivedRenderValues)
{
    struct Case { int exportType; double rate; int depth; double renderRate; int renderDepth; };
    // Type 1 renders at 48 kHz and 24 bit whatever the record holds, so 44100/16 goes in and
    // 48000/24 comes out. Types 0 and 2 pass the chosen rate and depth through unchanged.
    const Case cases[] = { { 0, 44100.0, 16, 44100.0, 16 }, { 0, 48000.0, 24, 48000.0, 24 },
                           { 1, 44100.0, 16, 48000.0, 24 }, { 2, 44100.0, 16, 44100.0, 16 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.exportType);
        ExportOption o;
        o.exportType = c.exportType;
        o.sampleRate = c.rate;
        o.bitDepth = c.depth;
        EXPECT_EQ (getRenderSampleRate (o), c.renderRate);
        EXPECT_EQ (getRenderBitDepth (o), c.renderDepth);
    }

    EXPECT_EQ (getVideoFrameSize (0), juce::Rectangle<int> (640, 360));
    EXPECT_EQ (getVideoFrameSize (1), juce::Rectangle<int> (720, 480));
    EXPECT_EQ (getVideoFrameSize (2), juce::Rectangle<int> (1280, 720));
    // 4 GiB less 1 MiB: 4294967296 - 1048576.
    EXPECT_EQ (maxPolyFilePartSize, 4293918720LL);
}

namespace
{
    struct CountingListener  : public ExportOptionUpdateService::Listener
    {
        CountingListener (ExportOptionUpdateService& s, juce::StringArray& l, juce::String n, bool removeSelf = false)
            : service (s), log (l), name (std::move (n)), removesItself (removeSelf) {}

        void exportOptionUpdated (const ExportOption& o) override
        {
            // Each call leaves one entry such as "c:2", so the log shows both the order of the
            // walk and the option value the listener was handed.
            log.add (name + ":" + juce::String (o.exportType));

            // Shrinks the service's list from inside its own walk, which is the case the walk has
            // to survive without skipping or repeating a neighbour.
            if (removesItself)
                service.removeListener (this);
        }

        ExportOptionUpdateService& service;
        juce::StringArray& log;
        juce::String name;
        bool removesItself;
    };
}

TEST (ExportOptionUpdateService, TellsEveryListenerLastFirstEvenWhenOneRemovesItself)
{
    ExportOptionUpdateService service;
    juce::StringArray log;
    CountingListener a (service, log, "a"), b (service, log, "b", true), c (service, log, "c");

    service.addListener (&a);
    service.addListener (&b);
    // The second add of b must not register it twice, and the null must not enter the list, where
    // the walk would call through it.
    service.addListener (&b);
    service.addListener (nullptr);
    service.addListener (&c);

    service.option.exportType = 2;
    service.notifyListeners();
    // The walk runs from the last added to the first. b drops out during its own call, yet a,
    // which comes after it in the walk, is still told.
    EXPECT_EQ (log.joinIntoString (" "), "c:2 b:2 a:2");

    log.clear();
    service.notifyListeners();
    EXPECT_EQ (log.joinIntoString (" "), "c:2 a:2");

    service.removeListener (&a);
    // Removing a listener that is no longer registered has to leave the others in place.
    service.removeListener (&a);
    log.clear();
    service.notifyListeners();
    EXPECT_EQ (log.joinIntoString (" "), "c:2");
}
