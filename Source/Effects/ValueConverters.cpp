/*
 * Converts between a parameter's position, its value and its text, as told by short converter
 * texts whose fields are separated by "!". Each conversion returns false when a converter does not
 * accept the input, so that a caller can try the next one in a chain; a converter built as the
 * last one drops its range or equality check. Value converters map numbers to numbers, string
 * converters map positions to names or formatted numbers. The formatted ones join a linear or
 * exponential map with a display format for writing and a scan format for reading, both of which
 * pass the number through an expression.
 */
#include "ValueConverters.h"
#include "DescriptorExpression.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace QORV
{

namespace
{
    /** Numbers are read and written with a "." whatever the program's locale. */
    struct ScopedCLocale
    {
        // uselocale() switches the calling thread only, so other threads keep their locale.
        ScopedCLocale()
        {
            // Made once, on first use, and kept for the life of the program.
            static const locale_t cLocale = newlocale (LC_NUMERIC_MASK, "C", (locale_t) 0);

            // If the locale could not be made, previous stays zero and the destructor has nothing
            // to restore.
            if (cLocale != (locale_t) 0)
                previous = uselocale (cLocale);
        }

        ~ScopedCLocale()
        {
            if (previous != (locale_t) 0)
                uselocale (previous);
        }

        locale_t previous = (locale_t) 0;
    };

    // Writes out only on success. The constructors below ignore the result, so a field that can't
    // be evaluated leaves the member as it was.
    bool evaluateField (const std::string& text, double x, float& out)
    {
        double v;

        if (! evaluateExpression (text.c_str(), x, v))
            return false;

        out = (float) v;
        return true;
    }

    // A missing field reads the same as an empty one, so callers need not count fields.
    std::string field (const std::vector<std::string>& fields, size_t index)
    {
        return index < fields.size() ? fields[index] : std::string();
    }

    // Both ends belong to the range. A NaN never passes, and nothing does when low is above high.
    bool within (float v, float low, float high)    { return v >= low && v <= high; }

    std::string toLower (std::string s)
    {
        // The cast matters: std::tolower() is undefined for a negative char, which bytes above 127
        // may be.
        for (auto& c : s)
            c = (char) std::tolower ((unsigned char) c);

        return s;
    }

    /** The index an enumeration of n entries over a … b gives a position, or -1. */
    int enumerationIndex (float x, float a, float b, size_t n, bool last)
    {
        if (n == 0)
            return -1;

        // The last converter takes any position: a NaN counts as the end of the range, the rest is
        // clamped. The inner min and max let the range run downwards too.
        if (last)
            x = std::isnan (x) ? b : std::min (std::max (x, std::min (a, b)), std::max (a, b));

        // The added 0.5 rounds to the nearest entry: with three entries over 0 to 1, x = 0.3 gives
        // 0.3 * 2 + 0.5 = 1.1, so index 1. An empty range (a equal to b) ends in a NaN here and so
        // gives no index.
        const float t = (x - a) * (float) (n - 1) * (1.0f / (b - a)) + 0.5f;

        // A NaN or a position far outside gives no index (the float to int cast
        // would be undefined).
        if (! (t > -1.0f && t < (float) n))
            return -1;

        // The cast cuts towards zero, so a t between -1 and 0 also means the first entry.
        const int index = (int) t;
        return index >= 0 && index < (int) n ? index : -1;
    }

    // The way back from enumerationIndex(): index 1 of three entries over 0 to 1 gives 0.5. The
    // index is not checked and must be below n.
    float enumerationPosition (size_t index, float a, float b, size_t n)
    {
        // One entry has no travel: it sits at the start of the range.
        if (n <= 1)
            return a;

        return (float) index * (b - a) * (1.0f / (float) (n - 1)) + a;
    }

    /** Keeps printf away from widths and precisions that only cost time: one
        piece prints into 128 bytes anyway. */
    std::string limitNumbers (const std::string& text, int limit)
    {
        std::string result, digits;

        // Ends a run of digits. A number above the limit is replaced by the limit, others keep
        // their leading zeros, since a leading 0 is also a printf flag: with limit 100, "08" stays
        // and "250" becomes "100".
        auto flush = [&]
        {
            if (! digits.empty())
            {
                auto trimmed = digits.substr (std::min (digits.find_first_not_of ('0'), digits.size()));
                // More than three digits are replaced without being converted, as atoi() could
                // overflow on them. Numbers of one or two digits are not compared at all, so the
                // limit has to lie between 99 and 999.
                result += trimmed.size() > 3 || (trimmed.size() == 3 && std::atoi (trimmed.c_str()) > limit)
                              ? std::to_string (limit) : digits;
                digits.clear();
            }
        };

        for (auto c : text)
        {
            if (std::isdigit ((unsigned char) c))
            {
                digits += c;
                continue;
            }

            flush();
            result += c;
        }

        // A run at the very end has no following character to end it.
        flush();
        return result;
    }

    // strchr() also finds the terminating zero, hence the test for 0.
    bool isConversionLetter (char c)     { return c != 0 && std::strchr ("AEFGKaefgk", c) != nullptr; }

    /** One conversion found in a format text: "%" flags-and-width, an optional
        ".", precision digits and a conversion letter. A plain scan stands in for
        a regular expression, whose matcher recurses once per character. */
    struct Conversion
    {
        // Offsets in the text: start is that of the "%", end is one past the letter.
        size_t start = 0, end = 0;
        std::string flags, precision;
        char letter = 0;
    };

    // Tries each "%" in turn and passes over those that start no conversion: in "%d %5.2f" the
    // match starts at offset 3, with flags "5", precision "2" and letter "f". A "%%" is not an
    // escape here, since the second "%" may start a match. found is written only on success.
    bool findConversion (const std::string& text, size_t from, const char* flagCharacters, bool withPrecision,
                         Conversion& found)
    {
        for (auto start = text.find ('%', from); start != std::string::npos; start = text.find ('%', start + 1))
        {
            auto i = start + 1;
            Conversion c;
            c.start = start;

            while (i < text.size() && std::strchr (flagCharacters, text[i]) != nullptr && text[i] != 0)
                c.flags += text[i++];

            if (withPrecision)
            {
                // Where the flag characters include the digits, they have taken all digits by now,
                // so precision digits can only follow a ".": "%52f" has flags "52" and no
                // precision.
                if (i < text.size() && text[i] == '.')
                    ++i;

                while (i < text.size() && std::isdigit ((unsigned char) text[i]))
                    c.precision += text[i++];
            }

            if (i < text.size() && isConversionLetter (text[i]))
            {
                c.letter = text[i];
                c.end = i + 1;
                found = c;
                return true;
            }
        }

        return false;
    }

    // Doubles each "%" so that scanf matches it literally.
    std::string escapePercent (const std::string& text)
    {
        std::string result;

        for (auto c : text)
        {
            result += c;

            if (c == '%')
                result += '%';
        }

        return result;
    }
}

//==============================================================================
std::vector<std::string> splitString (const std::string& text, char separator)
{
    std::vector<std::string> fields;
    size_t start = 0;

    // Gives at least one field, even for an empty text, and keeps empty fields: "a,,b" has three.
    // Callers rely on this when they read the first field unchecked.
    for (;;)
    {
        auto end = text.find (separator, start);

        if (end == std::string::npos)
        {
            fields.push_back (text.substr (start));
            return fields;
        }

        fields.push_back (text.substr (start, end - start));
        start = end + 1;
    }
}

std::string trimString (const std::string& text, const std::string& characters)
{
    auto start = text.find_first_not_of (characters);

    // Nothing but the given characters, or an empty text.
    if (start == std::string::npos)
        return {};

    auto end = text.find_last_not_of (characters);
    return text.substr (start, end - start + 1);
}

// Reads "first~second" and ignores further fields. When the second can't be evaluated, first has
// already been changed although the result is false.
bool parseRange (const std::string& text, float& first, float& second)
{
    auto fields = splitString (text, '~');

    if (fields.size() < 2)
        return false;

    if (! evaluateField (fields[0], 0.0, first))
        return false;

    return evaluateField (fields[1], 0.0, second);
}

int findBestMatch (const std::vector<std::string>& names, const std::string& typed)
{
    // Starting below the lowest score makes the first name win when nothing matches. An empty list
    // also gives 0.
    int best = 0, bestScore = -1;

    for (size_t i = 0; i < names.size(); ++i)
    {
        auto& name = names[i];
        int score = 0;

        if (name == typed)
            score = 4;
        else if (toLower (name) == toLower (typed))
            score = 3;
        else
        {
            // Compares over the shorter of the two, so either may be the beginning of the other:
            // "sq" finds "Square", and "Lowpass" finds "Low". An empty typed text fits any name.
            auto length = std::min (name.size(), typed.size());

            if (name.compare (0, length, typed, 0, length) == 0)
                score = 2;
            else if (toLower (name.substr (0, length)) == toLower (typed.substr (0, length)))
                score = 1;
        }

        // Strictly greater, so the first of equally good names is kept.
        if (score > bestScore)
        {
            bestScore = score;
            best = (int) i;
        }
    }

    return best;
}

//==============================================================================
DisplayFormat::DisplayFormat (const std::string& fieldText)
{
    // The part before the first comma is the format, the others are the expressions its
    // conversions take in order. "%5.1f dB,x" becomes a conversion piece with expression "x" and
    // the literal " dB". A comma can therefore stand neither in the format nor in an expression.
    auto parts = splitString (fieldText, ',');
    const auto& formatText = parts[0];
    size_t nextExpression = 1, position = 0;
    Conversion match;

    while (findConversion (formatText, position, " #+-0123456789", true, match))
    {
        if (match.start > position)
            pieces.push_back ({ formatText.substr (position, match.start - position), {}, 0, false });

        auto precision = std::stoi (match.precision);   // throws without digits, as documented
        const bool engineering = match.letter == 'K' || match.letter == 'k';

        Piece piece;
        piece.expression = field (parts, nextExpression++);
        piece.engineering = engineering;

        if (engineering)
        {
            // The "X" is a place for the one precision digit that format() picks for each number,
            // and "%s" takes the prefix letter. The flags can't contain an "X" of their own.
            piece.printfText = "%" + limitNumbers (match.flags, 100) + ".Xf%s";
            // For the engineering letters the precision counts significant digits, and 0 stands
            // for 4.
            piece.digits = (unsigned char) (precision == 0 ? 4 : std::min (std::max (precision, 0), 255));
        }
        else
        {
            piece.printfText = "%" + limitNumbers (match.flags, 100) + "." + std::to_string (std::min (std::max (precision, 0), 100))
                                 + match.letter;
            piece.digits = (unsigned char) std::min (std::max (precision, 0), 255);
        }

        pieces.push_back (piece);
        position = match.end;
    }

    // The rest after the last conversion, or the whole text when there was none; it may be empty.
    pieces.push_back ({ formatText.substr (std::min (position, formatText.size())), {}, 0, false });
}

std::string DisplayFormat::format (float value) const
{
    struct Prefix { double magnitude, factor; const char* suffix; };
    static const Prefix prefixes[] =
    {
        { 1e15, 1e-15, "P" }, { 1e12, 1e-12, "T" }, { 1e9, 1e-9, "G" }, { 1e6, 1e-6, "M" },
        { 1e3, 1e-3, "k" }, { 1.0, 1.0, "" }, { 1e-3, 1e3, "m" }, { 1e-6, 1e6, "u" },
        { 1e-9, 1e9, "n" }, { 1e-12, 1e12, "p" },
    };

    ScopedCLocale cLocale;
    std::string result;

    for (auto& piece : pieces)
    {
        // A literal piece (also a conversion left without an expression) is
        // appended as it stands, never given to printf.
        if (piece.expression.empty())
        {
            result += piece.printfText;
            continue;
        }

        double number = 0.0;

        if (! evaluateExpression (piece.expression.c_str(), (double) value, number))
            number = 0.0;

        auto printfText = piece.printfText;
        const char* suffix = "";

        if (piece.engineering)
        {
            // Holds when no row of the table fits, which is below 1e-12 and includes zero.
            double factor = 1e15;
            suffix = "f";

            // The rows run from large to small and the first that fits wins: 1500 takes the 1e3
            // row and becomes 1.5 with "k".
            for (auto& p : prefixes)
            {
                if (std::abs (number) >= p.magnitude)
                {
                    factor = p.factor;
                    suffix = p.suffix;
                    break;
                }
            }

            number *= factor;
            const auto m = std::abs (number);
            const int s = piece.digits;
            // One digit replaces the "X", so the number of decimals must stay within 0 to 9.
            auto limited = [] (int d) { return std::min (std::max (d, 0), 9); };
            // The small allowance foresees rounding: with four digits, 99.996 would print as
            // "100.00" with two decimals, so it already counts as 100 and prints as "100.0".
            auto reaches = [m] (double level, int d) { return m >= level - 0.05 * std::pow (10.0, -d); };

            int d = limited (s);

            // Each digit before the point costs one decimal: with four digits, 1.5 prints as
            // "1.500", 15 as "15.00" and 150 as "150.0".
            if (reaches (100.0, limited (s - 3)))      d = limited (s - 3);
            else if (reaches (10.0, limited (s - 2)))  d = limited (s - 2);
            else if (reaches (1.0, limited (s - 1)))   d = limited (s - 1);

            for (auto& c : printfText)
                if (c == 'X')
                    c = (char) ('0' + d);
        }

        char buffer[128] = {};

        // A plain conversion has no "%s"; printf ignores the extra argument. Output beyond 127
        // characters is cut off.
        if (std::snprintf (buffer, sizeof (buffer), printfText.c_str(), number, suffix) >= 0)
            result += buffer;
    }

    return result;
}

//==============================================================================
ScanFormat::ScanFormat (const std::string& fieldText)
{
    auto parts = splitString (fieldText, ',');
    Conversion match;

    if (findConversion (parts[0], 0, "*0123456789", false, match))
    {
        // These letters read a number and then one character for the prefix. "%c" skips no spaces,
        // so the prefix must directly follow the number.
        engineering = match.letter == 'K' || match.letter == 'k';
        hasConversion = true;

        // Only the one conversion is ever given a target: any other "%" in the
        // text is matched literally, so no text can make scanf write elsewhere.
        scanfText = escapePercent (parts[0].substr (0, match.start)) + "%" + limitNumbers (match.flags, 100) + "l"
                      + (engineering ? std::string ("f%c") : std::string (1, match.letter))
                      + escapePercent (parts[0].substr (match.end));
        expression = field (parts, 1);
    }
    else
    {
        scanfText = parts[0];
    }
}

bool ScanFormat::scan (const std::string& text, float& value) const
{
    // Without a conversion nothing is read, and without an expression nothing
    // would be accepted: there is no need to run scanf at all.
    if (! hasConversion || expression.empty())
        return false;

    ScopedCLocale cLocale;
    double number = 0.0;
    char prefix = 0;
    int converted = engineering ? std::sscanf (text.c_str(), scanfText.c_str(), &number, &prefix)
                                : std::sscanf (text.c_str(), scanfText.c_str(), &number);

    // Covers both no match and the negative result for text that ended too early.
    if (converted < 1)
        return false;

    // The prefix is optional: "2.2k" gives 2200 and "2200" is left as it is.
    if (engineering && converted >= 2)
    {
        // Case matters for "M" and "m" (1e6 and 1e-3) and for "P" and "p" (1e15 and 1e-12). Any
        // other character, such as the "H" in "440Hz", leaves the number alone.
        switch (prefix)
        {
            case 'P':               number *= 1e15; break;
            case 'T': case 't':     number *= 1e12; break;
            case 'G': case 'g':     number *= 1e9; break;
            case 'M':               number *= 1e6; break;
            case 'K': case 'k':     number *= 1e3; break;
            case 'm':               number *= 1e-3; break;
            case 'U': case 'u':     number *= 1e-6; break;
            case 'N': case 'n':     number *= 1e-9; break;
            case 'p':               number *= 1e-12; break;
            case 'F': case 'f':     number *= 1e-15; break;
            default:                break;
        }
    }

    // The number is rounded to float before the expression sees it as its variable.
    return evaluateField (expression, (double) (float) number, value);
}

//==============================================================================
PtValueConverter::PtValueConverter (const std::string& text, bool isLast)
    : last (isLast)
{
    auto fields = splitString (text, '!');
    evaluateField (field (fields, 1), 0.0, p);
    evaluateField (field (fields, 2), 0.0, v);
}

bool PtValueConverter::toValue (float normalised, float& value)
{
    // Exact comparison: unless it is the last, the converter stands for this single position, and
    // in toNormalised() for this single value.
    if (! last && normalised != p)
        return false;

    value = v;
    return true;
}

bool PtValueConverter::toNormalised (float value, float& normalised)
{
    if (! last && value != v)
        return false;

    normalised = p;
    return true;
}

EnumValueConverter::EnumValueConverter (const std::string& text, bool isLast)
    : last (isLast)
{
    auto fields = splitString (text, '!');
    parseRange (field (fields, 1), a, b);

    // Entries are whole numbers, and text that isn't a number counts as 0. A missing list still
    // gives one entry, 0.
    for (auto& item : splitString (field (fields, 2), ','))
        values.push_back (std::atoi (item.c_str()));
}

bool EnumValueConverter::toValue (float normalised, float& value)
{
    auto index = enumerationIndex (normalised, a, b, values.size(), last);

    if (index < 0)
        return false;

    value = (float) values[(size_t) index];
    return true;
}

bool EnumValueConverter::toNormalised (float value, float& normalised)
{
    if (values.empty())
        return false;

    size_t index = values.size();

    // Keeps the cast to int defined, which it isn't for a NaN or a number beyond int.
    if (std::isfinite (value) && std::abs (value) < 2.0e9f)
    {
        // The fraction is dropped, so 2.9 looks for the entry 2. Of duplicate entries the first is
        // found.
        const int wanted = (int) value;

        for (size_t i = 0; i < values.size() && index == values.size(); ++i)
            if (values[i] == wanted)
                index = i;
    }

    // A value not in the list is refused, or taken as the final entry by the last converter.
    if (index == values.size())
    {
        if (! last)
            return false;

        index = values.size() - 1;
    }

    normalised = enumerationPosition (index, a, b, values.size());
    return true;
}

LinValueConverter::LinValueConverter (const std::string& text, bool isLast)
    : last (isLast)
{
    auto fields = splitString (text, '!');
    parseRange (field (fields, 1), a, b);
    parseRange (field (fields, 2), c, d);
}

bool LinValueConverter::toValue (float x, float& value)
{
    if (! last && ! within (x, a, b))
        return false;

    // With 0~1 and -60~0, position 0.5 gives 0.5 * 60 - 60 = -30. The last converter does not
    // clamp but runs on along the line: 1.5 gives 30.
    value = (x - a) * (d - c) * (1.0f / (b - a)) + c;
    return true;
}

bool LinValueConverter::toNormalised (float v, float& normalised)
{
    if (! last && ! within (v, c, d))
        return false;

    // The same line solved for the position, so c and d must differ for a finite result.
    normalised = (v - c) * (b - a) * (1.0f / (d - c)) + a;
    return true;
}

ExpValueConverter::ExpValueConverter (const std::string& text, bool isLast)
    : last (isLast)
{
    auto fields = splitString (text, '!');
    parseRange (field (fields, 1), a, b);
    parseRange (field (fields, 2), c, d);
}

bool ExpValueConverter::toValue (float x, float& value)
{
    if (! last && ! within (x, a, b))
        return false;

    // Equal steps in position multiply the value by equal factors: with 0~1 and 20~20000, a third
    // of the way gives about 200. Both c and d must be above zero for their logarithms.
    value = c * std::exp ((x - a) * (1.0f / (b - a)) * (std::log (d) - std::log (c)));
    return true;
}

bool ExpValueConverter::toNormalised (float v, float& normalised)
{
    if (! last && ! within (v, c, d))
        return false;

    // The inverse: 200 is ten times 20, a third of the way to 20000 on the logarithmic scale. The
    // last converter skips the range check, yet v must be above zero for a finite position.
    normalised = std::log (v * (1.0f / c)) * (b - a) * (1.0f / (std::log (d) - std::log (c))) + a;
    return true;
}

//==============================================================================
PtStringConverter::PtStringConverter (const std::string& converterText, bool isLast)
    : last (isLast)
{
    auto fields = splitString (converterText, '!');
    evaluateField (field (fields, 1), 0.0, p);
    text = trimString (field (fields, 2));
}

bool PtStringConverter::normalisedToIndex (float normalised, int& index)
{
    if (! last && normalised != p)
        return false;

    // There is a single item, so its index is 0.
    index = 0;
    return true;
}

bool PtStringConverter::indexToNormalised (int index, float& normalised)
{
    if (! last && index != 0)
        return false;

    normalised = p;
    return true;
}

bool PtStringConverter::toText (float normalised, std::string& result)
{
    if (! last && normalised != p)
        return false;

    result = text;
    return true;
}

bool PtStringConverter::fromText (const std::string& typed, float& normalised)
{
    // The typed text has to be the beginning of the name, ignoring case and outer characters that
    // are trimmed: "of" fits "Off", and so does an empty text. The last converter takes whatever
    // was typed.
    if (! last)
    {
        auto t = toLower (trimString (typed));
        auto own = toLower (trimString (text));

        if (t.size() > own.size() || own.compare (0, t.size(), t) != 0)
            return false;
    }

    normalised = p;
    return true;
}

EnumStringConverter::EnumStringConverter (const std::string& text, bool isLast)
    : last (isLast)
{
    auto fields = splitString (text, '!');
    parseRange (field (fields, 1), a, b);

    for (auto& item : splitString (field (fields, 2), ','))
        names.push_back (trimString (item));
}

bool EnumStringConverter::normalisedToIndex (float normalised, int& index)
{
    auto i = enumerationIndex (normalised, a, b, names.size(), last);

    if (i < 0)
        return false;

    index = i;
    return true;
}

bool EnumStringConverter::indexToNormalised (int index, float& normalised)
{
    auto n = names.size();
    // A negative index turns into a very large one, so it is refused like an index past the end,
    // or becomes the final entry in the last converter.
    auto i = (size_t) (unsigned) index;

    if (n == 0)
        return false;

    if (last)
        i = std::min (i, n - 1);

    if (i >= n)
        return false;

    normalised = enumerationPosition (i, a, b, n);
    return true;
}

bool EnumStringConverter::toText (float normalised, std::string& text)
{
    int index;

    if (! normalisedToIndex (normalised, index))
        return false;

    text = names[(size_t) index];
    return true;
}

bool EnumStringConverter::fromText (const std::string& text, float& normalised)
{
    // Some name is picked for whatever was typed, so this accepts even when it is not the last,
    // and later converters in a chain are not reached for text.
    return indexToNormalised (findBestMatch (names, text), normalised);
}

//==============================================================================
MappedStringConverter::MappedStringConverter (const std::string& text, bool isLast, bool isExponential)
    : map (isExponential ? std::unique_ptr<IValueConverter> (std::make_unique<ExpValueConverter> (text, isLast))
                         : std::unique_ptr<IValueConverter> (std::make_unique<LinValueConverter> (text, isLast))),
      display (field (splitString (text, '!'), 3)),
      input (field (splitString (text, '!'), 4))
{
}

bool MappedStringConverter::toText (float normalised, std::string& text)
{
    float value;

    // The map decides whether the position is accepted; the display format then sees the mapped
    // value, not the position.
    if (! map->toValue (normalised, value))
        return false;

    text = display.format (value);
    return true;
}

bool MappedStringConverter::fromText (const std::string& text, float& normalised)
{
    float value;

    if (! input.scan (text, value))
        return false;

    // A typed value outside the map's value range is refused here unless this is the last
    // converter, which carries it on beyond the range.
    return map->toNormalised (value, normalised);
}

} // namespace QORV
