/*
 * Exports each track that has clips as a WAV file of its own. Construction, on the message thread,
 * settles the unique names, lengths, temporary files and targets; the job's thread then renders
 * the tracks one after another into the temporary folder and copies them to the target folder as
 * one set. The steps report through the shared status, which decides whether the next one runs and
 * which part of the progress range is shown. The per-track records link the steps: the render
 * fills their temporary files and the copy reads them.
 */
#include "WavFilesExportJob.h"
#include "ExportRenderSupport.h"
#include "FileSetReplacement.h"
#include "App/Files/ProjectFiles.h"
#include "Project/Project.h"

namespace te = tracktion_engine;

namespace Brevane
{

namespace
{
    // The track pointer is borrowed from the edit and is valid only while the track exists there.
    struct NamedTrack
    {
        te::AudioTrack* track;
        int numChannels;
        juce::String name;      // plain and unique, without extension
    };

    // Gives an empty string when no project is open.
    juce::String getOpenProjectName()
    {
        if (auto project = getCurrentProject())
            return project->getFile().getFileNameWithoutExtension();

        return {};
    }

    std::vector<NamedTrack> nameTracks (te::Edit& edit)
    {
        std::vector<NamedTrack> named;
        juce::StringArray used;

        for (auto& entry : EditOperations::getTracksWithClips (edit))
        {
            const auto base = makePlainFileName (entry.track->getName(), "Track");
            auto name = base;

            // The comparison ignores case, so names stay distinct on file systems that do too.
            // Tracks "Voice", "voice" and "Voice" become "Voice", "voice (2)" and "Voice (3)".
            for (int n = 2; used.contains (name, true); ++n)
                name = base + " (" + juce::String (n) + ")";

            used.add (name);
            named.push_back ({ entry.track, entry.numChannels, name });
        }

        return named;
    }
}

//==============================================================================
std::map<te::AudioTrack*, juce::URL> getWavFilesTargets (te::Edit& edit, const juce::URL& folder)
{
    return getWavFilesTargets (edit, folder, getOpenProjectName());
}

std::map<te::AudioTrack*, juce::URL> getWavFilesTargets (te::Edit& edit, const juce::URL& folder,
                                                          const juce::String& projectName)
{
    std::map<te::AudioTrack*, juce::URL> targets;
    const auto prefix = makePlainFileName (projectName, "Export");

    // Keyed by track, so callers can look a target up without relying on order. Project "Show" and
    // track "Voice (2)" give "Show - Voice (2).wav".
    for (auto& t : nameTracks (edit))
        targets[t.track] = folder.getChildURL (prefix + " - " + t.name + ".wav");

    return targets;
}

te::RenderManager::Job::Ptr createTrackRenderJob (te::Edit& edit, const juce::File& destination, te::AudioTrack* track,
                                                  double sampleRate, int bitDepth, bool stereo)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (track == nullptr)
        return {};

    te::RenderOptions options (edit.engine);
    options.setToDefault();
    options.type = te::RenderOptions::track;
    // The stored settings are loaded first so that the calls below override them; loading them
    // later could undo the file name, format, rate and depth this export needs.
    options.loadFromUserSettings (edit.getProjectItemID().toString());
    options.tracks = { track->itemID };
    options.addRenderOptions = te::RenderOptions::nothing;
    options.updateDefaultFilename (&edit);
    options.getHash();

    options.setFilename (destination.getFullPathName(), false);
    // The files are read back as WAV (and copied as ".wav"), whatever format the
    // stored render settings name.
    options.setFormat (te::RenderOptions::wav);
    options.setSampleRate ((int) sampleRate);
    options.setStereo (stereo);
    options.setBitDepth (bitDepth);

    auto params = options.getRenderParameters (edit, nullptr, {});
    params.category = 0;

    return te::EditRenderJob::getOrCreateRenderJob (edit.engine, params, false, false, false);
}

//==============================================================================
WavFilesExportJob::WavFilesExportJob (te::Edit& e, const juce::URL& folder, const ExportOption& o,
                                      const juce::String& projectName)
    : IExportJobBase ("WavFiles Export Job"), edit (&e), target (folder), option (o)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::Result made = juce::Result::ok();
    tempFolder = prepareExportFolder (e.engine, made);

    // A failed set-up leaves the track list empty and the status failed, which run() checks before
    // doing any work.
    if (made.failed())
    {
        status.setFailed (TRANS ("Failed to create the export directory"));
        return;
    }

    const auto named = nameTracks (e);

    if (named.empty())
    {
        status.setFailed (TRANS ("There's no tracks to export."));
        return;
    }

    // This names the tracks a second time. Both passes walk the same unchanged edit on the message
    // thread, so temporary and target names agree.
    auto targets = getWavFilesTargets (e, folder, projectName.isNotEmpty() ? projectName : getOpenProjectName());

    // What a kill left of an earlier export to this folder is settled first.
    juce::StringArray names;

    for (auto& t : targets)
        names.add (t.second.getLocalFile().getFileName());

    FileSetReplacement::tidyTargetFolder (folder.getLocalFile(), names);

    for (auto& t : named)
    {
        auto info = std::make_unique<TrackFileInfo>();
        info->track = t.track;
        // The length weighs this track in the overall progress and is also handed to its render.
        info->length = getEndOfClips (*t.track);
        info->numChannels = t.numChannels;
        // No project prefix is needed here, since the track names are already unique within the
        // folder.
        info->tempFile = tempFolder.getChildFile (t.name + ".wav").getFullPathName();
        info->target = targets[t.track].getLocalFile();
        tracks.push_back (std::move (info));
    }

    status.setRendering();
}

WavFilesExportJob::~WavFilesExportJob()
{
    // Called here because the clean-up is a virtual override that uses this class's folder; in the
    // base destructor both would be gone.
    cleanUpOnce();
}

float WavFilesExportJob::getCurrentTaskProgress()
{
    // Tracks count by length. With lengths 60 and 20, the first rendered and the second half done,
    // the result is 0.9 * 70 / 80, about 0.79. Once copying, a finished first file gives 0.9 + 0.1
    // * 60 / 80 = 0.975.
    double total = 0.0, rendered = 0.0, copied = 0.0;

    for (auto& t : tracks)
    {
        total += t->length;
        rendered += t->length * t->renderProgress.load();
        copied += t->length * t->copyProgress.load();
    }

    // Keeps the division defined when there are no tracks or the lengths add up to zero.
    const auto divisor = juce::jmax (1.0, total);

    switch (getState())
    {
        case ExportJobState::idle:              return 0.0f;
        case ExportJobState::rendering:         return (float) (0.9 * rendered / divisor);
        case ExportJobState::postProcessing:
        case ExportJobState::copying:
        case ExportJobState::copied:            return (float) (0.9 + 0.1 * copied / divisor);
        case ExportJobState::finished:
        case ExportJobState::cancelled:
        case ExportJobState::failed:
        default:                                return 1.0f;
    }
}

void WavFilesExportJob::run()
{
    // Keeps the set-up's error message as the job's result.
    if (status.getState() == ExportJobState::failed)
        return;

    runGuarded (status, [this] { renderTracks(); });
}

void WavFilesExportJob::renderTracks()
{
    const auto shouldExit = getShouldCancel();

    for (auto& t : tracks)
    {
        // The lambdas hold a plain pointer; the record stays put because the vector owns it
        // through a unique pointer.
        auto* info = t.get();
        const auto rendered = runExportRender (status, [this, info]
        {
            return createTrackRenderJob (*edit, juce::File (info->tempFile), info->track,
                                         getRenderSampleRate (option), getRenderBitDepth (option),
                                         info->numChannels == 2);
        },
        shouldExit,
        [info] (float p) { info->renderProgress = (double) p; },
        info->length);

        // One track that fails or is cancelled ends the export before anything is copied, so no
        // partial set reaches the target folder.
        if (! rendered)
            return;
    }

    status.set (ExportJobState::postProcessing);
    copyToTargets();

    // The copy step returns nothing and reports only through the status; a cancel or failure set
    // there must not be overwritten with finished.
    if (status.getState() == ExportJobState::copied)
        status.setFinished();
}

void WavFilesExportJob::copyToTargets()
{
    const auto shouldExit = getShouldCancel();

    // Checked before the folder is created, so an export cancelled by now leaves no new folder
    // behind.
    if (shouldExit())
        return status.set (ExportJobState::cancelled);

    const auto folder = target.getLocalFile();

    // An empty file means the URL names no local path. It counts as a failure even if creating the
    // directory reports none, and the message then shows the URL instead of a system reason.
    if (folder == juce::File() || ! folder.isDirectory())
    {
        if (auto made = folder.createDirectory(); made.failed() || folder == juce::File())
            return status.setFailed (TRANS ("Failed to create the target directory: ")
                                       + (made.failed() ? made.getErrorMessage() : target.toString (false)));
    }

    // Every file is copied beside its target first; the targets change only once
    // all copies are complete.
    std::vector<juce::File> sources, destinations;

    // Both lists follow the order of the tracks, because the progress callback uses the copy's
    // index to find the track.
    for (auto& t : tracks)
    {
        sources.emplace_back (t->tempFile);
        destinations.push_back (t->target);
    }

    const auto copied = copyBesideThenReplace (sources, destinations, 16384,
                                               [this] (int i, double p) { tracks[(size_t) i]->copyProgress = p; },
                                               shouldExit, beforeCopy);

    // A failed replacement is reported first, with the file and reason concerned. A stop comes
    // before the general failure, so a cancelled copy ends as cancelled and not with an error
    // message.
    if (copied.moveFailed)
        return status.setFailed (te::describeFileFailure (TRANS ("Failed to delete the previous file:"), copied.file, copied.reason));

    if (copied.copy.stopped)
        return status.set (ExportJobState::cancelled);

    if (! copied.wasOk())
        return status.setFailed (copied.copy.error);

    status.set (ExportJobState::copied);
}

void WavFilesExportJob::cleanUp()
{
    removeExportFolder (tempFolder);
}

} // namespace Brevane
