// The edit screen on a real display with a 12-track project, drawn in each
// language into PNG files for a person to look at: as opened, with the burger
// menu's side panel open, while playing, and with the windows that open over it
// (a track's input menu, the recording bubble, the region-mute progress dialog).
// The pictures go to $VOXLANE_TEST_ARTIFACTS/edit-screen, or to "edit-screen"
// beside the test program.

#include "EditPanelFixture.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include "App/AssetManager.h"
#include "App/Dialogs/ProgressDialog.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "Edit/EditHooks.h"
#include "Edit/Timeline/TrackComponent.h"
#include "Edit/Timeline/TrackHeaderComponent.h"
#include "Edit/Timeline/TrackInputMenus.h"
#include "Project/EditOperations.h"
#include "Project/RegionMuteWorker.h"
#include "Support/TestDisplay.h"

using namespace Brevane;
using namespace voxlane_test;
namespace te = tracktion_engine;

namespace
{
    juce::File picturesFolder()  { return getPicturesFolder ("edit-screen"); }

    // Adds a real window, the application's look and feel and its translations to the fixture. The
    // base constructor has built a panel before any of these are set, so showProject builds
    // another. The message box override is a static of EditPanel and goes on serving the new
    // panel.
    struct EditScreenPictures  : public EditPanelFixture
    {
        EditScreenPictures()
        {
            juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
            assets = std::make_unique<AssetManager>();
        }

        // Runs before the fixture's destructor and does part of its work early: lookAndFeel and
        // assets are members here and would be gone by the time the base class deletes the panel.
        // The window goes first, then the project, the panel and the assets, and last the two
        // settings that hold for the whole process. The base destructor then finds no project and
        // an empty panel pointer.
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
            // The assignment builds the new panel before it deletes the old one, so for a moment
            // both exist; showLanguage has closed the old one's project and window by then.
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
            // The labels show these numbers again: the start 10.0 reads 00:00:10.00 and the length
            // 14.5 - 10.0 = 4.5 reads 00:00:04.50. Region Mute later works on the same range.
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
            // An ASSERT would need a function that returns void, and this one returns the image.
            EXPECT_GT (file.getSize(), 5000);
            return image;
        }

        /** What the screen shows of the area: the windows over the screen are
            separate windows, which a snapshot of the screen's component leaves out. */
        void screenPicture (juce::Rectangle<int> area, const juce::String& fileName)
        {
            pumpMessagesFor (300);
            // The callers widen the area by 20 or 60 pixels around a window, which can take it
            // past the edge of the display, so the part outside is cut off first.
            auto image = captureScreen (area.getIntersection (juce::Desktop::getInstance().getDisplays().getTotalBounds (true)));
            ASSERT_TRUE (image.isValid());
            auto file = picturesFolder().getChildFile (fileName);
            savePicture (image, file);
            EXPECT_GT (file.getSize(), 2000);
        }

        void showLanguage (const char* language)
        {
            // The language is set first so that the panel built by showProject takes its texts in
            // it. The old panel's project and window are closed while that panel still exists. The
            // language is also the project's name, so the rounds of a test make separate projects.
            assets->setLanguageByName (language);
            ASSERT_EQ (assets->getCurrentLanguageName(), language);

            if (app.projectManager->getCurrentProject() != nullptr)
                app.projectManager->closeProject();

            if (panel != nullptr)
                panel->removeFromDesktop();

            showProject (language);
        }

        /** The bubbles shown over the screen. */
        juce::Array<juce::BubbleMessageComponent*> bubbles()
        {
            juce::Array<juce::BubbleMessageComponent*> found;

            for (auto* child : panel->getChildren())
                if (auto* bubble = dynamic_cast<juce::BubbleMessageComponent*> (child))
                    found.add (bubble);

            return found;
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
        showLanguage (language);
        ASSERT_EQ (panel->getEditComponent()->getTrackComponents().size(), 12);

        auto opened = snapshot (juce::String (language) + "-opened.png");
        // Row 100 lies inside the strip, which starts at 70 and is 51 pixels high.
        EXPECT_EQ (opened.getPixelAt (5, 100).getARGB(), 0xff044a78u);       // the tool strip
        EXPECT_EQ (panel->startValueLabel.getText(), "00:00:10.00");
        EXPECT_EQ (panel->lengthValueLabel.getText(), "00:00:04.50");

        // The burger menu slides in over a dimmed screen.
        panel->menuButton.triggerClick();
        // The click is only posted, so nothing happens until messages are pumped. The panel has
        // finished sliding in when its x is 0, and the picture needs that, not just a panel that
        // is showing.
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
    // Opening the menu gives the button another parent, which loses its depth among the bar's
    // children and its bounds there. Both are noted here and have to be the same again after
    // closing.
    auto index = panel->headerBar.getIndexOfChildComponent (&panel->menuButton);
    auto bounds = panel->menuButton.getBounds();

    // The click is posted, so the lambda waits for the change of parent. It returns the outcome
    // because an ASSERT inside it would leave only the lambda, not the test.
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
    // The view state holds the track's index in the edit's own track list, which need not be its
    // place among the audio tracks.
    EXPECT_EQ (view.showTrackEffectIndex.get(), tracks()[0]->getIndexInEditTrackList());

    headers[1]->getEffectButton().triggerClick();
    pumpMessagesFor (100);
    EXPECT_TRUE (headers[1]->getEffectDialog()->isVisible());
    EXPECT_FALSE (headers[0]->getEffectDialog()->isVisible());
    EXPECT_EQ (view.showTrackEffectIndex.get(), tracks()[1]->getIndexInEditTrackList());

    headers[1]->getEffectDialog()->setVisible (false);
}

// Each step has to clear up before the next: the menu and the progress dialog are both found as
// the current modal component, and the bubble is counted among the panel's children.
TEST_F (EditScreenPictures, TheInputMenuTheRecordingBubbleAndTheRegionMuteProgressInEachLanguage)
{
    struct Case { const char* language; const char* processing; };
    // The Japanese text is given as UTF-8 bytes, so the comparison below goes through
    // CharPointer_UTF8; juce::String expects a plain const char* to be ASCII.
    const Case cases[] = { { "English", "Processing..." }, { "Japanese", "\xe5\x87\xa6\xe7\x90\x86\xe4\xb8\xad..." } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        const juce::String language (c.language);
        showLanguage (c.language);

        auto& header = *panel->getEditComponent()->getTrackHeaders()[1];
        ASSERT_TRUE (header.getInputButton().isShowing());

        // The input menu, opened by a click on the track's "Input" button, where the mouse is.
        juce::Desktop::setMousePosition (header.getInputButton().getScreenBounds().getCentre());
        header.getInputButton().triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 3000));
        auto* menu = juce::Component::getCurrentlyModalComponent();
        screenPicture (header.getScreenBounds().getUnion (menu->getScreenBounds()).expanded (20), language + "-input-menu.png");
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000));

        // The menu's result arrives a message after it has closed; met by the
        // recording below it would bring a bubble of its own.
        pumpMessagesFor (200);

        // While recording, a choice in the menu only brings the bubble.
        EditHooks::toggleRecord (*panel);
        ASSERT_TRUE (edit().getTransport().isRecording());
        // The handler is called directly with 0, the result JUCE gives for a menu closed without a
        // choice; even that brings the bubble while recording.
        TrackInputMenus::handleInputMenuResult (header, *tracks()[1], 0);
        ASSERT_EQ (bubbles().size(), 1);
        // Takes the bubble over so that it can be deleted once it has been pictured. A JUCE
        // component leaves its parent when it is deleted, so the progress picture below doesn't
        // show it.
        std::unique_ptr<juce::BubbleMessageComponent> bubble { bubbles().getFirst() };
        screenPicture (header.getScreenBounds().getUnion (bubble->getScreenBounds()).expanded (20), language + "-recording-bubble.png");
        bubble.reset();
        EditHooks::toggleRecord (*panel);
        ASSERT_FALSE (edit().getTransport().isRecording());

        // Region Mute over the selected range, held at its end until the picture is taken.
        EditHooks::processRegionMute (*panel, false);
        ASSERT_NE (panel->regionMuteWorker, nullptr);
        auto* dialog = dynamic_cast<ProgressDialog*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), juce::String (juce::CharPointer_UTF8 (c.processing)));

        // finish is a copy of the worker's own completion. The flag put in its place lets the mute
        // run to its end while the dialog stays up for the picture, and calling finish afterwards
        // does the work that was held back. As a copy it lives on when the worker that held it is
        // gone. The swap comes before messages are pumped again.
        auto finish = panel->regionMuteWorker->onComplete;
        bool completed = false;
        panel->regionMuteWorker->onComplete = [&completed] { completed = true; };
        ASSERT_TRUE (pumpMessagesUntil ([&] { return completed; }, 30000));
        screenPicture (dialog->getScreenBounds().expanded (60), language + "-region-mute-progress.png");

        finish();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return panel->regionMuteWorker == nullptr; }, 3000));
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}
