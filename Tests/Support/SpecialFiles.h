#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <thread>

namespace voxlane_test
{

/** What can stand where a file is expected without being one. */
enum class SpecialFileKind { pipe, socket, device };

const char* getName (SpecialFileKind);

/** Puts an entry of that kind under the file's name, its folders made first,
    and removes it again when it goes (one moved elsewhere goes with its folder).

    A pipe is guarded, so that a reader that opens it never waits for ever: as
    soon as a reader waits on it, a thread of this object opens its writing end
    and closes it again, and the reader sees an empty file. The guard finds the
    pipe wherever its folder has moved (a card's folder is moved to where it is
    mounted).

    A socket takes its name at a short path first, as a socket's name must be
    short, and is moved into place. A device is the system's empty device, made
    anew: only a user that may make devices can, and wasMade() tells. */
class SpecialFile
{
public:
    SpecialFile (SpecialFileKind, const juce::File&);
    ~SpecialFile();

    bool wasMade() const noexcept               { return made; }

    /** True once a reader has opened the pipe (never for the other kinds). */
    bool wasOpened() const noexcept             { return opened.load(); }

private:
    const juce::File file;
    bool made = false;
    std::atomic<bool> guarding { false }, opened { false };
    std::thread guard;

    JUCE_DECLARE_NON_COPYABLE (SpecialFile)
};

} // namespace voxlane_test
