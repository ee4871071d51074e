#pragma once

#include "Engine/tracktion_engine.h"

namespace Brevane
{

/** An audio file a region plays that cannot be read, and why (translated). */
struct UnreadableAudioFile
{
    juce::File file;
    juce::String reason;
};

/** The audio files the edit's regions refer to that are missing or cannot be
    read as audio, each once, in track order. Their regions play, and export,
    as silence. Reads each file's header once (the engine keeps what it read). */
juce::Array<UnreadableAudioFile> findUnreadableAudioFiles (const tracktion_engine::Edit&);

/** The warning on opening a project with such files, naming them; empty for none. */
juce::String getUnreadableFilesWarningOnOpen (const juce::String& projectName, const juce::Array<UnreadableAudioFile>&);

/** The question asked before an export would render them as silence. */
juce::String getUnreadableFilesQuestionBeforeExport (const juce::Array<UnreadableAudioFile>&);

/** What an export that rendered them adds to its "Complete". */
juce::String getUnreadableFilesNoteAfterExport (const juce::Array<UnreadableAudioFile>&);

} // namespace Brevane
