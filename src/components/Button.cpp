#include "components/Button.h"

TButton::TButton(TComponent& owner)
    : TButtonControl(owner)
{
    // Made only now, when the button is whole: the peer reports to it.
    m_peer = &MakeClickPeer<ButtonPeer>("TButton");
}

void TButton::ActiveChanged(bool active)
{
    m_peer->SetDefault(active);
}

bool TButton::EnterPressed()
{
    Press();
    return true;
}
