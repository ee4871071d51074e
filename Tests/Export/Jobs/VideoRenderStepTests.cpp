// The MP4 export's two steps: the still picture with its caption, and the
// writer's run turned into the export's outcome.

#include <gtest/gtest.h>
#include <thread>

#include "Export/Jobs/VideoRenderStep.h"
#include "Support/MessagePump.h"
#include "Support/Mp4Probe.h"
#include "Support/TemporaryFolder.h"
#include "Support/WavFixtures.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace voxlane_test
{
namespace
{

using namespace Brevane;

// Checks createThumbnail and renderVideo by what they leave behind: pixels of the still,
// properties of the MP4, and the state and message of the returned status. The thumbnail tests
// call their function directly. The render tests take a parameter set from the fixture, run the
// step on a worker thread while the test thread pumps messages, and read the status and the
// recorded progress once the worker has been joined. ScriptedWriter replaces the real writer where
// a test needs a chosen ending or an out-of-range progress.
juce::File writePicture (const juce::File& file, int width, int height, juce::Colour colour)
{
    juce::Image picture (juce::Image::ARGB, width, height, true);
    juce::Graphics (picture).fillAll (colour);
    // FileOutputStream appends to a file that exists, so an older picture would stay in front of
    // the new bytes and be the one decoded.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return file;
}

/** The thumbnail read back, and its file removed. */
juce::Image takeThumbnail (const juce::URL& url)
{
    const auto file = url.getLocalFile();
    EXPECT_TRUE (file.getFileName().endsWith ("thumbnail.png")) << file.getFullPathName();
    const auto image = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();
    return image;
}

/** The box holding the pixels brighter than the level, in the rows given. */
juce::Rectangle<int> findBright (const juce::Image& image, int fromRow, int toRow, int level = 200)
{
    // Stays empty when no pixel passes the level, which callers test with isEmpty. toRow is
    // exclusive, so passing the image height covers the last row.
    juce::Rectangle<int> box;

    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() * 255.0f > (float) level)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });

    return box;
}

TEST (VideoThumbnail, FitsThePictureOnABlackFrameOfTheVideoSize)
{
    TemporaryFolder folder;
    // At 4:3 the picture is narrower than the 16:9 frame, so the height limits the scale (720 /
    // 3000 = 0.24) and the bars fall left and right.
    const auto picture = writePicture (folder.getChildFile ("wide.png"), 4000, 3000, juce::Colour (0xffff0000));

    const auto image = takeThumbnail (createThumbnail (juce::URL (picture), {}, 2));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1280);
    EXPECT_EQ (image.getHeight(), 720);

    // 4000 x 3000 scaled to 960 x 720 at x 160.
    const struct { int x; bool red; } columns[] = { { 10, false }, { 158, false }, { 162, true }, { 640, true },
                                                    { 1118, true }, { 1122, false }, { 1270, false } };
    // The right edge lies at 160 + 960 = 1120. Both edges are probed two pixels to either side,
    // which leaves out the columns where scaling may blend red into black.
    for (auto& c : columns)
    {
        SCOPED_TRACE (c.x);
        // Row 500 is far below the caption's band at the top, whose bright pixels would upset the
        // green check.
        const auto pixel = image.getPixelAt (c.x, 500);
        EXPECT_EQ (pixel.getRed() > 200, c.red);
        EXPECT_LT (pixel.getGreen(), 10);
        // A transparent black bar would pass the two colour checks, so opacity is tested as well.
        EXPECT_EQ (pixel.getAlpha(), 255);
    }
}

TEST (VideoThumbnail, PutsTheCaptionAtTheTopRight)
{
    // The right edge is 99.5 % of the width less the margin: 636.8 - 4 = 632.8 for the small frame
    // and 1273.6 - 7 = 1266.6 for the large one.
    const struct { int videoSize, width, height; float right; int margin; } cases[] = {
        { 0, 640, 360, 640 * 0.995f - 4, 4 },
        { 2, 1280, 720, 1280 * 0.995f - 7, 7 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.videoSize);

        // No picture: a black frame with the caption only.
        const auto image = takeThumbnail (createThumbnail (juce::URL(), {}, c.videoSize));
        ASSERT_EQ (image.getWidth(), c.width);
        ASSERT_EQ (image.getHeight(), c.height);

        const auto caption = findBright (image, 0, c.height);
        ASSERT_FALSE (caption.isEmpty());
        EXPECT_NEAR ((float) caption.getRight(), c.right, 2.0f);
        EXPECT_GE (caption.getY(), c.margin);
        // The caption's band is 5 % of the height: 4 + 18 + 1 = 23 at 360 rows, 7 + 36 + 1 = 44 at
        // 720.
        EXPECT_LE (caption.getBottom(), c.margin + (int) std::ceil (c.height * 0.05) + 1);
        EXPECT_GT (caption.getX(), c.width / 2);
        // The level drops from 200 to 20 here, so even faint marks in the lower three quarters of
        // the frame are found.
        EXPECT_TRUE (findBright (image, c.height / 4, c.height, 20).isEmpty());
    }
}

//==============================================================================
/** A writer that reports a progress past the end, then finishes with a given text. */
class ScriptedWriter  : public PhotoVideoWriter
{
public:
    explicit ScriptedWriter (juce::String m) : message (std::move (m)) {}

    void addListener (Listener* l) override             { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) override          { listeners.removeFirstMatchingValue (l); }
    Settings& getSettings() override                    { return settings; }
    void setSettings (const Settings& s) override       { settings = s; }
    bool isRunning() const override                     { return running; }
    double getProgress() const override                 { return 1.25; }
    juce::String getResultMessage() const override      { return message; }
    bool threadShouldExit() const override              { return false; }
    void signalThreadShouldExit() override              {}
    bool waitForThreadToExit (int) override             { return true; }

    bool start() override
    {
        running = true;
        // The lambda's copy of this pointer keeps the writer alive until the timer fires, even if
        // the caller has dropped its own reference.
        Ptr self (this);
        // The delay leaves a span in which isRunning is true and progress can be polled. The
        // callback comes from the message loop, so the writer ends only while somebody pumps
        // messages.
        juce::Timer::callAfterDelay (200, [self]
        {
            auto& w = static_cast<ScriptedWriter&> (*self);
            // Cleared before the listeners are told, so one that asks isRunning from its callback
            // sees a stopped writer.
            w.running = false;

            for (auto* l : w.listeners)
                l->writerFinished (&w, w.message);
        });
        return true;
    }

    Settings settings;

private:
    juce::Array<Listener*> listeners;
    juce::String message;
    // Atomic because the timer callback clears it on the message thread while the rendering thread
    // may be reading it.
    std::atomic<bool> running { false };
};

struct VideoRenderTest  : public ::testing::Test
{
    // Runs the step off the message thread, as callbacks such as ScriptedWriter's ending need that
    // thread free to deliver them. Without a writer the overload taking parameters alone is used.
    ExportJobStatus render (VideoRenderParameters params, PhotoVideoWriter::Ptr writer = {})
    {
        std::unique_ptr<ExportJobStatus> result;
        std::atomic<bool> done { false };

        std::thread worker ([&]
        {
            result = std::make_unique<ExportJobStatus> (writer != nullptr ? renderVideo (params, writer) : renderVideo (params));
            done = true;
        });

        EXPECT_TRUE (pumpMessagesUntil ([&] { return done.load(); }, 60000));
        // The join comes before the result is read, so the worker can no longer be writing to it
        // or to the locals it captured.
        worker.join();
        return std::move (*result);
    }

    VideoRenderParameters parameters (double seconds)
    {
        VideoRenderParameters p;
        p.option.exportType = ExportOption::stereoMix;
        p.option.stereoMixFormat = ExportOption::mp4;
        p.option.sampleRate = 48000.0;
        p.option.videoSize = 0;
        p.option.mp4AudioBitRate = 128;
        p.option.pictureURL = juce::URL (writePicture (folder.getChildFile ("p.png"), 64, 48, juce::Colours::white));
        p.audioFile = writeSineWav (folder.getChildFile ("mix.wav"), { 48000.0, 2, 24, seconds }).getFullPathName();
        p.outputFile = folder.getChildFile ("out.mp4").getFullPathName();
        // Tests read this vector after render has returned, when the step is over.
        p.onProgress = [this] (double v) { progress.push_back (v); };
        return p;
    }

    TemporaryFolder folder;
    std::vector<double> progress;
};

TEST_F (VideoRenderTest, WritesTheVideoAtTheOptionsSizeAndRates)
{
    const auto status = render (parameters (2.5));
    EXPECT_EQ (status.getState(), ExportJobState::finished);
    EXPECT_EQ (status.getErrorMessage(), "");

    const auto probe = probeMp4 (folder.getChildFile ("out.mp4"));
    EXPECT_EQ (probe.width, 640);
    EXPECT_EQ (probe.height, 360);
    // 2.5 s of audio gives three packets, in line with one picture for each second begun.
    EXPECT_EQ (probe.numVideoPackets, 3);
    EXPECT_EQ (probe.sampleRate, 48000);
    EXPECT_NEAR ((double) probe.audioBitRate, 128000.0, 128000.0 * 0.25);
}

TEST_F (VideoRenderTest, TurnsTheWritersEndIntoTheStepsOutcome)
{
    auto missingAudio = parameters (1.0);
    missingAudio.audioFile = folder.getChildFile ("missing.wav").getFullPathName();
    const auto failed = render (missingAudio);
    EXPECT_EQ (failed.getState(), ExportJobState::failed);
    EXPECT_EQ (failed.getErrorMessage(), "Video rendering failure: invalid audio format");

    // The audio is a minute long so that the writer is still busy when the cancel request, true
    // from the first time it is asked, is noticed.
    auto cancelled = parameters (60.0);
    cancelled.shouldCancel = [] { return true; };
    const auto stopped = render (cancelled);
    EXPECT_EQ (stopped.getState(), ExportJobState::cancelled);
    EXPECT_EQ (stopped.getErrorMessage(), "");

    // "aborted" without a cancel request of the step's own is a failure.
    const auto aborted = render (parameters (1.0), new ScriptedWriter ("aborted"));
    EXPECT_EQ (aborted.getState(), ExportJobState::failed);
    EXPECT_EQ (aborted.getErrorMessage(), "Video rendering failure: aborted");
}

TEST_F (VideoRenderTest, ProgressPastTheEndIsShownAsTheEnd)
{
    auto* writer = new ScriptedWriter ({});
    // This second reference keeps the writer alive after render returns, so that its settings can
    // still be read through the raw pointer below.
    const PhotoVideoWriter::Ptr keep (writer);
    const auto status = render (parameters (1.0), keep);

    EXPECT_EQ (status.getState(), ExportJobState::finished);
    // Without this the loop below would pass on an empty list and prove nothing about the 1.25
    // being limited to 1.0.
    ASSERT_FALSE (progress.empty());
    for (auto p : progress)
        EXPECT_EQ (p, 1.0);

    EXPECT_EQ (writer->settings.width, 640);
    EXPECT_EQ (writer->settings.height, 360);
    // Equal to the pixel count of the frame, 640 * 360. The audio rate below is the option's 128
    // kb/s in bits per second.
    EXPECT_EQ (writer->settings.videoBitRate, 230400);
    EXPECT_EQ (writer->settings.audioBitRate, 128000);
    EXPECT_EQ (writer->settings.sampleRate, 48000.0);
}

} // namespace
} // namespace voxlane_test
