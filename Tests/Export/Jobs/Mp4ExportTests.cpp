// The MP4 form of the stereo mix, end to end: the job renders the edit, writes
// the video and leaves no picture behind.

#include "ExportJobFixture.h"
#include "Support/Mp4Probe.h"

namespace voxlane_test
{
namespace
{

using namespace Brevane;

// The temporary folder is shared with other programs and earlier runs, so the test compares the
// count before and after and does not expect zero. Subfolders are not searched.
int countThumbnailsInTemp()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getNumberOfChildFiles (juce::File::findFiles, "*thumbnail.png");
}

double rmsDb (const juce::AudioBuffer<float>& b, int channel, int start, int count)
{
    return juce::Decibels::gainToDecibels (b.getRMSLevel (channel, start, count));
}

TEST (Mp4Export, HoldsTheMixAndOnePictureFramePerSecond)
{
    ExportJobFixture f;
    auto track = f.edit->insertNewAudioTrack ("Host");
    // 3.5 seconds start four whole seconds, which is where the four video packets expected below
    // come from.
    const auto tone = writeSineWav (f.folder.getChildFile ("tone.wav"), { 48000.0, 2, 24, 3.5 }, 440.0, 0.3f);
    track->insertWaveClip ("Host", tone, { { 0.0, 3.5 }, 0.0 }, false);

    // Twice as wide as high, against 3:2 for the video frame: scaled by 1.8 it becomes 720 x 360
    // and leaves bars of 60 rows above and below.
    juce::Image picture (juce::Image::ARGB, 400, 200, true);
    juce::Graphics (picture).fillAll (juce::Colours::green);
    const auto pictureFile = f.folder.getChildFile ("cover.png");
    {
        juce::FileOutputStream out (pictureFile);
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }

    ExportOption option;
    option.exportType = ExportOption::stereoMix;
    option.stereoMixFormat = ExportOption::mp4;
    option.sampleRate = 48000.0;
    // A choice of size, not a measure in pixels: 1 gives the 720 x 480 checked below.
    option.videoSize = 1;
    option.mp4AudioBitRate = 192;
    // Left on, it could change the level and the comparison with the plain render would no longer
    // hold.
    option.loudnessNormalization = false;
    option.pictureURL = juce::URL (pictureFile);

    const auto thumbnailsBefore = countThumbnailsInTemp();
    const auto target = f.folder.getChildFile ("out/Show.mp4");
    target.getParentDirectory().createDirectory();

    auto job = IExportJobBase::create (*f.edit, juce::URL (target), option);
    ASSERT_NE (job, nullptr);
    // The job is already rendering when create returns. A failed start shows here with its
    // message.
    ASSERT_EQ (job->getState(), ExportJobState::rendering) << job->getErrorMessage();
    f.run (*job);
    ASSERT_EQ (job->getState(), ExportJobState::finished) << job->getErrorMessage();

    EXPECT_EQ (countThumbnailsInTemp(), thumbnailsBefore);
    EXPECT_FALSE (f.exportFolder().exists());

    const auto probe = probeMp4 (target);
    ASSERT_TRUE (probe.error.isEmpty());
    EXPECT_EQ (probe.videoCodec, "h264");
    EXPECT_EQ (probe.width, 720);
    EXPECT_EQ (probe.height, 480);
    EXPECT_EQ (probe.numVideoPackets, 4);
    EXPECT_EQ (probe.audioCodec, "aac");
    EXPECT_EQ (probe.sampleRate, 48000);
    ASSERT_EQ (probe.numChannels, 2);

    // The mix as the engine renders it on its own, compared over the second second.
    const auto reference = f.folder.getChildFile ("reference.wav");
    auto render = createEditRenderJob (*f.edit, reference, 48000.0, 24);
    RenderingJobListener listener;
    render->addListener (&listener);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.hasFinished(); }, 30000));
    const auto mix = readWav (reference);
    ASSERT_EQ (mix.getNumChannels(), 2);

    // One second from the middle of the tone keeps clear of the codec's start and end. AAC is
    // lossy, so levels are compared and not samples.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (rmsDb (probe.audio, ch, 48000, 48000), rmsDb (mix, ch, 48000, 48000), 0.5) << "channel " << ch;

    // The picture fills the frame's width, centred: green in the middle, black above and below.
    ASSERT_TRUE (probe.firstFrame.isValid());
    // The green drawn has a channel value of 128, so above 100 allows for the colour conversion.
    // Rows 30 and 450 lie inside the bars.
    EXPECT_GT (probe.firstFrame.getPixelAt (360, 240).getGreen(), 100);
    EXPECT_LT (probe.firstFrame.getPixelAt (100, 30).getGreen(), 30);
    EXPECT_LT (probe.firstFrame.getPixelAt (100, 450).getGreen(), 30);
}

} // namespace
} // namespace voxlane_test
