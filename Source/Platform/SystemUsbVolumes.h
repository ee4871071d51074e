#pragma once

#include "UsbVolumeList.h"

/** The system's removable USB disk volumes on Linux.

    A disk counts when it is a SCSI disk (sd*) in sysfs that is marked removable
    or hangs off a USB bus; its name is the vendor and model it reports. Its
    partitions, and the whole disk when it carries the file system itself, are
    volumes; a volume is listed while the mount table shows it mounted, under
    the first mount point the table gives for it. Mounting is left to the
    desktop's automounter.

    Ejecting unmounts every mounted volume of the disk and powers the disk off,
    through udisks' command-line client, so that the user's own permissions and
    the desktop's policy apply.

    Changes are noticed by comparing the mount table once a second on the
    message thread: reading it costs a few microseconds, and the card access
    scans again before each use anyway. */
class SystemUsbVolumes  : public UsbVolumeList::Provider,
                          private juce::Timer
{
public:
    /** Runs a program given as an argument list (never through a shell). The
        failure text holds what the program said, or why it could not run. */
    using CommandRunner = std::function<juce::Result (const juce::StringArray& arguments)>;

    /** udisksctl from the search path; a non-existent file when it is missing. */
    static juce::File findUdisksctl();

    /** Runs the command with juce::ChildProcess and waits up to a minute. */
    static juce::Result runCommand (const juce::StringArray& command);

    struct Options
    {
        juce::File sysfsRoot { "/sys" };
        juce::File mountTable { "/proc/self/mounts" };
        /** The udisks client; a file that does not exist when it is not installed. */
        juce::File udisksctl { findUdisksctl() };
        CommandRunner run { runCommand };
    };

    SystemUsbVolumes();
    explicit SystemUsbVolumes (Options);
    ~SystemUsbVolumes() override;

    juce::Array<UsbVolumeList::Volume> scan() override;
    juce::Result eject (const UsbVolumeList::Volume&) override;
    void watch (std::function<void()> changed) override;

    /** Reads the mount table and, when it differs from the one read last, calls
        the watch's callback. The watch's timer calls this every second.
        Returns true when the table changed. */
    bool checkMountTable();

    //==============================================================================
    struct MountEntry
    {
        juce::String device, mountPoint, type;
    };

    /** The lines of a mount table (the format of /proc/self/mounts), with the
        octal escapes of the first two fields decoded. Lines with fewer than three
        fields, or whose fields are not valid UTF-8 after decoding, are left out. */
    static juce::Array<MountEntry> parseMountTable (const std::string& text);

    /** Reads and parses a mount table file, up to 8 MB of it. */
    static juce::Array<MountEntry> readMountTable (const juce::File&);

    /** Builds the udisksctl command line for "unmount" or "power-off" on a block
        device. Only a plain block device name directly under /dev is accepted. */
    static juce::Result makeUdisksCommand (const juce::File& udisksctl, const juce::String& action,
                                           const juce::String& devicePath, juce::StringArray& command);

private:
    struct MountedVolume;

    std::vector<MountedVolume> findMountedVolumes();
    void timerCallback() override;

    Options options;
    std::function<void()> onMountTableChange;
    std::string lastMountTable;

    JUCE_DECLARE_NON_COPYABLE (SystemUsbVolumes)
};
