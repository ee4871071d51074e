#pragma once

#include "ExportJob.h"
#include <map>
#include <vector>

namespace Brevane
{

/** Exports every audio track that holds clips to a WAV file of its own, named
    "<project> - <track>.wav" in the chosen folder, at the option's rate and depth
    (the first four track positions mono, the others stereo).

    The files are rendered into the export folder, copied beside their targets
    under temporary names, and only once every copy is complete do they take the
    targets' places: a failed or cancelled export leaves the folder as it was. */
class WavFilesExportJob  : public IExportJobBase
{
public:
    /** projectName starts every file name; empty takes the open project's file name. */
    WavFilesExportJob (tracktion_engine::Edit&, const juce::URL& folder, const ExportOption&,
                       const juce::String& projectName = {});
    ~WavFilesExportJob() override;

    float getCurrentTaskProgress() override;
    bool canCancel() const override                     { return true; }
    ExportJobState getState() const override            { return status.getState(); }
    juce::String getErrorMessage() const override       { return status.getErrorMessage(); }

    struct TrackFileInfo
    {
        tracktion_engine::AudioTrack* track = nullptr;
        double length = 0.0;
        juce::String tempFile;
        juce::File target;
        std::atomic<double> renderProgress { 0.0 }, copyProgress { 0.0 };
        int numChannels = 1;
    };

    /** Called on the job's thread before each file is copied to its target, with
        its index; tests use it to make a copy fail part-way. */
    std::function<void (int)> beforeCopy;

protected:
    void run() override;

private:
    tracktion_engine::Edit* edit;
    juce::URL target;
    ExportOption option;
    ExportJobStatus status;
    juce::File tempFolder;
    std::vector<std::unique_ptr<TrackFileInfo>> tracks;

    ExportJobStatus& getStatus() override       { return status; }
    void cleanUp() override;
    void renderTracks();
    void copyToTargets();
};

/** The file each track with clips is exported to: "<project> - <track>.wav" in the
    folder. Names are made plain (no separators, no leading dots) and a name met
    before gets " (2)", " (3)"... so every track has a file of its own. The first
    form reads the open project's file name (a project must be open). */
std::map<tracktion_engine::AudioTrack*, juce::URL> getWavFilesTargets (tracktion_engine::Edit&, const juce::URL& folder);
std::map<tracktion_engine::AudioTrack*, juce::URL> getWavFilesTargets (tracktion_engine::Edit&, const juce::URL& folder,
                                                                        const juce::String& projectName);

/** The engine's render of one track (its own effects and fader) over the whole
    edit into a WAV file; a render already running for that file is shared.
    Message thread. */
tracktion_engine::RenderManager::Job::Ptr createTrackRenderJob (tracktion_engine::Edit&, const juce::File& destination,
                                                                tracktion_engine::AudioTrack*, double sampleRate,
                                                                int bitDepth, bool stereo);

} // namespace Brevane
