// A second process for the flag tests on Win32: it opens Name.dat in its
// working directory as told, answers "held" or "refused <code>" on its
// standard output, and holds what it got until its standard input closes.
//
//   share_holder ACCESS SHARE
//     ACCESS: read | write        SHARE: none | read | readwrite
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const DWORD access = std::strcmp(argv[1], "write") == 0 ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD share = std::strcmp(argv[2], "read") == 0        ? FILE_SHARE_READ
                        : std::strcmp(argv[2], "readwrite") == 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE
                                                                 : 0;
    const HANDLE file = ::CreateFileA("Name.dat", access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("refused %lu\n", ::GetLastError());
    } else {
        std::printf("held\n");
    }
    std::fflush(stdout);
    char buffer[16];
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    }
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    return 0;
}
