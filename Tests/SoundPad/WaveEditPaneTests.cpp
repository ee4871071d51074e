/*
 * Drives a WaveEditPane over a real engine and a five-second sine file in a temporary folder. Each
 * test opens the pane through the fixture, then acts on the pad, the edit, the master fader or the
 * track component's mouse handlers, and checks that the others followed. The pad keeps its level
 * in decibels while the master volume plugin holds a fader position, so many checks convert
 * between the two. Pane updates may arrive through the message loop, which is why the tests pump
 * messages before looking at the results.
 */
#include <gtest/gtest.h>

#include "SoundPad/WaveEditPane.h"
#include "SoundPad/PadVolumeSteps.h"
#include "Project/EditOperations.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
using namespace voxlane_test;
namespace te = tracktion_engine;

namespace
{
    // Builds a left-button event with the same component as target and originator, so both points
    // are in its own coordinates. The down point stays that of the press through a whole gesture,
    // which lets a handler work out the distance dragged.
    juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> down)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, down, now, 1, false);
    }

    struct WaveEditFixture  : public ::testing::Test
    {
        TestEngine engine;
        TemporaryFolder folder;
        juce::File soundPads = folder.getChildFile ("Sound Pad");
        juce::ValueTree project { "PROJECT" };
        PadAssign pads { project };
        std::shared_ptr<Pad> pad = pads.getPad (0, 0);
        std::unique_ptr<WaveEditPane> pane;

        WaveEditFixture()
        {
            writeSineWav (soundPads.getChildFile ("kick.wav"), { 48000.0, 2, 16, 5.0 }, 440.0, 0.5f);
            pad->filename = "kick.wav";
        }

        ~WaveEditFixture() override
        {
            // The pane was built on the pad and the engine, so it goes while both still exist.
            pane.reset();
        }

        // Opens the pane on the pad's present state, so a test sets filename and level first. A
        // second call replaces the pane, and references from the earlier call are then no longer
        // valid.
        WaveEditPane& open()
        {
            pane = std::make_unique<WaveEditPane> (pad, *engine, soundPads, folder.getChildFile ("show.vxe"));
            pane->setBounds (0, 0, 896, 300);
            pumpMessagesFor (50);
            return *pane;
        }

        // A fader position, not decibels. Needs an open edit: getEdit() is null when the pad has
        // no filename.
        float master() const    { return pane->getEdit()->getMasterVolumePlugin()->volume.get(); }
        void setMaster (float p) { pane->getEdit()->getMasterVolumePlugin()->volume = p; }
    };
}

TEST_F (WaveEditFixture, OpensTheSoundWithTheWholeLengthInView)
{
    auto& p = open();
    ASSERT_NE (p.getEdit(), nullptr);
    EXPECT_NEAR (p.getEdit()->getLength(), 5.0, 1.0e-9);
    EXPECT_EQ (p.zoomSlider.getValue(), 26.0);     // floor (log10 (12) / log10 (1.1))
    // 60 / 1.1^26 is about 5.034 s, just longer than the sound. Zoom 27 would show about 4.58 s
    // and cut off its end, hence the rounding down.
    EXPECT_NEAR (p.getVisibleLength(), 5.0342, 0.001);
    EXPECT_NEAR (p.getViewState()->viewX2.get() - p.getViewState()->viewX1.get(), 5.0342, 0.001);

    ASSERT_NE (p.getTrackComponent(), nullptr);
    EXPECT_EQ (p.getTrackComponent()->getClipComponents().size(), 1);
    EXPECT_TRUE (p.playButton.isEnabled());
    EXPECT_FALSE (p.applyButton.isEnabled());
    EXPECT_FALSE (p.pendingUpdate);
}

TEST_F (WaveEditFixture, ThePadLevelOpensOnTheStepAtOrBelowIt)
{
    struct Case { float stored; float fader; };
    const Case cases[] = {
        { 0.0f,  0.740818f },     // exp (-0.3)
        { -3.5f, 0.606531f },     // -4 dB: exp (-0.5)
        { 10.0f, 1.221403f },     // exp (0.2)
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        pad->volume = c.stored;
        open();
        EXPECT_NEAR (master(), c.fader, 1.0e-5);
        // Opening shows -3.5 dB on the -4 dB step, but merely looking at a pad must not change its
        // stored level.
        EXPECT_EQ (pad->volume.get(), c.stored);    // nothing written back
    }
}

TEST_F (WaveEditFixture, LevelAndFaderFollowEachOther)
{
    auto& p = open();

    // Only opening snaps to a step. A level that changes while the pane is open moves the fader to
    // exactly that level.
    pad->volume = -3.5f;
    EXPECT_NEAR (master(), 0.621885f, 1.0e-5);      // exactly -3.5 dB: exp (-0.475)
    EXPECT_EQ (pad->volume.get(), -3.5f);

    setMaster (0.0f);
    // The pad's level stops at -100 dB, although the fader conversion itself goes down to -150 for
    // position 0.
    EXPECT_EQ (pad->volume.get(), -100.0f);

    setMaster (0.606531f);
    EXPECT_NEAR (pad->volume.get(), -4.0f, 1.0e-4);

    // A value that doesn't survive the round trip through the gain exactly
    // must not start an endless exchange.
    for (float level : { -7.3f, 1.0e-7f, -99.99f, 9.99f })
    {
        pad->volume = level;
        // Nudges the fader by about one float step, so its level differs from the pad's by next to
        // nothing. If each side kept answering the other, this loop would hang instead of failing
        // a check.
        setMaster (master() * 1.0000001f);
    }

    EXPECT_NEAR (padFaderPositionToDecibels (master()), pad->volume.get(), 0.01f);
    juce::ignoreUnused (p);
}

TEST_F (WaveEditFixture, TheLevelHandleSetsStepsOnly)
{
    auto& p = open();
    auto& track = *p.getTrackComponent();
    const int h = track.getHeight();
    ASSERT_GT (h, 40);

    const auto firstHandle = track.getHotspot (PadTrackComponent::levelHandle);
    // The handle lies within the level band, and a hit on it is reported as the band.
    EXPECT_EQ (track.hitTestHotspot (firstHandle.getCentreX(), firstHandle.getCentreY()), PadTrackComponent::levelBand);
    EXPECT_EQ (track.hitTestHotspot (5, h - 5), PadTrackComponent::range);

    struct Case { float y; const char* shown; };
    // Heights run downwards: the top edge is the loudest step and the bottom edge the lowest.
    const Case cases[] = { { 0.0f, "10.0dB" }, { (float) h, "-inf dB" } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        // Fetched anew for each case, because the drag before it has moved the handle.
        const auto handle = track.getHotspot (PadTrackComponent::levelHandle);
        const juce::Point<float> down ((float) handle.getCentreX(), (float) handle.getCentreY());
        track.mouseDown (mouseEvent (track, down, down));
        track.mouseDrag (mouseEvent (track, { down.x, c.y }, down));
        track.mouseUp (mouseEvent (track, { down.x, c.y }, down));
        EXPECT_EQ (VolumeBubbleComponent::getLevelText (padFaderPositionToDecibels (master())), c.shown);
    }

    // The bubble shows -inf for the fader's -150 dB, while the pad stores its own minimum.
    EXPECT_EQ (pad->volume.get(), -100.0f);

    // Half way down lands on one of the 52 steps.
    const auto handle = track.getHotspot (PadTrackComponent::levelHandle);
    const juce::Point<float> down ((float) handle.getCentreX(), (float) handle.getCentreY());
    track.mouseDown (mouseEvent (track, down, down));
    track.mouseDrag (mouseEvent (track, { down.x, (float) h * 0.3f }, down));
    // Checked before the button is released, so the snapping has to happen during the drag. -1 /
    // 52 would mean a level between steps.
    EXPECT_NE (padFaderPositionToStepPosition (master()), -1.0f / 52.0f);
    track.mouseUp (mouseEvent (track, { down.x, (float) h * 0.3f }, down));
}

TEST_F (WaveEditFixture, FadeHandlesStayWithinTheSound)
{
    auto& p = open();
    auto& track = *p.getTrackComponent();
    auto& edit = *p.getEdit();
    const int w = track.getWidth();

    auto fadeIn = track.getHotspot (PadTrackComponent::fadeInHandle);
    EXPECT_EQ (fadeIn, juce::Rectangle<int> (0, 1, 17, 17));

    // Past the end: fade-in capped at the sound, fade-out pushed to 0.
    const juce::Point<float> inStart ((float) fadeIn.getCentreX(), 5.0f);
    // Set first, so that the growing fade-in has something to push away: with 5 s of fade-in in a
    // 5 s sound, nothing is left for the fade-out.
    edit.masterFadeOut = 1.0;
    track.mouseDown (mouseEvent (track, inStart, inStart));
    track.mouseDrag (mouseEvent (track, { (float) w + 200.0f, 5.0f }, inStart));
    EXPECT_NEAR (edit.masterFadeIn.get(), 5.0, 1.0e-9);
    EXPECT_NEAR (edit.masterFadeOut.get(), 0.0, 1.0e-9);

    // Left of time 0: no fade-in.
    track.mouseDrag (mouseEvent (track, { -50.0f, 5.0f }, inStart));
    // Still the same gesture: the fade follows the pointer back from its cap, down to 0 and no
    // further.
    EXPECT_EQ (edit.masterFadeIn.get(), 0.0);
    track.mouseUp (mouseEvent (track, { -50.0f, 5.0f }, inStart));

    // A selection dragged beyond the end ends at the sound's length.
    const juce::Point<float> rangeStart (100.0f, (float) track.getHeight() - 5.0f);
    track.mouseDown (mouseEvent (track, rangeStart, rangeStart));
    track.mouseDrag (mouseEvent (track, { (float) w + 300.0f, rangeStart.y }, rangeStart));
    track.mouseUp (mouseEvent (track, { (float) w + 300.0f, rangeStart.y }, rangeStart));
    auto range = EditOperations::getSelectedRange (edit);
    EXPECT_NEAR (range.getEnd(), 5.0, 1.0e-9);
    EXPECT_GT (range.getStart(), 0.0);

    EXPECT_FALSE (track.isInterestedInFileDrag ({ soundPads.getChildFile ("kick.wav").getFullPathName() }));
}

TEST_F (WaveEditFixture, CuttingEverythingLeavesNoFades)
{
    auto& p = open();
    auto& edit = *p.getEdit();
    edit.masterFadeIn = 1.0;
    edit.masterFadeOut = 2.0;

    EditOperations::setSelectedRange (edit, 0.0, 5.0);
    p.removeSelectedRange();

    EXPECT_EQ (edit.getLength(), 0.0);
    EXPECT_EQ (edit.masterFadeIn.get(), 0.0);
    EXPECT_EQ (edit.masterFadeOut.get(), 0.0);
}

TEST_F (WaveEditFixture, ApplyEditRendersANewFileAndKeepsTheLevel)
{
    pad->volume = -3.5f;
    auto& p = open();
    auto& edit = *p.getEdit();
    // The fade is what makes the edit worth applying; the button was disabled when a sound had
    // just been opened.
    edit.masterFadeIn = 1.0;
    pumpMessagesFor (50);
    EXPECT_TRUE (p.applyButton.isEnabled());

    bool finished = false;
    // Starts as a failure, so that only the callback can turn it into a success.
    juce::Result result = juce::Result::fail ("none");
    p.onApplyFinished = [&] (const juce::Result& r) { result = r; finished = true; };
    auto oldBytes = soundPads.getChildFile ("kick.wav").loadFileAsString();

    p.applyEdit();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return finished; }, 60000));
    pumpMessagesFor (50);

    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (pad->getFilename(), "kick(2).wav");
    EXPECT_TRUE (soundPads.getChildFile ("kick(2).wav").existsAsFile());
    // The original must survive unchanged, as the render goes to a new numbered file.
    EXPECT_EQ (soundPads.getChildFile ("kick.wav").loadFileAsString(), oldBytes);
    EXPECT_EQ (pad->volume.get(), -3.5f);
    EXPECT_FALSE (p.applyButton.isEnabled());

    // The render holds the level out of the sound: the new file is at full level after the fade.
    auto audio = readWav (soundPads.getChildFile ("kick(2).wav"));
    // Measured over the third second, past the one-second fade. With the -4 dB fader rendered in,
    // the peak would be about 0.32 instead of 0.5.
    EXPECT_NEAR (audio.getMagnitude (0, 48000 * 2, 48000), 0.5f, 0.02f);
    // The first 2400 samples are 50 ms, the very start of the fade.
    EXPECT_LT (audio.getMagnitude (0, 0, 2400), 0.1f);
}

TEST_F (WaveEditFixture, AFileThatIsNotAudioGivesAnEmptyTrack)
{
    // Unreadable content still gives an edit, though with no length and no clips. An empty
    // filename, further down, gives no edit at all.
    soundPads.getChildFile ("kick.wav").replaceWithText ("not a sound");
    auto& p = open();

    ASSERT_NE (p.getEdit(), nullptr);
    EXPECT_EQ (p.getEdit()->getLength(), 0.0);
    pumpMessagesFor (50);
    EXPECT_EQ (p.getTrackComponent()->getClipComponents().size(), 0);
    EXPECT_FALSE (p.applyButton.isEnabled());

    pad->filename = "";
    auto& none = open();
    EXPECT_EQ (none.getEdit(), nullptr);
    EXPECT_FALSE (none.playButton.isEnabled());
    // With nothing to play, the space key is reported as not handled.
    EXPECT_FALSE (none.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

TEST (VolumeBubble, LevelTexts)
{
    EXPECT_EQ (VolumeBubbleComponent::getLevelText (-150.0f), "-inf dB");
    // Anything at or below the lowest step reads as -inf, not as a number.
    EXPECT_EQ (VolumeBubbleComponent::getLevelText (-200.0f), "-inf dB");
    EXPECT_EQ (VolumeBubbleComponent::getLevelText (-6.0f), "-6.0dB");
    EXPECT_EQ (VolumeBubbleComponent::getLevelText (10.0f), "10.0dB");
}
