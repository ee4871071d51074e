// The File List's tree and the preview's waveform on a real display, drawn in
// each language into PNG files for a person to look at. The pictures go to
// $VOXLANE_TEST_ARTIFACTS/file-list, or to "file-list" beside the test program.

#include "FileTreeFixture.h"
#include "App/AssetManager.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "Edit/Files/AudioFilePlayer.h"
#include "Edit/Files/AudioThumbnailComponent.h"
#include "Support/TestDisplay.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    // Puts the file tree and the waveform into one small panel, loads a generated recording into
    // both and saves a snapshot for each language. The tree comes from the base fixture, while the
    // player, waveform and panel belong to the test. The look and the language are global to the
    // process, so the fixture sets them up and puts them back around the test. A few pixels and
    // the file size are compared as well, so a badly wrong picture fails without anyone looking at
    // it.
    juce::File picturesFolder()  { return voxlane_test::getPicturesFolder ("file-list"); }

    /** The File List side panel as the edit screen lays it out: the tree over the preview. */
    struct Panel  : public juce::Component
    {
        // Holds references and owns neither component, so both must outlive the panel. The size is
        // set last because it triggers resized(), which lays out the two children.
        Panel (MyFileTreeComponent& t, AudioThumbnailComponent& w) : tree (t), waveform (w)
        {
            addAndMakeVisible (tree);
            addAndMakeVisible (waveform);
            setSize (320, 330);
        }

        // At 320 x 330 the waveform gets the bottom 90 pixels less a margin of 8, so (8, 248, 304,
        // 74), and the tree gets (0, 4, 320, 232).
        void resized() override
        {
            auto area = getLocalBounds();
            waveform.setBounds (area.removeFromBottom (90).reduced (8));
            tree.setBounds (area.reduced (0, 4));
        }

        void paint (juce::Graphics& g) override     { g.fillAll (juce::Colour (0xffebebeb)); }

        MyFileTreeComponent& tree;
        AudioThumbnailComponent& waveform;
    };

    /** A voice-like fixture: bursts of a tone under a slow envelope. */
    juce::File writeSpeechLike (const juce::File& file, double seconds, double seed)
    {
        const int n = (int) (seconds * 48000.0);
        juce::AudioBuffer<float> buffer (2, n);

        for (int i = 0; i < n; ++i)
        {
            auto t = i / 48000.0;
            // The cubed sine gives narrow bursts about 0.77 s apart (1 / 1.3), and seed shifts
            // where they fall. The second factor stays between 0.05 and 0.65, so the samples
            // cannot clip.
            auto envelope = std::pow (std::abs (std::sin (juce::MathConstants<double>::pi * (t * 1.3 + seed))), 3.0)
                          * (0.35 + 0.3 * std::sin (t * 0.7 + seed));
            // The seed also sets the pitch: 0.2 gives 180 + 40 * 0.2 = 188 Hz.
            auto v = (float) (envelope * std::sin (2.0 * juce::MathConstants<double>::pi * (180.0 + 40.0 * seed) * t));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v * 0.8f);
        }

        file.getParentDirectory().createDirectory();
        return writeBufferWav (file, buffer, 48000.0, 16);
    }
}

class FileListPictures  : public FileTreeFixture
{
protected:
    void SetUp() override
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
        assets = std::make_unique<AssetManager>();
    }

    void TearDown() override
    {
        // Undone in reverse order of use. Clearing the mappings returns later tests to
        // untranslated text, and the desktop does not own the default look, so it has to let go of
        // it before the member is destroyed.
        assets.reset();
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    }

    BrevaneLookAndFeel lookAndFeel;
    std::unique_ptr<AssetManager> assets;
};

TEST_F (FileListPictures, TheTreeWithAFewFilesAndTheSelectedFilesWaveformInEachLanguage)
{
    // The files are written before showTree(), so that the first listing already finds them.
    auto interview = writeSpeechLike (project.getChildFile ("Podcast/Interview.wav"), 6.0, 0.2);
    writeSpeechLike (project.getChildFile ("Podcast/Intro music.wav"), 2.0, 0.6);
    writeSpeechLike (project.getChildFile (juce::CharPointer_UTF8 ("Podcast/\xe3\x82\xa4\xe3\x83\xb3\xe3\x82\xbf\xe3\x83\x93\xe3\x83\xa5\xe3\x83\xbc 2.wav")), 1.0, 0.9);
    writeSpeechLike (project.getChildFile ("Sound Pad/Applause.wav"), 1.0, 0.4);
    // This file lies in the project folder but is absent from the rows expected below, which shows
    // that the tree filters it out.
    project.getChildFile ("Show.vxe").replaceWithText ("<PROJECT/>");

    showTree (320, 236);
    tree->getWatcher().stopTimer();

    AudioFilePlayer player (*engine);
    AudioThumbnailComponent waveform (engine->getAudioFileFormatManager(), player.transportSource);
    Panel panel (*tree, waveform);
    panel.addToDesktop (0);
    panel.setVisible (true);

    tree->setSelectedFile (interview);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return tree->getSelectedFile (0) == interview; }));

    player.setFile (juce::URL (interview));
    waveform.setFile (player.currentURL);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return waveform.getThumbnail().isFullyLoaded(); }));
    player.transportSource.setPosition (2.2);
    waveform.updateMarker();

    EXPECT_EQ (rowPaths().joinIntoString ("|"),
               juce::String (juce::CharPointer_UTF8 ("Podcast|Podcast/\xe3\x82\xa4\xe3\x83\xb3\xe3\x82\xbf\xe3\x83\x93\xe3\x83\xa5\xe3\x83\xbc 2.wav|"
                                                     "Podcast/Interview.wav|Podcast/Intro music.wav|Sound Pad|Sound Pad/Applause.wav")));

    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        assets->setLanguageByName (language);
        ASSERT_EQ (assets->getCurrentLanguageName(), language);

        panel.repaint();
        // Gives the language change and the repaint time to be handled before the snapshot is
        // taken.
        pumpMessagesFor (100);

        auto image = panel.createComponentSnapshot (panel.getLocalBounds());
        auto file = picturesFolder().getChildFile (juce::String (language) + ".png");
        savePicture (image, file);
        // A lower limit on the size catches a picture that was not written or is almost empty.
        EXPECT_GT (file.getSize(), 2000);

        // The selected row is filled with the highlight, the waveform with its blue.
        auto selectedRow = tree->getItemComponent (rowFor ("Podcast/Interview.wav"))->getBoundsInParent();
        // Row bounds are relative to the tree's content, so the tree's own y is added. Six rows of
        // 26 pixels take 156 of its 232, so nothing is scrolled. x 300 is near the right end of
        // the row.
        EXPECT_EQ (image.getPixelAt (300, tree->getY() + selectedRow.getCentreY()).getARGB(), 0xffbfdff3u);
        // Three pixels below the top edge is above the waveform, whose samples stay under 0.65 of
        // full scale, so the plain background shows here.
        EXPECT_EQ (image.getPixelAt (waveform.getX() + 5, waveform.getY() + 3).getARGB(), 0xff0071bcu);
    }

    player.setFile ({});
    panel.removeFromDesktop();
}
