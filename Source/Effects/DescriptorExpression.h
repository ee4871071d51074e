#pragma once

namespace QORV
{

/** Evaluates a number written in a parameter descriptor: an arithmetic text
    over double values with the one variable x (lower case), the constants
    %epsf, %epsd, %eps, %e and %pi, parentheses, calls of the functions exp,
    exp2, exp10, log, log2, log10, the (inverse, hyperbolic) trigonometric
    functions and sqrt, unary - and !, and the two-operand operators
    + - * / % ^ < <= > >= = != & |.

    Operators have no precedence and are applied strictly from left to right
    (2+3*4 is 20); the descriptor texts are written for that. "*" and "/" keep
    the results those texts were written against: 0/0 and a/a are 1, a/-a is -1,
    a product or quotient with an infinity takes its sign from the rule
    (b > 0 ? 1 : -1) * (a >= 0 ? 1 : -1).

    Returns true and writes out when the whole text is valid; otherwise returns
    false and leaves out untouched. Never throws; nesting deeper than
    maxNestingDepth fails. Keeps no state between calls. */
bool evaluateExpression (const char* text, double x, double& out);

/** How deeply parentheses and function arguments may nest. */
constexpr int maxNestingDepth = 64;

} // namespace QORV
