// Row descriptors: the five fields, the default given as a position or as a
// parameter value, and the operations that run through the converter chains.

#include <gtest/gtest.h>
#include <cmath>

#include "Effects/ParameterRowDescriptor.h"

TEST (ParameterRowDescriptor, SelectorRow)
{
    // Tabs separate the fields: identifier (empty here), label with an optional unit after a
    // semicolon, range and default, the chain from position to value, and the chain from position
    // to text.
    ParameterRowDescriptor d ("\tLPF/HPF\t0~1;1\tenum!0~1!0,1\tenum!0~1!LPF,HPF");
    EXPECT_EQ (d.getIdentifier(), "");
    EXPECT_EQ (d.getLabel(), "LPF/HPF");
    EXPECT_EQ (d.getUnit(), "");
    EXPECT_EQ (d.getMinimum(), 0.0f);
    EXPECT_EQ (d.getMaximum(), 1.0f);
    EXPECT_EQ (d.getDefault(), 1.0f);
    EXPECT_EQ (d.getItemNames(), (std::vector<std::string> { "LPF", "HPF" }));
    EXPECT_EQ (d.getItemIndex (1.0f), 1);
    // Positions are rounded to the nearest item, so 0.3 belongs to item 0, and 0.7 below belongs
    // to item 1 with its value of 1.
    EXPECT_EQ (d.getItemIndex (0.3f), 0);
    EXPECT_EQ (d.indexToNormalised (1), 1.0f);
    EXPECT_EQ (d.indexToNormalised (0), 0.0f);
    EXPECT_EQ (d.toValue (0.7f), 1.0f);
}

TEST (ParameterRowDescriptor, DefaultsGivenAsParameterValues)
{
    struct Case { const char* text; const char* unit; float defaultPosition; const char* defaultText; };
    // A leading N marks the default as a parameter value, which is converted back to a position.
    // 10^(-6 / 20) is 0.5012, at 0.85 of the logarithmic range 0.01 to 1, and the text chain shows
    // that as -40 + 0.85 * 40 = -6. The last two rows hold a broken expression, and the outcome is
    // that of a 0: as a value it lies in the middle of -10 to 10, as a position it is the lower
    // end.
    const Case cases[] =
    {
        { "\tThreshold;dB\t0~1;N10^(-6/20)\texp!0~1!0.01~1\tlin!0~1!-40~0!%.2f,x!%f,x", "dB", 0.85f, "-6.00" },
        { "\tRatio\t0~1;N0.5\tpt!0!0; exp!0~1!0.01~0.95\tpt!0!INF:1; exp!0~1!0.01~0.95!%.2f:1,1/x!%f,1/x",
          "", 0.859053f, "2.00:1" },
        { "\tWet Level;dB\t0~1;N1/3\tpt!0!0; exp!0~1!0.001/3~1/3\tpt!0!-INF; lin!0~1!-60~0!%.2f,x!%f,x", "dB", 1.0f, "0.00" },
        { "\tLow-shelf freq;Hz\t0~1;N80\texp!0~1!20~20000\texp!0~1!20~20000!%.0f,x!%f,x", "Hz", 0.200687f, "80" },
        { "\tX\t0~1;Nbad(\tlin!0~1!-10~10\tlin!0~1!-10~10!%.1f,x!%f,x", "", 0.5f, "0.0" },
        { "\tX\t0~1;bad(\tlin!0~1!-10~10\tlin!0~1!-10~10!%.1f,x!%f,x", "", 0.0f, "-10.0" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        ParameterRowDescriptor d (c.text);
        EXPECT_EQ (d.getUnit(), c.unit);
        EXPECT_NEAR (d.getDefault(), c.defaultPosition, 1.0e-5f);
        EXPECT_EQ (d.toText (d.getDefault()), c.defaultText);
    }

    ParameterRowDescriptor ratio (cases[1].text);
    EXPECT_NEAR (ratio.getDefault(), std::log (50.0) / std::log (95.0), 1.0e-5);
    // The point converter stands first in the chain and takes position 0, which the exponential
    // range starting at 0.01 could not map to a value of 0.
    EXPECT_EQ (ratio.toValue (0.0f), 0.0f);
    EXPECT_EQ (ratio.toText (0.0f), "INF:1");
}

TEST (ParameterRowDescriptor, TypedTextIsClampedOrFallsBackToTheDefault)
{
    ParameterRowDescriptor d ("\tMix;%\t0~1;N0.3\tlin!0~1!0~1\tlin!0~1!0~100!%.0f,x!%f,x");
    EXPECT_EQ (d.getUnit(), "%");
    // 140 % would be position 1.4, as the last converter extrapolates, so the row has to limit the
    // result to 0 to 1. Text without a number gives the default of 0.3, not 0.
    EXPECT_NEAR (d.fromText ("140"), 1.0f, 1.0e-6f);
    EXPECT_NEAR (d.fromText ("-20"), 0.0f, 1.0e-6f);
    EXPECT_NEAR (d.fromText ("45"), 0.45f, 1.0e-6f);
    EXPECT_NEAR (d.fromText ("abc"), 0.3f, 1.0e-6f);
    EXPECT_NEAR (d.toNormalised (0.25f), 0.25f, 1.0e-6f);

    // Nothing accepts: the fallbacks.
    ParameterRowDescriptor inner ("\tX\t0~1;0.5\tlin!0~1!0~10; pt!0.5!99\t");
    EXPECT_EQ (inner.toText (0.2f), "");
    EXPECT_EQ (inner.getItemIndex (0.2f), 0);
}

TEST (ParameterRowDescriptor, ConverterKindsAreChosenByPrefixIgnoringCase)
{
    struct Case { const char* chain; float position; float expectedValue; };
    // The linear and exponential readings of one range are easy to tell apart at the middle: from
    // 1 to 100 the former gives 50.5 and the latter 10. A single point is also the last of its
    // chain, so it accepts 0.4; in the final row it is not the last, refuses 0.5 and leaves it to
    // the linear part.
    const Case cases[] =
    {
        { "PT!0!7", 0.4f, 7.0f },                    // point
        { "Exp!0~1!1~100", 0.5f, 10.0f },            // exponential
        { "exponential!0~1!1~100", 0.5f, 10.0f },
        { "log!0~1!1~100", 0.5f, 50.5f },            // anything else is linear
        { "ENUM!0~1!4,8", 0.9f, 8.0f },
        { "  pt!0!3 ; lin!0~1!0~10 ", 0.5f, 5.0f },  // parts are trimmed
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.chain);
        ParameterRowDescriptor d (std::string ("\tX\t0~1;0\t") + c.chain + "\t");
        EXPECT_NEAR (d.toValue (c.position), c.expectedValue, 1.0e-4f);
    }
}

TEST (ParameterRowDescriptor, IncompleteOrBrokenTextsGiveAnInertRow)
{
    const char* texts[] =
    {
        "", "\t", "only one field", "\tLabel", "\tLabel\t", "\tLabel\t0~1", "\tLabel\tx~;", "\t\t\t\t\t\t\t",
        "\tBad\t0~1;0\tlin!0~1!0~1\tlin!0~1!0~1!%f,x!%f,x",        // display without precision
        "\tBad\t0~1;0\tenum\tenum",
    };

    for (auto* text : texts)
    {
        SCOPED_TRACE (text);
        ParameterRowDescriptor d (text);
        EXPECT_EQ (d.toText (0.5f), "");
        // The default depends on how much of the text could be read, so the comparison is with
        // whatever the row reports.
        EXPECT_EQ (d.fromText ("1"), d.getDefault());
        EXPECT_TRUE (std::isfinite (d.getMinimum()));
        // The results are dropped on purpose: these calls only have to return, including the one
        // with an index no item has.
        d.toValue (0.5f);
        d.toNormalised (0.5f);
        d.getItemNames();
        d.indexToNormalised (3);
    }

    // Parsing again starts afresh.
    ParameterRowDescriptor d ("\tA;u\t0~2;1\tlin!0~1!0~1\tlin!0~1!0~1!%.1f,x!%f,x");
    // The second text has no unit and no converters and a smaller maximum, so anything left over
    // from the first would show in the checks.
    d.parse ("\tB\t0~1;0.5");
    EXPECT_EQ (d.getLabel(), "B");
    EXPECT_EQ (d.getUnit(), "");
    EXPECT_EQ (d.getMaximum(), 1.0f);
    EXPECT_EQ (d.toText (0.5f), "");
}
