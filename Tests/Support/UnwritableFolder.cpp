/*
 * Takes write access away from a folder and gives it back on destruction, testing by a real write
 * attempt whether it worked.
 */
#include "UnwritableFolder.h"

namespace voxlane_test
{

static bool runQuietly (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

ScopedUnwritableFolder::ScopedUnwritableFolder (const juce::File& f)
    : folder (f)
{
    folder.setReadOnly (true, false);

    // The flag is set only if chattr succeeded, so the destructor undoes only that.
    if (! isUnwritable())
        usedImmutable = runQuietly ({ "chattr", "+i", folder.getFullPathName() });
}

ScopedUnwritableFolder::~ScopedUnwritableFolder()
{
    // The immutable attribute must go first, as it blocks permission changes too.
    if (usedImmutable)
        runQuietly ({ "chattr", "-i", folder.getFullPathName() });

    folder.setReadOnly (false, false);
}

bool ScopedUnwritableFolder::isUnwritable() const
{
    auto probe = folder.getChildFile (".write-probe");

    if (probe.create().wasOk())
    {
        probe.deleteFile();
        return false;
    }

    return true;
}

} // namespace voxlane_test
