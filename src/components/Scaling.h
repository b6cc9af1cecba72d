#pragma once

// The arithmetic that fits a form laid out at one text size to another. It has
// no toolkit in it, so the rule can be checked on its own.

#include "components/Bounds.h"

// value * numerator / denominator, rounded to the nearest integer with halves
// rounded away from zero.
int MulDivRounded(int value, int numerator, int denominator);

// Scales a control's edges rather than its size: the right and bottom edges are
// scaled like the left and top ones, and the width and height follow from them.
// That keeps controls that touch at design time touching after scaling.
Bounds ScaleEdges(const Bounds& bounds, int numerator, int denominator);
