"""What the Windows benchmarks need of Wine: where it is, how a Windows
program sees a Linux path, and which Linux process runs a Windows program."""

import os
import time

WINE = "/usr/lib/wine/wine64"


def windows_path(path):
    """The path as a Windows program sees it, through Wine's Z: drive."""
    return "Z:" + path.replace("/", "\\")


def linux_pid(image):
    """The Linux process that runs the Windows image `image`: its comm, which
    Linux cuts at 15 characters."""
    for _ in range(200):
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/comm") as f:
                        if f.read().strip() == image[:15]:
                            return int(entry)
                except OSError:
                    pass
        time.sleep(0.05)
    raise RuntimeError(f"no process runs {image}")
