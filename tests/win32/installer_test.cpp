// The installer of flagwatch.exe, as a Windows user meets it: made by CPack
// beforehand (the win32_installer_package test), run silently for the
// current user and for all users with a chosen watched folder, and read
// back with the system's own interfaces: the files, the Start-menu shortcut
// through IShellLink, the entry in the list of installed programs in the
// registry, the program started from that shortcut, a second install, an
// install while flagwatch runs, and the silent uninstall.
#include "Win32Driver.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr auto TickLimit = 5s;
constexpr wchar_t UninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

fs::path Installer() { return BesideThisProgram(FLAGWATCH_INSTALLER); }

std::wstring Lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// Windows compares paths without regard to case.
bool SamePath(const fs::path& a, const fs::path& b)
{
    return Lower(a.lexically_normal().wstring()) == Lower(b.lexically_normal().wstring());
}

std::string Narrow(const std::wstring& text) { return fs::path(text).string(); }

fs::path KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    fs::path found;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path)))
        found = path;
    ::CoTaskMemFree(path);
    return found;
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteAll(const fs::path& file, const std::string& content)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

std::set<std::wstring> FilesIn(const fs::path& folder)
{
    std::set<std::wstring> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.insert(entry.path().filename().wstring());
    return names;
}

// Runs a command line and waits until it and every process that it started
// have ended (an uninstaller runs on from a copy of itself). The exit code
// is the first process's.
std::optional<DWORD> RunAndWait(std::wstring commandLine, std::chrono::milliseconds limit = 60s)
{
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!job
        || !::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                             &startup, &process)) {
        if (job)
            ::CloseHandle(job);
        return std::nullopt;
    }
    ::AssignProcessToJobObject(job, process.hProcess);
    ::ResumeThread(process.hThread);
    ::CloseHandle(process.hThread);
    std::optional<DWORD> code = ExitCodeWithin(process.hProcess, limit);
    if (code) {
        const bool allEnded = WaitFor(
            [&] {
                JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting {};
                return ::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                                   sizeof accounting, nullptr)
                    && accounting.ActiveProcesses == 0;
            },
            limit);
        if (!allEnded)
            code.reset();
    }
    ::CloseHandle(process.hProcess);
    ::CloseHandle(job);
    return code;
}

// A control's text as another program reads it: GetWindowText does not ask
// another program's controls, and the texts hold paths.
std::wstring InstallerText(HWND control)
{
    wchar_t text[4096] {};
    ::SendMessageTimeoutW(control, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return text;
}

// Runs a command line as a script would: it waits for the process that it
// starts, and for nothing that process starts in turn.
std::optional<DWORD> RunAsAScriptWould(std::wstring commandLine, std::chrono::milliseconds limit = 60s)
{
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return std::nullopt;
    ::CloseHandle(process.hThread);
    const std::optional<DWORD> code = ExitCodeWithin(process.hProcess, limit);
    ::CloseHandle(process.hProcess);
    return code;
}

// The files that the system deletes at its next start, as MoveFileEx with
// MOVEFILE_DELAY_UNTIL_REBOOT queues them.
std::wstring QueuedForRestart()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ,
                        &key)
        != ERROR_SUCCESS)
        return {};
    std::vector<wchar_t> data(32768);
    DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    std::wstring queued;
    if (::RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                           &size)
        == ERROR_SUCCESS)
        queued.assign(data.data(), size / sizeof(wchar_t));
    ::RegCloseKey(key);
    return queued;
}

std::wstring Quoted(const fs::path& path) { return L"\"" + path.wstring() + L"\""; }

// The values of one entry in the list of installed programs.
struct Entry {
    bool exists = false;
    std::map<std::wstring, std::wstring> strings;
    std::map<std::wstring, DWORD> numbers;
};

// A string value of an entry, "(none)" when it has none.
std::wstring Value(const Entry& entry, const wchar_t* name)
{
    const auto found = entry.strings.find(name);
    return found == entry.strings.end() ? L"(none)" : found->second;
}

DWORD Number(const Entry& entry, const wchar_t* name)
{
    const auto found = entry.numbers.find(name);
    return found == entry.numbers.end() ? 0xFFFFFFFF : found->second;
}

Entry ReadEntry(HKEY root, const std::wstring& name)
{
    Entry entry;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, (std::wstring(UninstallKey) + L"\\" + name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return entry;
    entry.exists = true;
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256];
        DWORD nameLength = 256;
        DWORD type = 0;
        BYTE data[4096];
        DWORD size = sizeof data;
        if (::RegEnumValueW(key, index, valueName, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        if (type == REG_SZ || type == REG_EXPAND_SZ)
            entry.strings[valueName] = reinterpret_cast<const wchar_t*>(data);
        else if (type == REG_DWORD)
            entry.numbers[valueName] = *reinterpret_cast<const DWORD*>(data);
    }
    ::RegCloseKey(key);
    return entry;
}

// The entries of either scope that a user would see as "flagwatch".
int EntriesShownAsFlagwatch()
{
    int found = 0;
    for (HKEY root : { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE }) {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(root, UninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            DWORD length = 256;
            if (::RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            const Entry entry = ReadEntry(root, name);
            const auto shown = entry.strings.find(L"DisplayName");
            if (shown != entry.strings.end() && Lower(shown->second).find(L"flagwatch") != std::wstring::npos)
                ++found;
        }
        ::RegCloseKey(key);
    }
    return found;
}

// A shortcut as the shell reads it.
struct Shortcut {
    bool loaded = false;
    std::wstring target;
    std::wstring arguments;
    std::wstring workingDirectory;
    std::wstring iconPath;
    int iconIndex = -1;
    int showCommand = 0;
};

Shortcut ReadShortcut(const fs::path& file)
{
    Shortcut shortcut;
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))))
        return shortcut;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        if (SUCCEEDED(persist->Load(file.wstring().c_str(), STGM_READ))) {
            shortcut.loaded = true;
            wchar_t text[MAX_PATH * 2] {};
            link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
            shortcut.target = text;
            text[0] = L'\0';
            link->GetArguments(text, MAX_PATH * 2);
            shortcut.arguments = text;
            text[0] = L'\0';
            link->GetWorkingDirectory(text, MAX_PATH * 2);
            shortcut.workingDirectory = text;
            text[0] = L'\0';
            link->GetIconLocation(text, MAX_PATH * 2, &shortcut.iconIndex);
            shortcut.iconPath = text;
            link->GetShowCmd(&shortcut.showCommand);
        }
        persist->Release();
    }
    link->Release();
    return shortcut;
}

// A string of a file's version resource, in its first language.
std::wstring VersionString(const fs::path& file, const std::wstring& name)
{
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.wstring().c_str(), &ignored);
    if (size == 0)
        return {};
    std::vector<BYTE> data(size);
    if (!::GetFileVersionInfoW(file.wstring().c_str(), 0, size, data.data()))
        return {};
    struct Translation {
        WORD language;
        WORD codePage;
    }* translation = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length)
        || length < sizeof(Translation))
        return {};
    wchar_t path[128];
    swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage,
             name.c_str());
    wchar_t* value = nullptr;
    if (!::VerQueryValueW(data.data(), path, reinterpret_cast<void**>(&value), &length) || length == 0)
        return {};
    return value;
}

// The images of a program file's first icon (RT_GROUP_ICON 14, its RT_ICON 3),
// the one that the shell shows.
std::vector<std::string> FirstIconImages(const fs::path& file)
{
    std::vector<std::string> images;
    const HMODULE module
        = ::LoadLibraryExW(file.wstring().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return images;
    const auto resource = [&](LPCWSTR name, LPCWSTR type) {
        const HRSRC found = ::FindResourceW(module, name, type);
        const HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
        return loaded ? std::string(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found))
                      : std::string();
    };
    std::wstring first;
    ::EnumResourceNamesW(
        module, MAKEINTRESOURCEW(14),
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
            auto& result = *reinterpret_cast<std::wstring*>(found);
            result = IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name;
            return FALSE;
        },
        reinterpret_cast<LONG_PTR>(&first));
    if (!first.empty()) {
        const std::string group = resource(first.c_str(), MAKEINTRESOURCEW(14));
        // GRPICONDIR: three WORDs, then 14-byte entries whose last WORD is the icon's id.
        if (group.size() >= 6) {
            const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
            for (WORD i = 0; i < count && 6u + 14u * (i + 1u) <= group.size(); ++i) {
                const WORD id = *reinterpret_cast<const WORD*>(group.data() + 6 + 14 * i + 12);
                images.push_back(resource(MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3)));
            }
        }
    }
    ::FreeLibrary(module);
    return images;
}

void ExpectVersionAndIcon(const fs::path& file)
{
    SCOPED_TRACE(file.string());
    EXPECT_EQ(VersionString(file, L"ProductName"), L"flagwatch");
    EXPECT_EQ(Narrow(VersionString(file, L"ProductVersion")), FLAGWATCH_VERSION);
    EXPECT_EQ(Narrow(VersionString(file, L"FileVersion")), FLAGWATCH_VERSION);
    EXPECT_EQ(VersionString(file, L"CompanyName"), L"The flagwatch developers");
    EXPECT_FALSE(VersionString(file, L"FileDescription").empty());
    const std::vector<std::string> program = FirstIconImages(BesideThisProgram("flagwatch.exe"));
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(FirstIconImages(file), program) << "not flagwatch.exe's MAINICON";
}

// Where each scope puts things, and the name that its entry and shortcuts
// have: with both installed, the user tells them apart by it.
struct Scope {
    const char* name;
    const wchar_t* option;
    HKEY root;
    HKEY otherRoot;
    const wchar_t* shownAs;
};

const Scope CurrentUser { "current_user", L"/CurrentUser", HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
                          L"flagwatch (User)" };
const Scope AllUsers { "all_users", L"/AllUsers", HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, L"flagwatch" };

void PrintTo(const Scope& scope, std::ostream* out) { *out << scope.name; }

fs::path ProgramFolder(const Scope& scope)
{
    if (scope.root == HKEY_LOCAL_MACHINE)
        return KnownFolder(FOLDERID_ProgramFiles) / L"flagwatch";
    fs::path programs = KnownFolder(FOLDERID_UserProgramFiles);
    if (programs.empty())
        programs = KnownFolder(FOLDERID_LocalAppData) / L"Programs";
    return programs / L"flagwatch";
}

// The shortcuts to flagwatch that an install may make.
enum class Place { StartMenu, Startup, Desktop };

fs::path ShortcutFile(const Scope& scope, Place place = Place::StartMenu)
{
    const bool all = scope.root == HKEY_LOCAL_MACHINE;
    const KNOWNFOLDERID& folder = place == Place::StartMenu ? (all ? FOLDERID_CommonPrograms : FOLDERID_Programs)
        : place == Place::Startup                           ? (all ? FOLDERID_CommonStartup : FOLDERID_Startup)
                                                            : (all ? FOLDERID_PublicDesktop : FOLDERID_Desktop);
    return KnownFolder(folder) / (std::wstring(scope.shownAs) + L".lnk");
}

// A shortcut that starts the installed flagwatch.exe in the watched folder,
// with its icon, as the Start menu's does.
void ExpectShortcutToFlagwatch(const fs::path& file, const fs::path& program, const fs::path& watched)
{
    SCOPED_TRACE(file.string());
    const Shortcut shortcut = ReadShortcut(file);
    ASSERT_TRUE(shortcut.loaded) << "no shortcut";
    EXPECT_TRUE(SamePath(shortcut.target, program / L"flagwatch.exe")) << Narrow(shortcut.target);
    EXPECT_EQ(shortcut.arguments, L"");
    EXPECT_TRUE(SamePath(shortcut.workingDirectory, watched)) << Narrow(shortcut.workingDirectory);
    EXPECT_TRUE(SamePath(shortcut.iconPath, program / L"flagwatch.exe")) << Narrow(shortcut.iconPath);
    EXPECT_EQ(shortcut.iconIndex, 0);
    EXPECT_EQ(shortcut.showCommand, SW_SHOWNORMAL);
}

// A scratch folder for one test, with a space in its name, gone afterwards;
// in %TEMP% unless another folder is given.
class ScratchFolder {
public:
    explicit ScratchFolder(const fs::path& in = fs::temp_directory_path())
        : m_path(in / ("flagwatch installer " + std::to_string(::GetCurrentProcessId())))
    {
        fs::create_directories(m_path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// flagwatch.exe as the shell starts it from a shortcut.
class StartedFromShortcut {
public:
    // The one that something else started, once its window is there.
    explicit StartedFromShortcut(const fs::path& program) { AwaitMainWindow(program); }
    explicit StartedFromShortcut(const fs::path& shortcut, const fs::path& program)
    {
        SHELLEXECUTEINFOW info {};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        const std::wstring file = shortcut.wstring();
        info.lpFile = file.c_str();
        info.nShow = SW_SHOWNORMAL;
        if (!::ShellExecuteExW(&info))
            return;
        m_process = info.hProcess;
        AwaitMainWindow(program);
    }
    ~StartedFromShortcut()
    {
        if (m_process) {
            if (::WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(m_process, 255);
                ::WaitForSingleObject(m_process, 5000);
            }
            ::CloseHandle(m_process);
        }
    }
    HWND MainWindow() const { return m_main; }
    DWORD ProcessId() const { return m_process ? ::GetProcessId(m_process) : 0; }
    // Its reports: message boxes, dialogs of class "#32770".
    std::vector<HWND> Reports() const
    {
        std::vector<HWND> reports;
        for (HWND window : TopLevelWindowsOf(ProcessId()))
            if (Describe(window).className == "#32770")
                reports.push_back(window);
        return reports;
    }
    HWND Button(const std::string& caption) const
    {
        for (HWND child : ChildWindowsOf(m_main))
            if (const WindowInfo info = Describe(child); info.className == "Button" && info.text == caption)
                return child;
        return nullptr;
    }
    std::optional<DWORD> Close()
    {
        ::PostMessageA(m_main, WM_CLOSE, 0, 0);
        return m_process ? ExitCodeWithin(m_process, 10s) : std::nullopt;
    }

private:
    // Waits for the program's main window. The shell may start it through
    // another process: the program's own window tells which one it is. Its
    // main window stands before the buttons in it: the start is over once
    // the program waits for input.
    void AwaitMainWindow(const fs::path& program)
    {
        WaitFor(
            [&] {
                m_main = FindMainWindowOf(program);
                return m_main != nullptr;
            },
            20s);
        DWORD processId = 0;
        if (m_main)
            ::GetWindowThreadProcessId(m_main, &processId);
        if (m_main && (!m_process || ::GetProcessId(m_process) != processId)) {
            if (m_process)
                ::CloseHandle(m_process);
            m_process = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE,
                                      processId);
        }
        if (m_main && m_process)
            ::WaitForInputIdle(m_process, 20000);
    }

    static HWND FindMainWindowOf(const fs::path& program)
    {
        struct Search {
            fs::path program;
            HWND found = nullptr;
        } search { program };
        ::EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(data);
                if (Describe(window).className != "TForm1")
                    return TRUE;
                DWORD processId = 0;
                ::GetWindowThreadProcessId(window, &processId);
                const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
                wchar_t path[MAX_PATH] {};
                DWORD size = MAX_PATH;
                const bool named = process && ::QueryFullProcessImageNameW(process, 0, path, &size);
                if (process)
                    ::CloseHandle(process);
                if (named && SamePath(path, s.program))
                    s.found = window;
                return s.found == nullptr;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    HANDLE m_process = nullptr;
    HWND m_main = nullptr;
};

// Whatever a failed test left installed goes when it ends, so that the next
// one starts clean.
class UninstallAfterwards {
public:
    explicit UninstallAfterwards(HKEY root) : m_root(root) { }
    ~UninstallAfterwards()
    {
        const Entry entry = ReadEntry(m_root, L"flagwatch");
        if (entry.exists && entry.strings.count(L"QuietUninstallString"))
            RunAndWait(entry.strings.at(L"QuietUninstallString"));
    }

private:
    HKEY m_root;
};

class Installing : public ::testing::TestWithParam<Scope> {
protected:
    void SetUp() override
    {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        m_uninstall = std::make_unique<UninstallAfterwards>(GetParam().root);
    }
    void TearDown() override
    {
        m_uninstall.reset();
        ::CoUninitialize();
    }

    std::optional<DWORD> Install(const std::wstring& options)
    {
        return RunAndWait(Quoted(Installer()) + L" /S " + GetParam().option + L" " + options);
    }

private:
    std::unique_ptr<UninstallAfterwards> m_uninstall;
};

TEST(InstallerFile, CarriesTheVersionAndTheProgramsIcon)
{
    ASSERT_TRUE(fs::exists(Installer())) << Installer().string() << ": run the win32_installer_package test first";
    ExpectVersionAndIcon(Installer());
}

TEST_P(Installing, SilentlyWithAChosenFolderThenAgainThenRemoved)
{
    const Scope& scope = GetParam();
    ASSERT_TRUE(fs::exists(Installer())) << Installer().string();
    ASSERT_FALSE(ReadEntry(scope.root, L"flagwatch").exists) << "installed before the test";
    ScratchFolder scratch;
    // Not there yet: the installer makes it.
    const fs::path watched = scratch.Path() / L"watched folder";
    const fs::path program = ProgramFolder(scope);
    const fs::path shortcutFile = ShortcutFile(scope);

    ASSERT_EQ(Install(Quoted(L"/StartIn=" + watched.wstring())), std::optional<DWORD>(0));

    // The files: the program, its README and licence, the uninstaller.
    EXPECT_EQ(FilesIn(program),
              (std::set<std::wstring> { L"flagwatch.exe", L"LICENSE.txt", L"README.txt", L"Uninstall.exe" }));
    EXPECT_EQ(ReadAll(program / L"flagwatch.exe"), ReadAll(BesideThisProgram("flagwatch.exe")));
    EXPECT_TRUE(fs::is_directory(watched));
    ExpectVersionAndIcon(program / L"Uninstall.exe");

    // The shortcut, as the shell reads it; none at sign-in or on the desktop
    // unless asked for.
    ExpectShortcutToFlagwatch(shortcutFile, program, watched);
    EXPECT_FALSE(fs::exists(ShortcutFile(scope, Place::Startup)));
    EXPECT_FALSE(fs::exists(ShortcutFile(scope, Place::Desktop)));

    // The entry in the list of installed programs, in this scope's key only.
    const Entry entry = ReadEntry(scope.root, L"flagwatch");
    ASSERT_TRUE(entry.exists);
    EXPECT_FALSE(ReadEntry(scope.otherRoot, L"flagwatch").exists);
    const std::wstring uninstaller = Quoted(program / L"Uninstall.exe");
    EXPECT_EQ(Value(entry, L"DisplayName"), scope.shownAs);
    EXPECT_EQ(Narrow(Value(entry, L"DisplayVersion")), FLAGWATCH_VERSION);
    EXPECT_EQ(Value(entry, L"Publisher"), L"The flagwatch developers");
    EXPECT_EQ(Lower(Value(entry, L"DisplayIcon")), Lower((program / L"flagwatch.exe").wstring() + L",0"));
    EXPECT_TRUE(SamePath(Value(entry, L"InstallLocation"), program));
    EXPECT_EQ(Lower(Value(entry, L"UninstallString")), Lower(uninstaller + L" " + scope.option));
    // It runs the uninstaller quietly; what else it does shows when it runs.
    EXPECT_NE(Lower(Value(entry, L"QuietUninstallString")).find(Lower(uninstaller + L" " + scope.option + L" /S")),
              std::wstring::npos)
        << Narrow(Value(entry, L"QuietUninstallString"));
    EXPECT_EQ(Number(entry, L"NoModify"), 1u);
    EXPECT_EQ(Number(entry, L"NoRepair"), 1u);
    std::uintmax_t bytes = 0;
    for (const auto& file : fs::directory_iterator(program))
        bytes += file.file_size();
    // In whole KiB, as the list shows it.
    EXPECT_EQ(Number(entry, L"EstimatedSize"), bytes / 1024);
    EXPECT_EQ(EntriesShownAsFlagwatch(), 1);

    // The installer made the folder, and a Name.dat in it for the first start.
    EXPECT_EQ(FilesIn(watched), std::set<std::wstring> { L"Name.dat" });
    EXPECT_EQ(ReadAll(watched / L"Name.dat"), "0");

    // Started from the shortcut, it follows Name.dat in the chosen folder.
    {
        StartedFromShortcut fw(shortcutFile, program / L"flagwatch.exe");
        ASSERT_NE(fw.MainWindow(), nullptr) << "no flagwatch window from the shortcut";
        const HWND one = fw.Button("1");
        const HWND zero = fw.Button("0");
        ASSERT_TRUE(one && zero);
        EXPECT_TRUE(WaitFor([&] { return !::IsWindowEnabled(one) && ::IsWindowEnabled(zero); }, TickLimit));
        WriteAll(watched / L"Name.dat", "1");
        EXPECT_TRUE(WaitFor([&] { return ::IsWindowEnabled(one) && !::IsWindowEnabled(zero); }, TickLimit));

        // While it runs, neither installing nor uninstalling changes anything:
        // both stop, saying so, with exit code 2.
        EXPECT_EQ(Install(L""), std::optional<DWORD>(2));
        EXPECT_EQ(RunAndWait(Quoted(program / L"Uninstall.exe") + L" /S " + scope.option + L" _?="
                             + program.wstring()),
                  std::optional<DWORD>(2));
        EXPECT_EQ(RunAsAScriptWould(Value(entry, L"QuietUninstallString")), std::optional<DWORD>(2));
        EXPECT_EQ(FilesIn(program).size(), 4u);
        EXPECT_TRUE(ReadShortcut(shortcutFile).loaded);
        EXPECT_EQ(ReadEntry(scope.root, L"flagwatch").strings, entry.strings);
        EXPECT_TRUE(::IsWindowEnabled(one));
        EXPECT_EQ(fw.Close(), std::optional<DWORD>(0));
    }

    // Installed again, without naming the folder: the same place, the same
    // watched folder, one entry.
    ASSERT_EQ(Install(L""), std::optional<DWORD>(0));
    EXPECT_EQ(EntriesShownAsFlagwatch(), 1);
    EXPECT_EQ(ReadEntry(scope.root, L"flagwatch").strings, entry.strings);
    EXPECT_EQ(FilesIn(program).size(), 4u);
    EXPECT_TRUE(SamePath(ReadShortcut(shortcutFile).workingDirectory, watched));

    // Removed with the entry's quiet uninstall command, run as a script runs
    // it: once it returns nothing of flagwatch stays, nothing is left in
    // %TEMP% or for the next restart, and the watched folder's Name.dat is
    // as it was.
    WriteAll(watched / L"Name.dat", "1\r\n");
    const auto written = fs::last_write_time(watched / L"Name.dat");
    const std::set<std::wstring> temporary = FilesIn(fs::temp_directory_path());
    const std::wstring queued = QueuedForRestart();
    ASSERT_EQ(RunAsAScriptWould(Value(entry, L"QuietUninstallString")), std::optional<DWORD>(0));
    EXPECT_FALSE(fs::exists(program)) << "left: " << FilesIn(program).size() << " files";
    EXPECT_FALSE(fs::exists(shortcutFile));
    EXPECT_EQ(FilesIn(fs::temp_directory_path()), temporary);
    EXPECT_EQ(QueuedForRestart(), queued);
    EXPECT_FALSE(ReadEntry(scope.root, L"flagwatch").exists);
    EXPECT_EQ(EntriesShownAsFlagwatch(), 0);
    EXPECT_EQ(FilesIn(watched), std::set<std::wstring> { L"Name.dat" });
    EXPECT_EQ(ReadAll(watched / L"Name.dat"), "1\r\n");
    EXPECT_EQ(fs::last_write_time(watched / L"Name.dat"), written);
}

TEST_P(Installing, WithoutAFolderWatchesOneInTheProfile)
{
    const Scope& scope = GetParam();
    // The user's own profile; for all users, the public profile that each of them can reach.
    wchar_t profile[MAX_PATH] {};
    ::GetEnvironmentVariableW(scope.root == HKEY_LOCAL_MACHINE ? L"PUBLIC" : L"USERPROFILE", profile, MAX_PATH);
    ASSERT_NE(profile[0], L'\0');
    const fs::path expected = fs::path(profile) / L"flagwatch";
    const bool existed = fs::exists(expected);

    ASSERT_EQ(Install(L""), std::optional<DWORD>(0));
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_TRUE(SamePath(ReadShortcut(ShortcutFile(scope)).workingDirectory, expected));
    EXPECT_TRUE(SamePath(Value(ReadEntry(scope.root, L"flagwatch"), L"StartIn"), expected));

    ASSERT_EQ(RunAndWait(Value(ReadEntry(scope.root, L"flagwatch"), L"QuietUninstallString")), std::optional<DWORD>(0));
    EXPECT_TRUE(fs::is_directory(expected)) << "the uninstaller removed the watched folder";
    if (!existed) {
        EXPECT_EQ(ReadAll(expected / L"Name.dat"), "0");
        std::error_code ignored;
        fs::remove_all(expected, ignored);
    }
}

TEST_P(Installing, AnOlderVersionDoesNotReplaceANewerOneSilently)
{
    const Scope& scope = GetParam();
    ScratchFolder scratch;
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(scope.root, (std::wstring(UninstallKey) + L"\\flagwatch").c_str(), 0, nullptr, 0,
                                KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring newer = L"99.0";
    const std::wstring location = scratch.Path().wstring();
    ::RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(newer.c_str()),
                     static_cast<DWORD>((newer.size() + 1) * sizeof(wchar_t)));
    ::RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                     static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);

    EXPECT_EQ(Install(Quoted(L"/StartIn=" + (scratch.Path() / L"watched").wstring())), std::optional<DWORD>(2));
    EXPECT_EQ(FilesIn(scratch.Path()).size(), 0u);
    EXPECT_FALSE(fs::exists(ShortcutFile(scope)));
    EXPECT_EQ(ReadEntry(scope.root, L"flagwatch").strings.size(), 2u);
    ::RegDeleteKeyW(scope.root, (std::wstring(UninstallKey) + L"\\flagwatch").c_str());
}

TEST_P(Installing, RefusesAFolderThatIsNotAFullPath)
{
    EXPECT_EQ(Install(L"/StartIn=flags"), std::optional<DWORD>(2));
    EXPECT_FALSE(ReadEntry(GetParam().root, L"flagwatch").exists);
    EXPECT_FALSE(fs::exists(ShortcutFile(GetParam())));
}

// The first start shows the flag: a watched folder that the installer makes
// gets a Name.dat holding 0, unless the user said no. A folder that was
// there is the user's, and nothing is written into it.
struct FirstFlagCase {
    const char* name;
    const char* before;  // nullptr: no folder; "": an empty folder; else its Name.dat
    const wchar_t* options;
    const char* after;  // nullptr: no Name.dat
};

TEST_P(Installing, PutsANameDatOnlyIntoAFolderItMakes)
{
    const FirstFlagCase cases[] = {
        { "new folder", nullptr, L"", "0" },
        { "new folder, declined", nullptr, L"/NoNameDat", nullptr },
        { "empty folder", "", L"", nullptr },
        { "folder with a flag", "1\r\n", L"", "1\r\n" },
    };
    for (const FirstFlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const fs::path watched = scratch.Path() / L"flags";
        if (c.before) {
            fs::create_directories(watched);
            if (*c.before)
                WriteAll(watched / L"Name.dat", c.before);
        }
        ASSERT_EQ(Install(Quoted(L"/StartIn=" + watched.wstring()) + L" " + c.options), std::optional<DWORD>(0));
        if (c.after)
            EXPECT_EQ(ReadAll(watched / L"Name.dat"), c.after);
        else
            EXPECT_FALSE(fs::exists(watched / L"Name.dat"));
        // The uninstaller leaves it, whoever wrote it.
        ASSERT_EQ(RunAndWait(Value(ReadEntry(GetParam().root, L"flagwatch"), L"QuietUninstallString")),
                  std::optional<DWORD>(0));
        EXPECT_EQ(fs::exists(watched / L"Name.dat"), c.after != nullptr);
    }
}

// The shortcuts at sign-in and on the desktop, made when asked for, kept by
// an install over them unless it says otherwise, removed by the uninstaller.
TEST_P(Installing, StartsAtSignInAndFromTheDesktopWhenAsked)
{
    const Scope& scope = GetParam();
    ScratchFolder scratch;
    const fs::path watched = scratch.Path() / L"flags";
    const fs::path program = ProgramFolder(scope);
    const std::wstring folder = Quoted(L"/StartIn=" + watched.wstring());
    const struct {
        const wchar_t* options;
        bool atSignIn;
        bool onDesktop;
    } installs[] = {
        { L"/StartAtSignIn", true, false },
        { L"/DesktopShortcut", true, true },  // the earlier one's stays
        { L"", true, true },
        { L"/StartAtSignIn=0", false, true },
        { L"/DesktopShortcut=0 /StartAtSignIn=1", true, false },
    };
    for (const auto& install : installs) {
        SCOPED_TRACE(Narrow(install.options));
        ASSERT_EQ(Install(folder + L" " + install.options), std::optional<DWORD>(0));
        ExpectShortcutToFlagwatch(ShortcutFile(scope), program, watched);
        if (install.atSignIn)
            ExpectShortcutToFlagwatch(ShortcutFile(scope, Place::Startup), program, watched);
        else
            EXPECT_FALSE(fs::exists(ShortcutFile(scope, Place::Startup)));
        if (install.onDesktop)
            ExpectShortcutToFlagwatch(ShortcutFile(scope, Place::Desktop), program, watched);
        else
            EXPECT_FALSE(fs::exists(ShortcutFile(scope, Place::Desktop)));
    }
    ASSERT_EQ(Install(folder + L" /DesktopShortcut"), std::optional<DWORD>(0));
    ASSERT_EQ(RunAndWait(Value(ReadEntry(scope.root, L"flagwatch"), L"QuietUninstallString")), std::optional<DWORD>(0));
    for (Place place : { Place::StartMenu, Place::Startup, Place::Desktop })
        EXPECT_FALSE(fs::exists(ShortcutFile(scope, place))) << ShortcutFile(scope, place).string();
}

// Both scopes installed side by side: two entries and two Start-menu
// shortcuts, each with its own name, each removed by its own uninstaller.
TEST(InstallingBothScopes, TellsThemApart)
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        ScratchFolder scratch;
        UninstallAfterwards uninstallMine(CurrentUser.root);
        UninstallAfterwards uninstallAll(AllUsers.root);
        for (const Scope* scope : { &AllUsers, &CurrentUser })
            ASSERT_EQ(RunAndWait(Quoted(Installer()) + L" /S " + scope->option + L" "
                                 + Quoted(L"/StartIn=" + (scratch.Path() / scope->name).wstring())),
                      std::optional<DWORD>(0));
        EXPECT_EQ(EntriesShownAsFlagwatch(), 2);
        std::set<std::wstring> names;
        for (const Scope* scope : { &AllUsers, &CurrentUser }) {
            SCOPED_TRACE(scope->name);
            const Entry entry = ReadEntry(scope->root, L"flagwatch");
            EXPECT_EQ(Value(entry, L"DisplayName"), scope->shownAs);
            names.insert(Value(entry, L"DisplayName"));
            ExpectShortcutToFlagwatch(ShortcutFile(*scope), ProgramFolder(*scope), scratch.Path() / scope->name);
        }
        EXPECT_EQ(names.size(), 2u);
        ASSERT_EQ(RunAndWait(Value(ReadEntry(CurrentUser.root, L"flagwatch"), L"QuietUninstallString")),
                  std::optional<DWORD>(0));
        EXPECT_FALSE(fs::exists(ShortcutFile(CurrentUser)));
        EXPECT_TRUE(fs::exists(ShortcutFile(AllUsers)));
        EXPECT_EQ(EntriesShownAsFlagwatch(), 1);
    }
    ::CoUninitialize();
}

// A visible control of a window whose text holds `part`, of the class given.
HWND ControlWithText(HWND window, const char* className, const std::wstring& part)
{
    for (HWND child : ChildWindowsOf(window))
        if (::IsWindowVisible(child) && Describe(child).className == className
            && InstallerText(child).find(part) != std::wstring::npos)
            return child;
    return nullptr;
}

// The texts of a page that a user reads, one after the other.
std::wstring PageText(HWND main)
{
    std::wstring text;
    for (HWND child : ChildWindowsOf(main))
        if (::IsWindowVisible(child) && Describe(child).className == "Static")
            text += InstallerText(child) + L"\n";
    return text;
}

// What the screen shows in a rectangle, as 0x00RRGGBB from the top row down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

Picture FromBitmap(HDC dc, HBITMAP bitmap, int width, int height)
{
    return Picture { width, height, BitmapPixels(dc, bitmap, width, height) };
}

Picture ScreenPicture(const RECT& rect)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT);
    ::SelectObject(memory, old);
    Picture picture = FromBitmap(memory, bitmap, width, height);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return picture;
}

Picture PictureFile(const fs::path& file)
{
    const auto bitmap = static_cast<HBITMAP>(
        ::LoadImageW(nullptr, file.wstring().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!bitmap)
        return {};
    BITMAP shape {};
    ::GetObjectW(bitmap, sizeof shape, &shape);
    const HDC screen = ::GetDC(nullptr);
    Picture picture = FromBitmap(screen, bitmap, shape.bmWidth, shape.bmHeight);
    ::ReleaseDC(nullptr, screen);
    ::DeleteObject(bitmap);
    return picture;
}

// Kept in build-windows/test-artifacts/ as NAME.bmp, to be looked at.
void Keep(const Picture& picture, const std::string& name)
{
    const fs::path folder = BesideThisProgram("test-artifacts");
    fs::create_directories(folder);
    BITMAPINFOHEADER info {};
    info.biSize = sizeof info;
    info.biWidth = picture.width;
    info.biHeight = -picture.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    const auto bytes = static_cast<DWORD>(picture.pixels.size() * 4);
    BITMAPFILEHEADER file {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + bytes;
    std::ofstream out(folder / (name + ".bmp"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(reinterpret_cast<const char*>(picture.pixels.data()), bytes);
}

// A window as the screen shows it, kept under `name`, once it has painted.
Picture KeepScreenshot(HWND window, const std::string& name)
{
    ::Sleep(500);
    RECT rect {};
    ::GetWindowRect(window, &rect);
    Picture picture = ScreenPicture(rect);
    Keep(picture, name);
    return picture;
}

// The share of the shown picture's pixels that are, within a little, those
// of `expected` stretched to its size.
double Likeness(const Picture& shown, const Picture& expected)
{
    if (shown.pixels.empty() || expected.pixels.empty())
        return 0;
    std::size_t alike = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const std::uint32_t a = shown.pixels[static_cast<std::size_t>(y) * shown.width + x];
            const std::uint32_t b = expected.pixels[static_cast<std::size_t>(y * expected.height / shown.height)
                                                        * expected.width
                                                    + x * expected.width / shown.width];
            bool same = true;
            for (int shift : { 0, 8, 16 })
                same = same && std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) <= 24;
            alike += same;
        }
    return double(alike) / shown.pixels.size();
}

// Whether a process runs with an elevated token; nothing when it cannot be told.
std::optional<bool> Elevated(DWORD processId)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    HANDLE token = nullptr;
    std::optional<bool> elevated;
    if (process && ::OpenProcessToken(process, TOKEN_QUERY, &token)) {
        TOKEN_ELEVATION elevation {};
        DWORD size = 0;
        if (::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size))
            elevated = elevation.TokenIsElevated != 0;
        ::CloseHandle(token);
    }
    if (process)
        ::CloseHandle(process);
    return elevated;
}

// The process that started another one; 0 when it cannot be told.
DWORD ParentOf(DWORD processId)
{
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    DWORD parent = 0;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    for (bool more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == processId)
            parent = entry.th32ParentProcessID;
    ::CloseHandle(snapshot);
    return parent;
}

// The desktop's shell, which runs as the signed-in user.
DWORD ShellProcess()
{
    DWORD processId = 0;
    ::GetWindowThreadProcessId(::GetShellWindow() ? ::GetShellWindow() : ::GetDesktopWindow(), &processId);
    return processId;
}

// The names from the root down to the item selected in another process's
// tree view: its items' texts are read through that process's memory.
std::vector<std::wstring> SelectedTreePath(HWND tree)
{
    std::vector<std::wstring> names;
    DWORD processId = 0;
    ::GetWindowThreadProcessId(tree, &processId);
    const HANDLE process
        = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process)
        return names;
    constexpr int Length = 260;
    auto* remote = static_cast<char*>(
        ::VirtualAllocEx(process, nullptr, sizeof(TVITEMW) + Length * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
    auto item = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    while (remote && item) {
        TVITEMW request {};
        request.mask = TVIF_TEXT;
        request.hItem = item;
        request.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
        request.cchTextMax = Length;
        wchar_t text[Length] {};
        if (!::WriteProcessMemory(process, remote, &request, sizeof request, nullptr)
            || !::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote))
            || !::ReadProcessMemory(process, remote + sizeof(TVITEMW), text, sizeof text - sizeof(wchar_t), nullptr))
            break;
        names.insert(names.begin(), text);
        item = reinterpret_cast<HTREEITEM>(
            ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
    }
    if (remote)
        ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    ::CloseHandle(process);
    return names;
}

// The installer with its pages, as a user goes through them: the pages'
// windows are read and their buttons pressed as a click would.
class InstallerWindows {
public:
    explicit InstallerWindows(std::wstring commandLine)
    {
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &m_process))
            ::CloseHandle(m_process.hThread);
        else
            m_process = {};
    }
    ~InstallerWindows()
    {
        if (m_process.hProcess) {
            if (::WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
                ::TerminateProcess(m_process.hProcess, 255);
            ::CloseHandle(m_process.hProcess);
        }
    }
    bool Started() const { return m_process.hProcess != nullptr; }
    bool Ended() const { return ::WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0; }
    std::optional<DWORD> ExitCode(std::chrono::milliseconds limit = 20s) const
    {
        return ExitCodeWithin(m_process.hProcess, limit);
    }

    // The installer's own window, which holds the page and the buttons.
    HWND Main() const
    {
        for (HWND window : TopLevelWindowsOf(m_process.dwProcessId))
            if (Describe(window).visible && ::GetDlgItem(window, HeaderTitle))
                return window;
        return nullptr;
    }
    // A message box of the installer: a dialog with a Retry button.
    HWND MessageBoxWindow() const
    {
        for (HWND window : TopLevelWindowsOf(m_process.dwProcessId))
            if (Describe(window).visible && ::GetDlgItem(window, IDRETRY))
                return window;
        return nullptr;
    }
    static std::string Header(HWND main) { return Describe(::GetDlgItem(main, HeaderTitle)).text; }
    static std::string NextText(HWND main) { return Describe(::GetDlgItem(main, IDOK)).text; }
    static HWND FieldOfPage(HWND main)
    {
        for (HWND child : ChildWindowsOf(main))
            if (Describe(child).className == "Edit" && ::IsWindowVisible(child))
                return child;
        return nullptr;
    }
    // An edit control's text: GetWindowText does not ask another program's controls.
    static std::wstring Text(HWND control)
    {
        wchar_t text[MAX_PATH * 2] {};
        ::SendMessageW(control, WM_GETTEXT, MAX_PATH * 2, reinterpret_cast<LPARAM>(text));
        return text;
    }
    static void Press(HWND dialog, int button) { ::PostMessageA(::GetDlgItem(dialog, button), BM_CLICK, 0, 0); }
    static void Click(HWND control) { ::PostMessageA(control, BM_CLICK, 0, 0); }
    static bool Checked(HWND box) { return ::SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

    DWORD ProcessId() const { return m_process.dwProcessId; }
    // Another dialog of the installer over its window: a message box or the
    // folder dialog.
    HWND OtherDialog() const
    {
        for (HWND window : TopLevelWindowsOf(m_process.dwProcessId))
            if (const WindowInfo info = Describe(window);
                info.visible && info.className == "#32770" && !::GetDlgItem(window, HeaderTitle))
                return window;
        return nullptr;
    }
    // The page once `shown` finds it, within 20 s; then the installer's
    // window, else nothing.
    HWND WaitForPage(const std::function<bool(HWND)>& shown) const
    {
        HWND found = nullptr;
        WaitFor(
            [&] {
                const HWND main = Main();
                found = main && ::IsWindowEnabled(::GetDlgItem(main, IDOK)) && shown(main) ? main : nullptr;
                return found != nullptr;
            },
            20s);
        return found;
    }

private:
    // The title in the Modern UI's header.
    static constexpr int HeaderTitle = 1037;
    PROCESS_INFORMATION m_process {};
};

TEST(InstallerPages, AskForTheWatchedFolderAndWaitWhileFlagwatchRuns)
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ScratchFolder scratch;
    const Scope& scope = CurrentUser;
    const fs::path program = ProgramFolder(scope);
    const fs::path watched = scratch.Path() / L"watched";
    const fs::path chosen = scratch.Path() / L"chosen on the page";
    UninstallAfterwards uninstall(scope.root);
    ASSERT_EQ(RunAndWait(Quoted(Installer()) + L" /S /CurrentUser " + Quoted(L"/StartIn=" + watched.wstring())),
              std::optional<DWORD>(0));
    WriteAll(watched / L"Name.dat", "1");
    auto fw = std::make_unique<StartedFromShortcut>(ShortcutFile(scope), program / L"flagwatch.exe");
    ASSERT_NE(fw->MainWindow(), nullptr);

    InstallerWindows installer(Quoted(Installer()) + L" /CurrentUser");
    ASSERT_TRUE(installer.Started());
    std::set<std::string> headers;
    std::wstring offeredFolder;
    std::string warning;
    std::string pressed;
    auto pressedAt = std::chrono::steady_clock::now();
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (!installer.Ended() && std::chrono::steady_clock::now() < deadline) {
        ::Sleep(200);
        if (const HWND box = installer.MessageBoxWindow()) {
            // Installing stopped before changing anything: the user closes flagwatch and retries.
            warning = Flagwatch::ReportText(box);
            EXPECT_EQ(FilesIn(program).size(), 4u);
            EXPECT_EQ(fw->Close(), std::optional<DWORD>(0));
            fw.reset();
            InstallerWindows::Press(box, IDRETRY);
            WaitFor([&] { return installer.MessageBoxWindow() == nullptr; }, 10s);
            continue;
        }
        const HWND main = installer.Main();
        if (!main || !::IsWindowEnabled(::GetDlgItem(main, IDOK)))
            continue;
        const std::string header = InstallerWindows::Header(main);
        const std::string page = header + "|" + InstallerWindows::NextText(main);
        // Each page once, and again should a press have gone unanswered.
        if (page == pressed && std::chrono::steady_clock::now() - pressedAt < 5s)
            continue;
        headers.insert(header);
        if (header == "Watched folder") {
            HWND field = nullptr;
            WaitFor(
                [&] {
                    field = InstallerWindows::FieldOfPage(main);
                    return field && !InstallerWindows::Text(field).empty();
                },
                5s);
            ASSERT_NE(field, nullptr);
            offeredFolder = InstallerWindows::Text(field);
            ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.wstring().c_str()));
        }
        pressed = page;
        pressedAt = std::chrono::steady_clock::now();
        InstallerWindows::Press(main, IDOK);
    }
    EXPECT_EQ(installer.ExitCode(), std::optional<DWORD>(0));
    {
        // The finish page started it again.
        StartedFromShortcut again(program / L"flagwatch.exe");
        EXPECT_NE(again.MainWindow(), nullptr);
        EXPECT_EQ(again.Close(), std::optional<DWORD>(0));
    }
    EXPECT_TRUE(headers.count("Watched folder")) << "no page asked for the watched folder";
    EXPECT_FALSE(headers.count("Choose Install Location")) << "installing again asks for no new place";
    // The earlier install's folder is offered again.
    EXPECT_TRUE(SamePath(offeredFolder, watched)) << "offered: \"" << Narrow(offeredFolder) << "\"";
    EXPECT_NE(warning.find("flagwatch is running"), std::string::npos) << warning;
    EXPECT_TRUE(fs::is_directory(chosen));
    EXPECT_TRUE(SamePath(ReadShortcut(ShortcutFile(scope)).workingDirectory, chosen));
    EXPECT_EQ(EntriesShownAsFlagwatch(), 1);

    const Entry entry = ReadEntry(scope.root, L"flagwatch");
    EXPECT_EQ(RunAndWait(Value(entry, L"QuietUninstallString")), std::optional<DWORD>(0));
    EXPECT_FALSE(ReadEntry(scope.root, L"flagwatch").exists);
    ::CoUninitialize();
}

// A first install for the current user, page by page as a user goes through
// it, each page kept as a screenshot: the welcome, the scope, the program's
// folder, the watched folder (which keeps what was typed across Back, Next
// and a change of scope, refuses a folder that cannot be made and browses
// from the nearest folder that is there), the shortcuts, and the finish page
// with flagwatch's picture, whose "Run flagwatch" starts it as its shortcut
// does. Then installing again says what is there.
TEST(InstallerPages, AFirstInstallGoneThroughAsAUserWould)
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // In the profile, which the folder dialog shows, unlike the hidden %TEMP%.
    ScratchFolder scratch(KnownFolder(FOLDERID_Profile));
    const Scope& scope = CurrentUser;
    const fs::path program = ProgramFolder(scope);
    // Not there: the installer makes it, and its Name.dat.
    const fs::path typed = scratch.Path() / L"typed folder";
    UninstallAfterwards uninstall(scope.root);
    ASSERT_FALSE(ReadEntry(scope.root, L"flagwatch").exists) << "installed before the test";

    DWORD installerProcess = 0;
    {
        InstallerWindows installer(Quoted(Installer()) + L" /CurrentUser");
        ASSERT_TRUE(installer.Started());
        const auto header = [](const char* title) {
            return [title](HWND main) { return InstallerWindows::Header(main) == title; };
        };
        const auto next = [&](HWND main) {
            const HWND field = InstallerWindows::FieldOfPage(main);
            InstallerWindows::Press(main, IDOK);
            // Gone from the page once its controls are.
            WaitFor([&] { return !::IsWindow(field) || !::IsWindowVisible(field); }, 5s);
            ::Sleep(300);
        };

        HWND main = installer.WaitForPage(
            [](HWND main) { return ControlWithText(main, "Static", L"Welcome to the installer") != nullptr; });
        ASSERT_NE(main, nullptr) << "no welcome page";
        installerProcess = installer.ProcessId();
        KeepScreenshot(main, "installer-01-welcome");
        EXPECT_EQ(PageText(main).find(L"installed already"), std::wstring::npos) << Narrow(PageText(main));
        InstallerWindows::Press(main, IDOK);

        const auto scopePage
            = [](HWND main) { return ControlWithText(main, "Button", L"Install just for me") != nullptr; };
        main = installer.WaitForPage(scopePage);
        ASSERT_NE(main, nullptr) << "no page for the scope";
        KeepScreenshot(main, "installer-02-scope");
        const HWND forMe = ControlWithText(main, "Button", L"just for me (shown as flagwatch (User))");
        const HWND forAll = ControlWithText(main, "Button", L"anyone using this computer (shown as flagwatch)");
        ASSERT_TRUE(forMe && forAll) << Narrow(PageText(main));
        EXPECT_TRUE(InstallerWindows::Checked(forMe));
        InstallerWindows::Press(main, IDOK);

        main = installer.WaitForPage(header("Choose Install Location"));
        ASSERT_NE(main, nullptr);
        KeepScreenshot(main, "installer-03-program-folder");
        InstallerWindows::Press(main, IDOK);

        // The watched folder: what Name.dat holds and what shows without it.
        main = installer.WaitForPage(header("Watched folder"));
        ASSERT_NE(main, nullptr);
        KeepScreenshot(main, "installer-04-watched-folder");
        const std::wstring explained = PageText(main);
        EXPECT_NE(explained.find(L"first character, \"1\" or \"0\""), std::wstring::npos) << Narrow(explained);
        EXPECT_NE(explained.find(L"\"File not found.\""), std::wstring::npos) << Narrow(explained);
        HWND field = InstallerWindows::FieldOfPage(main);
        HWND nameDat = ControlWithText(main, "Button", L"Name.dat holding 0");
        ASSERT_TRUE(field && nameDat);
        EXPECT_TRUE(InstallerWindows::Checked(nameDat));

        // A folder on a drive that is not there is refused on Next, saying why.
        ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Q:\\Flags"));
        InstallerWindows::Press(main, IDOK);
        HWND refusal = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (refusal = installer.OtherDialog()) != nullptr; }, 10s))
            << "Q:\\Flags was not refused on Next";
        KeepScreenshot(refusal, "installer-05-folder-refused");
        const std::wstring why = PageText(refusal);
        EXPECT_NE(why.find(L"no drive Q:"), std::wstring::npos) << Narrow(why);
        InstallerWindows::Press(refusal, IDOK);
        ASSERT_TRUE(WaitFor([&] { return installer.OtherDialog() == nullptr; }, 10s));
        EXPECT_EQ(InstallerWindows::Header(installer.Main()), "Watched folder");
        EXPECT_FALSE(fs::exists(L"Q:\\Flags"));

        // Typed, then left with Back, and the scope changed twice: still there.
        ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.wstring().c_str()));
        EXPECT_TRUE(::IsWindowEnabled(nameDat)) << "a folder to be made is offered a Name.dat";
        for (const wchar_t* choice : { L"anyone", L"just for me" }) {
            InstallerWindows::Press(main, 3);  // Back
            main = installer.WaitForPage(header("Choose Install Location"));
            ASSERT_NE(main, nullptr);
            InstallerWindows::Press(main, 3);
            main = installer.WaitForPage(scopePage);
            ASSERT_NE(main, nullptr);
            const HWND radio = ControlWithText(main, "Button", choice);
            InstallerWindows::Click(radio);
            WaitFor([&] { return InstallerWindows::Checked(radio); }, 5s);
            next(main);
            main = installer.WaitForPage(header("Choose Install Location"));
            ASSERT_NE(main, nullptr);
            next(main);
            main = installer.WaitForPage(header("Watched folder"));
            ASSERT_NE(main, nullptr);
            field = InstallerWindows::FieldOfPage(main);
            EXPECT_TRUE(SamePath(InstallerWindows::Text(field), typed))
                << "after Back and a change of scope: \"" << Narrow(InstallerWindows::Text(field)) << "\"";
        }
        nameDat = ControlWithText(main, "Button", L"Name.dat holding 0");
        ASSERT_NE(nameDat, nullptr);
        EXPECT_TRUE(InstallerWindows::Checked(nameDat));

        // Browse opens at the nearest folder that is there: the scratch folder.
        InstallerWindows::Click(ControlWithText(main, "Button", L"B&rowse"));
        HWND browse = nullptr;
        HWND tree = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
                browse = installer.OtherDialog();
                tree = nullptr;
                for (HWND child : browse ? ChildWindowsOf(browse) : std::vector<HWND> {})
                    if (Describe(child).className == "SysTreeView32")
                        tree = child;
                return tree && !SelectedTreePath(tree).empty()
                    && SelectedTreePath(tree).back() == scratch.Path().filename().wstring();
            },
            10s))
            << "the folder dialog shows: " << [&] {
                   std::string names;
                   for (const auto& name : tree ? SelectedTreePath(tree) : std::vector<std::wstring> {})
                       names += Narrow(name) + " > ";
                   return names;
               }();
        KeepScreenshot(browse, "installer-06-browse");
        InstallerWindows::Press(browse, IDCANCEL);
        ASSERT_TRUE(WaitFor([&] { return installer.OtherDialog() == nullptr; }, 10s));
        EXPECT_TRUE(SamePath(InstallerWindows::Text(field), typed));
        next(main);

        // The shortcuts: none but the Start menu's unless asked for.
        main = installer.WaitForPage(header("Shortcuts"));
        ASSERT_NE(main, nullptr);
        KeepScreenshot(main, "installer-07-shortcuts");
        const HWND atSignIn = ControlWithText(main, "Button", L"&Start flagwatch when I sign in");
        const HWND onDesktop = ControlWithText(main, "Button", L"Put a shortcut on the &desktop");
        ASSERT_TRUE(atSignIn && onDesktop) << Narrow(PageText(main));
        EXPECT_FALSE(InstallerWindows::Checked(atSignIn));
        EXPECT_FALSE(InstallerWindows::Checked(onDesktop));
        InstallerWindows::Click(atSignIn);
        ASSERT_TRUE(WaitFor([&] { return InstallerWindows::Checked(atSignIn); }, 5s));
        InstallerWindows::Press(main, IDOK);

        // The finish page: flagwatch's picture, and "Run flagwatch" ticked.
        main = installer.WaitForPage(
            [](HWND main) { return ControlWithText(main, "Button", L"&Run flagwatch") != nullptr; });
        ASSERT_NE(main, nullptr) << "no finish page with \"Run flagwatch\"";
        KeepScreenshot(main, "installer-08-finish");
        EXPECT_TRUE(InstallerWindows::Checked(ControlWithText(main, "Button", L"&Run flagwatch")));
        HWND image = nullptr;
        for (HWND child : ChildWindowsOf(main))
            if (Describe(child).className == "Static" && ::IsWindowVisible(child)
                && (::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP)
                image = child;
        ASSERT_NE(image, nullptr) << "no picture on the finish page";
        RECT place {};
        ::GetWindowRect(image, &place);
        const Picture shown = ScreenPicture(place);
        Keep(shown, "installer-08-finish-picture");
        const Picture expected = PictureFile(BesideThisProgram(FLAGWATCH_SIDE_PICTURE));
        ASSERT_FALSE(expected.pixels.empty()) << FLAGWATCH_SIDE_PICTURE;
        EXPECT_GT(Likeness(shown, expected), 0.9) << "not flagwatch's picture";
        InstallerWindows::Press(main, IDOK);
        EXPECT_EQ(installer.ExitCode(), std::optional<DWORD>(0));
    }

    // Started by the finish page as its shortcut starts it: in the folder that
    // the installer made, following the Name.dat that it put there, and not
    // elevated when the installer was.
    EXPECT_EQ(ReadAll(typed / L"Name.dat"), "0");
    {
        StartedFromShortcut fw(program / L"flagwatch.exe");
        ASSERT_NE(fw.MainWindow(), nullptr) << "the finish page started no flagwatch";
        const HWND one = fw.Button("1");
        const HWND zero = fw.Button("0");
        ASSERT_TRUE(one && zero);
        EXPECT_TRUE(WaitFor([&] { return !::IsWindowEnabled(one) && ::IsWindowEnabled(zero); }, TickLimit));
        EXPECT_TRUE(fw.Reports().empty()) << "a report on the first start";
        WriteAll(typed / L"Name.dat", "1");
        EXPECT_TRUE(WaitFor([&] { return ::IsWindowEnabled(one) && !::IsWindowEnabled(zero); }, TickLimit));
        // The desktop's shell started it, with the shell's own rights, not
        // the installer's. (Wine runs every process elevated, the shell too,
        // so only the first of these tells anything here.)
        EXPECT_EQ(ParentOf(fw.ProcessId()), ShellProcess()) << "not started by the desktop's shell";
        EXPECT_NE(ParentOf(fw.ProcessId()), installerProcess);
        EXPECT_EQ(Elevated(fw.ProcessId()), Elevated(ShellProcess()));
        EXPECT_EQ(fw.Close(), std::optional<DWORD>(0));
    }
    ExpectShortcutToFlagwatch(ShortcutFile(scope), program, typed);
    ExpectShortcutToFlagwatch(ShortcutFile(scope, Place::Startup), program, typed);
    EXPECT_FALSE(fs::exists(ShortcutFile(scope, Place::Desktop)));

    // Installing again: the first page says what is installed, where, for
    // whom, and that installing replaces it. Cancelled there, nothing changes.
    {
        InstallerWindows installer(Quoted(Installer()) + L" /CurrentUser");
        const HWND main = installer.WaitForPage(
            [](HWND main) { return ControlWithText(main, "Static", L"installed already") != nullptr; });
        ASSERT_NE(main, nullptr) << "the first page does not say that flagwatch is installed";
        KeepScreenshot(main, "installer-09-welcome-installed");
        const std::wstring said = PageText(main);
        EXPECT_NE(said.find(L"flagwatch (User) " FLAGWATCH_VERSION L" is installed for you alone, in "
                            + program.wstring()),
                  std::wstring::npos)
            << Narrow(said);
        EXPECT_NE(said.find(L"replaces"), std::wstring::npos) << Narrow(said);
        InstallerWindows::Press(main, IDCANCEL);
        HWND sure = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (sure = installer.OtherDialog()) != nullptr; }, 10s));
        InstallerWindows::Press(sure, IDYES);
        EXPECT_EQ(installer.ExitCode(), std::optional<DWORD>(1));
    }
    ExpectShortcutToFlagwatch(ShortcutFile(scope, Place::Startup), program, typed);

    ASSERT_EQ(RunAsAScriptWould(Value(ReadEntry(scope.root, L"flagwatch"), L"QuietUninstallString")),
              std::optional<DWORD>(0));
    EXPECT_FALSE(fs::exists(ShortcutFile(scope, Place::Startup)));
    EXPECT_EQ(ReadAll(typed / L"Name.dat"), "1");
    ::CoUninitialize();
}

// Wine's user is an administrator, so both scopes can be installed here; a
// user without administrator rights gets the first.
INSTANTIATE_TEST_SUITE_P(Scopes, Installing, ::testing::Values(CurrentUser, AllUsers),
                         [](const auto& info) { return std::string(info.param.name); });

}
