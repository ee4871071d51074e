// What the user sees of an import and of the audio device settings, on a real
// display, in each language. Screenshots go to $VOXLANE_TEST_ARTIFACTS/audio-import,
// or to "audio-import" beside the test program.

#include "App/UiTestSupport.h"
#include "App/AssetManager.h"
#include "App/Files/AudioFileImport.h"
#include "App/EngineHelpers.h"
#include "App/ExtendedUIBehaviour.h"
#include "App/Dialogs/BrevaneAlertWindow.h"
#include "App/Dialogs/ProgressDialog.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include "Support/TestDisplay.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    juce::File screenshotFolder()  { return voxlane_test::getPicturesFolder ("audio-import"); }

    // Draws the window's snapshot on a plain backdrop with a margin of 20 pixels on each side: a
    // window of 300 x 200 gives a picture of 340 x 240.
    void save (juce::Component& window, const juce::File& file)
    {
        const juce::Colour backdrop (0xff8796a5);
        auto snapshot = window.createComponentSnapshot (window.getLocalBounds());
        // The image starts uncleared, which is fine because fillAll paints all of it before the
        // snapshot goes on top.
        juce::Image image (juce::Image::RGB, window.getWidth() + 40, window.getHeight() + 40, false);

        {
            // The inner block ends the Graphics object before the image is saved, so the drawing
            // is finished by then.
            juce::Graphics g (image);
            g.fillAll (backdrop);
            g.drawImageAt (snapshot, 20, 20);
        }

        savePicture (image, file);
    }

    /** Holds the importing thread at its first progress report until released. */
    struct HoldingProbe  : public ImportMonitor
    {
        void setProgress (double) override
        {
            // Tells the test that the worker has arrived, then blocks it. The wait ends after 10 s
            // even without a release, so a failing test can't hang the import for good.
            reached.signal();
            release.wait (10000);
        }

        // release is a manual-reset event: once signalled it stays so, and later reports pass
        // straight through. reached resets itself after a wait.
        juce::WaitableEvent reached, release { true };
    };

    // Searches depth first and returns the first match among the descendants. The parent itself
    // isn't considered, and null means none was found.
    template <typename Type>
    Type* findInside (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child))
                return found;

            if (auto* found = findInside<Type> (*child))
                return found;
        }

        return nullptr;
    }

    template <typename WindowType>
    WindowType* findModal()
    {
        // Looks only at the modal component in front. The result is null both when nothing is
        // modal and when something of another type is, so it can also show that a dialog has gone.
        return dynamic_cast<WindowType*> (juce::Component::getCurrentlyModalComponent());
    }

    /** A test engine whose warnings show as the program shows them; their texts
        are also kept in the list. */
    std::unique_ptr<TestEngine> makeEngineWithProgramAlerts (juce::StringArray* shown = nullptr)
    {
        auto ui = std::make_unique<ExtendedUIBehaviour>();
        ui->mainWindowIsUp();

        // The capture copies the present handler before the assignment replaces it, so the wrapper
        // passes the alert on to the real one instead of calling itself. A list given here has to
        // outlive the engine.
        ui->showAlert = [shown, show = ui->showAlert] (const juce::String& title, const juce::String& message)
        {
            if (shown != nullptr)
                shown->add (message);

            show (title, message);
        };

        return std::make_unique<TestEngine> (std::move (ui));
    }
}

// Sets the look and feel, the translations and the source folder that the screens need, and undoes
// the global parts after each test.
class ImportScreens  : public WithLookAndFeel
{
protected:
    void SetUp() override
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lnf());
        assets = std::make_unique<AssetManager>();
        sources.createDirectory();
    }

    void TearDown() override
    {
        // Open dialogs are dismissed first, and the pumped messages let them close while the look
        // and feel and the assets still exist.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessagesFor (50);
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        assets.reset();
        // The translations apply to the whole process, so a language chosen here would otherwise
        // reach the tests that follow.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    juce::File writeStereo (const juce::String& name)
    {
        // One second at 44.1 kHz, with a different tone on each side. Two channels for a track
        // that wants one force a conversion.
        juce::AudioBuffer<float> buffer (2, 44100);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.3f * (float) std::sin (0.05 * (ch + 1) * i));

        return writeBufferWav (sources.getChildFile (name), buffer, 44100.0, 16);
    }

    std::unique_ptr<AssetManager> assets;
    TemporaryFolder folder;
    // Both paths are built from folder, so they must be declared after it.
    juce::File sources = folder.getChildFile ("Sources");
    juce::File podcast = folder.getChildFile ("Show/Podcast");
};

// Three items go in: one good file, one that is missing and one that is only text. The good one
// has to arrive, and the other two have to share a single alert.
TEST_F (ImportScreens, ABackgroundImportShowsItsProgressThenOneAlertForItsProblems)
{
    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        assets->setLanguageByName (language);
        // The second language must start with an empty project folder, as the first has already
        // left its file there.
        podcast.deleteRecursively();

        juce::StringArray shown;
        // Created after the list its alerts are written to, so it is also destroyed before it.
        auto engine = makeEngineWithProgramAlerts (&shown);
        auto stereo = writeStereo ("Interview.wav");
        auto missing = sources.getChildFile ("Phone call.wav");
        auto notAudio = sources.getChildFile ("Notes.wav");
        notAudio.replaceWithText ("show notes");

        juce::Array<ImportItem> items;
        items.add (ImportItem { stereo, 1 }, ImportItem { missing, 1 }, ImportItem { notAudio, 2 });

        HoldingProbe probe;
        int calls = 0;
        ImportResult received;
        // With true as the first option the call opens the progress dialog itself: it is looked
        // for straight away, before any message is pumped.
        importFilesForTracksAsync (**engine, podcast, items, [&] (const ImportResult& r) { ++calls; received = r; },
                                   { true, &probe });

        auto* dialog = findModal<ProgressDialog>();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), TRANS ("Importing audio files"));
        EXPECT_TRUE (dialog->isVisible());

        // This blocks the message thread, so the worker has to get as far as its first report
        // without help from it.
        ASSERT_TRUE (probe.reached.wait (10000));
        dialog->setProgress (0.4);     // a value to show; the held worker reports no more
        pumpMessagesFor (100);
        save (*dialog, screenshotFolder().getChildFile (juce::String (language) + "/progress.png"));

        probe.release.signal();
        // The result is delivered on the message thread, so messages have to be pumped for it to
        // arrive.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return calls > 0; }, 10000));
        EXPECT_EQ (received.files.size(), 1);
        // The progress dialog must be closed by the time the result is delivered, leaving the
        // alert in front.
        EXPECT_EQ (findModal<ProgressDialog>(), nullptr);

        auto* alert = findModal<juce::AlertWindow>();
        ASSERT_NE (alert, nullptr);
        ASSERT_EQ (shown.size(), 1);
        auto message = shown[0];
        EXPECT_TRUE (message.startsWith (TRANS ("These files could not be brought into the project:"))) << message;
        EXPECT_TRUE (message.contains (missing.getFullPathName() + "\n" + TRANS ("The file can't be found."))) << message;
        EXPECT_TRUE (message.contains (notAudio.getFullPathName() + "\n")) << message;
        pumpMessagesFor (100);
        save (*alert, screenshotFolder().getChildFile (juce::String (language) + "/problems-alert.png"));

        // Closed before the next language, whose own progress dialog must be the modal one that is
        // found.
        alert->exitModalState (0);
        pumpMessagesFor (50);
        EXPECT_EQ (findModal<juce::AlertWindow>(), nullptr);
    }
}

// The worker is held at its first report while the button is pressed, so the cancel surely falls
// within the import and doesn't race with its end.
TEST_F (ImportScreens, CancelStopsTheImportWithoutAnAlertOrAFile)
{
    auto engine = makeEngineWithProgramAlerts();
    auto first = writeStereo ("First.wav");
    auto second = writeStereo ("Second.wav");
    juce::Array<ImportItem> items;
    items.add (ImportItem { first, 1 }, ImportItem { second, 1 });

    HoldingProbe probe;
    int calls = 0;
    ImportResult received;
    importFilesForTracksAsync (**engine, podcast, items, [&] (const ImportResult& r) { ++calls; received = r; },
                               { true, &probe });

    ASSERT_TRUE (probe.reached.wait (10000));
    auto* dialog = findModal<ProgressDialog>();
    ASSERT_NE (dialog, nullptr);
    // triggerClick only posts the click. The messages pumped next carry it out while the worker is
    // still held; released earlier, the import could run on before the cancel was seen.
    dialog->getContentComponent().cancelButton.triggerClick();
    pumpMessagesFor (50);
    probe.release.signal();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return calls > 0; }, 10000));
    EXPECT_TRUE (received.wasCancelled);
    EXPECT_TRUE (received.files.isEmpty());
    // Files given up by a cancel are not problems, which is why no alert follows.
    EXPECT_TRUE (received.problems.isEmpty());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // The count is 0 for an empty folder and for one that was never made; either will do.
    EXPECT_EQ (podcast.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (ImportScreens, TheAudioDeviceSettingsDialogInEachLanguage)
{
    auto engine = makeEngineWithProgramAlerts();

    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        assets->setLanguageByName (language);

        // Without a callback the settings open in the program's own dialog window, which is found
        // as the modal component.
        showAudioDeviceSettings (**engine);

        auto* dialog = findModal<BrevaneDialogWindow>();
        ASSERT_NE (dialog, nullptr);
        // The title is compared with its translation in the language just set.
        EXPECT_EQ (dialog->getName(), TRANS ("Audio Interface"));

        // The selector fits its height to the controls it shows.
        auto* selector = findInside<juce::AudioDeviceSelectorComponent> (*dialog);
        ASSERT_NE (selector, nullptr);
        EXPECT_EQ (selector->getWidth(), 400);
        EXPECT_GT (selector->getHeight(), 200);

        pumpMessagesFor (100);
        save (*dialog, screenshotFolder().getChildFile (juce::String (language) + "/audio-interface.png"));

        // Closed so that the next language finds its own dialog and not this one.
        dialog->exitModalState (0);
        pumpMessagesFor (50);
    }
}
