/*
 * Puts a pipe, a socket or a character device under a file's name and unlinks it on destruction.
 * The constructor clears the name and makes the entry; for a pipe it then starts a thread that
 * keeps trying the writing end until a reader is there. That thread shares the flags guarding and
 * opened with the object, so the destructor ends and joins it before unlinking.
 */
#include "SpecialFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace voxlane_test
{

namespace
{
    bool makeSocketAt (const juce::File& file)
    {
        // Bound at a short name, then moved into place: the socket stays one.
        const auto shortName = juce::File ("/tmp").getNonexistentChildFile ("vx-socket", {}, false);
        const auto path = shortName.getFullPathName().toStdString();

        sockaddr_un address {};
        address.sun_family = AF_UNIX;

        // An equal size is refused too, as one byte must stay for the terminating zero, which the
        // zeroed address supplies.
        if (path.size() >= sizeof (address.sun_path))
            return false;

        std::copy (path.begin(), path.end(), address.sun_path);
        const auto fd = ::socket (AF_UNIX, SOCK_STREAM, 0);

        if (fd < 0)
            return false;

        const bool bound = ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
        ::close (fd);

        if (! bound)
            return false;

        // rename() cannot cross file systems, so a target on another one than /tmp fails here, and
        // made stays false.
        if (::rename (path.c_str(), file.getFullPathName().toRawUTF8()) != 0)
        {
            shortName.deleteFile();
            return false;
        }

        return true;
    }
}

const char* getName (SpecialFileKind kind)
{
    switch (kind)
    {
        case SpecialFileKind::pipe:     return "a pipe";
        case SpecialFileKind::socket:   return "a socket";
        case SpecialFileKind::device:   return "a device";
    }

    return "";
}

SpecialFile::SpecialFile (SpecialFileKind kind, const juce::File& f)
    : file (f)
{
    file.getParentDirectory().createDirectory();
    // mkfifo() and mknod() fail on a name already taken, so whatever stands there goes first, a
    // whole folder included.
    file.deleteRecursively();
    const auto name = file.getFullPathName().toStdString();
    const auto path = name.c_str();

    switch (kind)
    {
        case SpecialFileKind::pipe:     made = ::mkfifo (path, 0600) == 0; break;
        case SpecialFileKind::socket:   made = makeSocketAt (file); break;
        case SpecialFileKind::device:   made = ::mknod (path, S_IFCHR | 0600, makedev (1, 3)) == 0; break;
    }

    if (made && kind == SpecialFileKind::pipe)
    {
        // A handle on the pipe itself, which opens neither end: reopened through
        // /proc, it reaches the pipe under whatever name it has now.
        const auto handle = ::open (path, O_PATH | O_CLOEXEC);

        if (handle < 0)
        {
            made = false;
            return;
        }

        // Set before the thread starts, or its loop could find false and end at once.
        guarding = true;
        guard = std::thread ([this, handle]
        {
            const auto reopen = "/proc/self/fd/" + std::to_string (handle);

            while (guarding)
            {
                // Without a reader waiting this fails at once (ENXIO).
                const auto fd = ::open (reopen.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

                if (fd >= 0)
                {
                    opened = true;
                    ::close (fd);
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }

            ::close (handle);
        });
    }
}

SpecialFile::~SpecialFile()
{
    // The guard reads this object's members, so it must have ended before they go.
    guarding = false;

    if (guard.joinable())
        guard.join();

    if (made)
        ::unlink (file.getFullPathName().toRawUTF8());
}

} // namespace voxlane_test
