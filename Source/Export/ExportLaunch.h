#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "App/AnyTimer.h"
#include "Export/Jobs/ExportJob.h"
#include "Project/MissingAudioFiles.h"

namespace Brevane
{

/** Runs an export from the edit screen: clears mute and solo so every track is
    heard, starts the job on the engine's pool behind the export progress
    dialog, and when it has ended puts mute and solo back and reports
    "Complete" (with the job's note under it, if any), nothing (cancelled) or
    "Failed" with the job's text. A
    "Complete" of an edit whose regions play audio files that could not be
    read is a warning naming them: those regions are silent in the export.
    The owner (the edit panel) keeps it for the life of the edit screen.
    Message thread only. */
class ExportLaunch
{
public:
    ExportLaunch();
    ~ExportLaunch();

    void startExport (tracktion_engine::Edit&, const ExportOption&, const juce::URL& target);

    /** True while an export runs (its dialog is up). */
    bool isExporting() const noexcept       { return running; }

    /** The job of the running (or last) export. */
    std::shared_ptr<IExportJobBase> getJob() const      { return job; }

    /** Shows the result; by default an asynchronous message box with an empty title. */
    std::function<void (juce::MessageBoxIconType, const juce::String&)> showResult;

    /** Run, posted, after each export: the render may have freed the playback
        context the master meter listens to. */
    std::function<void()> onReattachMeter;

    /** Makes the job; IExportJobBase::create unless a test replaces it. */
    std::function<std::shared_ptr<IExportJobBase> (tracktion_engine::Edit&, const juce::URL&, const ExportOption&)> createJob;

    /** How long the removal of a job from the pool waits for it. */
    int removalTimeoutMs = 10000;

private:
    std::shared_ptr<IExportJobBase> job;
    bool running = false;
    juce::Array<UnreadableAudioFile> unreadableFiles;
    AnyTimer headlessPoll;      // stands in for the dialog where there is no display
    juce::WeakReference<ExportLaunch>::Master masterReference;
    friend class juce::WeakReference<ExportLaunch>;

    void exportFinished (juce::WeakReference<tracktion_engine::Edit>, const juce::Array<juce::uint16>& snapshot);

    JUCE_DECLARE_NON_COPYABLE (ExportLaunch)
};

/** Allocates the edit's playback context again if a render freed it, and
    re-registers the client with its master level measurer. */
void reattachMasterLevelMeter (tracktion_engine::Edit&, tracktion_engine::LevelMeasurer::Client&);

} // namespace Brevane
