#pragma once

// The arithmetic that fits a form laid out at one text size to another. It has
// no toolkit in it, so the rule can be checked on its own.

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// value * numerator / denominator, rounded to the nearest integer with halves
// rounded away from zero.
int MulDivRounded(int value, int numerator, int denominator);

// Scales a control's edges rather than its size: the right and bottom edges are
// scaled like the left and top ones, and the width and height follow from them.
// That keeps controls that touch at design time touching after scaling.
Bounds ScaleEdges(const Bounds& bounds, int numerator, int denominator);
