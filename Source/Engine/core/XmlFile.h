#pragma once

#include <juce_core/juce_core.h>

namespace tracktion_engine
{

/** Reading and writing the program's own XML files (projects, the recent-project
    list, the settings) so that a damaged file can neither crash the program nor
    leave a half-written file in place of a good one.

    JUCE's XML parser, like ValueTree::fromXml, createXml and the destructor of an
    XmlElement, recurses once or twice per level of nesting: a file nested tens of
    thousands of levels deep overflows the stack. Every loader therefore reads
    through parse(), which scans the text first and refuses documents nested
    deeper than maxNestingDepth. */
struct XmlFile
{
    /** The deepest nesting of elements read. Our deepest real documents stay
        below a dozen levels (a project: PROJECT, EDIT, track, plugin, curve,
        point, plus a few folder tracks; the settings: PROPERTIES, VALUE and a
        device or plugin list), so 256 leaves room for anything a user or a
        later version could write, while keeping the parser's recursion to a
        few hundred frames, which any thread's stack holds. */
    static constexpr int maxNestingDepth = 256;

    /** How deep the elements of an XML document nest (a lone element is 1), by
        a linear scan that follows the rules of JUCE's parser: comments,
        processing instructions and CDATA sections are skipped, quoted attribute
        values may hold '<' and '>', self-closing tags add no level, and the scan
        ends with the document element as the parser does.

        The scan stops as soon as the nesting passes the limit and then returns
        limit + 1. It returns -1 for text the parser would not accept, and for
        anything that could make the parser see more nesting than the scan: a
        DOCTYPE (JUCE expands its entities into markup and reads the files it
        names; none of our files has one), a processing instruction inside an
        element (the parser can loop on it for ever), a malformed entity (JUCE's reader
        of those can run past the end of a tag), or a malformed tag. */
    static int getNestingDepth (const juce::String& text, int limit = maxNestingDepth);

    /** Parses a document nested no deeper than maxDepth; nullptr for anything
        else (not XML, too deep, see getNestingDepth). */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int maxDepth = maxNestingDepth);

    /** Reads and parses a file the same way; nullptr when it cannot be read. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::File&, int maxDepth = maxNestingDepth);

    /** Writes the document to a temporary file beside the target (see
        TemporaryFileManager::getTemporaryFileBeside), checks that all of it
        was written, syncs it to the disk and only then moves it over the
        target, whose folder is synced after. On failure the old file is
        untouched, the temporary file is gone, and the result says why in a
        translated text. */
    static juce::Result writeAtomically (const juce::XmlElement&, const juce::File& target,
                                         const juce::XmlElement::TextFormat& = {});
};

} // namespace tracktion_engine
