#include <gtest/gtest.h>

#include "Platform/SystemUsbVolumes.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"

namespace
{
    const char* const usbPath  = "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0";
    const char* const usb2Path = "pci0000:00/0000:00:14.0/usb2/2-2/2-2:1.0/host7/target7:0:0/7:0:0:0";
    const char* const usb3Path = "pci0000:00/0000:00:14.0/usb3/3-1/3-1:1.0/host9/target9:0:0/9:0:0:0";
    const char* const sataPath = "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
    const char* const sata2Path = "pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0";

    /** A sysfs tree and a mount table in a temporary folder, laid out as the
        kernel does: /sys/block/<disk> links into /sys/devices/<bus path>. */
    class FakeSystem
    {
    public:
        FakeSystem()
        {
            sysfs().getChildFile ("block").createDirectory();
            udisksctl().create();
        }

        juce::File sysfs() const        { return folder.getChildFile ("sys"); }
        juce::File mounts() const       { return folder.getChildFile ("mounts"); }
        juce::File udisksctl() const    { return folder.getChildFile ("bin/udisksctl"); }

        void addDisk (const juce::String& name, const char* busPath, const char* removable,
                      const char* vendor, const char* model, const char* number,
                      std::initializer_list<std::pair<const char*, const char*>> partitions = {})
        {
            auto disk = sysfs().getChildFile ("devices").getChildFile (busPath).getChildFile ("block").getChildFile (name);
            write (disk.getChildFile ("removable"), removable + juce::String ("\n"));
            write (disk.getChildFile ("dev"), number + juce::String ("\n"));
            write (disk.getChildFile ("device/vendor"), vendor + juce::String ("\n"));
            write (disk.getChildFile ("device/model"), model + juce::String ("\n"));

            for (auto& [partition, partitionNumber] : partitions)
            {
                write (disk.getChildFile (partition).getChildFile ("partition"), "1\n");
                write (disk.getChildFile (partition).getChildFile ("dev"), partitionNumber + juce::String ("\n"));
            }

            ASSERT_TRUE (disk.createSymbolicLink (sysfs().getChildFile ("block").getChildFile (name), true));
        }

        void setMounts (const juce::String& table)
        {
            write (mounts(), table);
        }

        SystemUsbVolumes::Options options()
        {
            SystemUsbVolumes::Options o;
            o.sysfsRoot = sysfs();
            o.mountTable = mounts();
            o.udisksctl = udisksctl();
            o.run = [this] (const juce::StringArray& command)
            {
                commands.add (command.joinIntoString (" "));
                return failOn.isNotEmpty() && command.contains (failOn) ? juce::Result::fail (failure)
                                                                         : juce::Result::ok();
            };
            return o;
        }

        /** The usual desk: the mixer's card with three partitions (two mounted),
            a USB hard disk formatted as a whole, an internal card reader that
            reports removable media, a second card that the kernel lists after
            sdz, the system disk, and mounts that are no disk. */
        void addDesk()
        {
            addDisk ("sda", sataPath, "0", "ATA     ", "Samsung SSD 870 ", "8:0", { { "sda1", "8:1" }, { "sda2", "8:2" } });
            addDisk ("sdb", usbPath, "1", "DULM    ", "USB MASS STORAGE", "8:16",
                     { { "sdb1", "8:17" }, { "sdb2", "8:18" }, { "sdb3", "8:19" } });
            addDisk ("sdc", usb2Path, "0", "WD      ", "Elements 25A2   ", "8:32");
            addDisk ("sdd", sata2Path, "1", "Generic-", "SD/MMC          ", "8:48", { { "sdd1", "8:49" } });
            addDisk ("sdaa", usb3Path, "1", "DULM    ", "USB MASS STORAGE", "65:160", { { "sdaa1", "65:161" } });

            setMounts ("/dev/sda2 / ext4 rw,relatime 0 0\n"
                       "/dev/sdaa1 /media/u/DULM\\040CARD1 vfat rw 0 0\n"
                       "tmpfs /run tmpfs rw,nosuid,nodev 0 0\n"
                       "/dev/loop0 /snap/core/1 squashfs ro 0 0\n"
                       "/dev/sdc /media/u/Backup exfat rw 0 0\n"
                       "/dev/sdb2 /media/u/SECOND vfat rw 0 0\n"
                       "/dev/sda1 /boot/efi vfat rw 0 0\n"
                       "/dev/sdb1 /media/u/DULM\\040CARD vfat rw,nosuid 0 0\n"
                       "/dev/sdd1 /media/u/PHOTOS exfat rw 0 0\n"
                       "/dev/sdz1 /media/u/Gone vfat rw 0 0\n"
                       "/dev/sdb1 /mnt/again vfat rw 0 0\n");
        }

        juce::StringArray commands;
        juce::String failOn, failure;

    private:
        static void write (const juce::File& file, const juce::String& text)
        {
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
        }

        voxlane_test::TemporaryFolder folder;
    };

    juce::StringArray describe (const juce::Array<UsbVolumeList::Volume>& volumes)
    {
        juce::StringArray lines;

        for (auto& v : volumes)
            lines.add (v.name + " | " + v.rootPath + " | " + v.deviceNumber.toString());

        return lines;
    }
}

TEST (SystemUsbVolumes, ListsMountedVolumesOfRemovableAndUsbDisksInDiskOrder)
{
    FakeSystem system;
    system.addDesk();
    SystemUsbVolumes volumes (system.options());

    // Partitions of one disk share its name; the system disk, the unmounted
    // third partition, tmpfs, the loop device and a device sysfs does not know
    // give nothing; the second mount of sdb1 does not list it twice.
    EXPECT_EQ (describe (volumes.scan()),
               juce::StringArray ({ "/media/u/DULM CARD: DULM USB MASS STORAGE | /media/u/DULM CARD | 8:16",
                                    "/media/u/SECOND: DULM USB MASS STORAGE | /media/u/SECOND | 8:16",
                                    "/media/u/Backup: WD Elements 25A2 | /media/u/Backup | 8:32",
                                    "/media/u/PHOTOS: Generic- SD/MMC | /media/u/PHOTOS | 8:48",
                                    "/media/u/DULM CARD1: DULM USB MASS STORAGE | /media/u/DULM CARD1 | 65:160" }));
}

TEST (SystemUsbVolumes, NothingToListGivesAnEmptyListWithoutFailing)
{
    struct Case { const char* what; bool disks; const char* mounts; };
    const Case cases[] =
    {
        { "no mount table at all",          true,  nullptr },
        { "an empty mount table",           true,  "" },
        { "only the system and no-disk mounts", true, "/dev/sda2 / ext4 rw 0 0\ntmpfs /tmp tmpfs rw 0 0\n/dev/loop0 /snap/a squashfs ro 0 0\n" },
        { "card disk known but not mounted", true, "/dev/sda2 / ext4 rw 0 0\n" },
        { "mounts of a disk sysfs lacks",   false, "/dev/sdb1 /media/u/CARD vfat rw 0 0\n" },
        { "a mount point that is not a path", true, "/dev/sdb1 none vfat rw 0 0\n" },
        { "a line cut short",               true,  "/dev/sdb1 /media/u/CARD\n" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeSystem system;

        if (c.disks)
        {
            system.addDisk ("sda", sataPath, "0", "ATA", "Disk", "8:0", { { "sda2", "8:2" } });
            system.addDisk ("sdb", usbPath, "1", "DULM", "USB MASS STORAGE", "8:16", { { "sdb1", "8:17" } });
        }

        if (c.mounts != nullptr)
            system.setMounts (c.mounts);

        EXPECT_TRUE (SystemUsbVolumes (system.options()).scan().isEmpty());
    }
}

TEST (SystemUsbVolumes, MountTableEscapesAreDecoded)
{
    struct Case { const char* line; const char* device; const char* mountPoint; };
    const Case cases[] =
    {
        { "/dev/sdb1 /media/u/My\\040Card vfat rw 0 0",         "/dev/sdb1", "/media/u/My Card" },
        { "/dev/sdb1 /media/u/a\\011b\\012c\\134d vfat rw 0 0", "/dev/sdb1", "/media/u/a\tb\nc\\d" },
        { "/dev/disk/by-label/A\\040B /mnt vfat rw 0 0",         "/dev/disk/by-label/A B", "/mnt" },
        { "/dev/sdb1 /media/u/K\xc3\xa4rte vfat rw 0 0",         "/dev/sdb1", "/media/u/K\xc3\xa4rte" },
        // Not an escape: left as written.
        { "/dev/sdb1 /media/u/x\\9y\\04 vfat rw 0 0",            "/dev/sdb1", "/media/u/x\\9y\\04" },
        { "/dev/sdb1 /media/u/x\\400y vfat rw 0 0",              "/dev/sdb1", "/media/u/x\\400y" },
        { "/dev/sdb1\t/media/u/tabbed vfat rw 0 0",              "/dev/sdb1", "/media/u/tabbed" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        auto entries = SystemUsbVolumes::parseMountTable (c.line);
        ASSERT_EQ (entries.size(), 1);
        EXPECT_EQ (entries[0].device, juce::String::fromUTF8 (c.device));
        EXPECT_EQ (entries[0].mountPoint, juce::String::fromUTF8 (c.mountPoint));
        EXPECT_EQ (entries[0].type, "vfat");
    }

    // Lines that cannot be read are skipped, the others kept.
    auto entries = SystemUsbVolumes::parseMountTable ("\n"
                                                      "/dev/sdb1 /media/u/bad\xff vfat rw 0 0\n"
                                                      "/dev/sdb2\n"
                                                      "/dev/sdb3 /media/u/nul\\000 vfat rw 0 0\n"
                                                      "/dev/sdc1 /media/u/good ext4 rw 0 0");
    ASSERT_EQ (entries.size(), 2);
    EXPECT_EQ (entries[0].mountPoint, "/media/u/nul\\000");
    EXPECT_EQ (entries[1].mountPoint, "/media/u/good");
}

TEST (SystemUsbVolumes, EjectUnmountsEveryVolumeOfTheDiskThenPowersItOff)
{
    FakeSystem system;
    system.addDesk();
    SystemUsbVolumes volumes (system.options());
    auto tool = system.udisksctl().getFullPathName();

    auto second = volumes.scan()[1];
    ASSERT_EQ (second.rootPath, "/media/u/SECOND");

    auto result = volumes.eject (second);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (system.commands, juce::StringArray (juce::Array<juce::String> { tool + " unmount -b /dev/sdb1",
                                                                               tool + " unmount -b /dev/sdb2",
                                                                               tool + " power-off -b /dev/sdb" }));

    // A disk formatted as a whole is its own volume.
    system.commands.clear();
    EXPECT_TRUE (volumes.eject (volumes.scan()[2]).wasOk());
    EXPECT_EQ (system.commands, juce::StringArray (juce::Array<juce::String> { tool + " unmount -b /dev/sdc",
                                                                               tool + " power-off -b /dev/sdc" }));
}

TEST (SystemUsbVolumes, EjectFailuresSayWhy)
{
    struct Case
    {
        const char* what;
        bool toolInstalled;
        bool unmountedMeanwhile;
        const char* failOn;
        const char* failure;
        const char* expectedMessage;
        int expectedCommands;
    };

    const Case cases[] =
    {
        { "udisksctl missing", false, false, "", "",
          "Ejecting a volume needs udisksctl from the udisks2 package, which is not installed.", 0 },
        { "unmounted meanwhile", true, true, "", "",
          "/media/u/DULM CARD is no longer mounted.", 0 },
        { "unmount refused", true, false, "/dev/sdb2", "Error unmounting /dev/sdb2: target is busy",
          "Could not unmount /dev/sdb2: Error unmounting /dev/sdb2: target is busy", 2 },
        { "power-off refused", true, false, "power-off", "Error powering off drive: Not authorized",
          "Could not power off /dev/sdb: Error powering off drive: Not authorized", 3 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeSystem system;
        system.addDesk();
        system.failOn = c.failOn;
        system.failure = c.failure;

        auto options = system.options();

        if (! c.toolInstalled)
            options.udisksctl = system.udisksctl().getSiblingFile ("not-there");

        SystemUsbVolumes volumes (options);
        auto card = volumes.scan()[0];

        if (c.unmountedMeanwhile)
            system.setMounts ("/dev/sdb2 /media/u/SECOND vfat rw 0 0\n");

        auto result = volumes.eject (card);
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), c.expectedMessage);
        EXPECT_EQ (system.commands.size(), c.expectedCommands) << system.commands.joinIntoString ("\n");
    }
}

TEST (SystemUsbVolumes, EjectCommandTakesOnlyPlainDeviceNames)
{
    const juce::File tool ("/usr/bin/udisksctl");
    juce::StringArray command;

    for (auto* path : { "/dev/sdb1", "/dev/sdaa12", "/dev/sdb" })
    {
        SCOPED_TRACE (path);
        EXPECT_TRUE (SystemUsbVolumes::makeUdisksCommand (tool, "unmount", path, command).wasOk());
        EXPECT_EQ (command, juce::StringArray ({ "/usr/bin/udisksctl", "unmount", "-b", path }));
    }

    for (auto* path : { "sdb1", "/dev/", "/dev/../sdb1", "/dev/disk/by-label/CARD", "/dev/sdb1 --help",
                        "/dev/-b", "/dev/sdb1;reboot", "/dev/sdb\n1", "/sys/block/sdb", "", "//dev/sdb1" })
    {
        SCOPED_TRACE (path);
        auto result = SystemUsbVolumes::makeUdisksCommand (tool, "power-off", path, command);
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), "Not a block device: " + juce::String (path));
        EXPECT_TRUE (command.isEmpty());
    }
}

TEST (SystemUsbVolumes, CommandsRunWithoutAShellAndFailuresCarryTheProgramsText)
{
    voxlane_test::TemporaryFolder folder;
    auto odd = folder.getChildFile ("a b;touch pwned");

    EXPECT_TRUE (SystemUsbVolumes::runCommand ({ "/bin/true" }).wasOk());

    auto quiet = SystemUsbVolumes::runCommand ({ "/bin/false" });
    EXPECT_EQ (quiet.getErrorMessage(), "false ended with code 1.");

    // One argument, spaces and semicolon included, reaches the program whole.
    auto loud = SystemUsbVolumes::runCommand ({ "/bin/ls", odd.getFullPathName() });
    EXPECT_TRUE (loud.failed());
    EXPECT_TRUE (loud.getErrorMessage().contains ("'" + odd.getFullPathName() + "'")) << loud.getErrorMessage();
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (folder.getChildFile ("pwned").exists());
}

TEST (SystemUsbVolumes, MountTableChangeRescansTheListAndDropsTheEjectedVolume)
{
    FakeSystem system;
    system.addDesk();
    auto provider = std::make_unique<SystemUsbVolumes> (system.options());
    auto& volumes = *provider;
    UsbVolumeList list (std::move (provider));
    int changes = 0;
    list.onChange = [&] { ++changes; };
    voxlane_test::pumpMessagesFor (20);
    changes = 0;

    ASSERT_EQ (list.getVolumes().size(), 5);
    EXPECT_FALSE (volumes.checkMountTable());

    system.setMounts ("/dev/sdc /media/u/Backup exfat rw 0 0\n"
                      "/dev/sdd1 /media/u/PHOTOS exfat rw 0 0\n");
    EXPECT_TRUE (volumes.checkMountTable());
    EXPECT_EQ (describe (list.getVolumes()),
               juce::StringArray ({ "/media/u/Backup: WD Elements 25A2 | /media/u/Backup | 8:32",
                                    "/media/u/PHOTOS: Generic- SD/MMC | /media/u/PHOTOS | 8:48" }));
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return changes == 1; }));

    EXPECT_FALSE (volumes.checkMountTable());
    voxlane_test::pumpMessagesFor (20);
    EXPECT_EQ (changes, 1);
}

TEST (SystemUsbVolumes, ThisMachinesOwnDisksScanWithoutTrouble)
{
    // The kernel's own table (which gives its size as 0) holds at least the root.
    bool rootFound = false;

    for (auto& entry : SystemUsbVolumes::readMountTable (juce::File ("/proc/self/mounts")))
        rootFound = rootFound || entry.mountPoint == "/";

    EXPECT_TRUE (rootFound);

    // Whatever is plugged in here, every volume listed is a mounted folder.
    SystemUsbVolumes volumes;

    for (auto& v : volumes.scan())
    {
        SCOPED_TRACE (v.name);
        EXPECT_TRUE (juce::File (v.rootPath).isDirectory());
        EXPECT_TRUE (v.name.startsWith (v.rootPath + ": "));
    }
}
