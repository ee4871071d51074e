#pragma once

// The application object without its start-up, an engine on the null audio
// device (12 inputs), a project folder and the edit screen, for the tests of
// the edit screen that need no display.

#include <gtest/gtest.h>

#include "App/Application.h"
#include "Edit/EditPanel.h"
#include "Engine/tracktion_engine.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

namespace voxlane_test
{

struct EditPanelFixture  : public ::testing::Test
{
    struct Message
    {
        juce::MessageBoxIconType icon;
        juce::String title, text;
    };

    TestEngine engine;
    TemporaryFolder folder;
    Brevane::Application app;
    std::unique_ptr<Brevane::EditPanel> panel;
    std::vector<Message> messages;

    EditPanelFixture()
    {
        app.projectManager = std::make_unique<Brevane::ProjectManager> (&engine.get(), folder.getChildFile ("Recents.xml"));
        Brevane::EditPanel::messageBoxOverride = [this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
        {
            messages.push_back ({ icon, title, text });
        };
        panel = std::make_unique<Brevane::EditPanel>();
        panel->setSize (1280, 800);
    }

    ~EditPanelFixture() override
    {
        if (app.projectManager->getCurrentProject() != nullptr)
            app.projectManager->closeProject();

        panel.reset();
        Brevane::EditPanel::messageBoxOverride = nullptr;
        app.projectManager.reset();
    }

    juce::File createProject (const char* name)
    {
        return app.projectManager->createProject (name, folder.getFolder().getFullPathName(), false)->getFile();
    }

    /** Opens the file and waits until the edit screen has taken its edit. */
    std::shared_ptr<Brevane::Project> open (const juce::File& file)
    {
        auto project = app.projectManager->openProject (file);

        if (project != nullptr)
            pumpMessagesUntil ([this] { return panel->getEditComponent() != nullptr; }, 3000);

        return project;
    }

    tracktion_engine::Edit& edit()      { return *panel->edit; }

    juce::Array<tracktion_engine::AudioTrack*> tracks()     { return tracktion_engine::getAudioTracks (edit()); }

    /** A mono WAV in the fixture folder. */
    juce::File wav (const juce::String& name, double seconds, int channels = 1)
    {
        WavSpec format;
        format.lengthSeconds = seconds;
        format.numChannels = channels;
        return writeSineWav (folder.getChildFile (name), format);
    }

    /** A wave input's device channels, joined with "+" (e.g. "0+1"). */
    static juce::String channelsOf (const tracktion_engine::InputDeviceInstance& input)
    {
        juce::StringArray channels;

        if (auto* wave = dynamic_cast<const tracktion_engine::WaveInputDevice*> (&input.owner))
            for (auto c : wave->getDeviceChannels())
                channels.add (juce::String (c));

        return channels.joinIntoString ("+");
    }

    /** Runs the key press through the screen's key mappings, as the keyboard does. */
    bool press (const juce::KeyPress& key)
    {
        return panel->commandManager.getKeyMappings()->keyPressed (key, panel.get());
    }
};

} // namespace voxlane_test
