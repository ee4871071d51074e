#pragma once

#include <gtest/gtest.h>
#include <thread>

#include "Export/Jobs/ExportJob.h"
#include "Export/Jobs/FileSetReplacement.h"
#include "Support/BusyPool.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

namespace voxlane_test
{

/** A new track named so, holding one clip of a constant value from 0 to seconds
    (its source written into the folder), so that every channel of an export can
    be told apart. */
inline tracktion_engine::AudioTrack& addConstantTrack (tracktion_engine::Edit& edit, const juce::File& sources,
                                                       const juce::String& name, float value,
                                                       double seconds = 1.0, int channels = 1)
{
    auto track = edit.insertNewAudioTrack (name);
    const auto file = writeConstantWav (sources.getNonexistentChildFile ("source", ".wav"),
                                        { 48000.0, channels, 24, seconds }, value);
    track->insertWaveClip (name, file, { { 0.0, seconds }, 0.0 }, false);
    return *track;
}

/** Runs the job on a thread of its own, as the pool would, while the message loop turns. */
inline void runExportJob (Brevane::IExportJobBase& job, std::function<void()> whileRunning = {})
{
    std::thread worker ([&job] { job.runJob(); });

    if (whileRunning != nullptr)
        whileRunning();

    EXPECT_TRUE (pumpMessagesUntil ([&job] { return job.finished.load(); }, 60000));
    worker.join();
}

/** A test engine, an edit and a folder. */
struct ExportJobFixture
{
    ExportJobFixture()
    {
        edit = std::make_unique<tracktion_engine::Edit> (tracktion_engine::Edit::Options { *engine, {}, tracktion_engine::ProjectItemID (0, 1) });
    }

    tracktion_engine::AudioTrack& addTrack (const juce::String& name, float value, double seconds = 1.0, int channels = 1)
    {
        return addConstantTrack (*edit, folder.getChildFile ("sources"), name, value, seconds, channels);
    }

    void run (Brevane::IExportJobBase& job, std::function<void()> whileRunning = {})
    {
        runExportJob (job, std::move (whileRunning));
    }

    juce::File exportFolder() const
    {
        return engine->getTemporaryFileManager().getTempDirectory().getChildFile ("export");
    }

    TestEngine engine;
    TemporaryFolder folder;
    std::unique_ptr<tracktion_engine::Edit> edit;
};

/** Replacements note their records in a folder of the test's own while it lives. */
struct ScopedJournal
{
    explicit ScopedJournal (const juce::File& f) : folder (f)   { Brevane::FileSetReplacement::setJournalFolder (folder); }
    ~ScopedJournal()                                            { Brevane::FileSetReplacement::setJournalFolder ({}); }

    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedJournal)
};

/** The names of the files directly in a folder, sorted. */
inline juce::StringArray listFileNames (const juce::File& folder)
{
    juce::StringArray names;

    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());

    names.sort (false);
    return names;
}

} // namespace voxlane_test
