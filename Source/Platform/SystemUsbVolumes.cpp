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
    constexpr int commandTimeoutMs = 60000;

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

    bool isPlainBlockDevicePath (const juce::String& path)
    {
        if (! path.startsWith ("/dev/"))
            return false;

        auto name = path.substring (5);

        return name.length() <= 64
                && juce::CharacterFunctions::isLetter (name[0])
                && name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-");
    }
}

//==============================================================================
struct SystemUsbVolumes::MountedVolume
{
    juce::String disk, block, diskNumber, diskName, mountPoint;
};

SystemUsbVolumes::SystemUsbVolumes()  : SystemUsbVolumes (Options()) {}

SystemUsbVolumes::SystemUsbVolumes (Options o)  : options (std::move (o)) {}

SystemUsbVolumes::~SystemUsbVolumes()
{
    stopTimer();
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

    auto blockFolder = options.sysfsRoot.getChildFile ("block");
    std::vector<juce::File> disks;

    for (auto& entry : blockFolder.findChildFiles (juce::File::findFilesAndDirectories, false))
        if (isDiskName (entry.getFileName()))
            disks.push_back (entry);

    // The kernel's order: sdz comes before sdaa.
    std::sort (disks.begin(), disks.end(), [] (const juce::File& a, const juce::File& b)
    {
        auto x = a.getFileName(), y = b.getFileName();
        return x.length() != y.length() ? x.length() < y.length() : x < y;
    });

    for (auto& disk : disks)
    {
        if (readAttribute (disk.getChildFile ("removable")) != "1" && ! hangsOffUsb (disk))
            continue;

        auto diskName = disk.getFileName();
        auto device = disk.getChildFile ("device");
        auto name = (readAttribute (device.getChildFile ("vendor")) + " "
                        + readAttribute (device.getChildFile ("model"))).trim();
        auto number = readAttribute (disk.getChildFile ("dev"));

        std::vector<std::pair<int, juce::String>> blocks { { 0, diskName } };

        for (auto& entry : disk.findChildFiles (juce::File::findDirectories, false))
        {
            auto partition = partitionNumberOf (diskName, entry);

            if (partition > 0)
                blocks.emplace_back (partition, entry.getFileName());
        }

        std::sort (blocks.begin(), blocks.end());

        for (auto& block : blocks)
        {
            auto mount = mountPointOf.find (block.second);

            if (mount != mountPointOf.end())
                found.push_back ({ diskName, block.second, number, name, mount->second });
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

juce::Result SystemUsbVolumes::eject (const UsbVolumeList::Volume& volume)
{
    if (! options.udisksctl.existsAsFile())
        return juce::Result::fail (TRANS ("Ejecting a volume needs udisksctl from the udisks2 package, which is not installed."));

    auto mounted = findMountedVolumes();
    auto target = std::find_if (mounted.begin(), mounted.end(),
                                [&] (const MountedVolume& v) { return v.mountPoint == volume.rootPath; });

    if (target == mounted.end())
        return juce::Result::fail (TRANS ("XPATHX is no longer mounted.").replace ("XPATHX", volume.rootPath));

    auto run = [this] (const juce::String& action, const juce::String& device, const juce::String& failure)
    {
        juce::StringArray command;
        auto result = makeUdisksCommand (options.udisksctl, action, device, command);

        if (result.wasOk())
            result = options.run (command);

        return result.wasOk() ? result
                              : juce::Result::fail (failure.replace ("XDEVICEX", device)
                                                           .replace ("XREASONX", result.getErrorMessage()));
    };

    // Powering the disk off takes every volume on it away, so none may stay
    // mounted with unwritten data.
    auto disk = target->disk;

    for (auto& v : mounted)
    {
        if (v.disk != disk)
            continue;

        auto result = run ("unmount", "/dev/" + v.block, TRANS ("Could not unmount XDEVICEX: XREASONX"));

        if (result.failed())
            return result;
    }

    return run ("power-off", "/dev/" + disk, TRANS ("Could not power off XDEVICEX: XREASONX"));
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

juce::Result SystemUsbVolumes::makeUdisksCommand (const juce::File& udisksctl, const juce::String& action,
                                                  const juce::String& devicePath, juce::StringArray& command)
{
    command.clear();

    if (action != "unmount" && action != "power-off")
    {
        jassertfalse;
        return juce::Result::fail ("udisksctl " + action + " is not a way to eject");
    }

    if (! isPlainBlockDevicePath (devicePath))
        return juce::Result::fail (TRANS ("Not a block device: XDEVICEX").replace ("XDEVICEX", devicePath));

    command.addArray ({ udisksctl.getFullPathName(), action, "-b", devicePath });
    return juce::Result::ok();
}

juce::File SystemUsbVolumes::findUdisksctl()
{
    for (auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;

        auto program = juce::File (folder).getChildFile ("udisksctl");

        if (program.existsAsFile() && ::access (program.getFullPathName().toRawUTF8(), X_OK) == 0)
            return program;
    }

    return {};
}

juce::Result SystemUsbVolumes::runCommand (const juce::StringArray& command)
{
    juce::ChildProcess process;
    auto program = juce::File (command[0]).getFileName();

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return juce::Result::fail (TRANS ("XPROGRAMX could not be started.").replace ("XPROGRAMX", program));

    if (! process.waitForProcessToFinish (commandTimeoutMs))
    {
        process.kill();
        process.waitForProcessToFinish (1000);
        return juce::Result::fail (TRANS ("XPROGRAMX did not finish within a minute.").replace ("XPROGRAMX", program));
    }

    auto output = process.readAllProcessOutput().trim();
    auto code = process.getExitCode();

    if (code == 0)
        return juce::Result::ok();

    if (output.isNotEmpty())
        return juce::Result::fail (output);

    return juce::Result::fail (TRANS ("XPROGRAMX ended with code XCODEX.")
                                  .replace ("XPROGRAMX", program)
                                  .replace ("XCODEX", juce::String (code)));
}

std::unique_ptr<UsbVolumeList::Provider> UsbVolumeList::createSystemProvider()
{
    return std::make_unique<SystemUsbVolumes>();
}
