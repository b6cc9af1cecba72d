// The flag file on POSIX systems.
//
// Win32 opens the file with a share mode that lets other readers in but keeps
// writers out, and fails with a sharing violation (32) while someone else writes
// it or holds a byte-range lock (33) over what is to be read. Linux has no
// mandatory share modes, so the cooperative locks stand in for them:
//
//  - While the reader holds the file open it holds a shared flock(2) lock, so a
//    writer that asks for an exclusive flock lock is refused until the reader
//    closes the file. Other readers are never kept out.
//  - A file that another process holds under an exclusive flock lock (a writer
//    saving it, by the same convention) fails the open with 32.
//  - A write lock of fcntl(2) that overlaps the bytes that the read asks for
//    (0 to 127) fails the read with 33. The reader only asks; it takes no
//    byte-range lock of its own.
//
// These calls run on the poll's worker, which waits as long as the file system
// makes it, but nothing of the program's own making may keep it waiting: the
// file is opened non-blocking, so a named pipe without a writer opens at once
// and reads as an empty file, and a pipe or device with nothing to deliver yet
// reads as empty too instead of holding every later read behind it. The file's
// type is looked at only to refuse a directory, as Win32 does.
#include "flag/FlagFiles.h"
#include "flag/InOutError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::int32_t Win32CodeOf(int error)
{
    switch (error) {
    case ENOENT: return IOCode::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: return IOCode::PathNotFound;
    case EMFILE:
    case ENFILE: return IOCode::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return IOCode::AccessDenied;
    case EBADF: return IOCode::InvalidHandle;
    case ENOMEM: return IOCode::NotEnoughMemory;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return IOCode::NotReady;
    case EIO: return IOCode::ReadFault;
    case ETXTBSY: return IOCode::SharingViolation;
    case ELOOP: return IOCode::CantResolveFilename;
    case ESTALE:
    case ENOTCONN:
    case ETIMEDOUT:
    case ECONNRESET:
    case EHOSTDOWN:
    case ENETDOWN:
    case ENETUNREACH:
    case EREMOTEIO: return IOCode::UnexpectedNetworkError;
    default: return IOCode::GeneralFailure;
    }
}

// Makes one system call as one request to the file system, and takes its
// errno before the request's end is told, which may set errno again.
template<typename Call>
auto AsRequest(FlagFiles::Requests& requests, int& error, Call call)
{
    const FlagFiles::Request request(requests);
    const auto result = call();
    error = errno;
    return result;
}

class PosixFlagFiles final : public FlagFiles {
public:
    std::int32_t Open(const std::string& name, Handle& handle, Requests& requests) override
    {
        int error = 0;
        const int fd = AsRequest(requests, error,
                                 [&] { return ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
        if (fd < 0)
            return Win32CodeOf(error);

        std::int32_t refusal = 0;
        struct stat status { };
        if (AsRequest(requests, error, [&] { return ::fstat(fd, &status); }) != 0)
            refusal = Win32CodeOf(error);
        else if (S_ISDIR(status.st_mode))
            refusal = IOCode::AccessDenied;
        else if (AsRequest(requests, error, [&] { return ::flock(fd, LOCK_SH | LOCK_NB); }) != 0
                 && error == EWOULDBLOCK)
            refusal = IOCode::SharingViolation;
        // Any other flock failure means the file system has no such locks: the
        // file is then read without them, as there is nobody to keep out.

        if (refusal != 0) {
            AsRequest(requests, error, [&] { return ::close(fd); });
            return refusal;
        }
        handle = fd;
        return 0;
    }

    std::int32_t Read(Handle handle, std::span<std::byte> into, std::size_t& count, Requests& requests) override
    {
        const int fd = static_cast<int>(handle);
        struct flock probe { };
        probe.l_type = F_RDLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0;
        probe.l_len = static_cast<off_t>(into.size());
        int error = 0;
        if (AsRequest(requests, error, [&] { return ::fcntl(fd, F_OFD_GETLK, &probe); }) == 0
            && probe.l_type != F_UNLCK)
            return IOCode::LockViolation;

        const ssize_t got = AsRequest(requests, error, [&] { return ::read(fd, into.data(), into.size()); });
        if (got < 0) {
            if (error == EAGAIN || error == EWOULDBLOCK) {
                count = 0;
                return 0;
            }
            return Win32CodeOf(error);
        }
        count = static_cast<std::size_t>(got);
        return 0;
    }

    std::int32_t Close(Handle handle, Requests& requests) override
    {
        // Linux releases the descriptor even when close reports an error, so a
        // retry could close somebody else's descriptor: report it and move on.
        int error = 0;
        if (AsRequest(requests, error, [&] { return ::close(static_cast<int>(handle)); }) != 0 && error != EINTR)
            return Win32CodeOf(error);
        return 0;
    }
};

}

const std::shared_ptr<FlagFiles>& SystemFlagFiles()
{
    static const std::shared_ptr<FlagFiles> files = std::make_shared<PosixFlagFiles>();
    return files;
}
