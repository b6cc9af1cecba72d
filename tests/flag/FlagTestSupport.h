#pragma once

// What the flag tests share: an indicator stand-in that journals every switch,
// and a way to run one tick and capture how it ended.

#include "FakeBackend.h"
#include "components/Worker.h"
#include "flag/FlagPoll.h"
#include "flag/FlagReader.h"
#include "flag/InOutError.h"
#include "flag/FlagRead.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The calls that reached the two indicators, in the order they came.
using SwitchJournal = std::vector<std::string>;

// A stand-in for an indicator button: it stores the value and writes each
// SetEnabled call into the journal it shares with its partner, so the order of
// Button1 and Button2 can be seen.
class RecordingSwitch {
public:
    RecordingSwitch(std::string name, bool enabled, SwitchJournal& journal)
        : m_name(std::move(name)), m_enabled(enabled), m_journal(journal) { }

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value)
    {
        m_journal.push_back(m_name + (value ? "=on" : "=off"));
        m_enabled = value;
    }

private:
    std::string m_name;
    bool m_enabled;
    SwitchJournal& m_journal;
};

// Button1 and Button2, started from a state written as "on,on", "on,off" or
// "off,on" (Button1 first), the form the tables use.
struct IndicatorPair {
    explicit IndicatorPair(const std::string& state)
        : one("Button1", state.rfind("on,", 0) == 0, journal)
        , zero("Button2", state.size() >= 2 && state.compare(state.size() - 2, 2, "on") == 0, journal)
    {
    }

    std::string State() const
    {
        return std::string(one.Enabled() ? "on" : "off") + "," + (zero.Enabled() ? "on" : "off");
    }

    SwitchJournal journal;
    RecordingSwitch one;
    RecordingSwitch zero;
};

// How one tick ended: code 0 and no message when it raised nothing.
struct TickOutcome {
    std::int32_t code = 0;
    std::string message;
    SwitchJournal calls;
    std::string state;
};

// One tick as the program runs it, over `files`: the poll starts the read on
// a worker, and once the read is over its reply, if it handed one back, is
// taken and applied here, as the next tick would take it.
inline TickOutcome RunTick(IndicatorPair& pair, FlagFiles& files = *SystemFlagFiles())
{
    TickOutcome outcome;
    const auto raising = [&outcome](const std::function<void()>& step) {
        try {
            step();
        } catch (const EInOutError& error) {
            outcome.code = error.ErrorCode();
            outcome.message = error.Message();
        }
    };
    TComponent owner(nullptr);
    TWorker& worker = owner.CreateComponent<TWorker>();
    {
        // The seam is the caller's, and the read is over before this returns.
        const std::shared_ptr<FlagFiles> seam(std::shared_ptr<FlagFiles>(), &files);
        TFlagPoll poll(
            worker, "Name.dat", [&pair] { return ShownFlag(pair.one, pair.zero); },
            [&pair](const FlagRead& read) { ApplyFlag(read, pair.one, pair.zero); }, seam);
        raising([&] { poll.Tick(); });
        AwaitIdle(worker);
        if (const TWorker::Reply reply = worker.TakeReply())
            raising(reply);
    }
    outcome.calls = pair.journal;
    outcome.state = pair.State();
    return outcome;
}

// What ReadFlag, the worker's side of a tick, leaves pending on the thread
// that runs it; it must leave nothing.
inline std::int32_t PendingAfterReadFlag(FlagFiles& files = *SystemFlagFiles())
{
    ReadFlag("Name.dat", files);
    return PendingIOResult();
}

// What a tick that read `outcome` ('1', '0', or anything else for "no change")
// leaves the pair showing, from `prior`.
inline std::string ExpectedState(char outcome, const std::string& prior)
{
    if (outcome == '1')
        return "on,off";
    if (outcome == '0')
        return "off,on";
    return prior;
}

// The calls that such a tick makes, in their order. A flag that the pair
// shows already is not handed back by the read at all, unless with a failure.
inline SwitchJournal ExpectedCalls(char outcome, const std::string& prior, bool failed = false)
{
    if (!failed && ExpectedState(outcome, prior) == prior)
        return {};
    if (outcome == '1')
        return { "Button1=on", "Button2=off" };
    if (outcome == '0')
        return { "Button1=off", "Button2=on" };
    return {};
}

// Takes whatever failure an earlier step left pending, without raising it.
inline void ClearPendingIOResult()
{
    try {
        IOCheck();
    } catch (const EInOutError&) {
    }
}

// Enough ticks for a descriptor or handle left open by each to show.
inline constexpr int ManyTicks = 200;

// Runs `ticks` ticks from "on,on" and counts those that did not end with
// `code` (0: without a failure).
inline int TicksEndingOtherwise(int ticks, std::int32_t code)
{
    int others = 0;
    for (int i = 0; i < ticks; ++i) {
        IndicatorPair pair("on,on");
        if (RunTick(pair).code != code)
            ++others;
    }
    return others;
}

// Reads the flag character through a fresh reader, checking every step.
inline int ReadFlagCharacter()
{
    TFlagReader reader;
    reader.AssignName("Name.dat");
    reader.OpenForInput();
    IOCheck();
    const int read = reader.ReadChar();
    IOCheck();
    reader.Close();
    IOCheck();
    return read;
}
