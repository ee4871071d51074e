#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace Brevane
{

/** The reader of the XML dialect the mixer uses for the files on its card
    ("kettora.ppl"). It reads like juce::XmlDocument, except for the text inside
    elements, which the mixer treats literally: no entity or character reference
    is expanded there ("&amp;" stays five characters), line ends become "\n",
    comments inside a run of text are skipped, and runs of white space only are
    dropped. Attribute values are decoded as JUCE does; an entity that is neither
    built in nor declared in the document's own DTD makes the parse fail.

    The input is the mixer's or anyone's file: the nesting depth and the number
    of attributes of one element are bounded, nothing outside the text is read
    (no external DTD), and any malformed input gives null, never a partial tree. */
class DeviceXmlDocument
{
public:
    /** The root element, or null when the text is empty or not readable XML. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Deeper nesting than this is refused (the pad list nests four levels). */
    static constexpr int maxNestingDepth = 256;

    /** More attributes on one element than this are refused (the mixer's files have none). */
    static constexpr int maxAttributesPerElement = 256;

private:
    explicit DeviceXmlDocument (const juce::String& text);

    juce::String originalText;
    juce::String::CharPointerType input;
    bool outOfData = false, errorOccurred = false;
    juce::String lastError, dtdText;
    juce::StringArray tokenisedDTD;
    bool dtdTokenised = false;
    int depth = 0;

    std::unique_ptr<juce::XmlElement> parseDocumentElement();
    bool parseHeader();
    bool parseDTD();
    void skipNextWhiteSpace();
    juce::juce_wchar readNextChar() noexcept;
    void readQuotedString (juce::String& result);
    std::unique_ptr<juce::XmlElement> readNextElement (bool alsoParseSubElements);
    void readChildElements (juce::XmlElement& parent);
    void readTextRun (juce::MemoryOutputStream& content);
    void readEntity (juce::String& result);
    juce::String expandDeclaredEntity (const juce::String& name, int level);
    void fail (const juce::String& error);

    JUCE_DECLARE_NON_COPYABLE (DeviceXmlDocument)
};

/** The text format of the mixer's files: no XML declaration, wrapped at 60, CR LF. */
juce::XmlElement::TextFormat getDeviceXmlFormat();

/** Writes a document in the mixer's dialect, laid out as juce::XmlElement::writeTo
    does, but escaping only the double quote, "<" and ">": everything else,
    the ampersand, control characters and non-ASCII text included, is written
    as it is, in UTF-8. */
void writeDeviceXml (const juce::XmlElement& root, juce::OutputStream&,
                     const juce::XmlElement::TextFormat& = getDeviceXmlFormat());

} // namespace Brevane
