#pragma once

// The keys that move the focus between a form's controls or press one, as a
// backend reports them to its form before anything else sees them.
enum class TDialogKey { Tab, Left, Right, Up, Down, Enter };

struct TShiftState {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// One press of such a key, with the modifiers held.
struct TDialogKeyPress {
    TDialogKey key = TDialogKey::Tab;
    TShiftState shift;
};
