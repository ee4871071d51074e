#pragma once

#include <juce_events/juce_events.h>

/** The removable USB disk volumes that are mounted now, each with its disk's
    name, a way to mount the volumes of a disk that nobody has mounted, and a
    way to eject one. The list is taken again on every refresh(),
    which may be called from any thread; listeners hear of each new list on the
    message thread.

    Where the volumes come from is a Provider: the system's removable disks in
    the program, a folder standing in for a card in tests. */
class UsbVolumeList  : public juce::ChangeBroadcaster
{
public:
    struct Volume
    {
        /** The mount point, ": ", then the disk's name (vendor and model). */
        juce::String name;
        /** The folder the volume is mounted on. */
        juce::String rootPath;
        /** Identifies the disk; only written to the debug log. */
        juce::var deviceNumber;
    };

    class Provider
    {
    public:
        virtual ~Provider() = default;

        /** The volumes present now, in a stable order. Never fails as a whole:
            at worst the list is empty. */
        virtual juce::Array<Volume> scan() = 0;

        /** Unmounts every volume of the volume's disk and ejects the disk's
            medium where the drive takes that request; the drive itself stays
            on the system. */
        virtual juce::Result eject (const Volume&) = 0;

        /** Mounts the file systems that nobody has mounted on the disks whose
            name contains the text; later scans list them. Ok when there was
            nothing to mount, or when someone else mounted it meanwhile. Providers
            whose volumes are always mounted leave this as it is. */
        virtual juce::Result mountUnmounted (const juce::String& /*diskName*/)  { return juce::Result::ok(); }

        /** Starts calling the function, on the message thread, whenever the
            volumes may have changed; an empty function stops it. Providers that
            cannot tell leave this as it is: the list is then fresh only after a
            refresh(). */
        virtual void watch (std::function<void()>) {}
    };

    /** Lists the system's removable disks. */
    UsbVolumeList();
    explicit UsbVolumeList (std::unique_ptr<Provider>);
    /** Destroy it on the message thread: the provider's watch calls refresh() there. */
    ~UsbVolumeList() override;

    /** Scans again, replaces the list and notifies. Callable from any thread. */
    void refresh();

    /** A copy of the current list. */
    juce::Array<Volume> getVolumes() const;

    using EjectCallback = std::function<void (bool ok, const juce::String& message)>;

    /** Ejects the volume at that index of the current list, synchronously; the
        callback runs on the calling thread before this returns. A failure gives
        the message "Error"; the provider's reason goes to the log. */
    void eject (int index, EjectCallback);

    /** Ejects a volume of the list, synchronously, and rescans; a failure says why. */
    juce::Result ejectVolume (const Volume&);

    /** Mounts what nobody has mounted on the disks whose name contains the text
        (see Provider::mountUnmounted) and rescans. Callable from any thread. */
    juce::Result mountUnmounted (const juce::String& diskName);

    bool isEjecting() const noexcept        { return ejecting; }

    /** Called on the message thread after each scan, when set. */
    std::function<void()> onChange;

    /** The system's own provider (SystemUsbVolumes: removable USB disks from
        sysfs and the mount table). */
    static std::unique_ptr<Provider> createSystemProvider();

private:
    class Notifier;

    std::unique_ptr<Provider> provider;
    std::unique_ptr<Notifier> notifier;
    mutable juce::CriticalSection lock;
    juce::Array<Volume> volumes;
    std::atomic<bool> ejecting { false };

    JUCE_DECLARE_NON_COPYABLE (UsbVolumeList)
};
