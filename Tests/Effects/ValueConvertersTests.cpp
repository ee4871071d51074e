// Converters between slider positions, parameter values and texts, built from
// their converter texts, and the display and input formats they use.

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "Effects/ValueConverters.h"

using namespace QORV;

namespace
{
    // Marks an output that a refusing converter must leave alone. It lies outside the expected
    // results and is exact in binary, so it can be compared with plain equality.
    constexpr float untouched = -999.25f;

    // The return value is ignored, because a refusal can be seen from the text staying as it was.
    std::string show (IStringConverter& c, float normalised)
    {
        std::string text = "(refused)";
        c.toText (normalised, text);
        return text;
    }

    float read (IStringConverter& c, const std::string& text)
    {
        float v = untouched;
        c.fromText (text, v);
        return v;
    }
}

TEST (ValueConverters, LinearMapsBothWaysAndOnlyTheLastExtrapolates)
{
    // The parts between the exclamation marks are the positions, the range shown, the display
    // format and the input format. The flag says whether the converter is the last of its chain.
    // Position 0.85 gives -40 + 0.85 * 40 = -6.
    LinStringConverter level ("lin!0~1!-40~0!%.2f,x!%f,x", true);
    EXPECT_EQ (show (level, 0.85f), "-6.00");
    EXPECT_NEAR (read (level, "-6"), 0.85f, 1.0e-6f);
    EXPECT_NEAR (read (level, "-6 dB"), 0.85f, 1.0e-6f);
    EXPECT_EQ (read (level, "abc"), untouched);

    LinValueConverter last ("lin!0~1!0~100", true), inner ("lin!0~1!0~100", false);
    float v = untouched;
    ASSERT_TRUE (last.toValue (1.5f, v));
    EXPECT_FLOAT_EQ (v, 150.0f);
    v = untouched;
    // The three refusals share one output variable, so a write by any of them would show in the
    // check that follows.
    EXPECT_FALSE (inner.toValue (1.5f, v));
    EXPECT_FALSE (inner.toValue (std::numeric_limits<float>::quiet_NaN(), v));
    EXPECT_FALSE (inner.toNormalised (101.0f, v));
    EXPECT_EQ (v, untouched);
    ASSERT_TRUE (inner.toNormalised (25.0f, v));
    EXPECT_FLOAT_EQ (v, 0.25f);
}

TEST (ValueConverters, ExponentialMapsOverLogarithms)
{
    ExpValueConverter frequency ("exp!0~1!20~20000", true);
    float v = 0;
    ASSERT_TRUE (frequency.toValue (0.5f, v));
    // Halfway along a logarithmic range lies the geometric mean, here about 632.5, and not the
    // arithmetic one of 10010.
    EXPECT_NEAR (v, std::sqrt (20.0f * 20000.0f), 0.01f);
    ASSERT_TRUE (frequency.toNormalised (80.0f, v));
    EXPECT_NEAR (v, std::log (4.0) / std::log (1000.0), 1.0e-6);

    ExpValueConverter inner ("exp!0~1!0.01~0.95", false);
    v = untouched;
    // Zero has no logarithm and lies below 0.01. Refusing it lets a point converter beside it in
    // the chain stand for zero.
    EXPECT_FALSE (inner.toNormalised (0.0f, v));
    EXPECT_FALSE (inner.toValue (-0.1f, v));
    EXPECT_EQ (v, untouched);
}

TEST (ValueConverters, ChainsOfPointAndRangeConverters)
{
    // The compressor's ratio: position 0 is the limiter, the rest a ratio.
    PtStringConverter infinite ("pt!0!INF:1", false);
    ExpStringConverter ratio ("exp!0~1!0.01~0.95!%.2f:1,1/x!%f,1/x", true);

    EXPECT_EQ (show (infinite, 0.0f), "INF:1");
    EXPECT_EQ (show (infinite, 0.0001f), "(refused)");
    // The middle position is the square root of 0.01 * 0.95 = 0.0975, and the display expression
    // 1/x turns that into 10.26.
    EXPECT_EQ (show (ratio, 0.5f), "10.26:1");

    struct Typed { const char* text; float expected; };
    // A point accepts each beginning of its name, ignoring case and outer spaces, so the empty
    // text matches too. "4" goes on to the ratio, where 1/x makes it 0.25 and ln 25 / ln 95 gives
    // 0.7068.
    const Typed typed[] = { { "inf", 0.0f }, { "I", 0.0f }, { "", 0.0f }, { "  In ", 0.0f }, { "4", 0.7068f } };

    for (auto& t : typed)
    {
        SCOPED_TRACE (t.text);
        float v = untouched;

        // This follows the order of a chain: the first converter that accepts decides, and the
        // next is asked only after a refusal.
        if (! infinite.fromText (t.text, v))
        {
            ASSERT_TRUE (ratio.fromText (t.text, v));
        }

        EXPECT_NEAR (v, t.expected, 1.0e-4f);
    }

    EXPECT_EQ (read (infinite, "INF:1 and more"), untouched);

    // The reverb level: "-6" is no prefix of "-INF", a lone minus is.
    PtStringConverter silent ("pt!0!-INF", false);
    LinStringConverter decibels ("lin!0~1!-60~0!%.2f,x!%f,x", true);
    EXPECT_EQ (read (silent, "-6"), untouched);
    EXPECT_NEAR (read (decibels, "-6"), 0.9f, 1.0e-6f);
    EXPECT_EQ (read (silent, "-"), 0.0f);

    // A point that is not the last answers only at its exact position or value. As the last one it
    // takes whatever is left and returns its fixed numbers.
    PtValueConverter point ("pt!0!0", false), lastPoint ("pt!0.5!7", true);
    float v = untouched;
    EXPECT_FALSE (point.toValue (0.0001f, v));
    EXPECT_FALSE (point.toNormalised (0.5f, v));
    ASSERT_TRUE (point.toValue (0.0f, v));
    EXPECT_EQ (v, 0.0f);
    ASSERT_TRUE (lastPoint.toValue (0.9f, v));
    EXPECT_EQ (v, 7.0f);
    ASSERT_TRUE (lastPoint.toNormalised (-3.0f, v));
    EXPECT_EQ (v, 0.5f);

    int index = -1;
    // A point counts as a list of one item, so index 0 is the only valid one, and only its own
    // position leads there.
    EXPECT_FALSE (infinite.indexToNormalised (1, v));
    EXPECT_FALSE (infinite.normalisedToIndex (0.3f, index));
    ASSERT_TRUE (infinite.normalisedToIndex (0.0f, index));
    EXPECT_EQ (index, 0);
    EXPECT_EQ (infinite.getNumItems(), 1u);
}

TEST (ValueConverters, EnumerationsPickByRoundedPositionAndBestMatch)
{
    EnumStringConverter filter ("enum!0~1!LPF,HPF", true);
    EXPECT_EQ (show (filter, 0.4f), "LPF");
    EXPECT_EQ (show (filter, 0.5f), "HPF");
    EXPECT_EQ (read (filter, "h"), 1.0f);
    // A text that matches no name selects the first item instead of being refused.
    EXPECT_EQ (read (filter, "x"), 0.0f);
    EXPECT_EQ (read (filter, "HPF"), 1.0f);
    EXPECT_EQ (filter.getItemNames(), (std::vector<std::string> { "LPF", "HPF" }));

    float v = untouched;
    ASSERT_TRUE (filter.indexToNormalised (-1, v));   // taken as unsigned: the last item
    EXPECT_EQ (v, 1.0f);

    EnumStringConverter inner ("enum!0~1!A, B ,C", false);
    EXPECT_EQ (inner.getItemNames(), (std::vector<std::string> { "A", "B", "C" }));
    v = untouched;
    EXPECT_FALSE (inner.indexToNormalised (3, v));
    // Three items spread over 0 to 1 put 1.3 at 2.6, which rounds to index 3, one past the end.
    EXPECT_EQ (show (inner, 1.3f), "(refused)");

    struct Case { bool last; float position; bool accepted; float value; };
    // The position is rounded first and checked afterwards, so -0.3 still counts as item 0 while
    // -1.6 and 1.6 fall outside. The last converter limits the index to the ends instead, and NaN
    // gives its last item. 1e30 does not fit an int, so it has to be refused without a plain cast.
    const Case cases[] =
    {
        { true,  1.7f,  true,  1.0f },
        { true,  -5.0f, true,  0.0f },
        { true,  std::numeric_limits<float>::quiet_NaN(), true, 1.0f },
        { false, -0.3f, true,  0.0f },
        { false, -1.6f, false, 0.0f },
        { false, 1.6f,  false, 0.0f },
        { false, std::numeric_limits<float>::quiet_NaN(), false, 0.0f },
        { false, 1.0e30f, false, 0.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.last) + " " + std::to_string (c.position));
        EnumValueConverter values ("enum!0~1!0,1", c.last);
        float out = untouched;
        EXPECT_EQ (values.toValue (c.position, out), c.accepted);
        EXPECT_EQ (out, c.accepted ? c.value : untouched);
    }

    EnumValueConverter lastValues ("enum!0~1!3,7", true), innerValues ("enum!0~1!3,7", false);
    v = untouched;
    // 5 is neither 3 nor 7. The last converter still has to answer and gives position 1, while an
    // inner one refuses; 3.9 still counts as the entry 3.
    ASSERT_TRUE (lastValues.toNormalised (5.0f, v));
    EXPECT_EQ (v, 1.0f);
    v = untouched;
    EXPECT_FALSE (innerValues.toNormalised (5.0f, v));
    EXPECT_FALSE (innerValues.toNormalised (std::numeric_limits<float>::quiet_NaN(), v));
    ASSERT_TRUE (innerValues.toNormalised (3.9f, v));
    EXPECT_EQ (v, 0.0f);

    // One entry has nowhere to travel.
    EnumStringConverter single ("enum!0~1!Only", true);
    // Positions are the index divided by the number of items less one, which would be 0 / 0 for a
    // single item.
    ASSERT_TRUE (single.indexToNormalised (0, v));
    EXPECT_EQ (v, 0.0f);
}

TEST (ValueConverters, EngineeringFormatsChooseAPrefixAndDecimals)
{
    // The number after the point counts significant digits here, not decimals. The X in the stored
    // text is filled in per value, once the prefix is known, and the text after the conversion
    // becomes a piece of its own.
    DisplayFormat display ("%.3KHz,x");
    ASSERT_EQ (display.pieces.size(), 2u);
    EXPECT_EQ (display.pieces[0].printfText, "%.Xf%s");
    EXPECT_EQ (display.pieces[0].expression, "x");
    EXPECT_TRUE (display.pieces[0].engineering);
    EXPECT_EQ (display.pieces[1].printfText, "Hz");

    struct Case { float value; const char* expected; };
    // Three digits give 12.3, 1.50 and 47.0. The prefix is chosen before rounding, so 999.96 gets
    // none and appears as 1000 rather than 1.00k. Zero ends up with the smallest prefix, f.
    const Case cases[] =
    {
        { 12345.0f, "12.3kHz" }, { 0.5f, "500mHz" }, { 0.0f, "0.000fHz" }, { 999.96f, "1000Hz" },
        { 1.5f, "1.50Hz" }, { -2500000.0f, "-2.50MHz" }, { 47.0e-6f, "47.0uHz" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        EXPECT_EQ (display.format (c.value), c.expected);
    }

    ScanFormat input ("%K,x");
    EXPECT_EQ (input.scanfText, "%lf%c");

    struct Typed { const char* text; bool ok; float value; };
    // The prefix must follow the number directly: in "2.5 k" the character read is the space, so
    // nothing is scaled. Case matters, with M for a million and m for a thousandth, and an unknown
    // letter is ignored.
    const Typed typed[] =
    {
        { "2.5k", true, 2500.0f }, { "2.5", true, 2.5f }, { "2.5 k", true, 2.5f }, { "3M", true, 3.0e6f },
        { "3m", true, 0.003f }, { "4u", true, 4.0e-6f }, { "1x", true, 1.0f }, { "k", false, 0.0f },
    };

    for (auto& t : typed)
    {
        SCOPED_TRACE (t.text);
        float v = untouched;
        EXPECT_EQ (input.scan (t.text, v), t.ok);
        // For refused texts the table value is 0, so the tolerance is 0 as well and the output
        // must be exactly as before.
        EXPECT_NEAR (v, t.ok ? t.value : untouched, std::abs (t.value) * 1.0e-6f);
    }
}

TEST (ValueConverters, FormatsTakeOnlyTheirOwnConversions)
{
    // Literal text is printed as written, including what looks like printf.
    DisplayFormat literal ("%.1f %s %n,x*2");
    EXPECT_EQ (literal.format (1.25f), "2.5 %s %n");

    DisplayFormat failing ("%.2f,nonsense(");
    // An expression that cannot be evaluated is shown as 0, not as an error.
    EXPECT_EQ (failing.format (7.0f), "0.00");

    DisplayFormat missing ("%.1f and %.1f,x");
    // Each conversion uses up one expression; the second finds none left and is printed as
    // written.
    EXPECT_EQ (missing.format (3.0f), "3.0 and %.1f");

    DisplayFormat wide ("%2000000000.1f,x");
    // The width comes from the text, so it must not be able to demand an output of two billion
    // characters.
    EXPECT_LT (wide.format (1.0f).size(), 128u);

    // The precision is required, and one too large for an int is an error of its own kind. Code
    // that builds formats from outside texts has to expect both exceptions.
    EXPECT_THROW (DisplayFormat ("%f,x"), std::invalid_argument);
    EXPECT_THROW (DisplayFormat ("%.99999999999f,x"), std::out_of_range);

    // Further "%" of an input text are literal, so scanf has no other target.
    ScanFormat input ("%f%s%n,x");
    // Only the first conversion becomes a target; each further percent sign is doubled so that
    // scanf takes it literally. The number is stored before the literal part fails to match, so
    // "12 abc" still gives 12.
    EXPECT_EQ (input.scanfText, "%lf%%s%%n");
    float v = untouched;
    ASSERT_TRUE (input.scan ("12 abc", v));
    EXPECT_EQ (v, 12.0f);

    ScanFormat noConversion ("%s,x");
    EXPECT_FALSE (noConversion.scan ("12", v));
    ScanFormat noExpression ("%f");
    EXPECT_FALSE (noExpression.scan ("12", v));
}

TEST (ValueConverters, TextHelpers)
{
    // There is one part more than there are separators, so the result has at least one element,
    // even for an empty text.
    EXPECT_EQ (splitString ("", ';'), (std::vector<std::string> { "" }));
    EXPECT_EQ (splitString ("a;", ';'), (std::vector<std::string> { "a", "" }));
    EXPECT_EQ (splitString ("a;;b", ';'), (std::vector<std::string> { "a", "", "b" }));
    EXPECT_EQ (trimString ("\t a b \r\n"), "a b");
    EXPECT_EQ (trimString (" \t "), "");

    float first = untouched, second = untouched;
    EXPECT_FALSE (parseRange ("1", first, second));
    EXPECT_EQ (first, untouched);
    // The first end is written before the second is parsed, so a failure can leave the pair half
    // updated. Callers must not use either output after a false result.
    EXPECT_FALSE (parseRange ("2~bad(", first, second));
    EXPECT_EQ (first, 2.0f);
    EXPECT_EQ (second, untouched);
    // Both ends may be expressions, and parts after the second are ignored.
    ASSERT_TRUE (parseRange ("0.001/3~1/3~ignored", first, second));
    EXPECT_FLOAT_EQ (first, 0.001f / 3.0f);
    EXPECT_FLOAT_EQ (second, 1.0f / 3.0f);

    struct Case { std::vector<std::string> names; const char* typed; int expected; };
    // The ranking is exact match, match ignoring case, same beginning, then same beginning
    // ignoring case. Without a match the answer is 0, even for an empty list, so callers must
    // check the size before using it as an index.
    const Case cases[] =
    {
        { { "LPF", "HPF" }, "HPF", 1 },
        { { "abc", "ABC" }, "ABC", 1 },     // exact beats equal ignoring case
        { { "ABC", "abd" }, "abc", 0 },
        { { "XYz", "xyq" }, "xy", 1 },      // a beginning equal beats one equal ignoring case
        { { "LPF", "HPF" }, "h", 1 },
        { { "LPF", "HPF" }, "q", 0 },
        { {}, "a", 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        EXPECT_EQ (findBestMatch (c.names, c.typed), c.expected);
    }
}
