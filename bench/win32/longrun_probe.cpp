// The Win32 half of the long-run bench (longrun.py): starts a program in a
// folder and, on the commands that it reads from its standard input, one a
// line, samples the process from outside and answers its reports, printing
// one line of JSON for each.
//
//   longrun_probe PROGRAM.exe FOLDER
//
//   sample            the figures below
//   reports N EVERY   presses OK on the newest report as each comes, until N
//                     reports have been shown and dismissed; a sample every
//                     EVERY dismissals
//   answer            presses OK on the newest report, once
//   close             closes the main window; the exit code
//
// The figures, as far as Wine lets a Win32 program see them:
//   private     bytes of committed private memory (VirtualQueryEx over the
//               whole address space): Windows' "private bytes"
//   handles     the process's kernel handles by type, from the system's
//               handle list (NtQuerySystemInformation): Wine's
//               GetProcessHandleCount answers 0
//   gdi         the process's GDI objects by type, from its GDI handle table
//               (the PEB's GdiSharedHandleTable): Wine's GetGuiResources
//               answers 0
//   windows     its windows: top-level, their children, message-only
//   threads     its threads, from a Toolhelp32 snapshot
//   reports     its reports standing; shown and dismissed so far
#include <windows.h>
#include <winternl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

PROCESS_INFORMATION g_process {};
std::set<HWND> g_reportsSeen;
int g_shown = 0;
int g_dismissed = 0;

// The entries of SystemHandleInformation (16).
struct HandleEntry {
    ULONG processId;
    UCHAR typeIndex;
    UCHAR flags;
    USHORT value;
    PVOID object;
    ULONG access;
};
struct HandleList {
    ULONG count;
    HandleEntry handles[1];
};

// One entry of the GDI handle table that the PEB points to.
struct GdiEntry {
    UINT64 object;
    ULONG owner;
    UCHAR unique; // the type's extension; bit 7 marks a stock object
    UCHAR generation;
    UCHAR type;
    UCHAR flags;
    UINT64 user;
};
constexpr int GdiHandleCount = 0x10000;
constexpr SIZE_T PebGdiSharedHandleTable = 0xF8;

using QuerySystemInformation = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
using QueryObject = NTSTATUS(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
using QueryInformationProcess = NTSTATUS(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

template<typename F>
F Ntdll(const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("ntdll.dll"), name)));
}

// The names of the object types, by the index that the handle list gives.
std::map<int, std::string> TypeNames()
{
    std::map<int, std::string> names;
    std::vector<char> buffer(1 << 16);
    ULONG length = 0;
    // ObjectTypesInformation (3): a count, then OBJECT_TYPE_INFORMATION records.
    if (Ntdll<QueryObject>("NtQueryObject")(nullptr, 3, buffer.data(), static_cast<ULONG>(buffer.size()), &length) != 0)
        return names;
    const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
    const char* at = buffer.data() + sizeof(ULONG_PTR);
    for (ULONG i = 0; i < count; ++i) {
        const auto* name = reinterpret_cast<const UNICODE_STRING*>(at);
        char text[64] {};
        ::WideCharToMultiByte(CP_UTF8, 0, name->Buffer, name->Length / 2, text, sizeof text - 1, nullptr, nullptr);
        // The record is 104 bytes on 64-bit Windows, TypeIndex at offset 0x58;
        // Wine leaves it 0, and its handle list gives the place in this list.
        const int index = *reinterpret_cast<const UCHAR*>(at + 0x58);
        names[index ? index : static_cast<int>(i)] = text;
        const SIZE_T record = 0x68 + ((name->MaximumLength + sizeof(void*) - 1) & ~(sizeof(void*) - 1));
        at += record;
    }
    return names;
}

std::map<std::string, int> Handles()
{
    static const std::map<int, std::string> names = TypeNames();
    std::map<std::string, int> byType;
    std::vector<char> buffer(1 << 22);
    ULONG length = 0;
    if (Ntdll<QuerySystemInformation>("NtQuerySystemInformation")(16, buffer.data(),
                                                                   static_cast<ULONG>(buffer.size()), &length)
        != 0)
        return byType;
    const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
    for (ULONG i = 0; i < list->count; ++i) {
        const HandleEntry& entry = list->handles[i];
        if (entry.processId != g_process.dwProcessId)
            continue;
        const auto name = names.find(entry.typeIndex);
        ++byType[name != names.end() ? name->second : "type " + std::to_string(entry.typeIndex)];
    }
    return byType;
}

SIZE_T PrivateBytes()
{
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    const char* at = nullptr;
    while (::VirtualQueryEx(g_process.hProcess, at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    return total;
}

std::map<std::string, int> GdiObjects()
{
    std::map<std::string, int> byType;
    PROCESS_BASIC_INFORMATION basic {};
    if (Ntdll<QueryInformationProcess>("NtQueryInformationProcess")(g_process.hProcess, 0, &basic, sizeof basic,
                                                                    nullptr)
        != 0)
        return byType;
    UINT64 table = 0;
    SIZE_T read = 0;
    if (!::ReadProcessMemory(g_process.hProcess, static_cast<const char*>(static_cast<void*>(basic.PebBaseAddress))
                                 + PebGdiSharedHandleTable,
                             &table, sizeof table, &read)
        || !table)
        return byType;
    static std::vector<GdiEntry> entries(GdiHandleCount);
    if (!::ReadProcessMemory(g_process.hProcess, reinterpret_cast<const void*>(table), entries.data(),
                             entries.size() * sizeof(GdiEntry), &read))
        return byType;
    static const std::map<int, std::string> names { { 0x01, "DC" },     { 0x04, "region" }, { 0x05, "surface" }, { 0x08, "palette" },
                                                    { 0x09, "bitmap" }, { 0x0a, "font" },   { 0x10, "brush" },
                                                    { 0x30, "pen" },    { 0x50, "pen" },    { 0x41, "DC" } };
    for (const GdiEntry& entry : entries) {
        if (!entry.type || (entry.unique & 0x80))
            continue; // free, or a stock object that every process shares
        const auto name = names.find(entry.type);
        ++byType[name != names.end() ? name->second : "type " + std::to_string(entry.type)];
    }
    return byType;
}

std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> found;
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == g_process.dwProcessId)
                reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

int Windows()
{
    int count = 0;
    for (HWND window : TopLevelWindows()) {
        ++count;
        ::EnumChildWindows(
            window,
            [](HWND, LPARAM data) -> BOOL {
                ++*reinterpret_cast<int*>(data);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&count));
    }
    for (HWND window = ::FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); window;
         window = ::FindWindowExA(HWND_MESSAGE, window, nullptr, nullptr)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        count += owner == g_process.dwProcessId;
    }
    return count;
}

int Threads()
{
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    THREADENTRY32 entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == g_process.dwProcessId;
    ::CloseHandle(snapshot);
    return count;
}

bool IsReport(HWND window)
{
    char className[16] {};
    ::GetClassNameA(window, className, sizeof className);
    return std::strcmp(className, "#32770") == 0 && ::IsWindowVisible(window);
}

// Notes reports that came and went; the newest one standing, which is the
// one that takes input (the others are disabled while it stands).
HWND UpdateReports(int* standing)
{
    HWND newest = nullptr;
    int count = 0;
    for (HWND window : TopLevelWindows()) {
        if (!IsReport(window))
            continue;
        ++count;
        if (g_reportsSeen.insert(window).second)
            ++g_shown;
        if (::IsWindowEnabled(window))
            newest = window;
    }
    for (auto it = g_reportsSeen.begin(); it != g_reportsSeen.end();) {
        if (!::IsWindow(*it) || !IsReport(*it)) {
            ++g_dismissed;
            it = g_reportsSeen.erase(it);
        } else {
            ++it;
        }
    }
    if (standing)
        *standing = count;
    return newest;
}

void Answer(HWND report)
{
    if (const HWND ok = ::GetDlgItem(report, IDOK))
        ::PostMessageA(ok, BM_CLICK, 0, 0);
    else
        ::PostMessageA(report, WM_COMMAND, IDOK, 0);
}

std::string Json(const std::map<std::string, int>& counts)
{
    std::string text = "{";
    for (const auto& [name, count] : counts)
        text += (text.size() > 1 ? ", \"" : "\"") + name + "\": " + std::to_string(count);
    return text + "}";
}

void Sample()
{
    int standing = 0;
    UpdateReports(&standing);
    std::printf("{\"private\": %zu, \"handles\": %s, \"gdi\": %s, \"windows\": %d, \"threads\": %d, "
                "\"reports\": %d, \"shown\": %d, \"dismissed\": %d}\n",
                PrivateBytes(), Json(Handles()).c_str(), Json(GdiObjects()).c_str(), Windows(), Threads(), standing,
                g_shown, g_dismissed);
    std::fflush(stdout);
}

}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + std::string(argv[1]) + "\"";
    if (!::CreateProcessA(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, argv[2], &startup,
                          &g_process)) {
        std::printf("{\"error\": %lu}\n", ::GetLastError());
        return 1;
    }
    std::printf("{\"pid\": %lu}\n", g_process.dwProcessId);
    std::fflush(stdout);

    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        int count = 0;
        int every = 0;
        if (std::strncmp(line, "sample", 6) == 0) {
            Sample();
        } else if (std::sscanf(line, "reports %d %d", &count, &every) == 2) {
            const int until = g_dismissed + count;
            int next = g_dismissed;
            HWND answered = nullptr;
            ULONGLONG answeredAt = 0;
            while (g_dismissed < until) {
                if (g_dismissed >= next) {
                    Sample();
                    next += every;
                }
                const HWND newest = UpdateReports(nullptr);
                // Once each, and again should a press have gone unanswered.
                if (newest && (newest != answered || ::GetTickCount64() - answeredAt > 1000)) {
                    Answer(newest);
                    answered = newest;
                    answeredAt = ::GetTickCount64();
                }
                ::Sleep(1);
            }
            Sample();
        } else if (std::strncmp(line, "answer", 6) == 0) {
            const HWND newest = UpdateReports(nullptr);
            if (newest)
                Answer(newest);
            std::printf("{\"answered\": %d}\n", newest ? 1 : 0);
            std::fflush(stdout);
        } else if (std::strncmp(line, "close", 5) == 0) {
            for (HWND window : TopLevelWindows()) {
                char className[16] {};
                ::GetClassNameA(window, className, sizeof className);
                if (std::strcmp(className, "TForm1") == 0)
                    ::PostMessageA(window, WM_CLOSE, 0, 0);
            }
            DWORD code = 259;
            if (::WaitForSingleObject(g_process.hProcess, 10000) == WAIT_OBJECT_0)
                ::GetExitCodeProcess(g_process.hProcess, &code);
            std::printf("{\"exit\": %lu}\n", code);
            std::fflush(stdout);
            break;
        }
    }
    if (::WaitForSingleObject(g_process.hProcess, 0) == WAIT_TIMEOUT)
        ::TerminateProcess(g_process.hProcess, 255);
    return 0;
}
