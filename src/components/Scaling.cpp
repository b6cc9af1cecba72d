/*
 * Scales in 64 bits on magnitudes and puts the sign back last, so halves round alike on both sides
 * of zero.
 */
#include "components/Scaling.h"

#include <cstdint>

int MulDivRounded(int value, int numerator, int denominator)
{
    const std::int64_t product = std::int64_t(value) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t magnitude = product < 0 ? -product : product;
    const std::int64_t divisor = denominator < 0 ? -std::int64_t(denominator) : denominator;
    // For -5 * 1 / 2 this is (10 + 2) / 4 = 3, returned as -3. The denominator must not be zero.
    const std::int64_t rounded = (2 * magnitude + divisor) / (2 * divisor);
    return static_cast<int>(negative ? -rounded : rounded);
}

// Left 3 and width 5 at 3/2 give edges 5 and 12, so width 7.
Bounds ScaleEdges(const Bounds& bounds, int numerator, int denominator)
{
    const int left = MulDivRounded(bounds.left, numerator, denominator);
    const int top = MulDivRounded(bounds.top, numerator, denominator);
    return {
        left,
        top,
        MulDivRounded(bounds.Right(), numerator, denominator) - left,
        MulDivRounded(bounds.Bottom(), numerator, denominator) - top,
    };
}
