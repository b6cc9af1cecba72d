#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How the window system's texts are spelt: where a text's first character
// ends, and what lower case is. Linux window texts are UTF-8; Win32 ANSI ones
// take the system's code page.
class TextCase {
public:
    virtual ~TextCase() = default;
    // The bytes of the first character; 0 for an empty text.
    virtual std::size_t FirstCharacterLength(std::string_view text) const = 0;
    virtual std::string Lower(std::string_view text) const = 0;
};

// The platform's own.
const TextCase& WindowTextCase();
