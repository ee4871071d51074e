#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Brevane
{

class Project;

/** Holds the open project and the recent-project list ("PROJECTS" tree). */
class ProjectManager
{
public:
    ProjectManager();
    ~ProjectManager();

    /** Told about projects opening and closing, the last registered first. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void projectOpened (ProjectManager&, std::shared_ptr<Project>) {}
        virtual void projectAboutToClose (ProjectManager&, std::shared_ptr<Project>) {}
        virtual void projectClosed (ProjectManager&) {}
    };

    void addListener (Listener*);
    void removeListener (Listener*);

    std::shared_ptr<Project> getCurrentProject() const     { return currentProject; }

    /** The recent-project list. */
    juce::ValueTree recentProjects { "PROJECTS" };

private:
    std::shared_ptr<Project> currentProject;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (ProjectManager)
};

} // namespace Brevane
