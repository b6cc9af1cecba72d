/*
 * Turns a Qt key press into the form's own key and shift state, so that the window and its
 * controls can offer it to the form before Qt acts on it.
 */
#include "components/qt/DialogKeys.h"

#include <QKeyEvent>

namespace {

// Both Enter keys give Enter, and Backtab gives Tab; a key outside the list gives nothing, and the
// caller leaves it to Qt.
std::optional<TDialogKey> KeyOf(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return TDialogKey::Tab;
    case Qt::Key_Left: return TDialogKey::Left;
    case Qt::Key_Right: return TDialogKey::Right;
    case Qt::Key_Up: return TDialogKey::Up;
    case Qt::Key_Down: return TDialogKey::Down;
    case Qt::Key_Return:
    case Qt::Key_Enter: return TDialogKey::Enter;
    default: return std::nullopt;
    }
}

}

std::optional<TDialogKeyPress> DialogKeyOf(const QKeyEvent& event)
{
    const std::optional<TDialogKey> key = KeyOf(event.key());
    if (!key)
        return std::nullopt;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    TShiftState shift;
    // Qt reports Shift+Tab as a key of its own.
    shift.shift = modifiers.testFlag(Qt::ShiftModifier) || event.key() == Qt::Key_Backtab;
    shift.ctrl = modifiers.testFlag(Qt::ControlModifier);
    shift.alt = modifiers.testFlag(Qt::AltModifier);
    return TDialogKeyPress { *key, shift };
}

// Modifiers are not looked at, so Ctrl+Left counts as an arrow too.
bool IsArrowKey(const QKeyEvent& event)
{
    const int key = event.key();
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}
