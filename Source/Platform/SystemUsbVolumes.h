#pragma once

#include "UdisksService.h"
#include "UsbVolumeList.h"

/** The system's removable USB disk volumes on Linux.

    A disk counts when it is a SCSI disk (sd*) in sysfs that is marked removable
    or hangs off a USB bus; its name is the vendor and model it reports. Its
    partitions, and the whole disk when it carries the file system itself, are
    volumes; a volume is listed while the mount table shows it mounted, under
    the first mount point the table gives for it.

    Mounting, unmounting and ejecting go through the udisks2 service, the one a
    desktop's automounter uses, so that the user's own permissions and the
    desktop's policy apply. A volume mounted by the desktop is used as it is;
    one that nobody mounted is mounted on request (mountUnmounted). Ejecting
    unmounts every mounted volume of the disk, whoever mounted it, and then
    ejects the disk's medium where its drive takes that request; the drive is
    never powered off, which would cut the whole USB device from the computer.

    Changes are noticed by comparing the mount table once a second on the
    message thread: reading it costs a few microseconds, and the card access
    scans again before each use anyway. */
class SystemUsbVolumes  : public UsbVolumeList::Provider,
                          private juce::Timer
{
public:
    struct Options
    {
        juce::File sysfsRoot { "/sys" };
        juce::File mountTable { "/proc/self/mounts" };
        /** The D-Bus address of the bus udisks2 is on; empty for the system bus. */
        juce::String udisksBus;
    };

    SystemUsbVolumes();
    explicit SystemUsbVolumes (Options);
    ~SystemUsbVolumes() override;

    juce::Array<UsbVolumeList::Volume> scan() override;
    juce::Result eject (const UsbVolumeList::Volume&) override;
    juce::Result mountUnmounted (const juce::String& diskName) override;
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

private:
    struct Disk;
    struct MountedVolume;

    std::vector<Disk> findDisks();
    std::vector<MountedVolume> findMountedVolumes();
    void timerCallback() override;

    Options options;
    UdisksService udisks;
    std::function<void()> onMountTableChange;
    std::string lastMountTable;

    JUCE_DECLARE_NON_COPYABLE (SystemUsbVolumes)
};
