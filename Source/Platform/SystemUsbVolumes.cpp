#include "SystemUsbVolumes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace
{
    constexpr size_t maxMountTableBytes = 8u << 20;
    constexpr size_t maxAttributeBytes = 4096;
    constexpr int mountTablePollMs = 1000;

    // Raw bytes, bounded: /proc and sysfs files give a size of 0 or 4096 whatever
    // they hold, and a mount point is any bytes, not necessarily valid UTF-8.
    std::string readWholeFile (const juce::File& file, size_t limit)
    {
        std::string content;
        auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            return content;

        char buffer[4096];

        while (content.size() < limit)
        {
            auto n = ::read (fd, buffer, std::min (sizeof (buffer), limit - content.size()));

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
                break;

            content.append (buffer, (size_t) n);
        }

        ::close (fd);
        return content;
    }

    bool toText (const std::string& bytes, juce::String& text)
    {
        if (bytes.find ('\0') != std::string::npos
             || ! juce::CharPointer_UTF8::isValidString (bytes.data(), (int) bytes.size()))
            return false;

        text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        return true;
    }

    /** A one-line sysfs attribute, trimmed; empty when missing or not text. */
    juce::String readAttribute (const juce::File& file)
    {
        juce::String text;
        toText (readWholeFile (file, maxAttributeBytes), text);
        return text.trim();
    }

    // The mount table writes space, tab, newline and backslash inside a field as
    // a backslash and three octal digits.
    std::string unescapeMountField (const std::string& field)
    {
        auto isOctal = [] (char c) { return c >= '0' && c <= '7'; };
        std::string out;

        for (size_t i = 0; i < field.size(); ++i)
        {
            if (field[i] == '\\' && i + 3 < field.size()
                 && isOctal (field[i + 1]) && isOctal (field[i + 2]) && isOctal (field[i + 3]))
            {
                auto value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');

                if (value > 0 && value < 256)
                {
                    out += (char) value;
                    i += 3;
                    continue;
                }
            }

            out += field[i];
        }

        return out;
    }

    bool isDiskName (const juce::String& name)
    {
        return name.length() > 2 && name.startsWith ("sd")
                && name.substring (2).containsOnly ("abcdefghijklmnopqrstuvwxyz");
    }

    /** The partition number when the folder is one of the disk's partitions. */
    int partitionNumberOf (const juce::String& disk, const juce::File& entry)
    {
        auto name = entry.getFileName();

        if (! name.startsWith (disk))
            return -1;

        auto digits = name.substring (disk.length());

        if (digits.isEmpty() || digits.length() > 6 || ! digits.containsOnly ("0123456789")
             || ! entry.getChildFile ("partition").exists())
            return -1;

        return digits.getIntValue();
    }

    /** True when the device's sysfs path runs through a USB bus (a folder "usbN"). */
    bool hangsOffUsb (const juce::File& blockEntry)
    {
        char* resolved = ::realpath (blockEntry.getFullPathName().toRawUTF8(), nullptr);

        if (resolved == nullptr)
            return false;

        auto path = juce::String::fromUTF8 (resolved);
        std::free (resolved);

        for (auto& part : juce::StringArray::fromTokens (path, "/", {}))
            if (part.length() > 3 && part.startsWith ("usb") && part.substring (3).containsOnly ("0123456789"))
                return true;

        return false;
    }

    /** The kernel's name of the block device a mount comes from ("sdb1" for
        "/dev/sdb1", also through links such as /dev/disk/by-label/...); empty
        when the source is not a device node. */
    juce::String blockNameOf (const juce::String& source)
    {
        if (! source.startsWith ("/dev/"))
            return {};

        auto rest = source.substring (5);

        if (rest.isNotEmpty() && ! rest.containsChar ('/'))
            return rest;

        char* resolved = ::realpath (source.toRawUTF8(), nullptr);

        if (resolved == nullptr)
            return {};

        auto path = juce::String::fromUTF8 (resolved);
        std::free (resolved);

        return path.startsWith ("/dev/") && ! path.substring (5).containsChar ('/') ? path.substring (5) : juce::String();
    }
}

//==============================================================================
struct SystemUsbVolumes::Disk
{
    juce::String name, number, diskName;
    juce::StringArray blocks;   // the disk itself first, then its partitions in order
};

struct SystemUsbVolumes::MountedVolume
{
    juce::String disk, block, diskNumber, diskName, mountPoint;
};

SystemUsbVolumes::SystemUsbVolumes()  : SystemUsbVolumes (Options()) {}

SystemUsbVolumes::SystemUsbVolumes (Options o)  : options (std::move (o)), udisks (options.udisksBus) {}

SystemUsbVolumes::~SystemUsbVolumes()
{
    stopTimer();
}

std::vector<SystemUsbVolumes::Disk> SystemUsbVolumes::findDisks()
{
    auto blockFolder = options.sysfsRoot.getChildFile ("block");
    std::vector<juce::File> entries;

    for (auto& entry : blockFolder.findChildFiles (juce::File::findFilesAndDirectories, false))
        if (isDiskName (entry.getFileName()))
            entries.push_back (entry);

    // The kernel's order: sdz comes before sdaa.
    std::sort (entries.begin(), entries.end(), [] (const juce::File& a, const juce::File& b)
    {
        auto x = a.getFileName(), y = b.getFileName();
        return x.length() != y.length() ? x.length() < y.length() : x < y;
    });

    std::vector<Disk> disks;

    for (auto& entry : entries)
    {
        if (readAttribute (entry.getChildFile ("removable")) != "1" && ! hangsOffUsb (entry))
            continue;

        Disk disk;
        disk.name = entry.getFileName();
        auto device = entry.getChildFile ("device");
        disk.diskName = (readAttribute (device.getChildFile ("vendor")) + " "
                            + readAttribute (device.getChildFile ("model"))).trim();
        disk.number = readAttribute (entry.getChildFile ("dev"));

        std::vector<std::pair<int, juce::String>> blocks { { 0, disk.name } };

        for (auto& child : entry.findChildFiles (juce::File::findDirectories, false))
        {
            auto partition = partitionNumberOf (disk.name, child);

            if (partition > 0)
                blocks.emplace_back (partition, child.getFileName());
        }

        std::sort (blocks.begin(), blocks.end());

        for (auto& block : blocks)
            disk.blocks.add (block.second);

        disks.push_back (std::move (disk));
    }

    return disks;
}

std::vector<SystemUsbVolumes::MountedVolume> SystemUsbVolumes::findMountedVolumes()
{
    // A device mounted in several places is listed under the first of them,
    // as a drive has one letter.
    std::map<juce::String, juce::String> mountPointOf;

    for (auto& entry : readMountTable (options.mountTable))
    {
        auto block = blockNameOf (entry.device);

        if (block.isNotEmpty() && entry.mountPoint.startsWithChar ('/'))
            mountPointOf.emplace (block, entry.mountPoint);
    }

    std::vector<MountedVolume> found;

    if (mountPointOf.empty())
        return found;

    for (auto& disk : findDisks())
    {
        for (auto& block : disk.blocks)
        {
            auto mount = mountPointOf.find (block);

            if (mount != mountPointOf.end())
                found.push_back ({ disk.name, block, disk.number, disk.diskName, mount->second });
        }
    }

    return found;
}

juce::Array<UsbVolumeList::Volume> SystemUsbVolumes::scan()
{
    juce::Array<UsbVolumeList::Volume> volumes;

    for (auto& v : findMountedVolumes())
        volumes.add ({ v.mountPoint + ": " + v.diskName, v.mountPoint, v.diskNumber });

    return volumes;
}

juce::Result SystemUsbVolumes::mountUnmounted (const juce::String& diskName)
{
    juce::StringArray wanted;

    for (auto& disk : findDisks())
        if (disk.diskName.contains (diskName))
            wanted.addArray (disk.blocks);

    if (wanted.isEmpty())
        return juce::Result::ok();

    for (auto& v : findMountedVolumes())
        wanted.removeString (v.block);

    std::vector<UdisksService::Block> blocks;
    auto listed = udisks.getBlocks (blocks);

    if (listed.failed())
        return listed;

    // Only what the service offers to mount: a disk still being looked at has
    // no file system yet, and is mounted on a later call.
    for (auto& block : blocks)
    {
        if (! block.hasFileSystem || block.ignore || ! block.mountPoints.isEmpty()
             || ! block.device.startsWith ("/dev/") || ! wanted.contains (block.device.substring (5)))
            continue;

        juce::String mountPoint;
        auto mounted = udisks.mount (block, mountPoint);

        if (mounted.failed())
            return juce::Result::fail (TRANS ("Could not mount XDEVICEX: XREASONX")
                                          .replace ("XDEVICEX", block.device)
                                          .replace ("XREASONX", mounted.getErrorMessage()));
    }

    return juce::Result::ok();
}

juce::Result SystemUsbVolumes::eject (const UsbVolumeList::Volume& volume)
{
    auto mounted = findMountedVolumes();
    auto target = std::find_if (mounted.begin(), mounted.end(),
                                [&] (const MountedVolume& v) { return v.mountPoint == volume.rootPath; });

    if (target == mounted.end())
        return juce::Result::fail (TRANS ("XPATHX is no longer mounted.").replace ("XPATHX", volume.rootPath));

    std::vector<UdisksService::Block> blocks;
    auto listed = udisks.getBlocks (blocks);

    if (listed.failed())
        return listed;

    auto serviceBlock = [&blocks] (const juce::String& name) -> const UdisksService::Block*
    {
        for (auto& b : blocks)
            if (b.device == "/dev/" + name)
                return &b;

        return nullptr;
    };

    auto failure = [] (const juce::String& text, const juce::String& device, const juce::String& reason)
    {
        return juce::Result::fail (text.replace ("XDEVICEX", device).replace ("XREASONX", reason));
    };

    const auto unknown = TRANS ("the disk service does not know it");

    // The disk goes back to its owner (the mixer takes its card again), so no
    // volume of it may stay mounted with unwritten data. A file system
    // mounted in several places is unmounted once for each.
    const auto disk = target->disk;
    constexpr int maxRounds = 16;

    for (int round = 0;; ++round)
    {
        mounted = findMountedVolumes();
        auto stillMounted = std::find_if (mounted.begin(), mounted.end(), [&] (const MountedVolume& v) { return v.disk == disk; });

        if (stillMounted == mounted.end())
            break;

        const auto device = "/dev/" + stillMounted->block;

        if (round == maxRounds)
            return failure (TRANS ("Could not unmount XDEVICEX: XREASONX"), device, TRANS ("it stays mounted"));

        for (auto& v : mounted)
        {
            if (v.disk != disk)
                continue;

            auto* block = serviceBlock (v.block);
            auto result = block != nullptr ? udisks.unmount (*block) : juce::Result::fail (unknown);

            if (result.failed())
                return failure (TRANS ("Could not unmount XDEVICEX: XREASONX"), "/dev/" + v.block, result.getErrorMessage());
        }
    }

    // Only the medium is ejected, never the drive powered off: a USB drive
    // that powers off is cut from its hub port as if unplugged, and the
    // mixer's card drive is the mixer itself, with its MIDI ports and its
    // audio interface. With nothing mounted the computer has let go of the
    // card already, so an eject that is refused is only noted.
    if (auto* whole = serviceBlock (disk); whole != nullptr && whole->driveEjectable)
    {
        auto ejected = udisks.ejectMedium (whole->drive);

        if (ejected.failed())
            juce::Logger::writeToLog ("USB volumes: the medium of /dev/" + disk + " was not ejected: " + ejected.getErrorMessage());
    }

    return juce::Result::ok();
}

void SystemUsbVolumes::watch (std::function<void()> changed)
{
    onMountTableChange = std::move (changed);

    if (onMountTableChange == nullptr)
    {
        stopTimer();
        return;
    }

    lastMountTable = readWholeFile (options.mountTable, maxMountTableBytes);
    startTimer (mountTablePollMs);
}

bool SystemUsbVolumes::checkMountTable()
{
    auto table = readWholeFile (options.mountTable, maxMountTableBytes);

    if (table == lastMountTable)
        return false;

    lastMountTable = std::move (table);

    if (onMountTableChange != nullptr)
        onMountTableChange();

    return true;
}

void SystemUsbVolumes::timerCallback()
{
    checkMountTable();
}

//==============================================================================
juce::Array<SystemUsbVolumes::MountEntry> SystemUsbVolumes::parseMountTable (const std::string& text)
{
    juce::Array<MountEntry> entries;
    size_t lineStart = 0;

    while (lineStart < text.size())
    {
        auto lineEnd = std::min (text.find ('\n', lineStart), text.size());
        std::vector<std::string> fields;

        for (size_t i = lineStart; i < lineEnd && fields.size() < 3;)
        {
            if (text[i] == ' ' || text[i] == '\t')
            {
                ++i;
                continue;
            }

            auto end = i;

            while (end < lineEnd && text[end] != ' ' && text[end] != '\t')
                ++end;

            fields.push_back (text.substr (i, end - i));
            i = end;
        }

        lineStart = lineEnd + 1;
        MountEntry entry;

        if (fields.size() == 3
             && toText (unescapeMountField (fields[0]), entry.device)
             && toText (unescapeMountField (fields[1]), entry.mountPoint)
             && toText (fields[2], entry.type))
            entries.add (entry);
    }

    return entries;
}

juce::Array<SystemUsbVolumes::MountEntry> SystemUsbVolumes::readMountTable (const juce::File& file)
{
    return parseMountTable (readWholeFile (file, maxMountTableBytes));
}

std::unique_ptr<UsbVolumeList::Provider> UsbVolumeList::createSystemProvider()
{
    return std::make_unique<SystemUsbVolumes>();
}
