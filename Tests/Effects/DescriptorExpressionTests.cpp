// The arithmetic in parameter descriptors: left-to-right evaluation without
// precedence, the special rules of "*" and "/", constants and functions, and
// every malformed text failing with the output untouched.

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

#include "Effects/DescriptorExpression.h"

namespace
{
    // A value that none of the tables expects as a result, so a failing evaluation that writes to
    // its output anyway is noticed. It is exact in binary, which lets the tests compare it with
    // EXPECT_EQ.
    constexpr double untouched = -12345.5;
    constexpr double inf = std::numeric_limits<double>::infinity();

    // One row of a table: the text, the value given to x, whether evaluation must succeed, and the
    // result.
    struct Case
    {
        const char* text;
        double x;
        bool ok;
        double expected;   // ignored when the text must fail
    };

    void check (const Case& c)
    {
        // The table of malformed texts has a row with a null pointer, and appending that to a
        // std::string would be undefined, so it is replaced here before the trace is built.
        SCOPED_TRACE (std::string ("\"") + (c.text != nullptr ? c.text : "(null)") + "\"");
        double out = untouched;
        EXPECT_EQ (QORV::evaluateExpression (c.text, c.x, out), c.ok);

        // Infinity needs its own branch, because infinity minus infinity is NaN and no tolerance
        // would accept it; EXPECT_EQ also checks the sign. Finite results get a relative tolerance
        // plus a tiny absolute one, so that an expected 0 still has some room: for 1000 it is
        // about 1e-9, for 0 it is 1e-15.
        if (! c.ok)
            EXPECT_EQ (out, untouched);
        else if (std::isinf (c.expected))
            EXPECT_EQ (out, c.expected);
        else
            EXPECT_NEAR (out, c.expected, std::abs (c.expected) * 1.0e-12 + 1.0e-15);
    }
}

TEST (DescriptorExpression, EvaluatesStrictlyLeftToRight)
{
    // Each operator works on all that stands to its left: "2+3*4" is (2+3)*4 = 20, and "2^3^2" is
    // 8^2 = 64. A minus sign belongs to the value after it, so "-2^2" is (-2)^2 = 4 and "2--3" is
    // 2-(-3) = 5.
    const Case cases[] =
    {
        { "2+3*4", 0, true, 20 },
        { "1-2-3", 0, true, -4 },
        { "2^3^2", 0, true, 64 },
        { "-2^2", 0, true, 4 },
        { "2*-3", 0, true, -6 },
        { "10^(-6/20)", 0, true, 0.50118723362727224 },
        { "1/3", 0, true, 1.0 / 3.0 },
        { "0.001/3", 0, true, 0.001 / 3.0 },
        { "0.1-%epsf", 0, true, 0.1 - 1.1920928955078125e-07 },
        { "1/x", 4, true, 0.25 },
        { "x", -7.5, true, -7.5 },
        { " ( 1 + 2 ) * 3 ", 0, true, 9 },
        { "2--3", 0, true, 5 },
        { "!0", 0, true, 1 },
        { "!5", 0, true, 0 },
        { "x2", 3, false, 0 },          // the variable, then a number: two values in a row
        { "1e3", 0, true, 1000 },
    };

    for (auto& c : cases)
        check (c);
}

TEST (DescriptorExpression, ConstantsAndFunctions)
{
    // Function names ignore case, but the variable is only the small "x". The longer constant
    // names must win over "%e", or "%epsf" would be cut short. In the long sum only cosh(0) is not
    // zero, hence 1.
    const Case cases[] =
    {
        { "%pi", 0, true, 3.141592653589793 },
        { "%e", 0, true, 2.718281828459045 },
        { "%eps", 0, true, 2.220446049250313e-16 },
        { "%epsd", 0, true, 2.220446049250313e-16 },
        { "%epsf", 0, true, 1.1920928955078125e-07 },
        { "EXP(0)", 0, true, 1 },
        { "Exp(0)", 0, true, 1 },
        { "exp (1)", 0, true, 2.718281828459045 },
        { "exp2(3)", 0, true, 8 },
        { "exp10(2)", 0, true, 100 },
        { "log(%e)", 0, true, 1 },
        { "log2(8)", 0, true, 3 },
        { "log10(1000)", 0, true, 3 },
        { "sqrt(16)+cos(0)+sin(0)+tan(0)", 0, true, 5 },
        { "acos(1)+asin(0)+atan(0)+cosh(0)+sinh(0)+tanh(0)+acosh(1)+asinh(0)+atanh(0)", 0, true, 1 },
        { "log(x)/log(2)", 1024, true, 10 },
        { "exp 1", 0, false, 0 },
        { "exp(1", 0, false, 0 },
        { "foo(1)", 0, false, 0 },
        { "exp", 0, false, 0 },
        { "X", 1, false, 0 },
        { "exp()", 0, false, 0 },
        { "7%2", 0, true, 1 },
        { "7 % exp(0)", 0, true, 0 },
        { "7%exp(0)", 0, false, 0 },     // "%e" is read as the constant
    };

    for (auto& c : cases)
        check (c);
}

TEST (DescriptorExpression, KeepsTheDivisionAndProductRulesTextsRelyOn)
{
    // Where IEEE arithmetic gives NaN, "0/0" gives 1 here and infinity times 0 gives minus
    // infinity. "&" and "|" are logical, not bitwise: "2&3" is 1, where the bits would give 2.
    const Case cases[] =
    {
        { "0/0", 0, true, 1 },
        { "5/-5", 0, true, -1 },
        { "1/0", 0, true, inf },
        { "-1/0", 0, true, -inf },
        { "5/(1/0)", 0, true, 0 },
        { "(1/0)*0", 0, true, -inf },
        { "(1/0)*2", 0, true, inf },
        { "(-1/0)*2", 0, true, -inf },
        { "3<4", 0, true, 1 },
        { "4<=4", 0, true, 1 },
        { "3>4", 0, true, 0 },
        { "4>=5", 0, true, 0 },
        { "1=1", 0, true, 1 },
        { "1!=1", 0, true, 0 },
        { "1!=2", 0, true, 1 },
        { "0&1", 0, true, 0 },
        { "2&3", 0, true, 1 },
        { "0|2", 0, true, 1 },
        { "0|0", 0, true, 0 },
    };

    for (auto& c : cases)
        check (c);

    // NaN: "*" and "/" give NaN, comparisons 0, "!=" 1, logic counts it as true.
    double out = 0;
    // NaN can't be a row of the table, since it compares unequal even to itself and would fail
    // both comparisons in check().
    ASSERT_TRUE (QORV::evaluateExpression ("sqrt(-1)*2", 0, out));
    EXPECT_TRUE (std::isnan (out));
    ASSERT_TRUE (QORV::evaluateExpression ("sqrt(-1)<1", 0, out));
    EXPECT_EQ (out, 0.0);
    ASSERT_TRUE (QORV::evaluateExpression ("sqrt(-1)!=sqrt(-1)", 0, out));
    EXPECT_EQ (out, 1.0);
    ASSERT_TRUE (QORV::evaluateExpression ("sqrt(-1)&1", 0, out));
    EXPECT_EQ (out, 1.0);
    ASSERT_TRUE (QORV::evaluateExpression ("!sqrt(-1)", 0, out));
    EXPECT_EQ (out, 0.0);
}

TEST (DescriptorExpression, MalformedTextsFailWithoutTouchingTheOutput)
{
    // A sign may open a text only as a single minus: "--1" and "+1" fail, though "2--3" is fine
    // after an operator. Two values side by side are never multiplied, so "(1)(2)" fails as "1 2"
    // does.
    const Case cases[] =
    {
        { nullptr, 0, false, 0 },
        { "", 0, false, 0 },
        { "   ", 0, false, 0 },
        { "--1", 0, false, 0 },
        { "+1", 0, false, 0 },
        { "*2", 0, false, 0 },
        { "1 2", 0, false, 0 },
        { "()", 0, false, 0 },
        { "(1", 0, false, 0 },
        { "1)", 0, false, 0 },
        { "1+", 0, false, 0 },
        { "1+*2", 0, false, 0 },
        { "(1)(2)", 0, false, 0 },
        { "#", 0, false, 0 },
        { "inf", 0, false, 0 },
        { "%", 0, false, 0 },
    };

    for (auto& c : cases)
        check (c);
}

TEST (DescriptorExpression, DeepNestingFailsInsteadOfExhaustingTheStack)
{
    // Each opening text must leave exactly one bracket open, as one ")" is added for each: depth 2
    // with "exp(" around "0" gives "exp(exp(0))".
    auto nested = [] (int depth, const std::string& open, const std::string& inner)
    {
        std::string text;

        for (int i = 0; i < depth; ++i)
            text += open;

        text += inner;

        for (int i = 0; i < depth; ++i)
            text += ")";

        return text;
    };

    double out = untouched;
    // The limit itself must still be accepted.
    EXPECT_TRUE (QORV::evaluateExpression (nested (QORV::maxNestingDepth, "(", "1").c_str(), 0, out));
    EXPECT_EQ (out, 1.0);

    // Plain brackets, function calls and signed brackets each have to count towards the limit, or
    // a long run of one kind could still recurse without bound.
    for (auto* open : { "(", "exp(", "-(" })
    {
        SCOPED_TRACE (open);
        // The successful evaluation above left 1.0 here.
        out = untouched;
        EXPECT_FALSE (QORV::evaluateExpression (nested (100000, open, "0").c_str(), 0, out));
        EXPECT_EQ (out, untouched);
    }
}
