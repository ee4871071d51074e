// Regions of a few tracks on a real display, drawn in each language into PNG
// files for a person to look at: waveforms, fades, a level line and a
// selection. The pictures go to $VOXLANE_TEST_ARTIFACTS/clips, or to "clips"
// beside the test program.

#include "ClipFixture.h"
#include "App/AssetManager.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "Edit/Timeline/ClipPainting.h"
#include "Support/MessagePump.h"
#include "Support/WavFixtures.h"
#include "Support/TestDisplay.h"

using namespace Brevane;
using namespace voxlane_test;
namespace te = tracktion_engine;

namespace
{
    juce::File picturesFolder()  { return voxlane_test::getPicturesFolder ("clips"); }

    /** Speech-like bursts under a slow envelope; the right channel quieter. */
    juce::File writeSpeechLike (const juce::File& file, double seconds, double seed)
    {
        // The rate is used three times, here, in the time of each sample and in the written file,
        // and has to be the same in all of them.
        const int n = (int) (seconds * 22050.0);
        juce::AudioBuffer<float> buffer (2, n);

        for (int i = 0; i < n; ++i)
        {
            auto t = i / 22050.0;
            // The cubed sine makes a burst about every 1.1 s, and abs keeps it from going
            // negative. The slow factor stays between 0.1 and 0.8, so samples can't clip. The seed
            // moves the bursts and the pitch: 170 Hz for 0.2, 195 Hz for 0.7.
            auto envelope = std::pow (std::abs (std::sin (juce::MathConstants<double>::pi * (t * 0.9 + seed))), 3.0)
                          * (0.45 + 0.35 * std::sin (t * 0.5 + seed));
            auto v = (float) (envelope * std::sin (2.0 * juce::MathConstants<double>::pi * (160.0 + 50.0 * seed) * t));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v * 0.6f);
        }

        return writeBufferWav (file, buffer, 22050.0, 16);
    }

    /** Lanes drawn as the timeline draws them, in alternating greys. */
    struct Backdrop  : public juce::Component
    {
        // Takes the timeline as a child without owning it, so the fixture that holds the timeline
        // has to live longer.
        explicit Backdrop (TestTimeline& t) : timeline (t)
        {
            addAndMakeVisible (timeline);
            setSize (timeline.getWidth(), timeline.getHeight());
        }

        // A parent paints before its children, which puts the greys behind the regions. Lane
        // bounds can be used as they are because the timeline sits at 0, 0.
        void paint (juce::Graphics& g) override
        {
            for (int i = 0; i < timeline.lanes.size(); ++i)
            {
                g.setColour (juce::Colour (i % 2 == 0 ? 0xffe4e4e4 : 0xffd8d8d8));
                g.fillRect (timeline.lanes[i]->getBounds());
            }
        }

        TestTimeline& timeline;
    };
}

class ClipPictures  : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
        assets = std::make_unique<AssetManager>();
    }

    // The desktop keeps a bare pointer to the look and feel, and the translations are global, so
    // both are cleared before the fixture's members go and the next test starts.
    void TearDown() override
    {
        assets.reset();
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    }

    te::Clip& addFileClip (ClipFixture& f, int track, const juce::File& file, double start, double length, double offset)
    {
        auto& clip = f.addClip (f.track (track), start, length, offset, file.getFileNameWithoutExtension());
        // Points the region at the file directly in its state, without an undo manager, so the
        // change can't be undone.
        clip.state.setProperty (te::IDs::source, file.getFullPathName(), nullptr);
        return clip;
    }

    BrevaneLookAndFeel lookAndFeel;
    std::unique_ptr<AssetManager> assets;
    TemporaryFolder folder;
};

TEST_F (ClipPictures, RegionsWithWaveformsFadesALevelLineAndASelectionInEachLanguage)
{
    // 30 s covers the furthest read of any region below, which is offset 16 plus length 10.
    auto interview = writeSpeechLike (folder.getFolder().getChildFile ("Interview.wav"), 30.0, 0.2);
    auto guest = writeSpeechLike (folder.getFolder().getChildFile ("Guest.wav"), 30.0, 0.7);

    ClipFixture f (4);
    f.view.setVisibleRange (0.0, 60.0);

    auto& selected = addFileClip (f, 0, interview, 2.0, 14.0, 1.0);
    addFileClip (f, 0, interview, 16.0, 10.0, 16.0);                // touching: join bands
    auto& levelled = addFileClip (f, 1, guest, 6.0, 20.0, 0.0);
    auto& panned = addFileClip (f, 2, guest, 30.0, 18.0, 4.0);
    addFileClip (f, 3, interview, 40.0, 15.0, 10.0);

    // Casting to a reference throws if the region isn't audio, so the test fails here instead of
    // drawing something else.
    auto& sel = dynamic_cast<te::AudioClipBase&> (selected);
    sel.setFadeIn (3.0);
    sel.setFadeOut (2.0);
    dynamic_cast<te::AudioClipBase&> (levelled).setGainDB (-6.0f);
    dynamic_cast<te::AudioClipBase&> (panned).setPan (-0.6f);

    // Components are made from the clips present at this moment, so regions have to be added
    // before it.
    auto& timeline = f.show();
    Backdrop backdrop (timeline);
    backdrop.addToDesktop (0);
    backdrop.setVisible (true);

    f.componentFor (levelled).enterLevelMode();
    f.selection.selectOnly (&selected);
    // Sets full lane height at y 0, so it has to come before the inset below, which it would
    // otherwise undo.
    timeline.layOut();

    // Inset in their lanes, as the edit screen shows them.
    for (auto* c : timeline.getClipComponents())
        c->setBounds (c->getX(), 4, c->getWidth(), 65);

    // Waits until every waveform is complete. A component that isn't an audio region counts as not
    // ready, so adding a MIDI region to this test would make the wait fail.
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        for (auto* c : timeline.getClipComponents())
            if (auto* a = dynamic_cast<AudioClipComponent*> (c); a == nullptr || a->getThumbnail() == nullptr || a->getThumbnail()->isOutOfDate())
                return false;

        return true;
    }, 10000));

    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        assets->setLanguageByName (language);
        // Stops if the language wasn't taken, before a picture is saved under the wrong name.
        ASSERT_EQ (assets->getCurrentLanguageName(), language);

        backdrop.repaint();
        pumpMessagesFor (100);

        // Drawn at scale 1, so the pixel checks below can use component coordinates.
        auto image = backdrop.createComponentSnapshot (backdrop.getLocalBounds());
        auto file = picturesFolder().getChildFile (juce::String (language) + ".png");
        savePicture (image, file);
        EXPECT_GT (file.getSize(), 2000);

        // The selected region's frame in the first track's colour, the level
        // band on the second track at -6 dB (y 29 of the 65 px region), a waveform in white.
        auto& sc = f.componentFor (selected);
        EXPECT_EQ (image.getPixelAt (sc.getX() + 1, 4 + 40).getARGB(), 0xff0071bcu);

        auto& lc = f.componentFor (levelled);
        // Second lane at 73, inset 4, then the line: exp ((-6 - 6) / 20) = 0.549, and (1 - 0.549)
        // * 65 rounds to 29.
        auto band = image.getPixelAt (lc.getX() + 20, 73 + 4 + 29);
        EXPECT_NE (band, ClipPainting::getBodyColour (2));
        EXPECT_GT (band.getBlue(), band.getRed());

        // Counts bright pixels in one column of the third lane. The lane's own grey has a
        // brightness of about 0.894, just under the limit, so the background can't be counted.
        int whiteish = 0;
        for (int y = 8; y < 65; ++y)
            if (image.getPixelAt (f.componentFor (panned).getX() + 60, 146 + 4 + y).getBrightness() > 0.9f)
                ++whiteish;
        EXPECT_GT (whiteish, 0);
    }

    backdrop.removeFromDesktop();
}
