// Feeds the mount table: the bytes are the mounts file of a SystemUsbVolumes
// whose sysfs holds one removable USB disk with two partitions. Each input is
// scanned as the volume list does, and every volume found is ejected and the
// disk's volumes mounted through a disk service that is not there, which must
// fail cleanly with a reason.

#include "FuzzSupport.h"
#include "Platform/SystemUsbVolumes.h"

namespace
{
    juce::File getFolder()
    {
        return voxlane_fuzz::getScratchFolder().getChildFile ("MountTable");
    }

    void write (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();

        if (! file.replaceWithText (text, false, false, "\n"))
            std::abort();
    }

    SystemUsbVolumes::Options getOptions()
    {
        auto folder = getFolder();
        auto sysfs = folder.getChildFile ("sys");

        if (! sysfs.isDirectory())
        {
            auto disk = sysfs.getChildFile ("devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb");
            write (disk.getChildFile ("removable"), "1\n");
            write (disk.getChildFile ("dev"), "8:16\n");
            write (disk.getChildFile ("device/vendor"), "DULM    \n");
            write (disk.getChildFile ("device/model"), "USB MASS STORAGE\n");

            for (auto partition : { "sdb1", "sdb2" })
                write (disk.getChildFile (partition).getChildFile ("partition"), "1\n");

            sysfs.getChildFile ("block").createDirectory();

            if (! disk.createSymbolicLink (sysfs.getChildFile ("block/sdb"), true))
                std::abort();
        }

        SystemUsbVolumes::Options options;
        options.sysfsRoot = sysfs;
        options.mountTable = folder.getChildFile ("mounts");
        options.udisksBus = "unix:path=" + folder.getChildFile ("no-bus").getFullPathName();
        return options;
    }
}

void voxlane_fuzz::writeSeeds (const juce::File& folder)
{
    writeSeed (folder, "desk.txt",
               "/dev/vda / ext4 rw,relatime 0 0\n"
               "tmpfs /run tmpfs rw,nosuid,nodev 0 0\n"
               "/dev/sdb2 /media/u/SECOND vfat rw 0 0\n"
               "/dev/sdb1 /media/u/DULM\\040CARD vfat rw,nosuid 0 0\n");
    writeSeed (folder, "escapes.txt",
               "/dev/sdb /media/u/a\\011b\\012c\\134d\\400 exfat rw 0 0\n"
               "/dev/disk/by-label/X\\040Y /mnt vfat rw 0 0\n");
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace voxlane_fuzz;

    auto options = getOptions();
    writeInput (options.mountTable, data, size);

    SystemUsbVolumes volumes (options);

    for (auto& volume : volumes.scan())
        if (! volume.rootPath.startsWithChar ('/') || volumes.eject (volume).getErrorMessage().isEmpty())
            std::abort();

    if (auto mounted = volumes.mountUnmounted ("DULM USB MASS STORAGE"); mounted.failed() && mounted.getErrorMessage().isEmpty())
        std::abort();

    juce::ignoreUnused (SystemUsbVolumes::parseMountTable (std::string (reinterpret_cast<const char*> (data), size)));
    dispatchPendingMessages();
    return 0;
}
