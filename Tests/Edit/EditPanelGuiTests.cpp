// The edit screen on a real display with a 12-track project, drawn in each
// language into PNG files for a person to look at: as opened, with the burger
// menu's side panel open, and while playing. The pictures go to
// $VOXLANE_TEST_ARTIFACTS/edit-screen, or to "edit-screen" beside the test program.

#include "EditPanelFixture.h"

#include "App/AssetManager.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "Edit/TrackComponent.h"
#include "Edit/TrackHeaderComponent.h"
#include "Project/EditOperations.h"
#include "Support/TestDisplay.h"

using namespace Brevane;
using namespace voxlane_test;
namespace te = tracktion_engine;

namespace
{
    juce::File picturesFolder()  { return getPicturesFolder ("edit-screen"); }

    struct EditScreenPictures  : public EditPanelFixture
    {
        EditScreenPictures()
        {
            juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
            assets = std::make_unique<AssetManager>();
        }

        ~EditScreenPictures() override
        {
            if (panel != nullptr && panel->isOnDesktop())
                panel->removeFromDesktop();

            if (app.projectManager->getCurrentProject() != nullptr)
                app.projectManager->closeProject();

            panel.reset();
            assets.reset();
            juce::LocalisedStrings::setCurrentMappings (nullptr);
            juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        }

        /** A new screen in the current language, on the desktop, with the project open and some regions. */
        void showProject (const char* name)
        {
            panel = std::make_unique<EditPanel>();
            panel->setSize (1400, 900);
            panel->addToDesktop (0);
            panel->setVisible (true);

            auto project = open (createProject (name));
            ASSERT_NE (project, nullptr);
            auto podcast = project->getPodcastFolder();
            auto host = writeSpeechLikeWav (podcast.getChildFile ("Host.wav"), 30.0, 0.2, 1);
            auto guest = writeSpeechLikeWav (podcast.getChildFile ("Guest.wav"), 24.0, 0.7, 1);
            auto music = writeSpeechLikeWav (podcast.getChildFile ("Jingle.wav"), 12.0, 0.4, 2);
            auto& sm = *panel->selectionManager;

            EditOperations::insertAudioFileAsClip (edit(), sm, tracks()[0], host, 2.0, false);
            EditOperations::insertAudioFileAsClip (edit(), sm, tracks()[1], guest, 8.0, false);
            EditOperations::insertAudioFileAsClip (edit(), sm, tracks()[4], music, 0.0, false);
            sm.deselectAll();
            sm.selectOnly (tracks()[1]);
            EditOperations::setSelectedRange (edit(), 10.0, 14.5);
            pumpMessagesFor (300);
        }

        juce::Image snapshot (const juce::String& fileName)
        {
            panel->repaint();
            pumpMessagesFor (150);
            auto image = panel->createComponentSnapshot (panel->getLocalBounds());
            auto file = picturesFolder().getChildFile (fileName);
            savePicture (image, file);
            EXPECT_GT (file.getSize(), 5000);
            return image;
        }

        BrevaneLookAndFeel lookAndFeel;
        std::unique_ptr<AssetManager> assets;
    };
}

TEST_F (EditScreenPictures, TheEditScreenOpenWithItsMenuAndWhilePlayingInEachLanguage)
{
    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        assets->setLanguageByName (language);
        ASSERT_EQ (assets->getCurrentLanguageName(), language);

        if (app.projectManager->getCurrentProject() != nullptr)
            app.projectManager->closeProject();

        if (panel != nullptr)
            panel->removeFromDesktop();

        showProject (language);
        ASSERT_EQ (panel->getEditComponent()->getTrackComponents().size(), 12);

        auto opened = snapshot (juce::String (language) + "-opened.png");
        EXPECT_EQ (opened.getPixelAt (5, 100).getARGB(), 0xff044a78u);       // the tool strip
        EXPECT_EQ (panel->startValueLabel.getText(), "00:00:10.00");
        EXPECT_EQ (panel->lengthValueLabel.getText(), "00:00:04.50");

        // The burger menu slides in over a dimmed screen.
        panel->menuButton.triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return panel->sidePanel->isPanelShowing() && panel->sidePanel->getX() == 0; }, 3000));
        pumpMessagesFor (400);
        snapshot (juce::String (language) + "-menu.png");
        panel->panelOverlay.triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return panel->menuButton.getParentComponent() == &panel->headerBar; }, 3000));
        pumpMessagesFor (400);

        // Playing moves the playhead and the position read-out.
        auto& transport = edit().getTransport();
        auto startX = panel->getEditComponent()->getPlayhead().getPlayheadX();
        panel->playButton.triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return transport.getCurrentPosition() > 1.5; }, 5000));
        pumpMessagesFor (100);
        EXPECT_TRUE (panel->playButton.getToggleState());
        EXPECT_GT (panel->getEditComponent()->getPlayhead().getPlayheadX(), startX);
        EXPECT_NE (panel->positionLabel.getText(), "00:00:00.00");
        snapshot (juce::String (language) + "-playing.png");
        panel->playButton.triggerClick();
        pumpMessagesFor (50);
        EXPECT_FALSE (transport.isPlaying());
    }
}

TEST_F (EditScreenPictures, TheMenuButtonMovesAboveTheOverlayAndBackToItsPlace)
{
    showProject ("Menu");
    auto index = panel->headerBar.getIndexOfChildComponent (&panel->menuButton);
    auto bounds = panel->menuButton.getBounds();

    auto openMenu = [this]
    {
        panel->menuButton.triggerClick();
        return pumpMessagesUntil ([this] { return panel->menuButton.getParentComponent() == &panel->panelOverlay; }, 3000);
    };

    auto isBack = [this] { return panel->menuButton.getParentComponent() == &panel->headerBar; };

    ASSERT_TRUE (openMenu());
    EXPECT_TRUE (panel->panelOverlay.isVisible());
    EXPECT_TRUE (panel->menuButton.getToggleState());

    // A command closes the panel whichever way it was chosen.
    juce::ApplicationCommandTarget::InvocationInfo info (EditPanel::multiSelect);
    panel->perform (info);
    ASSERT_TRUE (pumpMessagesUntil (isBack, 3000));
    EXPECT_EQ (panel->headerBar.getIndexOfChildComponent (&panel->menuButton), index);
    EXPECT_EQ (panel->menuButton.getBounds(), bounds);
    EXPECT_FALSE (panel->panelOverlay.isVisible());
    EXPECT_FALSE (panel->menuButton.getToggleState());

    // So does a click on the overlay, and the menu button itself.
    ASSERT_TRUE (openMenu());
    panel->panelOverlay.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil (isBack, 3000));
    EXPECT_EQ (panel->headerBar.getIndexOfChildComponent (&panel->menuButton), index);

    ASSERT_TRUE (openMenu());
    panel->menuButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil (isBack, 3000));
    EXPECT_EQ (panel->headerBar.getIndexOfChildComponent (&panel->menuButton), index);
}

TEST_F (EditScreenPictures, OpeningOneTracksEffectDialogClosesAnothers)
{
    showProject ("Effects");
    auto headers = panel->getEditComponent()->getTrackHeaders();
    auto& view = panel->getEditComponent()->getEditViewState();

    headers[0]->getEffectButton().triggerClick();
    pumpMessagesFor (100);
    ASSERT_NE (headers[0]->getEffectDialog(), nullptr);
    EXPECT_TRUE (headers[0]->getEffectDialog()->isVisible());
    EXPECT_EQ (headers[0]->getEffectDialog()->getName(), "Effect - Mic1");
    EXPECT_EQ (view.showTrackEffectIndex.get(), tracks()[0]->getIndexInEditTrackList());

    headers[1]->getEffectButton().triggerClick();
    pumpMessagesFor (100);
    EXPECT_TRUE (headers[1]->getEffectDialog()->isVisible());
    EXPECT_FALSE (headers[0]->getEffectDialog()->isVisible());
    EXPECT_EQ (view.showTrackEffectIndex.get(), tracks()[1]->getIndexInEditTrackList());

    headers[1]->getEffectDialog()->setVisible (false);
}
