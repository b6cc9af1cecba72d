// The Win32 peers of the controls in real windows, in this process: what
// every kind of control shares, checked on each kind that the backend has, so
// that a new kind is checked here from the start. The kinds' own tests go
// here too.
#include "RecordedEvents.h"
#include "TestForms.h"
#include "components/ControlKinds.h"
#include "components/win32/Win32ControlPeer.h"
#include "components/win32/Win32FormPeer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A click as the control's window gets it from the mouse, in the middle of it.
void Click(HWND window)
{
    RECT client {};
    ::GetClientRect(window, &client);
    const LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
    ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    ::SendMessageA(window, WM_LBUTTONUP, 0, middle);
}

class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_form.Show();
        ASSERT_TRUE(::IsWindowVisible(WindowOf(m_form.Peer())));
    }

    TComponent m_owner { nullptr };
    TPairForm& m_form = m_owner.CreateComponent<TPairForm>();
};

TEST_F(Controls, EveryKindReportsTheFocusAndCarriesOutTheSharedState)
{
    const std::vector<std::string> kinds = ControlKinds<Win32FormPeer>::Names();
    ASSERT_NE(std::ranges::find(kinds, "TButton"), kinds.end());
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        RecordedEvents events;
        std::unique_ptr<ControlPeer> peer = CreateControlPeer(kind, events, m_form.Peer());
        const HWND window = dynamic_cast<Win32ControlPeer&>(*peer).Handle();
        EXPECT_EQ(::GetParent(window), WindowOf(m_form.Peer()));
        peer->SetBounds({ 100, 10, 75, 25 });
        RECT place {};
        ::GetWindowRect(window, &place);
        ::MapWindowPoints(nullptr, WindowOf(m_form.Peer()), reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, 100);
        EXPECT_EQ(place.right - place.left, 75);

        // The user clicks it: it takes the focus, and says so.
        Click(window);
        EXPECT_EQ(::GetFocus(), window);
        EXPECT_EQ(events.focusReports, 1) << "the focus taken, and not reported";

        peer->SetEnabled(false);
        EXPECT_FALSE(::IsWindowEnabled(window));
        peer->SetVisible(false);
        EXPECT_FALSE(::IsWindowVisible(window));
        peer.reset();
        EXPECT_FALSE(::IsWindow(window)) << "the window outlives its peer";
    }
}

}
