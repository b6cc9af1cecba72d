#pragma once

#include <string>

// A form's font as its description gives it. A negative height is the height
// of the characters without internal leading, in pixels; a positive one
// includes the leading.
struct TFont {
    std::string name = "MS Sans Serif";
    int height = -11;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    friend bool operator==(const TFont&, const TFont&) = default;
};
