/*
 * Holds one replaceable predicate for the whole program; while it is empty, forms take input.
 */
#include "components/InputGate.h"

#include <utility>

namespace {

std::function<bool()>& Gate()
{
    static std::function<bool()> gate;
    return gate;
}

}

void SetInputGate(std::function<bool()> formsTakeInput)
{
    Gate() = std::move(formsTakeInput);
}

bool FormsTakeInput()
{
    const auto& gate = Gate();
    return !gate || gate();
}
