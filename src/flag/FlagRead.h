#pragma once

// One read of the flag file, and how what it found is applied to the pair of
// buttons: the two halves of each tick of the poll, which runs the first on
// its worker's thread and the second on the main thread.

#include "flag/FlagReader.h"
#include "flag/InOutError.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>

// Anything the tick can switch on and off: the form's push buttons, or a test's
// stand-in. Setting the value a switch already has must change nothing.
template<typename T>
concept EnabledSwitch = requires(T& s, bool value) {
    { s.Enabled() } -> std::convertible_to<bool>;
    s.SetEnabled(value);
};

// What one read of the flag file found: the flag character, when the read
// got that far, and the code of the step that failed, or 0.
struct FlagRead {
    std::optional<unsigned char> flag;
    std::int32_t error = 0;
};

// The file's side of a tick: opens the file through a fresh reader, reads its
// first byte and closes it, taking the I/O result after each step. It touches
// nothing but the file and this thread's I/O result, so any thread may run it.
//
// Once opened, the file is closed on every path. When the read fails, its
// error is the one kept: a failure of the close that follows is dropped, so
// that it cannot surface in a later tick. A failed close keeps the flag read
// before it.
FlagRead ReadFlag(const std::string& fileName, FlagFiles& files = *SystemFlagFiles(),
                  FlagFiles::Requests& requests = UnwatchedRequests());

// The window's side of a tick: sets the pair from the flag, "1" enabling `one`
// and "0" enabling `zero`, `one` always first; any other byte leaves both
// alone. Then a failure raises its EInOutError; nothing is caught here.
template<EnabledSwitch Switch>
void ApplyFlag(const FlagRead& read, Switch& one, Switch& zero)
{
    if (read.flag == '1') {
        one.SetEnabled(true);
        zero.SetEnabled(false);
    } else if (read.flag == '0') {
        one.SetEnabled(false);
        zero.SetEnabled(true);
    }
    if (read.error != 0)
        throw EInOutError(read.error);
}

// The flag that the pair shows now, as ApplyFlag leaves it: "1" when only
// `one` is enabled, "0" when only `zero` is, and none while both are, as
// before any flag was applied.
template<EnabledSwitch Switch>
std::optional<unsigned char> ShownFlag(Switch& one, Switch& zero)
{
    if (one.Enabled() == zero.Enabled())
        return std::nullopt;
    return one.Enabled() ? '1' : '0';
}
