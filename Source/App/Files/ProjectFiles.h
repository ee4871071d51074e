#pragma once

#include <juce_core/juce_core.h>

namespace Brevane
{

class Project;

/** The open project, or an empty pointer. */
std::shared_ptr<Project> getCurrentProject();

/** The user's documents folder / "ORVANT Voxlane". */
juce::File getAppDocumentsFolder();

/** getAppDocumentsFolder() / "Projects", created when missing. */
juce::File getProjectsFolder();

juce::String getProjectFileExtension();
juce::String getProjectFileWildcard();

/** A file in the folder that doesn't exist yet, named after the given file:
    name.ext, else name(2).ext, name(3).ext... counting on from a number the
    name already ends in. Creates nothing. */
juce::File getUniqueFileIn (const juce::File& folder, const juce::File& file);

/** True while the open project still needs the file: a clip plays it, the project
    referenced it since it was opened, or a pad uses it. */
bool isFileInUse (const juce::String& path);

/** The same test against a given project (nullptr: nothing is in use). */
bool isFileInUse (const Project*, const juce::String& path);

} // namespace Brevane
