// flagwatch.exe with Name.dat on a share that stops answering, seen from the
// Win32 side. The share is the tests' own file system (tests/support/stallfs.py),
// mounted on the Linux side around this program (its path in
// FLAGWATCH_STALLFS) and seen here through drive Z:, as a mapped network
// drive would be. Its control file stalls the read of Name.dat and gives its
// counters. During a stall the window keeps answering, ends at
// once with 0 when closed, reports each tick that finds the read still waiting
// as I/O error 121, and piles up no further open; once the share answers
// again the buttons follow the file.
#include "Win32Driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A tick comes once a second; a stalled step is met by the next one.
constexpr auto StallMetLimit = 3s;
// A stall is reported by the first tick that finds a step waiting for 1.75 s,
// the second after the read began, and not before: a tick before that finds
// it waiting for a second or less. The step is seen waiting here a moment
// after it began.
constexpr auto ReportLimit = 5s;
constexpr auto ReportEarliest = 1650ms;
// Long enough for several ticks to find the read still waiting.
constexpr auto LongStall = 6s;
constexpr auto CloseLimit = 1s;
// A person acts about once a second.
constexpr auto UserPace = 1s;
// Two ticks.
constexpr auto FollowLimit = 2s;
// What Windows itself gives a program that does not answer a message.
constexpr UINT AnswerLimitMs = 1000;

const std::string StallReport = "I/O error 121.";
const std::string Title = "flagwatch";

bool Enabled(HWND window) { return ::IsWindowEnabled(window); }

// The mount and its control file.
class Share {
public:
    Share()
    {
        char unixPath[MAX_PATH] {};
        if (::GetEnvironmentVariableA("FLAGWATCH_STALLFS", unixPath, sizeof unixPath) == 0)
            return;
        // Drive Z: is the Linux side's root.
        std::string path = std::string("Z:") + unixPath;
        for (char& c : path)
            if (c == '/')
                c = '\\';
        m_path = path;
    }

    bool Mounted() const { return !m_path.empty() && fs::exists(m_path / "stallfs.ctl"); }
    const fs::path& Path() const { return m_path; }

    bool Command(const std::string& line)
    {
        const HANDLE control = ::CreateFileA((m_path / "stallfs.ctl").string().c_str(), GENERIC_WRITE, 0, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (control == INVALID_HANDLE_VALUE)
            return false;
        const std::string text = line + "\n";
        DWORD written = 0;
        const bool done = ::WriteFile(control, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)
            && written == text.size();
        ::CloseHandle(control);
        return done;
    }

    // The counters, "name value" a line; a missing one reads as -1.
    std::map<std::string, long> Counters()
    {
        std::map<std::string, long> counters;
        const HANDLE control = ::CreateFileA((m_path / "stallfs.ctl").string().c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (control == INVALID_HANDLE_VALUE)
            return counters;
        char text[1024] {};
        DWORD read = 0;
        ::ReadFile(control, text, sizeof text - 1, &read, nullptr);
        ::CloseHandle(control);
        std::string all(text, read);
        for (std::size_t start = 0; start < all.size();) {
            std::size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            const std::string line = all.substr(start, end - start);
            const std::size_t space = line.find(' ');
            if (space != std::string::npos)
                counters[line.substr(0, space)] = std::strtol(line.c_str() + space + 1, nullptr, 10);
            start = end + 1;
        }
        return counters;
    }

    long Counter(const std::string& name)
    {
        const auto counters = Counters();
        const auto found = counters.find(name);
        return found == counters.end() ? -1 : found->second;
    }

private:
    fs::path m_path;
};

// Lets the share answer again when a test ends, however it ends, before the
// program is ended: the next test starts on a share that answers.
class ReleaseAtEnd {
public:
    explicit ReleaseAtEnd(Share& share) : m_share(share) { }
    ~ReleaseAtEnd() { m_share.Command("release"); }
    ReleaseAtEnd(const ReleaseAtEnd&) = delete;
    ReleaseAtEnd& operator=(const ReleaseAtEnd&) = delete;

private:
    Share& m_share;
};

// Whether the window's thread answers a message within the limit, as a
// screen reader asking for a control's text needs it to; `text` gets what
// it answered.
bool Answers(HWND window, std::string& text)
{
    char buffer[256] {};
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                               SMTO_ABORTIFHUNG, AnswerLimitMs, &length))
        return false;
    text.assign(buffer, length);
    return true;
}

std::string Caption(HWND window)
{
    char text[256] {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

bool StallReportStands(Flagwatch& fw)
{
    for (HWND report : fw.Reports())
        if (Flagwatch::ReportText(report) == StallReport && Caption(report) == Title)
            return true;
    return false;
}

std::string DescribeReports(Flagwatch& fw)
{
    std::string all;
    for (HWND report : fw.Reports())
        all += " [\"" + Caption(report) + "\": \"" + Flagwatch::ReportText(report) + "\"]";
    return all.empty() ? " none" : all;
}

// The session's end, as the system sends it at log-off. True when every
// window agreed within the limit.
bool EndSession(const Flagwatch& fw)
{
    bool agreed = true;
    const std::vector<HWND> windows = TopLevelWindowsOf(fw.ProcessId());
    for (HWND window : windows) {
        DWORD_PTR answer = 0;
        agreed = ::SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                                       AnswerLimitMs, &answer)
            && answer != 0 && agreed;
    }
    for (HWND window : windows)
        ::PostMessageA(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    return agreed;
}

class ShareStall : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_share.Mounted()) << "no stalling file system at " << m_share.Path().string()
                                       << " (FLAGWATCH_STALLFS; run through stallfs.py around)";
        ASSERT_TRUE(m_share.Command("release"));
        ASSERT_TRUE(m_share.Command("flag 1"));
    }

    // Stalls the step and waits until a tick of the program waits in it.
    // The counters from before the stall are returned.
    std::map<std::string, long> Stall(const std::string& step)
    {
        auto before = m_share.Counters();
        EXPECT_TRUE(m_share.Command("stall " + step));
        EXPECT_TRUE(WaitFor([&] { return m_share.Counter(step + "s_waiting") >= 1; }, StallMetLimit))
            << "no tick waits in the stalled " << step;
        return before;
    }

    Share m_share;
};

TEST_P(ShareStall, IsReportedWhileTheWindowAnswers)
{
    const std::string step = GetParam();
    Flagwatch fw({ .flag = std::nullopt, .directory = m_share.Path() });
    ReleaseAtEnd release(m_share);
    const HWND main = fw.MainWindow();
    const HWND one = fw.Button("1");
    const HWND zero = fw.Button("0");
    ASSERT_TRUE(main && one && zero) << fw.State();
    ASSERT_TRUE(WaitFor([&] { return Enabled(one) && !Enabled(zero); }, 5s));

    const auto began = std::chrono::steady_clock::now();
    const auto before = Stall(step);
    const auto met = std::chrono::steady_clock::now();

    std::string text;
    EXPECT_TRUE(Answers(one, text)) << "the button does not answer during the stall";
    EXPECT_EQ(text, "1");
    EXPECT_TRUE(Enabled(one) && !Enabled(zero));

    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        began + ReportLimit - std::chrono::steady_clock::now());
    EXPECT_TRUE(WaitFor([&] { return StallReportStands(fw); }, std::max(left, 0ms)))
        << "no report \"" << StallReport << "\" captioned \"" << Title << "\" within 5 s of the stall; reports:"
        << DescribeReports(fw);
    const auto reported = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - met);
    EXPECT_GE(reported, ReportEarliest) << "the stall was reported " << reported.count()
                                        << " ms after a read was seen waiting in it";

    // Tick after tick finds the step still waiting; none of them starts
    // another open.
    std::this_thread::sleep_until(began + LongStall);
    const auto during = m_share.Counters();
    EXPECT_EQ(during.at("most_" + step + "s_waiting"), 1) << "the most " << step << "s waiting at once";
    EXPECT_LE(during.at("opens") - before.at("opens"), 1) << "opens of Name.dat during a 6 s stall";

    ASSERT_TRUE(m_share.Command("flag 0"));
    ASSERT_TRUE(m_share.Command("release"));
    EXPECT_TRUE(WaitFor([&] { return !Enabled(one) && Enabled(zero); }, FollowLimit))
        << "the buttons did not follow the file within two ticks of the share answering again";
    // And the ticks after it read afresh.
    ASSERT_TRUE(m_share.Command("flag 1"));
    EXPECT_TRUE(WaitFor([&] { return Enabled(one) && !Enabled(zero); }, FollowLimit))
        << "the buttons did not follow the next change of the file within two ticks";

    // The end of the session during a stall, reports standing.
    Stall(step);
    EXPECT_TRUE(EndSession(fw)) << "the program did not agree to end the session";
    EXPECT_EQ(fw.WaitExit(CloseLimit), std::optional<DWORD>(0)) << fw.State();
}

enum class Close { CloseBox, TaskBarEntry };

TEST_P(ShareStall, TheWindowClosesDuringIt)
{
    const std::string step = GetParam();
    for (const auto& [how, close] : { std::pair { "close box", Close::CloseBox },
                                      std::pair { "task-bar entry's Close", Close::TaskBarEntry } }) {
        SCOPED_TRACE(how);
        Flagwatch fw({ .flag = std::nullopt, .directory = m_share.Path() });
        ReleaseAtEnd release(m_share);
        const HWND main = fw.MainWindow();
        ASSERT_NE(main, nullptr) << fw.State();
        ASSERT_TRUE(WaitFor([&] { return Enabled(fw.Button("1")); }, 5s));
        Stall(step);
        if (close == Close::CloseBox)
            ::PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            ::PostMessageA(fw.ApplicationWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_EQ(fw.WaitExit(CloseLimit), std::optional<DWORD>(0)) << fw.State();
    }
}

// The share stopped answering, and a report of it comes every second, up to
// three. The person, acting about once a second, closes flagwatch from its
// task-bar entry: that first Close ends it.
TEST_P(ShareStall, TheTaskBarEntrysCloseEndsItWhileTheStallIsReported)
{
    const std::string step = GetParam();
    Flagwatch fw({ .flag = std::nullopt, .directory = m_share.Path() });
    ReleaseAtEnd release(m_share);
    ASSERT_NE(fw.MainWindow(), nullptr) << fw.State();
    ASSERT_TRUE(WaitFor([&] { return Enabled(fw.Button("1")); }, 5s));
    const auto began = std::chrono::steady_clock::now();
    Stall(step);
    const auto stallReports = [&] {
        std::size_t count = 0;
        for (HWND report : fw.Reports())
            count += Flagwatch::ReportText(report) == StallReport;
        return count;
    };
    ASSERT_TRUE(WaitFor([&] { return stallReports() >= 3; }, ReportLimit + 2 * FollowLimit))
        << "reports:" << DescribeReports(fw);
    std::this_thread::sleep_for(UserPace);
    const auto closed = std::chrono::steady_clock::now();
    // As the shell posts the entry's Close.
    ::PostMessageA(fw.ApplicationWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(fw.WaitExit(CloseLimit), std::optional<DWORD>(0)) << fw.State();
    const auto ms = [](auto d) { return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); };
    std::printf("timing: stalled %s, three reports %lld ms into the stall: %lld ms from the close to the end\n",
                step.c_str(), ms(closed - began - UserPace), ms(std::chrono::steady_clock::now() - closed));
}

// Only the read is stalled here. Under Wine, the Wine server opens files for
// every program of the session: an open that waits holds up the whole
// session, this test program included, whatever flagwatch.exe does.
INSTANTIATE_TEST_SUITE_P(Steps, ShareStall, ::testing::Values("read"),
                         [](const auto& info) { return info.param; });

}
