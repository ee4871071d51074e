/*
 * Exercises the export dialog's animated switch and its cover picture picker without waiting for
 * real time or a real file chooser. The switch reads a clock the test sets, and frames are made by
 * calling its timer callback by hand, so positions along the slide can be checked exactly. The
 * picker is fed drops, URLs and mouse events directly, with its chooser replaced by a function
 * that answers at once. A list or counter filled by its change callback shows when the owner is
 * told.
 */
#include "App/UiTestSupport.h"
#include "Export/Dialog/AnimatedToggleButton.h"
#include "Export/Dialog/ImagePicker.h"
#include "Support/TemporaryFolder.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    /** A switch on a clock the test moves. */
    struct Switch
    {
        Switch()
        {
            // The button reads `now` through this object's address, so a Switch has to stay where
            // it was built and must not be copied.
            button.clock = [this] { return now; };
            button.setSize (43, 21);
        }

        // triggerClick() only posts the click, so the message loop runs briefly to deliver it. A
        // real timer tick in that time reads the same unmoved clock and leaves the knob where it
        // is.
        void click()                    { button.triggerClick(); juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }
        // The clock moves first, because the callback works out the position from it.
        void frameAt (juce::int64 ms)   { now = ms; button.timerCallback(); }

        juce::int64 now = 1000000;
        AnimatedToggleButton button;
    };
}

TEST (AnimatedToggleButton, AClickSlidesTheKnobAlongAnEaseOutCurve)
{
    Switch s;
    EXPECT_FALSE (s.button.isAnimating());

    s.click();      // on
    EXPECT_TRUE (s.button.getToggleState());
    EXPECT_EQ (s.button.endTime - s.button.startTime, 220);
    EXPECT_EQ (s.button.getTimerInterval(), 16);
    auto start = s.now;

    struct Case { juce::int64 elapsedMs; double position; };
    // The curve is 1 - (1 - t)^3 with t = elapsed / 220: at 110 ms t is 0.5, giving 1 - 0.125 =
    // 0.875.
    const Case cases[] = { { 0, 0.0 }, { 110, 0.875 }, { 220, 1.0 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.elapsedMs);
        s.frameAt (start + c.elapsedMs);
        EXPECT_NEAR (s.button.position.current, c.position, 1.0e-9);
        EXPECT_NEAR (s.button.blend.current, c.position, 1.0e-9);
    }

    EXPECT_FALSE (s.button.isAnimating());
    // The last frame has to stop the timer, or an idle switch would go on waking up.
    EXPECT_FALSE (s.button.isTimerRunning());

    // A late frame after the end changes nothing.
    s.frameAt (start + 400);
    EXPECT_EQ (s.button.position.current, 1.0);
}

TEST (AnimatedToggleButton, AnInterruptedRunTurnsBackAsFastAsItCame)
{
    struct Case { juce::int64 interruptAtMs; juce::int64 reverseLengthMs; };
    // The way back takes as long as the first run had lasted, 200 ms for 200, but a run cut short
    // at 50 ms still gets 110, half the full length.
    const Case cases[] = { { 50, 110 }, { 200, 200 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.interruptAtMs);
        Switch s;
        s.click();      // on
        auto start = s.now;
        s.frameAt (start + c.interruptAtMs);
        auto reached = s.button.position.current;

        // The clock has not moved since the last frame, so the new run must start exactly at the
        // position reached (about 0.54 after 50 ms), without a jump.
        s.click();      // off again, from where the knob is
        EXPECT_EQ (s.button.endTime - s.button.startTime, c.reverseLengthMs);
        EXPECT_DOUBLE_EQ (s.button.position.from, reached);
        EXPECT_EQ (s.button.position.to, 0.0);
    }
}

TEST (AnimatedToggleButton, AStateSetFromCodeJumpsAndTheNextClickRunsBackFromTheEnd)
{
    Switch s;
    s.button.setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (s.button.isAnimating());

    s.click();      // now off: from the end back to the start
    // Shows that the jump also moved the stored position: had it stayed at 0, this click would
    // have nothing to slide back from.
    EXPECT_EQ (s.button.position.from, 1.0);
    EXPECT_EQ (s.button.position.to, 0.0);
    s.frameAt (s.now + 220);
    EXPECT_EQ (s.button.position.current, 0.0);
}

TEST (AnimatedToggleButton, DrawsTheKnobAtEitherEndAndGreysWhenDisabled)
{
    Switch s;
    s.button.setSize (43, 21);       // inner track 41 x 19: knob 15 across, from x 2 to 24

    auto off = snapshot (s.button);
    // The leading 1 in each coordinate is the margin around the inner track. Off is a blue knob on
    // a light track; on swaps the two colours, so each state is sampled once on the knob and once
    // on the track.
    EXPECT_TRUE (coloursMatch (off.getPixelAt (1 + 2 + 7, 1 + 2 + 7), juce::Colour (0xff1a80c3)));
    EXPECT_TRUE (coloursMatch (off.getPixelAt (1 + 32, 10), juce::Colour (0xfff2f2f2)));

    s.button.setToggleState (true, juce::dontSendNotification);
    auto on = snapshot (s.button);
    EXPECT_TRUE (coloursMatch (on.getPixelAt (1 + 24 + 7, 1 + 2 + 7), juce::Colour (0xfff2f2f2)));
    EXPECT_TRUE (coloursMatch (on.getPixelAt (1 + 8, 10), juce::Colour (0xff1a80c3)));

    s.button.setEnabled (false);
    auto grey = snapshot (s.button).getPixelAt (1 + 8, 10);
    EXPECT_EQ (grey.getSaturation(), 0.0f);
    // Disabling drops the saturation but keeps the brightness; the tolerance covers rounding to
    // 8-bit channels.
    EXPECT_NEAR (grey.getBrightness(), juce::Colour (0xff1a80c3).getBrightness(), 0.01f);

    // A square switch is a circle whose knob cannot move.
    Switch square;
    // The inner track is 20 x 20 and the knob 16 across, so with 2 left at each side both ends of
    // its travel are x 2.
    square.button.setSize (22, 22);
    square.button.setToggleState (true, juce::dontSendNotification);
    auto squareOn = snapshot (square.button);
    EXPECT_TRUE (coloursMatch (squareOn.getPixelAt (1 + 2 + 8, 1 + 2 + 8), juce::Colour (0xfff2f2f2)));
}

//==============================================================================
namespace
{
    // Writes JPEG data whatever the file's extension says, so a test can give a picture a
    // misleading name.
    juce::File writeJpeg (const juce::File& file)
    {
        juce::Image image (juce::Image::RGB, 40, 20, true);
        image.clear (image.getBounds(), juce::Colours::red);
        juce::JPEGImageFormat jpeg;
        // FileOutputStream appends to an existing file, so an old one has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        jpeg.writeImageToStream (image, out);
        return file;
    }
}

TEST (ImagePicker, RecognisesPicturesByContentAndKeepsTheOldOneOnFailure)
{
    TemporaryFolder folder;
    auto jpegAsPng = writeJpeg (folder.getFolder().getChildFile ("cover.png"));
    auto notAPicture = folder.getFolder().getChildFile ("cover.jpg");
    notAPicture.replaceWithText ("no picture here");

    ImagePicker picker;
    juce::Array<juce::URL> told;
    picker.onPictureChanged = [&told] (const juce::URL& url) { told.add (url); };

    picker.filesDropped ({ jpegAsPng.getFullPathName() }, 0, 0);
    ASSERT_TRUE (picker.getPicture().isValid());
    EXPECT_EQ (picker.getPicture().getWidth(), 40);
    ASSERT_EQ (told.size(), 1);
    EXPECT_EQ (told[0].getLocalFile(), jpegAsPng);

    // An unreadable file, a missing one and a web address: each is set with notification on, so an
    // unchanged count shows that a failed load tells the owner nothing.
    for (auto& bad : { juce::URL (notAPicture), juce::URL (folder.getFolder().getChildFile ("missing.png")),
                       juce::URL ("https://example.com/cover.png") })
    {
        SCOPED_TRACE (bad.toString (false));
        picker.setPicture (bad, juce::sendNotificationSync);
        EXPECT_EQ (picker.getPicture().getWidth(), 40);
        EXPECT_EQ (told.size(), 1);
    }

    // The owner's refresh hands the record's picture over without being told back.
    picker.setPicture ({}, juce::dontSendNotification);
    // An empty URL clears the picture, unlike a URL that fails to load, which keeps the old one.
    EXPECT_FALSE (picker.getPicture().isValid());
    picker.setPicture (juce::URL (jpegAsPng), juce::dontSendNotification);
    EXPECT_TRUE (picker.getPicture().isValid());
    EXPECT_EQ (told.size(), 1);
}

TEST (ImagePicker, TakesOneDroppedJpgOrPngByItsExactExtension)
{
    struct Case { juce::StringArray files; bool interested; };
    // The test is on the name alone, as none of these paths has to exist. Case matters, the
    // extension must end the path (so "x.png/cover" fails), and two files are refused even when
    // each would do by itself.
    const Case cases[] =
    {
        { { "/tmp/a.png" }, true },
        { { "/tmp/a.jpg" }, true },
        { { "/tmp/a.PNG" }, false },
        { { "/tmp/a.JPG" }, false },
        { { "/tmp/a.jpeg" }, false },
        { { "/tmp/a.gif" }, false },
        { { "/tmp/x.png/cover" }, false },
        { { "/tmp/a.png", "/tmp/b.png" }, false },
        { {}, false },
    };

    ImagePicker picker;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.files.joinIntoString (","));
        EXPECT_EQ (picker.isInterestedInFileDrag (c.files), c.interested);
    }
}

TEST (ImagePicker, APlainLeftClickAsksForAPictureInTheHomeFolder)
{
    TemporaryFolder folder;
    auto picture = writeJpeg (folder.getFolder().getChildFile ("p.jpg"));

    ImagePicker picker;
    picker.setSize (121, 68);
    juce::Array<ExportFileChoice> asked;
    juce::URL answer;
    // Replaces the file chooser: records what was asked for and replies at once. `answer` is
    // captured by reference, so setting it later changes the next reply; while it is empty the
    // reply means cancelled.
    picker.chooseFile = [&] (const ExportFileChoice& choice, std::function<void (const juce::URL&)> done)
    {
        asked.add (choice);
        done (answer);
    };
    int told = 0;
    picker.onPictureChanged = [&told] (const juce::URL&) { ++told; };

    auto click = [&picker] (juce::ModifierKeys mods)
    {
        juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &picker, &picker, juce::Time(), {}, juce::Time(), 1, false);
        picker.mouseDown (e);
    };

    click (juce::ModifierKeys::rightButtonModifier);
    // The left button with a modifier held is refused too, not just the other buttons.
    click (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (asked.isEmpty());

    click (juce::ModifierKeys::leftButtonModifier);     // cancelled
    ASSERT_EQ (asked.size(), 1);
    EXPECT_EQ (asked[0].title, "Select Image File");
    EXPECT_EQ (asked[0].patterns, "*.jpg;*.png");
    EXPECT_EQ (asked[0].initialFileOrFolder, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    // A cancelled choice changes no picture and tells no one.
    EXPECT_FALSE (picker.getPicture().isValid());
    EXPECT_EQ (told, 0);

    answer = juce::URL (picture);
    click (juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (picker.getPicture().isValid());
    EXPECT_EQ (told, 1);
}
