// The File List panel expanded beside an open project, with a file selected
// in its preview, drawn in each language into PNG files for a person to look
// at ($VOXLANE_TEST_ARTIFACTS/file-list-panel).

#include <gtest/gtest.h>
#include "App/Application.h"
#include "App/AssetManager.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "Edit/Files/FileListPanel.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "Support/MessagePump.h"
#include "Support/TestDisplay.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
using namespace voxlane_test;

// Opens a real project in an application object, expands the file panel beside it, selects a
// recording and saves a snapshot in each language. Every stage depends on messages or background
// work, so the test waits for the slide to finish, then for the selection, then for the preview's
// label, before it draws. The selection is asked for again on each round of its wait, because the
// row may not be listed yet.
TEST (FileListPanelPictures, ExpandedWithTheSelectedFileInThePreviewInEachLanguage)
{
    TestEngine engine;
    TemporaryFolder folder;
    Application app;
    BrevaneLookAndFeel lookAndFeel;
    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
    auto assets = std::make_unique<AssetManager>();
    // The list of recent projects is kept in the test's own folder.
    app.projectManager = std::make_unique<ProjectManager> (&engine.get(), folder.getChildFile ("Recents.xml"));

    juce::Component parent;
    parent.setSize (700, 760);
    auto panel = std::make_unique<FileListPanel>();
    parent.addAndMakeVisible (*panel);
    parent.addToDesktop (0);
    parent.setVisible (true);

    // Only the project's file is kept from creating it, so the recordings can be put beside it
    // before the project is opened.
    auto file = app.projectManager->createProject ("Pictures", folder.getFolder().getFullPathName(), false)->getFile();
    // The length is 3.7255 s; the preview shows whole seconds, rounded down, hence 00:00:03 below.
    auto interview = writeSineWav (file.getSiblingFile ("Podcast/Interview.wav"), { 48000.0, 1, 16, 3725.5 / 1000.0 }, 220.0, 0.6f);
    writeSineWav (file.getSiblingFile ("Sound Pad/Applause.wav"), { 48000.0, 1, 16, 1.0 }, 440.0, 0.4f);
    auto project = app.projectManager->openProject (file);
    ASSERT_NE (nullptr, project);

    panel->toggleExpanded();
    // Both conditions count: the panel has reached its final bounds and the animator has finished
    // with it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel->getBounds() == FileListPanel::getSlideBounds (700, 760, true)
                                                  && ! juce::Desktop::getInstance().getAnimator().isAnimating (panel.get()); }, 3000));

    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        panel->tree->setSelectedFile (interview);
        return panel->tree->getSelectedFile (0) == interview;
    }, 30000));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel->preview->nameLabel->getText() == "Interview.wav"; }, 3000));
    EXPECT_EQ (juce::String ("00:00:03"), panel->preview->durationLabel->getText());
    EXPECT_TRUE (panel->preview->deleteButton.isVisible());

    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        assets->setLanguageByName (language);
        parent.repaint();
        pumpMessagesFor (200);

        auto image = parent.createComponentSnapshot (parent.getLocalBounds());
        auto picture = getPicturesFolder ("file-list-panel").getChildFile (juce::String (language) + ".png");
        savePicture (image, picture);
        EXPECT_GT (picture.getSize(), 2000);
    }

    app.projectManager->closeProject();
    // The panel goes while the project manager and the assets still exist, and the look is cleared
    // from the desktop last, before the local object it refers to is destroyed.
    panel.reset();
    parent.removeFromDesktop();
    app.projectManager.reset();
    assets.reset();
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
}
