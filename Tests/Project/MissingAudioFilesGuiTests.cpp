// The warnings about audio files that cannot be read, as the program shows
// them: on opening a project, before an export and after it. Pictures of each
// in each language go to $VOXLANE_TEST_ARTIFACTS/missing-audio (or beside the
// program) for a person to look at.

#include "App/UiTestSupport.h"
#include "Project/MissingAudioFiles.h"
#include "Support/MessagePump.h"
#include "Support/TestDisplay.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    class MissingAudioPictures  : public WithDefaultLookAndFeel {};

    juce::AlertWindow* waitForAlert()
    {
        juce::AlertWindow* found = nullptr;
        pumpMessagesUntil ([&] { return (found = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent())) != nullptr; }, 3000);
        return found;
    }
}

TEST_F (MissingAudioPictures, EachWarningFitsTheScreenInEachLanguage)
{
    Brevane::AssetManager assets;

    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        assets.setLanguageByName (language);
        const auto folder = getPicturesFolder ("missing-audio").getChildFile (language);
        folder.deleteRecursively();
        folder.createDirectory();

        // The reasons are the engine's own texts for a missing and a damaged file.
        const juce::String podcast ("/home/host/Podcasts/Episode 12/Podcast/");
        const juce::Array<UnreadableAudioFile> files {
            UnreadableAudioFile { juce::File (podcast + "Guest interview.wav"), TRANS ("The file can't be found.") },
            UnreadableAudioFile { juce::File (podcast + "Intro music.wav"), TRANS ("The file is damaged and can't be read.") },
        };

        struct Case
        {
            const char* picture;
            std::function<void()> show;     // as the program shows it
        };

        const Case cases[] = {
            { "on-open", [&] { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {},
                                                                       getUnreadableFilesWarningOnOpen ("Episode 12", files)); } },
            { "before-export", [&] { juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, {},
                                                                         getUnreadableFilesQuestionBeforeExport (files),
                                                                         TRANS ("OK"), TRANS ("Cancel"), nullptr,
                                                                         juce::ModalCallbackFunction::create ([] (int) {})); } },
            { "after-export", [&] { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {},
                                                                            TRANS ("Complete") + "\n\n" + getUnreadableFilesNoteAfterExport (files)); } },
        };

        for (auto& c : cases)
        {
            SCOPED_TRACE (c.picture);
            c.show();
            auto* alert = waitForAlert();
            ASSERT_NE (alert, nullptr);
            pumpMessagesFor (50);

            // Every line shown, on a small laptop's screen.
            EXPECT_LE (alert->getHeight(), 720);
            EXPECT_LE (alert->getWidth(), 1280);

            auto snapshot = alert->createComponentSnapshot (alert->getLocalBounds());
            juce::Image image (juce::Image::RGB, alert->getWidth() + 40, alert->getHeight() + 40, false);
            {
                juce::Graphics g (image);
                g.fillAll (juce::Colour (0xff8796a5));
                g.drawImageAt (snapshot, 20, 20);
            }

            savePicture (image, folder.getChildFile (juce::String ("missing-audio-") + c.picture + ".png"));
            alert->exitModalState (0);
            pumpMessagesFor (50);
        }
    }

    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
