"""What the tests of a share that is slow or stops answering share: flagwatch
started in a mount of the tests' own file system (tests/support/stallfs.py),
and the reports of a stall that it shows."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from stallfs import StallFS  # noqa: E402

TITLE = "flagwatch"
STALL_REPORT = "I/O error 121."


def start_on_share(test, stack, flag, locks=False):
    """A share holding `flag` as Name.dat, and flagwatch started in it by
    `test`, both ended when `stack` closes (the program first). With `locks`,
    the share answers record locks itself."""
    share = StallFS(flag=flag, locks=locks)
    stack.callback(share.stop)
    fw = test.start(flag=None, workdir=share.path)
    stack.callback(fw.cleanup)
    # The share answers at once again before the program is ended, whatever
    # failed: the program is then ended as on any share.
    stack.callback(share.release)
    stack.callback(share.delay, 0)
    fw.wait_main_active()
    fw.wait_enabled({flag.decode()})
    return share, fw


def stall_reports(fw):
    """The standing reports of a stalled share."""
    return [a for a in fw.alerts() if fw.describe_alert(a)[:2] == (TITLE, [STALL_REPORT])]
