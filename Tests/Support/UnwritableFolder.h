#pragma once

#include <juce_core/juce_core.h>

namespace voxlane_test
{

/** Makes a folder unwritable for as long as it lives: read-only permissions,
    and for a superuser (who ignores those) the immutable attribute. */
class ScopedUnwritableFolder
{
public:
    explicit ScopedUnwritableFolder (const juce::File& folder);
    ~ScopedUnwritableFolder();

    /** False when neither way worked here (the test should be skipped). */
    bool isUnwritable() const;

private:
    juce::File folder;
    bool usedImmutable = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedUnwritableFolder)
};

} // namespace voxlane_test
