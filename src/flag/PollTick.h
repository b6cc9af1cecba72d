#pragma once

#include "flag/FlagReader.h"

#include <concepts>
#include <string>

// Anything the tick can switch on and off: the form's push buttons, or a test's
// stand-in. Setting the value a switch already has must change nothing.
template<typename T>
concept EnabledSwitch = requires(T& s, bool value) {
    { s.Enabled() } -> std::convertible_to<bool>;
    s.SetEnabled(value);
};

// One poll of the flag file: reads its first byte through a fresh reader and
// sets the pair from it, "1" enabling `one` and "0" enabling `zero`; any other
// byte leaves both alone. `one` is always set before `zero`.
//
// Failures surface as EInOutError from the I/O check after each step; nothing is
// caught here. Once opened, the file is closed before the tick ends on every
// path. When the read fails, its error is the one raised: a failure of the
// close that follows is dropped, so that it cannot surface in a later tick.
template<EnabledSwitch Switch>
void PollTick(const std::string& fileName, Switch& one, Switch& zero, FlagFiles& files = SystemFlagFiles())
{
    TFlagReader reader(files);
    reader.AssignName(fileName);
    reader.OpenForInput();
    IOCheck();

    // Should the read fail, the reader closes the file as the error leaves the
    // tick, and drops any failure of that close.
    const unsigned char flag = reader.ReadChar();
    IOCheck();

    if (flag == '1') {
        one.SetEnabled(true);
        zero.SetEnabled(false);
    } else if (flag == '0') {
        one.SetEnabled(false);
        zero.SetEnabled(true);
    }

    reader.Close();
    IOCheck();
}
