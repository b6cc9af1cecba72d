// Window texts on Linux are UTF-8, and lower case is Unicode's.
#include "app/TextCase.h"

#include <QString>

namespace {

class Utf8TextCase final : public TextCase {
public:
    std::size_t FirstCharacterLength(std::string_view text) const override
    {
        if (text.empty())
            return 0;
        // A lead byte and the continuation bytes (10xxxxxx) that follow it.
        std::size_t length = 1;
        while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            ++length;
        return length;
    }

    std::string Lower(std::string_view text) const override
    {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
    }
};

}

const TextCase& WindowTextCase()
{
    static const Utf8TextCase textCase;
    return textCase;
}
