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
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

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
    std::optional<DWORD> code;
    if (::WaitForSingleObject(process.hProcess, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        ::GetExitCodeProcess(process.hProcess, &exitCode);
        code = exitCode;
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

// Where each scope puts things.
struct Scope {
    const char* name;
    const wchar_t* option;
    HKEY root;
    HKEY otherRoot;
};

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

fs::path ShortcutFile(const Scope& scope)
{
    return KnownFolder(scope.root == HKEY_LOCAL_MACHINE ? FOLDERID_CommonPrograms : FOLDERID_Programs)
        / L"flagwatch.lnk";
}

// A scratch folder for one test, with a space in its name, gone afterwards.
class ScratchFolder {
public:
    ScratchFolder()
        : m_path(fs::temp_directory_path() / ("flagwatch installer " + std::to_string(::GetCurrentProcessId())))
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
        // The shell may start it through another process: the program's own
        // window tells which one it is.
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
        // Its main window stands before the buttons in it: the start is over
        // once the program waits for input.
        if (m_main && m_process)
            ::WaitForInputIdle(m_process, 20000);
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
        if (!m_process || ::WaitForSingleObject(m_process, 10000) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        ::GetExitCodeProcess(m_process, &code);
        return code;
    }

private:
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

    // The shortcut, as the shell reads it.
    const Shortcut shortcut = ReadShortcut(shortcutFile);
    ASSERT_TRUE(shortcut.loaded) << shortcutFile.string();
    EXPECT_TRUE(SamePath(shortcut.target, program / L"flagwatch.exe")) << Narrow(shortcut.target);
    EXPECT_EQ(shortcut.arguments, L"");
    EXPECT_TRUE(SamePath(shortcut.workingDirectory, watched)) << Narrow(shortcut.workingDirectory);
    EXPECT_TRUE(SamePath(shortcut.iconPath, program / L"flagwatch.exe")) << Narrow(shortcut.iconPath);
    EXPECT_EQ(shortcut.iconIndex, 0);
    EXPECT_EQ(shortcut.showCommand, SW_SHOWNORMAL);

    // The entry in the list of installed programs, in this scope's key only.
    const Entry entry = ReadEntry(scope.root, L"flagwatch");
    ASSERT_TRUE(entry.exists);
    EXPECT_FALSE(ReadEntry(scope.otherRoot, L"flagwatch").exists);
    const std::wstring uninstaller = Quoted(program / L"Uninstall.exe");
    EXPECT_EQ(Value(entry, L"DisplayName"), L"flagwatch");
    EXPECT_EQ(Narrow(Value(entry, L"DisplayVersion")), FLAGWATCH_VERSION);
    EXPECT_EQ(Value(entry, L"Publisher"), L"The flagwatch developers");
    EXPECT_EQ(Lower(Value(entry, L"DisplayIcon")), Lower((program / L"flagwatch.exe").wstring() + L",0"));
    EXPECT_TRUE(SamePath(Value(entry, L"InstallLocation"), program));
    EXPECT_EQ(Lower(Value(entry, L"UninstallString")), Lower(uninstaller + L" " + scope.option));
    EXPECT_EQ(Lower(Value(entry, L"QuietUninstallString")), Lower(uninstaller + L" " + scope.option + L" /S"));
    EXPECT_EQ(Number(entry, L"NoModify"), 1u);
    EXPECT_EQ(Number(entry, L"NoRepair"), 1u);
    std::uintmax_t bytes = 0;
    for (const auto& file : fs::directory_iterator(program))
        bytes += file.file_size();
    // In whole KiB, as the list shows it.
    EXPECT_EQ(Number(entry, L"EstimatedSize"), bytes / 1024);
    EXPECT_EQ(EntriesShownAsFlagwatch(), 1);

    // Started from the shortcut, it follows Name.dat in the chosen folder.
    WriteAll(watched / L"Name.dat", "0");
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

    // Removed with the entry's quiet uninstall command: nothing of it stays,
    // and the watched folder's Name.dat is as it was.
    WriteAll(watched / L"Name.dat", "1\r\n");
    const auto written = fs::last_write_time(watched / L"Name.dat");
    ASSERT_EQ(RunAndWait(Value(entry, L"QuietUninstallString")), std::optional<DWORD>(0));
    EXPECT_FALSE(fs::exists(program)) << "left: " << FilesIn(program).size() << " files";
    EXPECT_FALSE(fs::exists(shortcutFile));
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
        std::error_code ignored;
        fs::remove(expected, ignored);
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
        if (::WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        ::GetExitCodeProcess(m_process.hProcess, &code);
        return code;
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

private:
    // The title in the Modern UI's header.
    static constexpr int HeaderTitle = 1037;
    PROCESS_INFORMATION m_process {};
};

TEST(InstallerPages, AskForTheWatchedFolderAndWaitWhileFlagwatchRuns)
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ScratchFolder scratch;
    const Scope scope { "current_user", L"/CurrentUser", HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };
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

// Wine's user is an administrator, so both scopes can be installed here; a
// user without administrator rights gets the first.
INSTANTIATE_TEST_SUITE_P(Scopes, Installing,
                         ::testing::Values(Scope { "current_user", L"/CurrentUser", HKEY_CURRENT_USER,
                                                   HKEY_LOCAL_MACHINE },
                                           Scope { "all_users", L"/AllUsers", HKEY_LOCAL_MACHINE,
                                                   HKEY_CURRENT_USER }),
                         [](const auto& info) { return std::string(info.param.name); });

}
