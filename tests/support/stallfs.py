#!/usr/bin/python3
"""A file system of the tests' own that stops answering on command, as a
network share does when its server or the network goes away.

It holds two files in its root:

- Name.dat, the flag file, whose content the tests set;
- stallfs.ctl, the control file: a line written to it is a command, and
  reading it gives the counters, one "name value" a line.

Commands:

    stall open    opens of Name.dat for reading wait from now on
    stall read    reads of Name.dat wait from now on (opens still answer)
    release       what waits goes on, and new requests answer again
    flag BYTES    Name.dat holds BYTES from now on (also during a stall);
                  spaces at their ends are dropped
    delay MS      every open and every read of Name.dat takes MS
                  milliseconds from now on, as on a slow share that still
                  answers (0: none), and so does every record lock request
                  when the share answers those

Mounted with --locks, the share answers the record locks of Name.dat itself
(fcntl's locks and lock queries), as NFS and SMB servers do: the kernel then
asks it for each of them, and each counts as a request. It holds no lock:
every query finds the file unlocked. Without it, the kernel answers them, as
it does flock's locks in any case.

Counters: mode (open, read or none), opens, reads and locks (requests
of Name.dat, ever),
opens_waiting and reads_waiting (now), most_opens_waiting and
most_reads_waiting (the most at once since the last "stall"),
stall_met_ms (when a request last began to wait in a stall, in ms of the
system's monotonic clock, which time.monotonic() reads too).

Only requests of Name.dat wait: the control file answers throughout, so a
test on Linux and a Win32 test program under Wine (through drive Z:) drive
it with plain reads and writes. The file system serves every request on a
thread of its own, so the rest answers while one waits. Name.dat is read
with direct I/O and no attribute is cached: every open and every read of a
program reaches it, none is answered from the kernel's caches.

    stallfs.py serve [--locks] MOUNTPOINT mounts, serves until SIGTERM/SIGINT/SIGHUP or
                                          its parent ends, then removes MOUNTPOINT
    stallfs.py around COMMAND [ARG...]    runs COMMAND with a mount, its path in
                                          $FLAGWATCH_STALLFS; exits with COMMAND's code

From Python, StallFS() mounts one in a fresh directory and stop() takes it
away. Whatever way it ends (a failed test, Ctrl+C, the test killed), what
waits is let go first and the mount is taken away, lazily if a process still
has its working directory there, and the serving process ends with its
parent.
"""

import ctypes
import errno
import os
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

FLAG_FILE = "Name.dat"
CONTROL_FILE = "stallfs.ctl"

_PR_SET_PDEATHSIG = 1
_MNT_DETACH = 2


# ------------------------------------------------------------ the server ---

class _Share:
    """The state of the share: the flag's content, the stall and its counters."""

    def __init__(self):
        self.cond = threading.Condition()
        self.flag = b""
        self.mode = "none"
        # Counted up by every release, so that a request waits for the stall
        # it came in, not for a later one.
        self.stall_number = 0
        self.closing = False
        self.opens = 0
        self.reads = 0
        self.locks = 0
        self.opens_waiting = 0
        self.reads_waiting = 0
        self.most_opens_waiting = 0
        self.most_reads_waiting = 0
        self.stall_met_ms = 0
        self.delay_ms = 0

    def command(self, line):
        verb, _, rest = line.partition(" ")
        with self.cond:
            if verb == "stall" and rest in ("open", "read"):
                self.mode = rest
                self.most_opens_waiting = self.opens_waiting
                self.most_reads_waiting = self.reads_waiting
            elif verb == "release":
                self.mode = "none"
                self.stall_number += 1
                self.cond.notify_all()
            elif verb == "flag":
                self.flag = rest.encode("latin-1")
            elif verb == "delay" and rest.isdigit():
                self.delay_ms = int(rest)
            else:
                raise OSError(errno.EINVAL, "unknown command %r" % line)

    def status(self):
        with self.cond:
            return "".join("%s %s\n" % (name, getattr(self, name)) for name in (
                "mode", "opens", "reads", "locks", "opens_waiting", "reads_waiting", "most_opens_waiting",
                "most_reads_waiting", "stall_met_ms")).encode()

    def wait_if_stalled(self, step, interrupted=lambda: False):
        """Counts an open, a read or a lock request of Name.dat, lets the
        delay pass, and holds an open or a read while that step is stalled,
        or until `interrupted()` says that the process that asked has been
        killed: then it fails with EINTR."""
        with self.cond:
            setattr(self, step + "s", getattr(self, step + "s") + 1)
            if self.delay_ms and not self.closing:
                # A slow share: the answer comes, late. Released early only
                # when the file system goes, or the process that asked.
                answer_at = time.monotonic() + self.delay_ms / 1000
                while not self.closing and time.monotonic() < answer_at:
                    self.cond.wait(min(0.05, max(0.0, answer_at - time.monotonic())))
                    if interrupted():
                        raise OSError(errno.EINTR, "interrupted")
            if self.mode != step or self.closing:
                return
            self.stall_met_ms = int(time.monotonic() * 1000)
            waiting = step + "s_waiting"
            most = "most_" + waiting
            setattr(self, waiting, getattr(self, waiting) + 1)
            setattr(self, most, max(getattr(self, most), getattr(self, waiting)))
            number = self.stall_number
            try:
                while self.stall_number == number and not self.closing:
                    self.cond.wait(0.05)
                    if interrupted():
                        raise OSError(errno.EINTR, "interrupted")
            finally:
                setattr(self, waiting, getattr(self, waiting) - 1)

    def close(self):
        with self.cond:
            self.closing = True
            self.cond.notify_all()


def _start_janitor(mountpoint):
    """Starts a process that takes the mount away once this one is gone,
    however it goes. Killed, this process would leave a mount that answers
    nothing any more ("not connected"); and a test runner that ends a test
    at its timeout kills it together with everything the test started. So
    the janitor leaves the test's process tree and process group: it is
    forked twice, in a session of its own, and waits for the end of a pipe
    that only this process holds open."""
    read_end, write_end = os.pipe()
    first = os.fork()
    if first == 0:
        try:
            os.setsid()
            if os.fork() == 0:
                os.close(write_end)
                os.chdir("/")
                while os.read(read_end, 1):
                    pass
                libc = ctypes.CDLL(None, use_errno=True)
                libc.umount2(os.fsencode(mountpoint), _MNT_DETACH)
                try:
                    os.rmdir(mountpoint)
                except OSError:
                    pass
        finally:
            os._exit(0)
    os.waitpid(first, 0)
    os.close(read_end)
    return write_end


def _serve(mountpoint, locks=False):
    import fcntl
    import fusepy

    # Before any thread starts: a process that forks holds no locks then.
    _start_janitor(mountpoint)

    share = _Share()
    started = time.time_ns()
    # With the mount option "intr", the kernel tells a request of a process
    # being killed; without it, a process held in an open or a read here
    # would not end even on SIGKILL until the stall ends. A network share
    # lets such a process go (NFS and SMB wait killably), and so does this.
    interrupted = fusepy._libfuse.fuse_interrupted
    stopping = threading.Event()

    class Operations(fusepy.Operations):
        use_ns = True

        def __init__(self):
            # The counters as they were when the control file was opened, one
            # copy an open: read in several calls, they would otherwise change
            # between two of them and come out garbled.
            self.snapshots = {}
            self.next_handle = 1
            self.mutex = threading.Lock()

        def getattr(self, path, fh=None):
            times = dict(st_atime=started, st_mtime=started, st_ctime=started, st_uid=os.getuid(),
                         st_gid=os.getgid())
            if path == "/":
                return dict(times, st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
            if path == "/" + FLAG_FILE:
                return dict(times, st_mode=stat.S_IFREG | 0o644, st_nlink=1, st_size=len(share.flag))
            if path == "/" + CONTROL_FILE:
                return dict(times, st_mode=stat.S_IFREG | 0o644, st_nlink=1, st_size=len(share.status()))
            raise fusepy.FuseOSError(errno.ENOENT)

        def readdir(self, path, fh):
            return [".", "..", FLAG_FILE, CONTROL_FILE]

        def open(self, path, flags):
            if path == "/" + FLAG_FILE:
                if flags & os.O_ACCMODE != os.O_RDONLY:
                    raise fusepy.FuseOSError(errno.EACCES)
                share.wait_if_stalled("open", interrupted)
            if path == "/" + CONTROL_FILE:
                with self.mutex:
                    handle = self.next_handle
                    self.next_handle += 1
                    self.snapshots[handle] = share.status()
                return handle
            return 0

        def read(self, path, size, offset, fh):
            if path == "/" + FLAG_FILE:
                share.wait_if_stalled("read", interrupted)
                return share.flag[offset:offset + size]
            if path == "/" + CONTROL_FILE:
                with self.mutex:
                    status = self.snapshots.get(fh)
                return (status if status is not None else share.status())[offset:offset + size]
            raise fusepy.FuseOSError(errno.EIO)

        def release(self, path, fh):
            with self.mutex:
                self.snapshots.pop(fh, None)
            return 0

        def write(self, path, data, offset, fh):
            if path != "/" + CONTROL_FILE:
                raise fusepy.FuseOSError(errno.EACCES)
            for line in data.decode("latin-1").splitlines():
                if line.strip():
                    share.command(line.strip())
            return len(data)

        def truncate(self, path, length, fh=None):
            if path != "/" + CONTROL_FILE:
                raise fusepy.FuseOSError(errno.EACCES)

    def lock(_self, path, _fh, cmd, flock):
        # The kernel asks for record locks only where the file system has
        # this operation: its lock queries (F_GETLK), and the unlock that
        # every close of a file sends (F_SETLK with F_UNLCK).
        if path == "/" + FLAG_FILE:
            share.wait_if_stalled("lock", interrupted)
        if cmd == fcntl.F_GETLK:
            # struct flock begins with its type, a short.
            ctypes.c_short.from_address(flock).value = fcntl.F_UNLCK
        return 0

    if locks:
        Operations.lock = lock

    def run():
        try:
            fusepy.FUSE(Operations(), mountpoint, foreground=True, fsname="stallfs", direct_io=True, intr=True,
                        attr_timeout=0, entry_timeout=0, negative_timeout=0)
        finally:
            stopping.set()

    def stop(_signum, _frame):
        stopping.set()

    # The file system's own loop runs on a thread of its own, and the signals
    # come here: the library would end its loop on them with requests still
    # held, and cancel the threads that hold them in the middle of Python.
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)
    parent = os.getppid()
    ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)
    if os.getppid() != parent:
        return 1
    server = threading.Thread(target=run, daemon=True)
    server.start()
    while not stopping.wait(0.2):
        pass
    # Let go what waits, then take the mount away. Detached, it goes as soon
    # as no process uses it any more; the loop ends then. If a process still
    # has its working directory there, the loop would go on serving it, so
    # the serving process ends regardless after a moment: that aborts the
    # connection, and such a process gets "not connected" from then on.
    share.close()
    ctypes.CDLL(None, use_errno=True).umount2(os.fsencode(mountpoint), _MNT_DETACH)
    server.join(3)
    # The mount point is a scratch directory made for this mount; its maker
    # may have been killed.
    try:
        os.rmdir(mountpoint)
    except OSError:
        pass
    sys.stdout.flush()
    sys.stderr.flush()
    os._exit(0)


# ------------------------------------------------------------ the client ---

class StallFS:
    """One mount of the file system in a fresh directory, served by a
    process of its own; `path` is where it is mounted. With `locks`, the
    share answers record locks itself."""

    START_DEADLINE = 10.0

    def __init__(self, flag=b"1", locks=False):
        self.path = tempfile.mkdtemp(prefix="fw-share-")
        self._log = tempfile.TemporaryFile()
        serve = ["serve", "--locks"] if locks else ["serve"]
        self._server = subprocess.Popen([sys.executable, os.path.abspath(__file__)] + serve + [self.path],
                                        stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT)
        try:
            deadline = time.monotonic() + self.START_DEADLINE
            while not (os.path.ismount(self.path) and os.path.exists(self.control_path)):
                if self._server.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("the stalling file system did not come up at %s: %s"
                                       % (self.path, self.server_output()))
                time.sleep(0.05)
            self.set_flag(flag)
        except BaseException:
            self.stop()
            raise

    @property
    def control_path(self):
        return os.path.join(self.path, CONTROL_FILE)

    @property
    def flag_path(self):
        return os.path.join(self.path, FLAG_FILE)

    def command(self, line):
        with open(self.control_path, "w") as control:
            control.write(line + "\n")

    def stall(self, step):
        self.command("stall " + step)

    def release(self):
        self.command("release")

    def set_flag(self, content):
        self.command("flag " + content.decode("latin-1"))

    def delay(self, seconds):
        self.command("delay %d" % round(seconds * 1000))

    def counters(self):
        """The counters as a dict, numbers as ints."""
        with open(self.control_path) as control:
            pairs = (line.split(" ", 1) for line in control.read().splitlines())
            return {name: int(value) if value.isdigit() else value for name, value in pairs}

    def server_output(self):
        self._log.seek(0)
        return self._log.read().decode(errors="replace")

    def stop(self):
        """Lets go what waits and takes the mount away; ends the serving
        process."""
        if self._server.poll() is None:
            self._server.terminate()
            try:
                self._server.wait(10)
            except subprocess.TimeoutExpired:
                self._server.kill()
                self._server.wait()
        if os.path.ismount(self.path):
            subprocess.run(["umount", "-l", self.path], stderr=subprocess.DEVNULL)
        try:
            os.rmdir(self.path)
        except OSError:
            pass
        self._log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def _around(command):
    """Runs `command` with a mount; SIGTERM, SIGINT and SIGHUP are passed on
    to it, and the mount goes when it ends."""
    child = None

    def forward(signum, _frame):
        if child is not None and child.poll() is None:
            child.send_signal(signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, forward)
    share = StallFS()
    try:
        # The command ends with this process, also when this one is killed.
        child = subprocess.Popen(command, env=dict(os.environ, FLAGWATCH_STALLFS=share.path),
                                 preexec_fn=lambda: ctypes.CDLL(None).prctl(_PR_SET_PDEATHSIG, signal.SIGKILL))
        while True:
            try:
                return child.wait()
            except InterruptedError:
                continue
    finally:
        if child is not None and child.poll() is None:
            child.kill()
            child.wait()
        share.stop()


def main(argv):
    if len(argv) == 2 and argv[0] == "serve":
        return _serve(argv[1])
    if len(argv) == 3 and argv[:2] == ["serve", "--locks"]:
        return _serve(argv[2], locks=True)
    if len(argv) >= 2 and argv[0] == "around":
        return _around(argv[1:])
    print(__doc__.split("\n\n")[0], file=sys.stderr)
    print("usage: stallfs.py serve [--locks] MOUNTPOINT | stallfs.py around COMMAND [ARG...]", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
