#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace tracktion_engine { class Engine; }

namespace Brevane
{

/** True when the file exists and is audio: with checkContent, when the engine
    can read its header; without, when its extension is one of the engine's
    readable formats (compared ignoring case). */
bool isAudioFile (const juce::File&, bool checkContent);
bool isAudioFile (tracktion_engine::Engine&, const juce::File&, bool checkContent);

bool isUsableAudioFile (const juce::String& path);

/** A file to bring into the project for a track that needs this many channels. */
struct ImportItem
{
    juce::File file;
    int channels = 1;
};

/** A file that didn't arrive: its path as given, and why (translated). */
struct ImportProblem
{
    juce::String path;
    juce::String reason;
};

/** What an import brought into the project and what it could not. */
struct ImportResult
{
    /** The project files that arrived, in input order. */
    juce::Array<juce::File> files;

    /** The files that didn't arrive, in input order (a cancelled file isn't one). */
    juce::Array<ImportProblem> problems;

    bool wasCancelled = false;
};

/** Copies the files into the open project's "Podcast" folder under unique names
    and returns the project files that arrived, in input order. Files that could
    not be brought in are told to the user in one alert. */
juce::Array<juce::File> importAudioFiles (const juce::StringArray& paths);

/** Like importAudioFiles, but a file whose channel count differs from its
    item's is converted to a 48 kHz 16-bit WAV with that many channels. */
juce::Array<juce::File> importFilesForTracks (const juce::Array<ImportItem>&);

/** Writes the source as a 48 kHz 16-bit WAV with this many channels; true when
    the whole file was written. A failure is told to the user, and leaves
    whatever was at the destination before untouched. */
bool convertToWav (const juce::File& source, const juce::File& destination, int channels);

//==============================================================================
/** Lets the thread running a long import show how far it got and stop it. */
struct ImportMonitor
{
    virtual ~ImportMonitor() = default;

    /** 0 to 1 over the whole import; called from the importing thread. */
    virtual void setProgress (double) {}

    /** Asked between blocks; true stops the import, keeping what has arrived. */
    virtual bool shouldCancel()         { return false; }
};

/** The same imports into any folder with any engine, telling the user nothing:
    the problems come back in the result (see reportImportProblems). Any thread. */
ImportResult importAudioFiles (tracktion_engine::Engine&, const juce::File& folder, const juce::StringArray& paths,
                               ImportMonitor* = nullptr);

ImportResult importFilesForTracks (tracktion_engine::Engine&, const juce::File& folder, const juce::Array<ImportItem>&,
                                   ImportMonitor* = nullptr);

/** The conversion, with a translated reason when it fails. The file appears at
    the destination only once it is complete. Any thread. */
juce::Result convertToWav (tracktion_engine::Engine&, const juce::File& source, const juce::File& destination, int channels,
                           ImportMonitor* = nullptr);

/** One warning alert through the engine's UIBehaviour listing the result's
    problems; nothing when there are none (or the user cancelled). */
void reportImportProblems (tracktion_engine::Engine&, const ImportResult&);

//==============================================================================
/** How the background forms below run. */
struct ImportOptions
{
    /** A progress dialog with "Cancel" while the import runs. */
    bool showProgress = true;

    /** Told the progress and asked whether to stop as well, on the importing
        thread; lets a test hold the worker at a chosen point. Must outlive the import. */
    ImportMonitor* probe = nullptr;
};

/** Runs importFilesForTracks on the engine's background pool, so long conversions
    don't hold up the screen, and calls onDone with the result on the message
    thread, after the problems have been reported. Neither happens if the engine
    is deleted first. Message thread. */
void importFilesForTracksAsync (tracktion_engine::Engine&, const juce::File& folder, const juce::Array<ImportItem>&,
                                std::function<void (const ImportResult&)> onDone, ImportOptions = {});

/** importAudioFiles in the same way. */
void importAudioFilesAsync (tracktion_engine::Engine&, const juce::File& folder, const juce::StringArray& paths,
                            std::function<void (const ImportResult&)> onDone, ImportOptions = {});

} // namespace Brevane
