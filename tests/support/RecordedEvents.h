#pragma once

// What a control's peer reports, whatever its kind, for the tests that make
// peers of every kind a backend has.

#include "components/Peers.h"

class RecordedEvents final : public ClickEvents {
public:
    int focusReports = 0;
    void FocusReceived() override { ++focusReports; }
    // What a click does is each kind's own tests' business.
    void ClickReceived() override { }
};
