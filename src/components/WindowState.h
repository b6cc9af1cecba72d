#pragma once

// How a form's window first shows: in its normal state, minimised or
// maximised.
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
