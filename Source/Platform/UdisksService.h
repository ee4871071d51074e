#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** The system's disk service, udisks2, reached over its D-Bus interface: the
    service a desktop's automounter uses, which lets the logged-in user mount,
    unmount and eject removable disks without a password.

    Every call blocks the calling thread until the service answers (or gives up
    after its timeout). None asks the user to authenticate: where the service
    would want a password, the call fails and says so. The connection is made at
    the first call and again after the bus went away; calls may come from any
    thread. */
class UdisksService
{
public:
    /** The system bus; or, given an address, the bus there (tests run a private one). */
    explicit UdisksService (const juce::String& busAddress = {});
    ~UdisksService();

    /** A block device as the service describes it. */
    struct Block
    {
        juce::String objectPath;        // the service's object for it
        juce::String device;            // its device node, "/dev/sdb1"
        juce::String drive;             // the object of the drive it is on; "/" when none
        bool driveEjectable = false;    // that drive takes an eject request for its medium
        bool hasFileSystem = false;     // something the service can mount
        bool ignore = false;            // the system asks for it to be left alone
        juce::StringArray mountPoints;
    };

    /** Every block device the service knows, in its order. */
    juce::Result getBlocks (std::vector<Block>&);

    /** Mounts the block's file system where the service chooses (a folder under
        /media). A file system that turned out to be mounted already (by the
        desktop, a moment earlier) is no failure: mountPoint is then empty. */
    juce::Result mount (const Block&, juce::String& mountPoint);

    /** Unmounts the block's file system; one no longer mounted is no failure. */
    juce::Result unmount (const Block&);

    /** Asks the drive to eject its medium, as a card reader's eject button
        does. The drive itself stays on the system. */
    juce::Result ejectMedium (const juce::String& driveObjectPath);

private:
    struct Connection;

    /** The open connection, made now when there is none or the bus closed it;
        null with the reason when the bus cannot be reached. */
    std::shared_ptr<Connection> connect (juce::String& failure);

    /** Calls a method that takes the action options and returns nothing; the
        error named harmlessError (when given) counts as success. */
    juce::Result act (const juce::String& objectPath, const char* interface, const char* method, const char* harmlessError);

    const juce::String busAddress;
    juce::CriticalSection lock;
    std::shared_ptr<Connection> connection;     // lock

    JUCE_DECLARE_NON_COPYABLE (UdisksService)
};
