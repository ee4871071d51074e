#pragma once

#include <gtest/gtest.h>

#include "App/Application.h"
#include "MIDI/KettoraManager/KettoraManager.h"
#include "Project/ProjectManager.h"
#include "Project/ProjectPanel.h"
#include "Support/TestEngine.h"

#include <cstdlib>

namespace voxlane_test
{

/** Points $HOME at a folder for as long as it lives, so that the user's
    standard folders (documents, desktop) lie in a test's own tree. */
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& home)
    {
        if (auto* old = std::getenv ("HOME"))
            previous = old;

        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (previous.isNotEmpty())
            ::setenv ("HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");
    }

private:
    juce::String previous;
};

/** The application object without its start-up, with a project manager on a
    temporary recent-project file and a mixer link that finds no mixer. The
    user's home is a folder of the test's own. */
struct StartScreenFixture  : public ::testing::Test
{
    TestEngine engine;
    TemporaryFolder folder;
    ScopedHome home { folder.getChildFile ("home") };
    juce::File recentsFile = folder.getChildFile ("Recents.xml");
    Brevane::Application app;

    StartScreenFixture()
    {
        app.projectManager = std::make_unique<Brevane::ProjectManager> (&engine.get(), recentsFile);
        app.kettoraManager = std::make_unique<Brevane::KettoraManager>();
    }

    ~StartScreenFixture() override
    {
        app.kettoraManager.reset();
        app.projectManager.reset();
    }

    Brevane::ProjectManager& manager()          { return *app.projectManager; }
    Brevane::KettoraManager& kettora()          { return *app.kettoraManager; }

    /** A folder laid out as a project: <location>/<name>/<name>.vxe and its sub-folders. */
    static juce::File makeProjectFolder (const juce::File& location, const juce::String& name,
                                         bool podcast = true, bool soundPad = true)
    {
        auto projectFolder = location.getChildFile (name);
        projectFolder.createDirectory();

        if (podcast)
            projectFolder.getChildFile ("Podcast").createDirectory();

        if (soundPad)
            projectFolder.getChildFile ("Sound Pad").createDirectory();

        auto file = projectFolder.getChildFile (name + ".vxe");
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PROJECT><EDIT/></PROJECT>\r\n");
        return file;
    }

    struct Entry
    {
        juce::File file;
        const char* modifiedTime;
        double duration = 0.0;
    };

    /** Writes "Recents.xml" with these entries, in this order, and reloads it. */
    void writeRecents (std::initializer_list<Entry> entries)
    {
        juce::XmlElement root ("PROJECTS");

        for (auto& e : entries)
        {
            auto* p = root.createNewChildElement ("PROJECT");
            p->setAttribute ("name", e.file.getFileNameWithoutExtension());
            p->setAttribute ("path", e.file.getFullPathName());
            p->setAttribute ("modified_time", e.modifiedTime);
            p->setAttribute ("duration", e.duration);
        }

        ASSERT_TRUE (root.writeTo (recentsFile));
        manager().loadRecentProjects();
    }

    juce::String recentsText() const      { return recentsFile.loadFileAsString(); }

    /** A press and release of the left button at the middle of the component. */
    static void click (juce::Component& c)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        auto position = c.getLocalBounds().getCentre().toFloat();
        auto now = juce::Time::getCurrentTime();
        auto down = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

        c.mouseDown ({ source, position, down, 1.0f, 0, 0, 0, 0, &c, &c, now, position, now, 1, false });
        c.mouseUp ({ source, position, {}, 1.0f, 0, 0, 0, 0, &c, &c, now, position, now, 1, false });
    }
};

} // namespace voxlane_test
