#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include "RecentProject.h"

namespace tracktion_engine { class Engine; }

namespace Brevane
{

class Project;

/** Creates, opens, duplicates and closes projects, holds the open one, tells
    its listeners, and keeps the recent-project list ("Recents.xml"). Message
    thread only. */
class ProjectManager
{
public:
    /** Uses "Recents.xml" in the settings folder. */
    ProjectManager();

    /** Uses the given engine and recent-project file (tests and tools). The list
        is loaded at once. */
    ProjectManager (tracktion_engine::Engine*, const juce::File& recentProjectsFile);

    ~ProjectManager();

    /** The engine projects are built on; the application sets it once it exists. */
    void setEngine (tracktion_engine::Engine* e)      { engine = e; }
    tracktion_engine::Engine* getEngine() const       { return engine; }

    /** Told about projects opening and closing, the last registered first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Arrives through the message queue, after openProject has returned. */
        virtual void projectOpened (ProjectManager&, Project&) {}
        virtual void projectAboutToClose (ProjectManager&) {}
        virtual void projectClosed (ProjectManager&) {}
    };

    void addListener (Listener*);
    void removeListener (Listener*);

    /** Opens a project file and makes it current; nullptr when the file is not a project.
        When the edit had to repair values of the file, the user is told through the
        engine's UIBehaviour, once per file while the program runs. */
    std::shared_ptr<Project> openProject (const juce::File&);

    /** Creates a project folder with its file, sub-folders and default tracks; not made current.
        On failure returns nullptr and, when asked, says why (the path and the system's reason). */
    std::shared_ptr<Project> createProject (const juce::String& name, const juce::String& location, bool blankTrackNames,
                                            juce::Result* whyNot = nullptr);

    /** Copies a project's folder under a new name; the copy is listed, not opened. */
    juce::Result duplicateProject (const juce::String& newName, const juce::String& location, const juce::File& sourceProjectFile);

    void closeProject();

    std::shared_ptr<Project> getCurrentProject() const     { return current; }
    void setCurrentProject (std::shared_ptr<Project>);

    void addRecentProjectsListener (juce::ValueTree::Listener* l)      { recents.addListener (l); }
    void removeRecentProjectsListener (juce::ValueTree::Listener* l)   { recents.removeListener (l); }

    /** Reads the list file. One that cannot be read as a list (not XML, nested too
        deep, another root than PROJECTS) is moved aside to
        getUnreadableRecentProjectsFile() (replacing an older one there) and the
        list starts empty. Entries without an absolute path are dropped. */
    void loadRecentProjects();

    /** Writes the list file atomically. A failure leaves the old file whole and is
        told to the user (through the engine) once per run. */
    juce::Result saveRecentProjects();
    void addRecentProject (const juce::String& path);
    void updateRecentProject (const Project&);
    void removeRecentProject (const juce::String& path);

    /** The list, newest first. */
    std::vector<RecentProject> getRecentProjects() const;

    juce::ValueTree getRecentProjectsTree() const               { return recents; }
    const juce::File& getRecentProjectsFileInUse() const        { return recentsFile; }

    /** Where an unreadable list file is kept: "Recents.xml.bad" beside it. */
    juce::File getUnreadableRecentProjectsFile() const;

    static juce::File getAppDataFolder();
    static juce::File getRecentProjectsFile();

    /** A project file's last-write time as stored in the list. */
    static juce::String timeToText (juce::Time);

private:
    juce::ValueTree recents;
    std::shared_ptr<Project> current;
    juce::Array<Listener*> listeners;

    tracktion_engine::Engine* engine = nullptr;
    juce::File recentsFile;
    bool toldAboutFailedListSave = false;
    juce::Array<juce::File> filesWarnedAboutRepairs;

    template <typename Callback>
    void callListenersLastToFirst (Callback&&);

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProjectManager)
    JUCE_DECLARE_NON_COPYABLE (ProjectManager)
};

} // namespace Brevane
