#pragma once

#include <juce_core/juce_core.h>

namespace tracktion_engine
{

class Engine;

/** The engine's scratch folder ("Temporary" inside the cache folder) for proxies,
    renders and thumbnails. The program may delete the whole folder when no edit
    is open. */
class TemporaryFileManager
{
public:
    explicit TemporaryFileManager (Engine&);

    /** The folder, created when missing. */
    juce::File getTempDirectory() const;

    /** A file of that name inside the folder (not created). */
    juce::File getTempFile (const juce::String& fileName) const;

    /** A child folder of the temporary folder, created when missing. */
    juce::File getSubFolder (const juce::String& name) const;

    //==============================================================================
    /** Where an atomic write of the target goes before it is moved over it: beside
        it, so the move stays on one disk, under a hidden name with an extension of
        its own (".Show.vxe.saving-1a2b3c4d"), so that no project, export or card
        pattern matches what a killed write leaves behind. Not created. */
    static juce::File getTemporaryFileBeside (const juce::File& target);

    /** True for names getTemporaryFileBeside gives, and only those. */
    static bool isTemporaryFileBeside (const juce::File&);

    /** A hidden file beside the target named after it, the marker and eight hex
        digits (".Show.vxe" + marker + "1a2b3c4d"), that does not exist yet. Other
        kinds of files kept beside a target get a marker of their own, so that
        nothing that sweeps one kind touches another. Not created. */
    static juce::File getUnusedFileBeside (const juce::File& target, const juce::String& marker);

    /** True for names getUnusedFileBeside gives with this marker, and only those. */
    static bool isFileBeside (const juce::File&, const juce::String& marker);

    /** Deletes what killed atomic writes left directly inside a folder (not its
        sub-folders); nothing else is touched. Returns how many went. */
    static int removeStaleTemporaryFilesIn (const juce::File& folder);

private:
    Engine& engine;

    JUCE_DECLARE_NON_COPYABLE (TemporaryFileManager)
};

} // namespace tracktion_engine
