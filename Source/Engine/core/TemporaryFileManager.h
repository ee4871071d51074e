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

private:
    Engine& engine;

    JUCE_DECLARE_NON_COPYABLE (TemporaryFileManager)
};

} // namespace tracktion_engine
