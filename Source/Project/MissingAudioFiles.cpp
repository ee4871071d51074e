#include "MissingAudioFiles.h"

namespace te = tracktion_engine;

namespace Brevane
{

namespace
{
    // A box of more lines than this would not fit the screen.
    constexpr int maxListedFiles = 8;

    /** The files by folder, each folder once: a name and its reason read
        better than long paths broken across lines. */
    juce::String listFiles (const juce::Array<UnreadableAudioFile>& files)
    {
        juce::Array<juce::File> folders;

        for (auto& f : files)
            folders.addIfNotAlreadyThere (f.file.getParentDirectory());

        juce::StringArray lines;
        int listed = 0;

        for (auto& folder : folders)
        {
            lines.add (folder.getFullPathName());

            for (auto& f : files)
            {
                if (f.file.getParentDirectory() != folder)
                    continue;

                if (listed == maxListedFiles)
                    return lines.joinIntoString ("\n") + "\n" + TRANS ("and XNUMX more").replace ("XNUMX", juce::String (files.size() - listed));

                lines.add ("    " + f.file.getFileName() + ": " + f.reason);
                ++listed;
            }
        }

        return lines.joinIntoString ("\n");
    }
}

juce::Array<UnreadableAudioFile> findUnreadableAudioFiles (const te::Edit& edit)
{
    juce::Array<UnreadableAudioFile> found;
    juce::Array<juce::File> seen;

    for (auto* track : te::getAudioTracks (edit))
    {
        for (auto* clip : track->getClips())
        {
            auto* audioClip = dynamic_cast<te::AudioClipBase*> (clip);

            if (audioClip == nullptr || ! audioClip->usesSourceFile())
                continue;

            const auto audioFile = audioClip->getAudioFile();

            if (audioFile.isNull() || seen.contains (audioFile.getFile()))
                continue;

            seen.add (audioFile.getFile());

            if (! audioFile.isValid())
                found.add ({ audioFile.getFile(), audioFile.getReadProblem() });
        }
    }

    return found;
}

// Each text ends with a sentence of its own after the list: the alert window
// then keeps its full width rather than narrowing to even out the last lines.
juce::String getUnreadableFilesWarningOnOpen (const juce::String& projectName, const juce::Array<UnreadableAudioFile>& files)
{
    if (files.isEmpty())
        return {};

    return TRANS ("Some audio files of the project \"XPROJX\" are missing or cannot be read:").replace ("XPROJX", projectName)
           + "\n\n" + listFiles (files) + "\n\n" + TRANS ("Their regions stay silent until the files are back in place.");
}

juce::String getUnreadableFilesQuestionBeforeExport (const juce::Array<UnreadableAudioFile>& files)
{
    return TRANS ("Some audio files of this project are missing or cannot be read:")
           + "\n\n" + listFiles (files) + "\n\n" + TRANS ("Their regions will be silent in the export. Export anyway?");
}

juce::String getUnreadableFilesNoteAfterExport (const juce::Array<UnreadableAudioFile>& files)
{
    return TRANS ("These audio files were missing or could not be read:")
           + "\n\n" + listFiles (files) + "\n\n" + TRANS ("Their regions are silent in the export.");
}

} // namespace Brevane
