/*
 * Forms the window title from a program path, leaving character boundaries and lower case to the
 * given TextCase.
 */
#include "app/ApplicationTitle.h"

#include "app/ProgramFile.h"
#include "app/TextCase.h"

#include <algorithm>

std::string ApplicationTitle(std::string_view programPath, const TextCase& textCase)
{
    constexpr std::size_t MaxTitleLength = 255;

    const std::string fileName = FileNameOf(programPath);
    // With no dot, find gives npos and substr keeps the whole name.
    const std::string_view name = std::string_view(fileName).substr(0, fileName.find('.'));

    // substr throws past the end, so the length is capped.
    const std::size_t first = std::min(textCase.FirstCharacterLength(name), name.size());
    std::string title = std::string(name.substr(0, first)) + textCase.Lower(name.substr(first));
    // Cut at a character's end, never inside one.
    std::size_t length = 0;
    for (std::size_t characters = 0; characters < MaxTitleLength && length < title.size(); ++characters) {
        const std::size_t next = textCase.FirstCharacterLength(std::string_view(title).substr(length));
        // Counting at least one byte a round keeps a zero length from stalling the loop.
        length += std::max<std::size_t>(next, 1);
    }
    title.resize(std::min(length, title.size()));
    return title;
}
