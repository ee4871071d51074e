/*
 * Keeps a list of mounted USB volumes in step with a Provider and announces each refresh. The
 * provider's watch callback, ejects and mounts all end in refresh(), which scans, swaps the new
 * list in under the lock and notifies asynchronously. Readers get copies, so a list in use does
 * not change under them.
 */
#include "UsbVolumeList.h"

class UsbVolumeList::Notifier  : public juce::AsyncUpdater
{
public:
    explicit Notifier (UsbVolumeList& o) : owner (o) {}
    // A pending update would otherwise reach a deleted object.
    ~Notifier() override    { cancelPendingUpdate(); }

    void handleAsyncUpdate() override
    {
        if (owner.onChange != nullptr)
            owner.onChange();
    }

private:
    UsbVolumeList& owner;
};

UsbVolumeList::UsbVolumeList()  : UsbVolumeList (createSystemProvider()) {}

UsbVolumeList::UsbVolumeList (std::unique_ptr<Provider> p)
    : provider (std::move (p)), notifier (std::make_unique<Notifier> (*this))
{
    // The first scan comes before the watch starts, so the list is filled once the constructor
    // returns.
    jassert (provider != nullptr);
    refresh();
    provider->watch ([this] { refresh(); });
}

UsbVolumeList::~UsbVolumeList()
{
    // The watch is stopped first, because its callback runs refresh(), which uses the notifier.
    provider->watch (nullptr);
    notifier.reset();
}

void UsbVolumeList::refresh()
{
    // Scanning reads files and may be slow, so it runs outside the lock.
    auto found = provider->scan();

    {
        const juce::ScopedLock sl (lock);
        volumes.swapWith (found);
    }

    notifier->triggerAsyncUpdate();
    sendChangeMessage();
}

juce::Array<UsbVolumeList::Volume> UsbVolumeList::getVolumes() const
{
    const juce::ScopedLock sl (lock);
    return volumes;
}

void UsbVolumeList::eject (int index, EjectCallback callback)
{
    auto report = [&callback] (bool ok, const juce::String& message)
    {
        if (callback != nullptr)
            callback (ok, message);
    };

    if (ejecting)
        return report (false, TRANS ("nested invocation"));

    // Index checks, the eject and the log line share this copy, because ejectVolume() refreshes
    // the member list before returning.
    auto current = getVolumes();

    if (! juce::isPositiveAndBelow (index, current.size()))
        return report (false, TRANS ("invalid index"));

    auto result = ejectVolume (current.getReference (index));

    if (result.wasOk())
        return report (true, {});

    juce::Logger::writeToLog ("Ejecting " + current.getReference (index).rootPath + " failed: " + result.getErrorMessage());
    report (false, "Error");
}

juce::Result UsbVolumeList::ejectVolume (const Volume& volume)
{
    bool expected = false;

    // The exchange is what admits a single eject at a time; the earlier test in eject() only
    // answers sooner.
    if (! ejecting.compare_exchange_strong (expected, true))
        return juce::Result::fail (TRANS ("nested invocation"));

    auto result = provider->eject (volume);
    ejecting = false;
    // Needed after a failure too: some of the disk's volumes may already be unmounted.
    refresh();
    return result;
}

juce::Result UsbVolumeList::mountUnmounted (const juce::String& diskName)
{
    auto result = provider->mountUnmounted (diskName);
    refresh();
    return result;
}
