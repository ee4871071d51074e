#pragma once

#include "TemporaryFolder.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace voxlane_test
{

/** The disk service udisks2 in a test: a private D-Bus bus (Debian's
    dbus-daemon, started for the test) with a small udisks2 object tree on it,
    spoken to exactly as the program speaks to the system's service.

    The test describes its drives and their block devices. What is mounted is
    what the mount table file says: Mount adds a line for the block (its mount
    point a folder under the fake's own "media" folder, named after the block,
    holding the block's medium, a folder the test gives), Unmount takes the line
    out again and the medium back; Eject takes the drive's medium out (its
    partitions go, and nothing is left to mount) but leaves the drive; PowerOff
    takes the drive and its blocks away, as a drive cut from its USB port. Eject
    and PowerOff refuse while a block of the drive is mounted. Every call is
    recorded; any can be refused with a D-Bus error of the test's choice. */
class FakeUdisks
{
public:
    /** Starts the bus and the service, trying a few times on a busy machine;
        isRunning() tells whether that worked. */
    explicit FakeUdisks (const juce::File& mountTable);
    ~FakeUdisks();

    bool isRunning() const noexcept             { return running; }
    juce::String getBusAddress() const          { return busAddress; }

    /** A drive of this name ("sdb") with its vendor and model; an ejectable
        one says so in its "Ejectable" property. */
    void addDrive (const juce::String& name, const juce::String& vendor, const juce::String& model,
                   bool ejectable = true);

    /** A block device ("sdb1", or "sdb" for the disk itself) on a drive. A block
        with a file system can be mounted; its files are the medium's. */
    void addBlock (const juce::String& name, const juce::String& drive, bool hasFileSystem,
                   const juce::File& medium = {});

    /** Mounts as a desktop would, without the program: the table gets the line. */
    void mountAsDesktop (const juce::String& block);

    /** The call ("Mount", "Unmount", "Eject" or "PowerOff") on this block or
        drive is answered with the error; an empty errorName makes it succeed
        again. */
    void refuse (const juce::String& method, const juce::String& target,
                 const juce::String& errorName, const juce::String& text);

    /** "Mount sdb1", "Unmount sdb1", "Eject sdb": each call, in order. */
    juce::StringArray getCalls();

    /** Where Mount puts a block's file system. */
    juce::File getMountPointFor (const juce::String& block) const;

private:
    struct Service;
    struct Drive { juce::String vendor, model; bool ejectable; };
    struct Block { juce::String drive; bool hasFileSystem; juce::File medium; };

    bool startBus (const juce::File& socket);
    void stopBus();
    juce::String mountPointOf (const juce::String& block);
    void setMounted (const juce::String& block, const juce::File& mountPoint);

    TemporaryFolder folder;
    const juce::File mountTable;
    juce::String busAddress;
    bool running = false;

    std::mutex lock;
    std::map<juce::String, Drive> drives;
    std::map<juce::String, Block> blocks;
    std::map<std::pair<juce::String, juce::String>, std::pair<juce::String, juce::String>> refusals;
    juce::StringArray calls;

    std::unique_ptr<juce::ChildProcess> bus;
    std::unique_ptr<Service> service;

    JUCE_DECLARE_NON_COPYABLE (FakeUdisks)
};

} // namespace voxlane_test
