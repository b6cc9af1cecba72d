// Window texts on Win32 ANSI: the system's code page, where a character may
// take two bytes, and the system's lower case.
#include "app/TextCase.h"

#include <windows.h>

namespace {

class AnsiTextCase final : public TextCase {
public:
    std::size_t FirstCharacterLength(std::string_view text) const override
    {
        if (text.empty())
            return 0;
        const std::string copy(text);
        return static_cast<std::size_t>(::CharNextA(copy.c_str()) - copy.c_str());
    }

    std::string Lower(std::string_view text) const override
    {
        std::string lower(text);
        if (!lower.empty())
            ::CharLowerBuffA(lower.data(), static_cast<DWORD>(lower.size()));
        return lower;
    }
};

}

const TextCase& WindowTextCase()
{
    static const AnsiTextCase textCase;
    return textCase;
}
