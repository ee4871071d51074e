#pragma once

#include "Project/ProgressableJob.h"
#include "Engine/tracktion_engine.h"

namespace Brevane
{

class KettoraManager;

/** Switches the mixer's card to the computer for writing, on the engine's pool:
    it waits for the card state and the volume, which takes seconds. */
class KettoraThread  : public ProgressableJob
{
public:
    explicit KettoraThread (KettoraManager&);

    JobStatus runJob() override;
    float getCurrentTaskProgress() override     { return -1.0f; }

    /** Called on the job's thread before the card is asked for; tests hold the job there. */
    std::function<void()> beforePreparing;

private:
    KettoraManager& kettora;
};

/** Gives the card back to the mixer on the engine's pool, so that nothing
    waits for the mixer on the calling thread. */
void releaseCardInBackground (tracktion_engine::Engine&, KettoraManager&);

/** The export dialog's way to the card: prepares it in a KettoraThread and
    tells the caller, on the message thread, the card's root folder (or an
    empty file after telling the user "Cannot write to the file."), and gives
    the card back to the mixer when the export does not go ahead.

    One preparation at a time: the card is handed to one export only.

    Deleting it (the dialog closes) lets a running preparation finish on its
    own; a card prepared for a dialog that is gone is given back. */
class ExportCardPreparation
{
public:
    ExportCardPreparation (tracktion_engine::Engine&, KettoraManager&,
                           std::function<void (const juce::String&)> showWarning);
    ~ExportCardPreparation();

    /** Starts a preparation; false (and onReady is never called) while an
        earlier one has not yet told its caller. */
    bool prepare (std::function<void (const juce::File& cardRoot)> onReady);
    void release();

    /** True from prepare until the preparation's answer has been given. */
    bool isPreparing() const noexcept           { return job != nullptr; }

    /** How long a removal waits for the preparation to return. */
    int removalTimeoutMs = 10000;

    /** Handed to each preparation's job (see KettoraThread::beforePreparing). */
    std::function<void()> beforePreparing;

private:
    tracktion_engine::Engine& engine;
    KettoraManager& manager;
    std::function<void (const juce::String&)> showWarning;
    std::shared_ptr<ProgressableJob> job;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportCardPreparation)
    JUCE_DECLARE_NON_COPYABLE (ExportCardPreparation)
};

} // namespace Brevane
