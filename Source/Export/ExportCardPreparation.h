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

    Deleting it (the dialog closes) lets a running preparation finish on its
    own; a card prepared for a dialog that is gone is given back. */
class ExportCardPreparation
{
public:
    ExportCardPreparation (tracktion_engine::Engine&, KettoraManager&,
                           std::function<void (const juce::String&)> showWarning);
    ~ExportCardPreparation();

    void prepare (std::function<void (const juce::File& cardRoot)> onReady);
    void release();

    /** How long a removal waits for the preparation to return. */
    int removalTimeoutMs = 10000;

private:
    tracktion_engine::Engine& engine;
    KettoraManager& manager;
    std::function<void (const juce::String&)> showWarning;
    std::shared_ptr<ProgressableJob> job;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportCardPreparation)
    JUCE_DECLARE_NON_COPYABLE (ExportCardPreparation)
};

} // namespace Brevane
