#pragma once

// The kinds of control that a backend has, each with the maker of its peer,
// for the backend's CreateControlPeer (Peers.h). A backend keeps one list,
// ControlKinds<its form peer>, and each peer class adds itself to it with one
// line beside its definition:
//
//     const ControlKind<QtButtonPeer, QtFormPeer> buttonKind("TButton");
//
// The peer class names the events interface that it reports through
// (`using Events = ClickEvents;`) and is made from that and the form's peer
// of the backend. Everything a kind needs to be made is said here once: no
// kind casts the form's peer or its events itself.

#include "components/Exception.h"
#include "components/Peers.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

template<typename NativeForm>
class ControlKinds {
public:
    using Maker = std::unique_ptr<ControlPeer> (*)(ControlEvents& events, NativeForm& form);

    static void Add(const std::string& kind, Maker maker) { Makers()[kind] = maker; }

    static std::unique_ptr<ControlPeer> Make(const std::string& kind, ControlEvents& events, FormPeer& form)
    {
        const auto found = Makers().find(kind);
        if (found == Makers().end())
            throw Exception("No control of class " + kind + " on this window system");
        // Every form peer of the backend is of its one kind.
        return found->second(events, static_cast<NativeForm&>(form));
    }

    // The names of every kind, in the order of their names.
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& [name, maker] : Makers())
            names.push_back(name);
        return names;
    }

private:
    // Filled while the program's static objects are made, before main().
    static std::map<std::string, Maker>& Makers()
    {
        static std::map<std::string, Maker> makers;
        return makers;
    }
};

template<typename Peer, typename NativeForm>
class ControlKind {
public:
    explicit ControlKind(const std::string& kind)
    {
        ControlKinds<NativeForm>::Add(kind, [](ControlEvents& events, NativeForm& form) -> std::unique_ptr<ControlPeer> {
            // The component of a kind reports through the kind's events.
            return std::make_unique<Peer>(dynamic_cast<typename Peer::Events&>(events), form);
        });
    }
};
