#include "InstanceLock.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace Brevane
{

#if JUCE_WINDOWS

// Windows names its locks per session already; the path keeps users apart.
InstanceLock::InstanceLock (const juce::File& lockFile)
    : file (lockFile)
{
    auto name = "Voxlane_" + juce::String::toHexString (file.getFullPathName().toLowerCase().hashCode64());
    systemLock = std::make_unique<juce::InterProcessLock> (name);
    state = systemLock->enter (0) ? State::held : State::heldElsewhere;
}

InstanceLock::~InstanceLock()
{
    if (state == State::held)
        systemLock->exit();
}

#else

InstanceLock::InstanceLock (const juce::File& lockFile)
    : file (lockFile)
{
    // Without O_CLOEXEC a program started from here (the MP3 encoder) would keep
    // the lock alive after this process has gone.
    do
        handle = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    while (handle < 0 && errno == EINTR);

    if (handle < 0)
        return;

    int result;

    do
        result = ::flock (handle, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);

    if (result == 0)
    {
        state = State::held;
        return;
    }

    state = errno == EWOULDBLOCK ? State::heldElsewhere : State::unavailable;
    ::close (handle);
    handle = -1;
}

InstanceLock::~InstanceLock()
{
    // Closing the last descriptor of the open file releases the lock.
    if (handle >= 0)
        ::close (handle);
}

#endif

std::unique_ptr<InstanceLock> InstanceLock::acquireFirstAvailable (const juce::Array<juce::File>& candidates)
{
    std::unique_ptr<InstanceLock> lock;

    for (auto& candidate : candidates)
    {
        lock = std::make_unique<InstanceLock> (candidate);

        if (lock->getState() != State::unavailable)
            break;
    }

    return lock;
}

juce::Array<juce::File> InstanceLock::getUserLockFiles (const juce::String& runtimeFolder,
                                                        const juce::File& settingsFolder,
                                                        const juce::String& programName)
{
    juce::Array<juce::File> files;

    if (juce::File::isAbsolutePath (runtimeFolder) && juce::File (runtimeFolder).isDirectory())
        files.add (juce::File (runtimeFolder).getChildFile (programName + ".lock"));

    files.add (settingsFolder.getChildFile ("Instance.lock"));
    return files;
}

} // namespace Brevane
