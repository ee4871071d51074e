#pragma once

#include "Project/ProgressableJob.h"
#include <juce_core/juce_core.h>

namespace Brevane
{

class KettoraManager;

/** Brings the mixer's card into its computer-write state and shows it as a
    volume before a multichannel export goes straight onto it. It blocks a pool
    thread for the seconds that takes, reports no progress and cannot be
    cancelled; the export dialog continues on the message thread once it is
    complete.

    On success it completes with an ok result and the card stays with the
    computer until the export job hands it back. On failure the card is handed
    back to the mixer at once, the warning "Cannot write to the file." is shown
    and the job never completes, so nothing is exported. */
class KettoraThread  : public ProgressableJob
{
public:
    /** showWarning gets the translated text on the job's thread; empty shows it
        in an alert box on the message thread. */
    explicit KettoraThread (KettoraManager&, std::function<void (const juce::String&)> showWarning = {});
    ~KettoraThread() override;

    JobStatus runJob() override;
    float getCurrentTaskProgress() override     { return -1.0f; }
    bool canCancel() const override             { return false; }

    /** Where a card export of that name goes: the card's "PODCAST" folder, under
        the volume root the preparation found. Empty while the card is not shown. */
    static juce::URL getDeviceTarget (const KettoraManager&, const juce::String& defaultFileName);

private:
    KettoraManager& manager;
    std::function<void (const juce::String&)> showWarning;
};

} // namespace Brevane
