#pragma once

#include <juce_core/juce_core.h>

namespace tracktion_engine
{

/** Identifies an edit within a project: "projectID_itemID", stored on the
    EDIT element as "projectID". */
class ProjectItemID
{
public:
    ProjectItemID() = default;
    ProjectItemID (int projectID, int itemID) noexcept;
    explicit ProjectItemID (const juce::String& text);

    /** A new id in that project with a random item part. */
    static ProjectItemID createNewID (int projectID);

    int getProjectID() const noexcept       { return projectID; }
    int getItemID() const noexcept          { return itemID; }
    bool isValid() const noexcept           { return itemID != 0; }
    juce::String toString() const;

    bool operator== (const ProjectItemID& other) const noexcept { return projectID == other.projectID && itemID == other.itemID; }
    bool operator!= (const ProjectItemID& other) const noexcept { return ! operator== (other); }

private:
    int projectID = 0, itemID = 0;
};

} // namespace tracktion_engine
