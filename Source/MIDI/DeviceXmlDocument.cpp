/*
 * Reads the mixer's XML into JUCE elements and writes them back, with the special rule that an
 * ampersand in element text is an ordinary character. The reader moves one cursor, input, through
 * header, DTD and root element, with readNextElement() and readChildElements() calling each other
 * for each level. fail() only records an error, so the methods test errorOccurred after steps that
 * can fail and give up, and the elements built so far are deleted by their owners. The writer
 * shares no state with the reader: writeDeviceXml() puts out the headings and writeElement() walks
 * the tree recursively.
 */
#include "DeviceXmlDocument.h"

#include <vector>

namespace Brevane
{

namespace
{
    bool isIdentifierChar (juce::juce_wchar c) noexcept
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    // Returns p itself when no name starts there, which callers use as the test for a missing
    // name. The terminating zero is not an identifier character, so the scan ends with the text at
    // the latest.
    juce::String::CharPointerType findEndOfToken (juce::String::CharPointerType p) noexcept
    {
        while (isIdentifierChar (*p))
            ++p;

        return p;
    }

    // A zero would end the string early, surrogates are no characters of their own, and nothing
    // lies above 0x10ffff. The argument is 64 bits wide so that a large number is tested before it
    // is narrowed to a character.
    bool isValidCodePoint (juce::int64 c) noexcept
    {
        return c > 0 && c <= 0x10ffff && ! (c >= 0xd800 && c <= 0xdfff);
    }

    /** Children are collected first and then linked in at the front, one by one
        from the last: appending walks the whole list, which a file with many
        children would turn into quadratic time. */
    struct ChildList
    {
        // The list owns the elements until moveInto() releases them to the parent; if parsing
        // stops with an error, they are deleted with it.
        std::vector<std::unique_ptr<juce::XmlElement>> children;

        void add (std::unique_ptr<juce::XmlElement> e)     { children.push_back (std::move (e)); }

        void moveInto (juce::XmlElement& parent)
        {
            // With a, b and c it links in c, then b, then a, which gives the original order. The
            // index counts from the size down to 1 because an unsigned value cannot go below zero.
            for (auto i = children.size(); i > 0; --i)
                parent.prependChildElement (children[i - 1].release());

            children.clear();
        }
    };
}

// The cursor points into the member string rather than the argument, so originalText must stay
// unchanged while parsing goes on.
DeviceXmlDocument::DeviceXmlDocument (const juce::String& text)
    : originalText (text), input (originalText.getCharPointer())
{
}

std::unique_ptr<juce::XmlElement> DeviceXmlDocument::parse (const juce::String& text)
{
    DeviceXmlDocument doc (text);
    return doc.parseDocumentElement();
}

void DeviceXmlDocument::fail (const juce::String& error)
{
    // Nothing stops here: the caller has to return or leave its loop, and a later error replaces
    // the text of an earlier one.
    lastError = error;
    errorOccurred = true;
}

juce::juce_wchar DeviceXmlDocument::readNextChar() noexcept
{
    auto c = input.getAndAdvance();

    // The cursor steps back onto the terminating zero, so further reads meet the end again instead
    // of running past it.
    if (c == 0)
    {
        outOfData = true;
        --input;
    }

    return c;
}

std::unique_ptr<juce::XmlElement> DeviceXmlDocument::parseDocumentElement()
{
    input = originalText.getCharPointer();

    if (input.isEmpty())
    {
        lastError = "not enough input";
        return {};
    }

    if (! parseHeader())
    {
        lastError = "malformed header";
        return {};
    }

    if (! parseDTD())
    {
        lastError = "malformed DTD";
        return {};
    }

    // Reading ends with the root element, so whatever follows it is ignored. Text without an
    // element gives null with no error recorded.
    auto result = readNextElement (true);

    if (errorOccurred)
        return {};

    return result;
}

bool DeviceXmlDocument::parseHeader()
{
    skipNextWhiteSpace();

    if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
    {
        auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));

        if (headerEnd.isEmpty())
            return false;

        input = headerEnd + 2;
        skipNextWhiteSpace();
    }

    return true;
}

bool DeviceXmlDocument::parseDTD()
{
    if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
    {
        input += 9;
        auto dtdStart = input;

        // The opening bracket of the DOCTYPE is already consumed, so the count starts at 1. An
        // entity declaration inside takes it to 2 and back to 1, and the bracket that closes the
        // DOCTYPE itself brings it to 0.
        for (int n = 1; n > 0;)
        {
            auto c = readNextChar();

            if (outOfData)
                return false;

            if (c == '<')
                ++n;
            else if (c == '>')
                --n;
        }

        dtdText = juce::String (dtdStart, input - 1).trim();
    }

    return true;
}

void DeviceXmlDocument::skipNextWhiteSpace()
{
    // Comments and processing instructions count as white space, and more of either may follow, so
    // the loop runs until neither is found. At the end of the text, or inside one that is never
    // closed, outOfData is set.
    for (;;)
    {
        input.incrementToEndOfWhitespace();

        if (input.isEmpty())
        {
            outOfData = true;
            break;
        }

        if (*input == '<')
        {
            if (input[1] == '!' && input[2] == '-' && input[3] == '-')
            {
                // All four characters are passed first so that the dashes of the opening cannot
                // serve as the closing ones too. The index counts from there: a comment holding
                // two letters gives 2, and the cursor moves on by 2 + 3.
                input += 4;
                auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));

                if (closeComment < 0)
                {
                    outOfData = true;
                    break;
                }

                input += closeComment + 3;
                continue;
            }

            if (input[1] == '?')
            {
                input += 2;
                auto closeBracket = input.indexOf (juce::CharPointer_ASCII ("?>"));

                if (closeBracket < 0)
                {
                    outOfData = true;
                    break;
                }

                input += closeBracket + 2;
                continue;
            }
        }

        break;
    }
}

void DeviceXmlDocument::readQuotedString (juce::String& result)
{
    auto quote = readNextChar();

    while (! outOfData && ! errorOccurred)
    {
        auto c = *input;

        if (c == quote)
        {
            ++input;
            return;
        }

        if (c == 0)
        {
            fail ("unmatched quotes");
            outOfData = true;
            return;
        }

        if (c == '&')
        {
            readEntity (result);
            continue;
        }

        // Plain characters are appended as one run up to the next quote or ampersand. A value of
        // a, an escaped bracket and b is thus built from a run, readEntity() and another run.
        auto start = input;

        while (*input != quote && *input != '&' && *input != 0)
            ++input;

        result.appendCharPointer (start, input);
    }
}

std::unique_ptr<juce::XmlElement> DeviceXmlDocument::readNextElement (bool alsoParseSubElements)
{
    skipNextWhiteSpace();

    // Finding no element is not an error by itself, so callers tell it from a failure by
    // errorOccurred.
    if (outOfData || *input != '<')
        return {};

    ++input;
    auto endOfToken = findEndOfToken (input);

    if (endOfToken == input)
    {
        // No tag name, but allow for a gap after the '<' before giving an error.
        skipNextWhiteSpace();
        endOfToken = findEndOfToken (input);

        if (endOfToken == input)
        {
            fail ("tag name missing");
            return {};
        }
    }

    auto node = std::make_unique<juce::XmlElement> (juce::String (input, endOfToken));
    input = endOfToken;
    int numAttributes = 0;

    for (;;)
    {
        skipNextWhiteSpace();
        auto c = *input;

        if (c == '/' && input[1] == '>')
        {
            input += 2;
            break;
        }

        if (c == '>')
        {
            ++input;

            if (alsoParseSubElements)
                readChildElements (*node);

            break;
        }

        if (isIdentifierChar (c))
        {
            auto attNameStart = input;
            auto attNameEnd = findEndOfToken (input);
            input = attNameEnd;
            skipNextWhiteSpace();

            if (readNextChar() != '=')
            {
                fail ("expected '=' after attribute '" + juce::String (attNameStart, attNameEnd) + "'");
                return {};
            }

            skipNextWhiteSpace();
            auto nextChar = *input;

            if (nextChar == '"' || nextChar == '\'')
            {
                // setAttribute() searches the attributes already there each time, so the limit
                // also bounds the time one tag can take.
                if (++numAttributes > maxAttributesPerElement)
                {
                    fail ("too many attributes");
                    return {};
                }

                juce::String value;
                readQuotedString (value);

                if (errorOccurred)
                    return {};

                // A repeated name leaves one attribute with the last value, though each occurrence
                // counts towards the limit.
                node->setAttribute (juce::Identifier (juce::String (attNameStart, attNameEnd)), value);
                continue;
            }
        }
        else if (! outOfData)
        {
            fail ("illegal character found in " + node->getTagName());
        }

        break;
    }

    if (errorOccurred)
        return {};

    return node;
}

void DeviceXmlDocument::readChildElements (juce::XmlElement& parent)
{
    // Each level of nesting adds calls on the stack, so the limit keeps a deep document from
    // exhausting it. depth counts the levels open now, not the elements read, as it goes down
    // again at the end.
    if (++depth > maxNestingDepth)
    {
        fail ("nested too deeply");
        return;
    }

    ChildList children;

    for (;;)
    {
        auto preWhitespaceInput = input;
        skipNextWhiteSpace();

        if (outOfData)
        {
            fail ("unmatched tags");
            break;
        }

        if (*input == '<')
        {
            auto c1 = input[1];

            if (c1 == '/')
            {
                // The closing tag, whatever it names (as JUCE reads it).
                auto closeTag = input.indexOf ((juce::juce_wchar) '>');

                if (closeTag >= 0)
                    input += closeTag + 1;

                break;
            }

            if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
            {
                // Nine characters open the section. Its content is taken as it stands, brackets
                // included, and is kept even when it is empty or blank, unlike an ordinary text
                // run.
                input += 9;
                auto inputStart = input;
                auto closeSection = input.indexOf (juce::CharPointer_ASCII ("]]>"));

                if (closeSection < 0)
                {
                    fail ("unterminated CDATA section");
                    outOfData = true;
                    break;
                }

                input += closeSection;
                children.add (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (juce::String (inputStart, input))));
                input += 3;
            }
            else
            {
                auto child = readNextElement (true);

                if (child == nullptr)
                    break;

                children.add (std::move (child));
            }
        }
        else
        {
            input = preWhitespaceInput;   // the run keeps its leading white space
            auto runStart = input;
            juce::MemoryOutputStream content;
            readTextRun (content);

            if (errorOccurred)
                break;

            // Whatever the run met, it must have moved on, or this would never end.
            if (input == runStart)
            {
                fail ("malformed text");
                break;
            }

            auto text = content.toUTF8();

            // Indentation and line breaks between tags would otherwise become text elements of
            // their own.
            if (text.containsNonWhitespaceChars())
                children.add (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (text)));
        }

        if (errorOccurred)
            break;
    }

    --depth;

    if (! errorOccurred)
        children.moveInto (parent);
}

// The mixer's text is literal: '&' is an ordinary character here.
void DeviceXmlDocument::readTextRun (juce::MemoryOutputStream& content)
{
    // A run goes on across comments and processing instructions, so a and b with a comment between
    // them give the single text ab. It ends before the first other opening bracket, which is left
    // for readChildElements() to judge.
    for (;;)
    {
        auto c = *input;

        if (c == 0)
        {
            fail ("unmatched tags");
            outOfData = true;
            return;
        }

        if (c == '<')
        {
            if (input[1] == '!' && input[2] == '-' && input[3] == '-')
            {
                input += 4;
                auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));

                if (closeComment < 0)
                {
                    fail ("unterminated comment");
                    outOfData = true;
                    return;
                }

                input += closeComment + 3;
                continue;
            }

            // Skipped before the run like white space, so skipped inside it too.
            if (input[1] == '?')
            {
                input += 2;
                auto closeBracket = input.indexOf (juce::CharPointer_ASCII ("?>"));

                if (closeBracket < 0)
                {
                    fail ("unterminated processing instruction");
                    outOfData = true;
                    return;
                }

                input += closeBracket + 2;
                continue;
            }

            return;
        }

        ++input;

        if (c == '\r')
        {
            c = '\n';

            if (*input == '\n')
                ++input;
        }

        content.appendUTF8Char (c);
    }
}

// Called for attribute values, with the cursor on the ampersand; on success it ends up past the
// semicolon.
void DeviceXmlDocument::readEntity (juce::String& result)
{
    ++input;   // the ampersand

    struct Named { const char* name; int length; juce::juce_wchar character; };
    // The names and lengths include the semicolon, so a longer name that merely begins with one of
    // these does not match. Case is ignored.
    static const Named named[] = { { "amp;", 4, '&' }, { "quot;", 5, '"' }, { "apos;", 5, '\'' },
                                   { "lt;", 3, '<' }, { "gt;", 3, '>' } };

    for (auto& n : named)
    {
        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (n.name), n.length) == 0)
        {
            input += n.length;
            result += n.character;
            return;
        }
    }

    if (*input == '#')
    {
        ++input;
        const bool hex = (*input == 'x' || *input == 'X');

        if (hex)
            ++input;

        // For hex 41 the sum is 4 times 16 plus 1 = 65, the letter A. The digit limits below, 8
        // hex or 12 decimal, keep the sum far from 64-bit overflow, and leading zeros count
        // towards them.
        juce::int64 charCode = 0;
        int numDigits = 0;

        for (;; ++input)
        {
            auto c = *input;

            if (c == ';')
                break;

            auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (c)
                             : (c >= '0' && c <= '9' ? (int) (c - '0') : -1);

            if (digit < 0 || ++numDigits > (hex ? 8 : 12))
            {
                fail ("illegal escape sequence");
                return;
            }

            charCode = charCode * (hex ? 16 : 10) + digit;
        }

        ++input;

        // A character that a string cannot hold would cut or corrupt the value.
        if (numDigits == 0 || ! isValidCodePoint (charCode))
        {
            fail ("illegal escape sequence");
            return;
        }

        result += (juce::juce_wchar) charCode;
        return;
    }

    auto entityNameStart = input;
    auto closingSemiColon = input.indexOf ((juce::juce_wchar) ';');

    if (closingSemiColon < 0)
    {
        fail ("unknown entity");
        outOfData = true;
        return;
    }

    input += closingSemiColon + 1;
    auto expansion = expandDeclaredEntity (juce::String (entityNameStart, (size_t) closingSemiColon), 0);

    if (! errorOccurred)
        result += expansion;
}

// An entity the document declares itself, in its DTD's internal subset. Entity
// values may refer to other entities; the levels and the length are bounded so
// that a document cannot make the reader loop or explode.
juce::String DeviceXmlDocument::expandDeclaredEntity (const juce::String& name, int level)
{
    // Levels 0 to 7 are looked up, so an entity that refers to itself fails at level 8. The length
    // is tested after every reference and at each level, which stops values that multiply from
    // level to level.
    constexpr int maxLevels = 8;
    constexpr int maxLength = 65536;

    // References inside entity values come here without passing readEntity(), so the built-in
    // names are handled again. They are tested before the DTD, so a document cannot give them
    // another meaning.
    if (name.equalsIgnoreCase ("amp"))   return "&";
    if (name.equalsIgnoreCase ("quot"))  return "\"";
    if (name.equalsIgnoreCase ("apos"))  return "'";
    if (name.equalsIgnoreCase ("lt"))    return "<";
    if (name.equalsIgnoreCase ("gt"))    return ">";

    if (name.startsWithChar ('#'))
    {
        auto hex = name[1] == 'x' || name[1] == 'X';
        auto digits = name.substring (hex ? 2 : 1);
        auto code = hex ? (juce::int64) digits.getHexValue64() : digits.getLargeIntValue();

        if (digits.isEmpty() || digits.length() > 12
             || ! digits.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789")
             || ! isValidCodePoint (code))
        {
            fail ("illegal escape sequence");
            return {};
        }

        return juce::String::charToString ((juce::juce_wchar) code);
    }

    if (level >= maxLevels)
    {
        fail ("entities nested too deeply");
        return {};
    }

    // The DTD is split once, at the first name that is not built in, and the flag is set even when
    // there is no internal subset. Splitting is at white space outside double quotes, so a
    // declaration of b as "c d" gives the keyword, then b, then the quoted value with the closing
    // bracket attached.
    if (! dtdTokenised)
    {
        dtdTokenised = true;
        auto openBracket = dtdText.indexOfChar ('[');
        auto closeBracket = dtdText.lastIndexOfChar (']');

        // Only the internal subset: nothing outside the document is read.
        if (openBracket > 0 && closeBracket > openBracket)
            tokenisedDTD.addTokens (dtdText.substring (openBracket + 1, closeBracket), true);
    }

    // A match needs the keyword before it and a value after it, hence the bounds. The first
    // declaration of a name wins.
    for (int i = 1; i + 1 < tokenisedDTD.size(); ++i)
    {
        if (tokenisedDTD[i] == name && tokenisedDTD[i - 1].equalsIgnoreCase ("<!entity"))
        {
            auto value = tokenisedDTD[i + 1].trimCharactersAtEnd (">").trim().unquoted();
            juce::String expanded;

            for (int pos = 0;;)
            {
                auto ampersand = value.indexOfChar (pos, '&');

                if (ampersand < 0)
                {
                    expanded += value.substring (pos);
                    break;
                }

                auto semiColon = value.indexOfChar (ampersand + 1, ';');

                if (semiColon < 0)
                {
                    fail ("entity without terminating semi-colon");
                    return {};
                }

                expanded += value.substring (pos, ampersand);
                expanded += expandDeclaredEntity (value.substring (ampersand + 1, semiColon), level + 1);
                pos = semiColon + 1;

                if (errorOccurred)
                    return {};

                if (expanded.length() > maxLength)
                {
                    fail ("entity too long");
                    return {};
                }
            }

            return expanded;
        }
    }

    fail ("unknown entity");
    return {};
}

//==============================================================================
juce::XmlElement::TextFormat getDeviceXmlFormat()
{
    return juce::XmlElement::TextFormat().withoutHeader();
}

namespace
{
    // The mixer reads '&' literally, so only these three are escaped.
    void writeEscaped (juce::OutputStream& out, const juce::String& text)
    {
        // start marks the first byte not yet written. For a, an opening bracket and b, the loop
        // writes a, then the replacement, then b; the runs go out as the string's own UTF-8 bytes.
        auto start = text.getCharPointer();
        auto p = start;

        auto flush = [&]
        {
            if (p != start)
                out.write (start.getAddress(), (size_t) (p.getAddress() - start.getAddress()));
        };

        for (;;)
        {
            auto c = *p;

            if (c == 0)
                break;

            const char* replacement = c == '"' ? "&quot;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : nullptr;

            if (replacement != nullptr)
            {
                flush();
                out << replacement;
                ++p;
                start = p;
            }
            else
            {
                ++p;
            }
        }

        flush();
    }

    void writeSpaces (juce::OutputStream& out, int numSpaces)
    {
        if (numSpaces > 0)
            out.writeRepeatedByte (' ', (size_t) numSpaces);
    }

    void writeElement (const juce::XmlElement& e, juce::OutputStream& out, int indentation,
                       int lineWrapLength, const char* newLine)
    {
        // A negative indentation leaves out this element's leading spaces and its line breaks.
        if (indentation >= 0)
            writeSpaces (out, indentation);

        if (e.isTextElement())
        {
            writeEscaped (out, e.getText());
            return;
        }

        auto tagName = e.getTagName();
        out.writeByte ('<');
        out << tagName;

        // Wrapped attributes line up under the first one. At indentation 2 with a three-letter tag
        // this is 2 + 3 + 1 = 6, the column of the space that each attribute writes before its
        // name.
        const int attributeIndent = indentation + tagName.length() + 1;
        int lineLength = 0;

        for (int i = 0; i < e.getNumAttributes(); ++i)
        {
            // Tested before an attribute and not within it, so a line may run past the limit by
            // the attribute that crosses it, and no value is split.
            if (lineLength > lineWrapLength && indentation >= 0)
            {
                out << newLine;
                writeSpaces (out, attributeIndent);
                lineLength = 0;
            }

            auto startPos = out.getPosition();
            out.writeByte (' ');
            out << e.getAttributeName (i);
            out.write ("=\"", 2);
            writeEscaped (out, e.getAttributeValue (i));
            out.writeByte ('"');
            lineLength += (int) (out.getPosition() - startPos);
        }

        auto* child = e.getFirstChildElement();

        if (child == nullptr)
        {
            out.write ("/>", 2);
            return;
        }

        out.writeByte ('>');
        // White space straight after text would become part of the content when read back, so no
        // line break or indentation follows it.
        bool lastWasText = false;

        for (; child != nullptr; child = child->getNextElement())
        {
            if (child->isTextElement())
            {
                writeEscaped (out, child->getText());
                lastWasText = true;
            }
            else
            {
                if (indentation >= 0 && ! lastWasText)
                    out << newLine;

                writeElement (*child, out, lastWasText ? 0 : (indentation + (indentation >= 0 ? 2 : 0)),
                              lineWrapLength, newLine);
                lastWasText = false;
            }
        }

        if (indentation >= 0 && ! lastWasText)
        {
            out << newLine;
            writeSpaces (out, indentation);
        }

        out.write ("</", 2);
        out << tagName;
        out.writeByte ('>');
    }
}

void writeDeviceXml (const juce::XmlElement& root, juce::OutputStream& out, const juce::XmlElement::TextFormat& format)
{
    const char* newLine = format.newLineChars;

    auto endOfHeaderLine = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
            if (newLine != nullptr)
                out << newLine;

        // On a single line one space still keeps the heading apart from what follows, whatever the
        // count.
        if (newLine == nullptr)
            out.writeByte (' ');
    };

    if (format.customHeader.isNotEmpty())
    {
        out << format.customHeader;
        endOfHeaderLine (2);
    }
    else if (format.addDefaultHeader)
    {
        out << "<?xml version=\"1.0\" encoding=\""
            << (format.customEncoding.isNotEmpty() ? format.customEncoding : juce::String ("UTF-8"))
            << "\"?>";
        endOfHeaderLine (2);
    }

    if (format.dtd.isNotEmpty())
    {
        out << format.dtd;
        endOfHeaderLine (1);
    }

    // Without line-break characters the root starts at -1, the value that leaves out its layout.
    writeElement (root, out, newLine == nullptr ? -1 : 0, format.lineWrapLength, newLine);

    if (newLine != nullptr)
        out << newLine;
}

} // namespace Brevane
