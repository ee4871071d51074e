/*
 * Names the tree types and properties that project files and the recent list are stored under, as
 * constants shared by the code that reads and writes them.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Brevane::ProjectIDs
{

// The text is the constant's own name, so renaming one changes the stored format.
#define VOXLANE_PROJECT_DECLARE_ID(name) inline const juce::Identifier name (#name);

// The project file
VOXLANE_PROJECT_DECLARE_ID (PROJECT)
VOXLANE_PROJECT_DECLARE_ID (EDIT)
VOXLANE_PROJECT_DECLARE_ID (PADASSIGN)

// The program's properties on the engine's trees
VOXLANE_PROJECT_DECLARE_ID (stereo)
VOXLANE_PROJECT_DECLARE_ID (additional)
VOXLANE_PROJECT_DECLARE_ID (selected_range_start)
VOXLANE_PROJECT_DECLARE_ID (selected_range_end)

// "Recents.xml"
VOXLANE_PROJECT_DECLARE_ID (PROJECTS)
VOXLANE_PROJECT_DECLARE_ID (name)
VOXLANE_PROJECT_DECLARE_ID (path)
VOXLANE_PROJECT_DECLARE_ID (modified_time)
VOXLANE_PROJECT_DECLARE_ID (duration)

#undef VOXLANE_PROJECT_DECLARE_ID

} // namespace Brevane::ProjectIDs
