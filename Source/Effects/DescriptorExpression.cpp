/*
 * Turns an expression text into a number in two stages. The text is first cut into a flat list of
 * values and operators, where a parenthesis or function call is evaluated recursively and enters
 * the list as one finished value. The list is then folded from left to right into a single result.
 * A failure at one level makes the levels above it return false too, and a depth counter passed
 * down the recursion limits the nesting.
 */
#include "DescriptorExpression.h"

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace QORV
{

namespace
{
    // Packs a two-character operator into one int: "<=" is 60 * 256 + 61 = 15421, which can't
    // collide with a single ASCII character.
    constexpr int code (char first, char second)   { return ((unsigned char) first << 8) | (unsigned char) second; }

    // Either a value or an operator; isValue tells which of the other two fields counts.
    struct Token
    {
        bool isValue;
        double value;
        int op;
    };

    struct Function
    {
        const char* name;
        double (*apply) (double);
    };

    // Names must be lower case here, because the tokeniser lower-cases what it reads before
    // comparing. An argument outside a function's domain, as in log(-1), gives NaN and not a
    // failure.
    const Function functions[] =
    {
        { "exp",   [] (double v) { return std::exp (v); } },
        { "exp2",  [] (double v) { return std::pow (2.0, v); } },
        { "exp10", [] (double v) { return std::pow (10.0, v); } },
        { "log",   [] (double v) { return std::log (v); } },
        { "log2",  [] (double v) { return std::log2 (v); } },
        { "log10", [] (double v) { return std::log10 (v); } },
        { "cos",   [] (double v) { return std::cos (v); } },
        { "sin",   [] (double v) { return std::sin (v); } },
        { "tan",   [] (double v) { return std::tan (v); } },
        { "acos",  [] (double v) { return std::acos (v); } },
        { "asin",  [] (double v) { return std::asin (v); } },
        { "atan",  [] (double v) { return std::atan (v); } },
        { "cosh",  [] (double v) { return std::cosh (v); } },
        { "sinh",  [] (double v) { return std::sinh (v); } },
        { "tanh",  [] (double v) { return std::tanh (v); } },
        { "acosh", [] (double v) { return std::acosh (v); } },
        { "asinh", [] (double v) { return std::asinh (v); } },
        { "atanh", [] (double v) { return std::atanh (v); } },
        { "sqrt",  [] (double v) { return std::sqrt (v); } },
    };

    bool startsWith (const char* p, const char* word)  { return std::strncmp (p, word, std::strlen (word)) == 0; }

    /** The position of the ")" matching the "(" at open, or nullptr. */
    const char* findClosing (const char* open)
    {
        // In "(a(b)c)" the depth runs 1, 2, 1, 0, and the ")" that brings it back to 0 is the
        // match. Reaching the end of the text first means the parenthesis is unclosed.
        int depth = 0;

        for (auto* p = open; *p != 0; ++p)
        {
            if (*p == '(')
                ++depth;
            else if (*p == ')' && --depth == 0)
                return p;
        }

        return nullptr;
    }

    bool evaluate (const char* text, double x, double& out, int depth);

    bool evaluateRange (const char* begin, const char* end, double x, double& out, int depth)
    {
        // The range is copied because evaluate() needs a terminated string. This is where the
        // nesting level goes up by one.
        return evaluate (std::string (begin, end).c_str(), x, out, depth + 1);
    }

    /** strtod in the "C" locale, whatever the program's locale says the decimal point is. */
    double readNumber (const char* p, char** end)
    {
        // Created on first use and kept for the life of the program, so a comma as the program's
        // decimal separator does not change how "0.5" is read.
        static const locale_t cLocale = newlocale (LC_NUMERIC_MASK, "C", nullptr);

        if (cLocale != nullptr)
            return strtod_l (p, end, cLocale);

        return std::strtod (p, end);
    }

    // Returns true for blank text with no tokens added; rejecting that is left to evaluate(). On
    // false, tokens may already hold part of the text.
    bool tokenise (const char* text, double x, std::vector<Token>& tokens, int depth)
    {
        struct Word { const char* text; double value; };
        // Matched by prefix in this order, so longer names must precede their beginnings: with
        // "%e" first, "%epsf" would leave "psf" behind. Constants are also tried before the "%"
        // operator, so "7%e" is two values in a row and fails, while "7% %e" is a remainder.
        static const Word constants[] =
        {
            { "%epsf", 1.1920928955078125e-07 },
            { "%epsd", 2.220446049250313e-16 },
            { "%eps",  2.220446049250313e-16 },
            { "%e",    2.718281828459045 },
            { "%pi",   3.141592653589793 },
        };

        struct Operator { const char* text; int op; };
        // "<=" and ">=" stand before "<" and ">" for the same reason, and "!=" is tried here
        // before the single "!" below.
        static const Operator comparisons[] =
        {
            { "<=", code ('<', '=') }, { "<", '<' }, { ">=", code ('>', '=') }, { ">", '>' },
            { "=", '=' }, { "!=", code ('!', '=') },
        };

        auto* p = text;

        for (;;)
        {
            while (*p != 0 && std::isspace ((unsigned char) *p))
                ++p;

            if (*p == 0)
                return true;

            if (*p == '(')
            {
                auto* close = findClosing (p);
                double v;

                if (close == nullptr || ! evaluateRange (p + 1, close, x, v, depth))
                    return false;

                tokens.push_back ({ true, v, 0 });
                p = close + 1;
                continue;
            }

            bool matched = false;

            for (auto& c : constants)
            {
                if (startsWith (p, c.text))
                {
                    tokens.push_back ({ true, c.value, 0 });
                    p += std::strlen (c.text);
                    matched = true;
                    break;
                }
            }

            for (auto& c : comparisons)
            {
                // The loop has no break; the test of matched stops a later entry from consuming
                // the text after the operator just taken.
                if (! matched && startsWith (p, c.text))
                {
                    tokens.push_back ({ false, 0.0, c.op });
                    p += std::strlen (c.text);
                    matched = true;
                }
            }

            if (matched)
                continue;

            // strchr would also find the terminating zero, but the end of the text has been
            // handled above. A sign is an operator here and not part of a number, so "2-3" gives
            // value, operator, value.
            if (std::strchr ("!&|+-*/%^", *p) != nullptr)
            {
                tokens.push_back ({ false, 0.0, *p });
                ++p;
                continue;
            }

            // Taken as a single character before names are looked at, so no function name can
            // begin with a lower-case x.
            if (*p == 'x')
            {
                tokens.push_back ({ true, x, 0 });
                ++p;
                continue;
            }

            // The whole run of letters and digits is read, so "exp10" isn't mistaken for "exp".
            // Names without a "(" fail, which also keeps "inf" and "nan" away from strtod.
            if (std::isalpha ((unsigned char) *p))
            {
                std::string name;

                while (*p != 0 && std::isalnum ((unsigned char) *p))
                    name += (char) std::tolower ((unsigned char) *p++);

                while (*p != 0 && std::isspace ((unsigned char) *p))
                    ++p;

                if (*p != '(')
                    return false;

                auto* close = findClosing (p);
                double argument;

                if (close == nullptr || ! evaluateRange (p + 1, close, x, argument, depth))
                    return false;

                const Function* function = nullptr;

                for (auto& f : functions)
                    if (name == f.name)
                        function = &f;

                if (function == nullptr)
                    return false;

                tokens.push_back ({ true, function->apply (argument), 0 });
                p = close + 1;
                continue;
            }

            char* end = nullptr;
            auto v = readNumber (p, &end);

            // No characters consumed means no number starts here; a stray ")" ends up in this
            // branch.
            if (end == nullptr || end == p)
                return false;

            tokens.push_back ({ true, v, 0 });
            p = end;
        }
    }

    // A zero b counts as negative and a zero a as positive, so in combine() 0 times infinity is
    // plus infinity while infinity times 0 is minus infinity.
    double sign (double a, double b)        { return (b > 0.0 ? 1.0 : -1.0) * (a >= 0.0 ? 1.0 : -1.0); }
    double truth (bool b)                   { return b ? 1.0 : 0.0; }
    bool isTrue (double v)                  { return v != 0.0; }   // NaN counts as true

    // The operands are passed by value, so the caller may use one variable for both a and result.
    bool combine (double a, int op, double b, double& result)
    {
        switch (op)
        {
            case '+':   result = a + b; return true;
            case '-':   result = a - b; return true;

            case '*':
                if (std::isnan (a) || std::isnan (b))           result = std::nan ("");
                else if (std::isinf (a) || std::isinf (b))      result = sign (a, b) * HUGE_VAL;
                else                                            result = a * b;
                return true;

            case '/':
                // The order of these tests matters: equal and opposite operands are caught before
                // the division, so infinity over infinity is 1 and not NaN.
                if (std::isnan (a) || std::isnan (b))           result = std::nan ("");
                else if (a == b)                                result = 1.0;
                else if (a == -b)                               result = -1.0;
                else if (std::isinf (b))                        result = sign (a, b) * 0.0;
                else                                            result = a / b;
                return true;

            // The remainder takes the sign of a: -7 % 3 is -1.
            case '%':   result = std::fmod (a, b); return true;
            case '^':   result = std::pow (a, b); return true;
            case '<':   result = truth (a < b); return true;
            case '>':   result = truth (a > b); return true;
            case '=':   result = truth (a == b); return true;
            case '&':   result = truth (isTrue (a) && isTrue (b)); return true;
            case '|':   result = truth (isTrue (a) || isTrue (b)); return true;
            default:    break;
        }

        if (op == code ('<', '='))  { result = truth (a <= b); return true; }
        if (op == code ('>', '='))  { result = truth (a >= b); return true; }
        // Written as a negation so that NaN, which equals nothing, makes "!=" true.
        if (op == code ('!', '='))  { result = truth (! (a == b)); return true; }

        // Reached by "!" between two operands, as in "2!3".
        return false;
    }

    // Reads a value with at most one "-" or "!" before it and moves i past it; on failure i stays
    // put. The sign binds before the operators, so "-2^2" is 4. "--3" fails, but "-(-3)" works
    // because the parenthesis is already a value.
    bool readOperand (const std::vector<Token>& tokens, size_t& i, double& value)
    {
        if (i >= tokens.size())
            return false;

        if (tokens[i].isValue)
        {
            value = tokens[i++].value;
            return true;
        }

        auto op = tokens[i].op;

        if ((op != '-' && op != '!') || i + 1 >= tokens.size() || ! tokens[i + 1].isValue)
            return false;

        auto v = tokens[i + 1].value;
        // NaN is not equal to 0, so "!" turns it into 0, in line with isTrue().
        value = op == '-' ? -v : truth (v == 0.0);
        i += 2;
        return true;
    }

    bool evaluate (const char* text, double x, double& out, int depth)
    {
        // The outermost text is level 0, so 64 nested parentheses pass and the 65th fails. The
        // bound keeps a long run of "(" from exhausting the stack.
        if (text == nullptr || depth > maxNestingDepth)
            return false;

        std::vector<Token> tokens;

        if (! tokenise (text, x, tokens, depth) || tokens.empty())
            return false;

        size_t i = 0;
        double result;

        if (! readOperand (tokens, i, result))
            return false;

        // After the first operand, operators and operands must alternate. "10-4/2" folds to 6,
        // then 6 / 2 = 3. Two values in a row fail, and so does an operator at the end, because
        // readOperand() finds nothing.
        while (i < tokens.size())
        {
            if (tokens[i].isValue)
                return false;

            auto op = tokens[i++].op;
            double operand;

            if (! readOperand (tokens, i, operand) || ! combine (result, op, operand, result))
                return false;
        }

        out = result;
        return true;
    }
}

bool evaluateExpression (const char* text, double x, double& out)
{
    return evaluate (text, x, out, 0);
}

} // namespace QORV
