/*
 * Runs SystemUsbVolumes against an imitation of the kernel's disk tree and mount table in a
 * temporary folder, with a fake disk service on a private bus. A scan joins the two: the mount
 * table says what is mounted, the disk tree says which disk it belongs to and whether that disk
 * counts. Ejecting and mounting go through the service, whose recorded calls the tests compare in
 * order. FakeSystem holds the shared state, and its service has to be started before options() is
 * called, since the bus address is read there. The last test scans the real machine instead.
 */
#include <gtest/gtest.h>

#include "Platform/SystemUsbVolumes.h"
#include "Support/FakeUdisks.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"

namespace
{
    // The bus path decides for disks that do not report removable media. On the desk below, sdc
    // reports 0 but lies under usb2 and is listed; sda reports 0 under ata1 and is not.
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
            // addDisk() puts its links in here, and creating a symbolic link does not create the
            // folder around it.
            sysfs().getChildFile ("block").createDirectory();
        }

        juce::File sysfs() const        { return folder.getChildFile ("sys"); }
        juce::File mounts() const       { return folder.getChildFile ("mounts"); }

        /** The disk service, started at the first use, on the same mount table.
            Its drives are named after the disks. */
        voxlane_test::FakeUdisks& service()
        {
            // Started on demand because options() takes its absence to mean that no disk service
            // can be reached. Calling this in a test without a service would start one.
            if (udisks == nullptr)
            {
                udisks = std::make_unique<voxlane_test::FakeUdisks> (mounts());
                EXPECT_TRUE (udisks->isRunning()) << "dbus-daemon could not be started";
            }

            return *udisks;
        }

        // busPath places the disk below devices, removable is the text of the kernel's flag, and
        // number is the disk's major:minor pair. Each partition brings a name and a number of its
        // own. An ASSERT that fails in here leaves only this function, and the test goes on.
        void addDisk (const juce::String& name, const char* busPath, const char* removable,
                      const char* vendor, const char* model, const char* number,
                      std::initializer_list<std::pair<const char*, const char*>> partitions = {})
        {
            // For sdb this gives sys/devices/<bus path>/block/sdb, with its partitions as folders
            // inside it, such as sdb/sdb1.
            auto disk = sysfs().getChildFile ("devices").getChildFile (busPath).getChildFile ("block").getChildFile (name);
            write (disk.getChildFile ("removable"), removable + juce::String ("\n"));
            write (disk.getChildFile ("dev"), number + juce::String ("\n"));
            // The desk passes vendor and model padded with spaces, as the kernel reports them. The
            // names expected from a scan have the padding removed and one space between the two.
            write (disk.getChildFile ("device/vendor"), vendor + juce::String ("\n"));
            write (disk.getChildFile ("device/model"), model + juce::String ("\n"));

            for (auto& [partition, partitionNumber] : partitions)
            {
                write (disk.getChildFile (partition).getChildFile ("partition"), "1\n");
                write (disk.getChildFile (partition).getChildFile ("dev"), partitionNumber + juce::String ("\n"));
            }

            // The link comes last, when the files behind it are complete. Resolving it is what
            // leads from a bare disk name to the bus path.
            ASSERT_TRUE (disk.createSymbolicLink (sysfs().getChildFile ("block").getChildFile (name), true));
        }

        // Replaces the whole table, so a line left out counts as an unmount.
        void setMounts (const juce::String& table)
        {
            write (mounts(), table);
        }

        SystemUsbVolumes::Options options()
        {
            SystemUsbVolumes::Options o;
            o.sysfsRoot = sysfs();
            o.mountTable = mounts();
            // Without a service the address names a socket in the temporary folder that does not
            // exist. Connecting then fails, and the test never reaches the disk service of the
            // machine it runs on.
            o.udisksBus = udisks != nullptr ? udisks->getBusAddress()
                                            : "unix:path=" + folder.getChildFile ("no-bus").getFullPathName();
            return o;
        }

        /** The usual desk: the mixer's card with three partitions (two mounted),
            a USB hard disk formatted as a whole, an internal card reader that
            reports removable media, a second card that the kernel lists after
            sdz, the system disk, and mounts that are no disk. */
        void addDesk()
        {
            // Neither removable nor on USB, so both of its partitions stay out of every list
            // although they are mounted.
            addDisk ("sda", sataPath, "0", "ATA     ", "Samsung SSD 870 ", "8:0", { { "sda1", "8:1" }, { "sda2", "8:2" } });
            addDisk ("sdb", usbPath, "1", "DULM    ", "USB MASS STORAGE", "8:16",
                     { { "sdb1", "8:17" }, { "sdb2", "8:18" }, { "sdb3", "8:19" } });
            addDisk ("sdc", usb2Path, "0", "WD      ", "Elements 25A2   ", "8:32");
            // The reverse of sdc: on an internal bus, but listed because it reports removable
            // media.
            addDisk ("sdd", sata2Path, "1", "Generic-", "SD/MMC          ", "8:48", { { "sdd1", "8:49" } });
            // Sorted as plain text, sdaa would come before sdb. Its number follows the kernel's
            // numbering of 16 minors per disk and 16 disks per major: sdaa is disk 26 counted from
            // 0, so major 65 and minor (26 - 16) * 16 = 160.
            addDisk ("sdaa", usb3Path, "1", "DULM    ", "USB MASS STORAGE", "65:160", { { "sdaa1", "65:161" } });

            // The lines are out of disk order on purpose: sdaa1 comes early, and sdb2 stands
            // before sdb1. A scan that merely kept the order of the table would fail the listing
            // test. In the file, each \\040 is the four characters of an escaped space.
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

        /** The desk's USB disks as the disk service knows them. */
        void serveDesk (bool cardEjectable = true)
        {
            // Starts the service, so this has to run before options().
            auto& s = service();
            s.addDrive ("sdb", "DULM", "USB MASS STORAGE", cardEjectable);
            // The last argument says whether the block device carries a file system. The whole of
            // sdb does not, only its partitions do, while sdc is formatted without partitions and
            // has it on the disk itself.
            s.addBlock ("sdb", "sdb", false);

            for (auto* partition : { "sdb1", "sdb2", "sdb3" })
                s.addBlock (partition, "sdb", true);

            s.addDrive ("sdc", "WD", "Elements 25A2");
            s.addBlock ("sdc", "sdc", true);
        }

    private:
        // Creates the folders on the way, as addDisk() writes into paths that do not exist yet. It
        // returns nothing because ASSERT_TRUE can only be used in void functions.
        static void write (const juce::File& file, const juce::String& text)
        {
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
        }

        voxlane_test::TemporaryFolder folder;
        std::unique_ptr<voxlane_test::FakeUdisks> udisks;
    };

    /** The lines written to the log while it lives. */
    struct CapturedLog  : public juce::Logger
    {
        CapturedLog()               { juce::Logger::setCurrentLogger (this); }
        ~CapturedLog() override     { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& message) override
        {
            // Messages may be logged from any thread, so both writing and taking hold the lock.
            const juce::ScopedLock sl (lock);
            lines.add (message);
        }

        juce::StringArray take()
        {
            const juce::ScopedLock sl (lock);
            return std::exchange (lines, {});
        }

        juce::CriticalSection lock;
        juce::StringArray lines;
    };

    // One line per volume, so that a failed comparison shows the lists as text and the order
    // counts too. The name already starts with the root path, which is why the path appears twice
    // in an expected line.
    juce::StringArray describe (const juce::Array<UsbVolumeList::Volume>& volumes)
    {
        juce::StringArray lines;

        for (auto& v : volumes)
            lines.add (v.name + " | " + v.rootPath + " | " + v.deviceNumber.toString());

        return lines;
    }
}

// The number in each line is that of the disk, not of the partition: sdb1 is 8:17 and sdb2 is
// 8:18, yet both are listed with 8:16.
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
    // For mounts, nullptr means that the file is never written, while "" writes an empty one. Both
    // have to give an empty list.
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
            // Both disks are present in most cases, so an empty result there comes from the mount
            // table and not from missing hardware.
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
    // An escape is a backslash and three octal digits that fit in one byte: \040 is 32, a space,
    // and \134 is 92, a backslash. \400 would be 256, \04 is a digit short and 9 is not octal, so
    // these stay as they are.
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
        // The expected texts hold UTF-8 bytes, which have to be decoded explicitly to compare
        // equal to the parsed text.
        EXPECT_EQ (entries[0].device, juce::String::fromUTF8 (c.device));
        EXPECT_EQ (entries[0].mountPoint, juce::String::fromUTF8 (c.mountPoint));
        // The type is right only if the line was split before the escapes were decoded; otherwise
        // the space from \040 would push part of the folder name into this field.
        EXPECT_EQ (entries[0].type, "vfat");
    }

    // Lines that cannot be read are skipped, the others kept.
    auto entries = SystemUsbVolumes::parseMountTable ("\n"
                                                      "/dev/sdb1 /media/u/bad\xff vfat rw 0 0\n"
                                                      "/dev/sdb2\n"
                                                      "/dev/sdb3 /media/u/nul\\000 vfat rw 0 0\n"
                                                      "/dev/sdc1 /media/u/good ext4 rw 0 0");
    // Five lines go in. The empty one, the one with a byte that is not UTF-8 and the one with a
    // single field are dropped. \000 stays undecoded, as a zero character would end the text, and
    // the last line counts without a line break.
    ASSERT_EQ (entries.size(), 2);
    EXPECT_EQ (entries[0].mountPoint, "/media/u/nul\\000");
    EXPECT_EQ (entries[1].mountPoint, "/media/u/good");
}

TEST (SystemUsbVolumes, EjectUnmountsEveryVolumeOfTheDiskThenEjectsItsMediumAndNeverPowersTheDriveOff)
{
    FakeSystem system;
    system.addDesk();
    system.serveDesk();
    SystemUsbVolumes volumes (system.options());

    // Any volume stands for its whole disk: this asks for the one on sdb2, and sdb1 is unmounted
    // as well.
    auto second = volumes.scan()[1];
    ASSERT_EQ (second.rootPath, "/media/u/SECOND");

    // sdb1 is mounted twice: unmounted again while the table still lists it.
    // The drive, which is the whole mixer, stays on the computer.
    auto result = volumes.eject (second);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (system.service().getCalls(), juce::StringArray ({ "Unmount sdb1", "Unmount sdb2", "Unmount sdb1", "Eject sdb" }));

    // Nothing of the disk is listed any more; a disk formatted as a whole is its own volume.
    auto left = volumes.scan();
    EXPECT_EQ (describe (left), juce::StringArray ({ "/media/u/Backup: WD Elements 25A2 | /media/u/Backup | 8:32",
                                                     "/media/u/PHOTOS: Generic- SD/MMC | /media/u/PHOTOS | 8:48",
                                                     "/media/u/DULM CARD1: DULM USB MASS STORAGE | /media/u/DULM CARD1 | 65:160" }));
    EXPECT_TRUE (volumes.eject (left[0]).wasOk());
    // The recorded calls keep growing, so those of the first eject are cut away up to and
    // including "Eject sdb, ". What remains belongs to sdc.
    EXPECT_EQ (system.service().getCalls().joinIntoString (", ").fromFirstOccurrenceOf ("Eject sdb, ", false, false),
               "Unmount sdc, Eject sdc");
}

TEST (SystemUsbVolumes, AMediumThatCannotBeEjectedAfterACleanUnmountStillHandsTheDiskBack)
{
    // An empty refusal means that nothing is refused. Once all volumes are unmounted the result is
    // a success either way: a drive that takes no eject is not asked and logs nothing, while a
    // refused eject leaves one line in the log.
    struct Case { const char* what; bool ejectable; const char* refusal; const char* expectedCalls; const char* expectedLog; };
    const Case cases[] =
    {
        { "a drive that takes no eject", false, "",
          "Unmount sdb1, Unmount sdb2, Unmount sdb1", "" },
        { "an eject refused",            true,  "Not authorized to perform operation",
          "Unmount sdb1, Unmount sdb2, Unmount sdb1, Eject sdb",
          "USB volumes: the medium of /dev/sdb was not ejected: Not authorized to perform operation" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeSystem system;
        system.addDesk();
        system.serveDesk (c.ejectable);

        if (*c.refusal != 0)
            system.service().refuse ("Eject", "sdb", "org.freedesktop.UDisks2.Error.Failed", c.refusal);

        SystemUsbVolumes volumes (system.options());
        // Has to be in place before eject(), which is where the line is logged.
        CapturedLog log;
        auto result = volumes.eject (volumes.scan()[0]);

        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (system.service().getCalls().joinIntoString (", "), c.expectedCalls);
        EXPECT_EQ (log.take().joinIntoString ("\n"), c.expectedLog);
        // The colon matters: the other card, CARD1, is still mounted, and without the colon its
        // path would match too.
        EXPECT_FALSE (describe (volumes.scan()).joinIntoString ("\n").contains ("/media/u/DULM CARD:"));
    }
}

// Each failure stops the eject where it happens. When sdb2 is refused, sdb1 has already been
// unmounted and stays so, there is no second round, and the medium is not ejected.
TEST (SystemUsbVolumes, EjectFailuresSayWhy)
{
    struct Case
    {
        const char* what;
        bool serviceRunning;
        bool unmountedMeanwhile;
        const char* refusedMethod;
        const char* refusedTarget;
        const char* refusal;
        const char* expectedMessage;
        const char* expectedCalls;
    };

    const Case cases[] =
    {
        { "no disk service", false, false, "", "", "",
          "The disk service udisks2 cannot be reached", "" },
        { "unmounted meanwhile", true, true, "", "", "",
          "/media/u/DULM CARD is no longer mounted.", "" },
        { "unmount refused", true, false, "Unmount", "sdb2", "Error unmounting /dev/sdb2: target is busy",
          "Could not unmount /dev/sdb2: Error unmounting /dev/sdb2: target is busy", "Unmount sdb1, Unmount sdb2" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeSystem system;
        system.addDesk();

        if (c.serviceRunning)
        {
            system.serveDesk();
            // Cases that refuse nothing pass an empty method and target, which match no call.
            system.service().refuse (c.refusedMethod, c.refusedTarget, "org.freedesktop.UDisks2.Error.Failed", c.refusal);
        }

        SystemUsbVolumes volumes (system.options());
        // Taken before the table changes below, so eject() is given a volume that may be out of
        // date.
        auto card = volumes.scan()[0];

        // sdb2 is still mounted here. The volume that was asked for decides, so eject() fails
        // without calling the service at all.
        if (c.unmountedMeanwhile)
            system.setMounts ("/dev/sdb2 /media/u/SECOND vfat rw 0 0\n");

        auto result = volumes.eject (card);
        EXPECT_TRUE (result.failed());
        // Only the start is compared, as the message about an unreachable service may go on with
        // details from the bus.
        EXPECT_TRUE (result.getErrorMessage().startsWith (c.expectedMessage)) << result.getErrorMessage();

        // Asking for the calls would start the service in the case that has none.
        if (c.serviceRunning)
        {
            EXPECT_EQ (system.service().getCalls().joinIntoString (", "), c.expectedCalls);
        }
    }
}

TEST (SystemUsbVolumes, MountsWhatNobodyMountedOnTheNamedDisksAndLeavesTheRest)
{
    FakeSystem system;
    system.addDisk ("sda", sataPath, "0", "ATA", "Disk", "8:0", { { "sda1", "8:1" } });
    // Vendor padded here and plain on sdd: both have to match the name given to mountUnmounted().
    system.addDisk ("sdb", usbPath, "1", "DULM    ", "USB MASS STORAGE", "8:16", { { "sdb1", "8:17" }, { "sdb2", "8:18" } });
    system.addDisk ("sdc", usb2Path, "0", "WD", "Elements", "8:32");
    system.addDisk ("sdd", usb3Path, "1", "DULM", "USB MASS STORAGE", "8:48", { { "sdd1", "8:49" } });
    system.setMounts ("/dev/sda1 / ext4 rw 0 0\n");

    auto& service = system.service();
    service.addDrive ("sda", "ATA", "Disk");
    service.addBlock ("sda1", "sda", true);
    service.addDrive ("sdb", "DULM", "USB MASS STORAGE");
    service.addBlock ("sdb", "sdb", false);
    service.addBlock ("sdb1", "sdb", true);
    service.addBlock ("sdb2", "sdb", false);    // no file system on it
    service.addDrive ("sdc", "WD", "Elements");
    service.addBlock ("sdc", "sdc", true);
    service.addDrive ("sdd", "DULM", "USB MASS STORAGE");
    service.addBlock ("sdd", "sdd", false);
    service.addBlock ("sdd1", "sdd", true);
    // Has to come before mountUnmounted(), which would otherwise find sdd1 unmounted and mount it.
    // This mount is not among the recorded calls.
    service.mountAsDesktop ("sdd1");

    SystemUsbVolumes volumes (system.options());
    ASSERT_TRUE (volumes.mountUnmounted ("DULM USB MASS STORAGE").wasOk());

    // Only the mixer's file system that nobody had mounted; the desktop's mount stays as it was.
    EXPECT_EQ (service.getCalls().joinIntoString (", "), "Mount sdb1");
    // The fake service chooses the mount points, so the expected lines are built from what it
    // reports.
    const auto ours = service.getMountPointFor ("sdb1").getFullPathName();
    const auto desktops = service.getMountPointFor ("sdd1").getFullPathName();
    EXPECT_EQ (describe (volumes.scan()).joinIntoString ("\n"),
               ours + ": DULM USB MASS STORAGE | " + ours + " | 8:16\n"
                 + desktops + ": DULM USB MASS STORAGE | " + desktops + " | 8:48");

    // Nothing left to mount; another name mounts nothing.
    EXPECT_TRUE (volumes.mountUnmounted ("DULM USB MASS STORAGE").wasOk());
    EXPECT_TRUE (volumes.mountUnmounted ("SOMETHING ELSE").wasOk());
    // The list is the same as before, so neither of the two further requests reached the service
    // with a mount.
    EXPECT_EQ (service.getCalls().joinIntoString (", "), "Mount sdb1");
}

TEST (SystemUsbVolumes, AMountTheServiceRefusesSaysWhy)
{
    // An empty expected text stands for success. The first two cases are refused with the same
    // message, so only the error name can tell them apart: AlreadyMounted means that somebody else
    // got there first, and that is no failure.
    struct Case { const char* what; bool serviceRunning; const char* errorName; const char* expected; };
    const Case cases[] =
    {
        { "refused",             true,  "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain",
          "Could not mount /dev/sdb1: Not authorized to perform operation" },
        { "mounted meanwhile",   true,  "org.freedesktop.UDisks2.Error.AlreadyMounted", "" },
        { "no disk service",     false, "", "The disk service udisks2 cannot be reached" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeSystem system;
        system.addDisk ("sdb", usbPath, "1", "DULM", "USB MASS STORAGE", "8:16", { { "sdb1", "8:17" } });

        if (c.serviceRunning)
        {
            system.service().addDrive ("sdb", "DULM", "USB MASS STORAGE");
            system.service().addBlock ("sdb1", "sdb", true);
            system.service().refuse ("Mount", "sdb1", c.errorName, "Not authorized to perform operation");
        }

        SystemUsbVolumes volumes (system.options());
        auto result = volumes.mountUnmounted ("DULM USB MASS STORAGE");
        // Every text starts with an empty one, so for "mounted meanwhile" the left side comes down
        // to failed(), which has to be false. With a message expected, both the start of the text
        // and the failure are required.
        EXPECT_EQ (result.getErrorMessage().startsWith (c.expected) && result.failed(), juce::String (c.expected).isNotEmpty())
            << result.getErrorMessage();
        // No table was written, and a refused mount adds nothing to it, so there is nothing to
        // list in any case, even after a success.
        EXPECT_TRUE (volumes.scan().isEmpty());
    }
}

TEST (SystemUsbVolumes, MountTableChangeRescansTheListAndDropsTheEjectedVolume)
{
    FakeSystem system;
    system.addDesk();
    auto provider = std::make_unique<SystemUsbVolumes> (system.options());
    // The list takes over the provider, but the object stays where it is, so this reference is
    // good for as long as the list lives.
    auto& volumes = *provider;
    UsbVolumeList list (std::move (provider));
    int changes = 0;
    list.onChange = [&] { ++changes; };
    // Lets any notification from setting up the list arrive first, so that the count starts from 0
    // for the change under test.
    voxlane_test::pumpMessagesFor (20);
    changes = 0;

    ASSERT_EQ (list.getVolumes().size(), 5);
    // Nothing has changed since the table was last read, so there is no rescan.
    EXPECT_FALSE (volumes.checkMountTable());

    system.setMounts ("/dev/sdc /media/u/Backup exfat rw 0 0\n"
                      "/dev/sdd1 /media/u/PHOTOS exfat rw 0 0\n");
    // The list is already up to date when this returns. The callback is waited for separately,
    // with messages being pumped.
    EXPECT_TRUE (volumes.checkMountTable());
    EXPECT_EQ (describe (list.getVolumes()),
               juce::StringArray ({ "/media/u/Backup: WD Elements 25A2 | /media/u/Backup | 8:32",
                                    "/media/u/PHOTOS: Generic- SD/MMC | /media/u/PHOTOS | 8:48" }));
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return changes == 1; }));

    // The new table is now the one to compare with, so the same change is not reported twice and
    // the count stays at 1.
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

    // With nothing plugged in the loop does not run and the test passes on the root entry alone.
    for (auto& v : volumes.scan())
    {
        SCOPED_TRACE (v.name);
        EXPECT_TRUE (juce::File (v.rootPath).isDirectory());
        EXPECT_TRUE (v.name.startsWith (v.rootPath + ": "));
    }
}
