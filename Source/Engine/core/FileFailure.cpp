#include "FileFailure.h"

namespace tracktion_engine
{

juce::String describeFileFailure (const juce::String& what, const juce::File& file, const juce::String& reason)
{
    auto text = what.trimEnd();

    // Japanese sentences end in an ideographic full stop.
    if (text.endsWithChar ('.') || text.endsWithChar ((juce::juce_wchar) 0x3002))
        text << "\n";
    else if (text.endsWithChar (':') || text.endsWithChar ((juce::juce_wchar) 0xff1a))
        text << " ";
    else
        text << ": ";

    text << file.getFullPathName();

    if (reason.isNotEmpty())
        text << " (" << reason << ")";

    return text;
}

juce::String getWriteFailureReason (juce::FileOutputStream& stream)
{
    // A write the system takes only part of is no error to it, so the stream
    // keeps no reason; one more byte at the end of the file gets one. (A writer
    // may have gone back to its header since.)
    if (stream.getStatus().wasOk() && stream.openedOk())
    {
        stream.flush();

        if (stream.getStatus().wasOk() && stream.setPosition (stream.getFile().getSize()))
        {
            stream.writeByte (0);
            stream.flush();
        }
    }

    return stream.getStatus().getErrorMessage();
}

} // namespace tracktion_engine
