/*
 * Gives a test its own temporary folder, deleted with its contents on destruction.
 */
#include "TemporaryFolder.h"

namespace voxlane_test
{

TemporaryFolder::TemporaryFolder()
    : folder (juce::File::createTempFile ("voxlane_test"))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

} // namespace voxlane_test
