#pragma once

#include <juce_core/juce_core.h>

namespace Brevane
{

/** A lock on a file that one process at a time can hold: how a second copy of
    the program started by the same user finds the first.

    The lock is the system's (flock), not the file's existence, so it goes with
    the process that held it however that process ends: a file left behind by a
    crashed copy never blocks. Child processes do not inherit it. */
class InstanceLock
{
public:
    enum class State
    {
        held,           ///< this object holds the lock
        heldElsewhere,  ///< another holder (another process, or another InstanceLock) has it
        unavailable     ///< the file could not be opened or locked there
    };

    /** Tries once, without waiting. The file is created when missing; its folder is not. */
    explicit InstanceLock (const juce::File& lockFile);

    /** Releases the lock; the file stays for the next holder. */
    ~InstanceLock();

    State getState() const noexcept                 { return state; }
    const juce::File& getFile() const noexcept      { return file; }

    /** Tries each file in turn, moving on only while the lock is unavailable
        where it was tried; returns the last one tried (nullptr for none). */
    static std::unique_ptr<InstanceLock> acquireFirstAvailable (const juce::Array<juce::File>& candidates);

    /** Where one user's copies of a program meet, best first: the user's runtime
        folder (the text of $XDG_RUNTIME_DIR, used when it names an existing
        folder), then the settings folder. */
    static juce::Array<juce::File> getUserLockFiles (const juce::String& runtimeFolder,
                                                     const juce::File& settingsFolder,
                                                     const juce::String& programName);

private:
    juce::File file;
    State state = State::unavailable;

   #if JUCE_WINDOWS
    std::unique_ptr<juce::InterProcessLock> systemLock;
   #else
    int handle = -1;
   #endif

    JUCE_DECLARE_NON_COPYABLE (InstanceLock)
};

} // namespace Brevane
