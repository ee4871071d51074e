#include "XmlFile.h"
#include "FileFailure.h"
#include "TemporaryFileManager.h"
#include "Platform/FileSync.h"

namespace tracktion_engine
{

namespace
{
    /** The characters JUCE's parser takes into tag and attribute names. A name the
        scan ends elsewhere than the parser either makes the scan refuse the text
        or the parser fail at that tag; neither lets the parser go deeper. */
    bool isNameChar (juce::juce_wchar c) noexcept
    {
        if (c < 128)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                     || c == '_' || c == '-' || c == ':' || c == '.';

        return c >= 160 && juce::CharacterFunctions::isLetterOrDigit (c);
    }

    bool isSpaceInTag (juce::juce_wchar c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    class NestingScanner
    {
    public:
        NestingScanner (const juce::String& text, int maxDepth) : p (text.getCharPointer()), limit (maxDepth) {}

        static constexpr int refused = -1;

        int run()
        {
            if (! skipProlog() || *p != '<')
                return refused;

            for (;;)
            {
                auto c = *p;

                if (c == 0)
                    return refused;                     // unclosed elements

                if (c == '&')
                {
                    if (! skipEntity())
                        return refused;

                    continue;
                }

                if (c != '<')
                {
                    ++p;
                    continue;
                }

                if (startsWith ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return refused;
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (depth == 0 || ! skipPast (9, "]]>"))
                        return refused;
                }
                else if (startsWith ("<?"))
                {
                    // Inside an element, JUCE's parser goes round for ever on an
                    // instruction followed by text (it steps back over it to read
                    // the text, and meets it again); none of our files has one.
                    return refused;
                }
                else if (p[1] == '/')
                {
                    // The parser takes everything up to the next '>' as the end tag.
                    auto end = p.indexOf ((juce::juce_wchar) '>');

                    if (depth == 0 || end < 0)
                        return refused;

                    p += end + 1;

                    if (--depth == 0)
                        return deepest;                 // the parser reads no further
                }
                else
                {
                    auto level = depth + 1;
                    deepest = juce::jmax (deepest, level);

                    if (level > limit)
                        return limit + 1;

                    bool selfClosing = false;

                    if (! skipStartTag (selfClosing))
                        return refused;

                    if (selfClosing && depth == 0)
                        return deepest;

                    if (! selfClosing)
                        depth = level;
                }
            }
        }

    private:
        juce::String::CharPointerType p;
        const int limit;
        int depth = 0, deepest = 0;

        bool startsWith (const char* s) const
        {
            return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (s), (int) std::strlen (s)) == 0;
        }

        bool skipPast (int openingLength, const char* terminator)
        {
            p += openingLength;
            auto end = p.indexOf (juce::CharPointer_ASCII (terminator));

            if (end < 0)
                return false;

            p += end + (int) std::strlen (terminator);
            return true;
        }

        /** White space, comments and processing instructions (the XML declaration
            among them) before the document element. */
        bool skipProlog()
        {
            for (;;)
            {
                while (juce::CharacterFunctions::isWhitespace (*p))
                    ++p;

                if (startsWith ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return false;
                }
                else if (startsWith ("<?"))
                {
                    if (! skipPast (2, "?>"))
                        return false;
                }
                else
                {
                    return true;
                }
            }
        }

        /** "&name;", "&#digits;" or "&#xhex;" exactly: JUCE's reader of anything
            else runs on to the next ';' or for a dozen characters, whatever they are. */
        bool skipEntity()
        {
            ++p;

            if (*p == '#')
            {
                ++p;
                const bool hex = (*p == 'x' || *p == 'X');

                if (hex)
                    ++p;

                int digits = 0;

                while (hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : (*p >= '0' && *p <= '9'))
                {
                    ++p;
                    ++digits;
                }

                if (digits == 0 || digits > (hex ? 8 : 12) || *p != ';')
                    return false;

                ++p;
                return true;
            }

            int length = 0;

            while (isNameChar (*p))
            {
                ++p;
                ++length;
            }

            if (length == 0 || *p != ';')
                return false;

            ++p;
            return true;
        }

        /** From '<' to the end of a start tag: a name, then attributes of the form
            name = "value" or name = 'value', then '>' or '/>'. */
        bool skipStartTag (bool& selfClosing)
        {
            ++p;

            if (! isNameChar (*p))
                return false;

            while (isNameChar (*p))
                ++p;

            for (;;)
            {
                while (isSpaceInTag (*p))
                    ++p;

                if (*p == '>')
                {
                    ++p;
                    return true;
                }

                if (*p == '/' && p[1] == '>')
                {
                    p += 2;
                    selfClosing = true;
                    return true;
                }

                if (! isNameChar (*p))
                    return false;

                while (isNameChar (*p))
                    ++p;

                while (isSpaceInTag (*p))
                    ++p;

                if (*p != '=')
                    return false;

                ++p;

                while (isSpaceInTag (*p))
                    ++p;

                const auto quote = *p;

                if (quote != '"' && quote != '\'')
                    return false;

                ++p;

                for (;;)
                {
                    const auto c = *p;

                    if (c == 0)
                        return false;

                    if (c == quote)
                    {
                        ++p;
                        break;
                    }

                    if (c == '&')
                    {
                        if (! skipEntity())
                            return false;
                    }
                    else
                    {
                        ++p;
                    }
                }
            }
        }
    };
}

int XmlFile::getNestingDepth (const juce::String& text, int limit)
{
    // A juce::String can hold bytes that are not UTF-8 (a file's or a fuzzer's):
    // stepping over a broken sequence can jump past the end of the text, here
    // and in the parser alike.
    if (! juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8() + 1))
        return NestingScanner::refused;

    return NestingScanner (text, limit).run();
}

std::unique_ptr<juce::XmlElement> XmlFile::parse (const juce::String& text, int maxDepth)
{
    auto depth = getNestingDepth (text, maxDepth);

    if (depth < 1 || depth > maxDepth)
        return {};

    // Parsed from the text, not the file: the parser then has nothing else to read.
    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> XmlFile::parse (const juce::File& file, int maxDepth)
{
    if (! file.existsAsFile())
        return {};

    return parse (file.loadFileAsString(), maxDepth);
}

juce::Result XmlFile::writeAtomically (const juce::XmlElement& xml, const juce::File& file,
                                       const juce::XmlElement::TextFormat& format)
{
    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail (TRANS ("The folder does not exist:") + " " + file.getParentDirectory().getFullPathName());

    juce::TemporaryFile temp (file, TemporaryFileManager::getTemporaryFileBeside (file));

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return juce::Result::fail (describeFileFailure (TRANS ("Cannot write the file:"), file, out.getStatus().getErrorMessage()));

        xml.writeTo (out, format);
        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail (describeFileFailure (TRANS ("Cannot write the file:"), file, out.getStatus().getErrorMessage()));

        // A write the disk takes only part of (full at the last block) leaves the
        // stream's status as it was: only the length of the file shows it.
        if (temp.getFile().getSize() != out.getPosition())
            return juce::Result::fail (TRANS ("Cannot write the file:") + " " + file.getFullPathName());
    }

    // A power cut right after the rename must find the new file whole.
    if (! replaceTargetAndSync (temp))
        return juce::Result::fail (TRANS ("Cannot write the file:") + " " + file.getFullPathName());

    return juce::Result::ok();
}

} // namespace tracktion_engine
