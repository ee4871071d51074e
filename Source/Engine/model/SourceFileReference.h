#pragma once

#include <juce_core/juce_core.h>

namespace tracktion_engine
{

class Edit;

/** How clips name their source files: relative to the edit file's folder when
    the file lies inside it, absolute otherwise. */
struct SourceFileReference
{
    static juce::String findPathFromFile (Edit&, const juce::File&, bool useRelativePath);

    /** Resolves a stored path: through the edit's resolver when it has one, else
        relative to the edit file's folder. Either separator is accepted. */
    static juce::File findFileFromString (Edit&, const juce::String&);
};

} // namespace tracktion_engine
