"""The private sessions that the tests and run.sh start keep their servers
quiet: whatever a server of the session says, and whatever a service that the
session's bus starts on demand says, goes to the session's log, never to the
output of the command that the session runs.

The probe is a D-Bus service of the test's own, found by the session's bus in
$XDG_DATA_HOME as any user's service would be. Started on demand, it prints one
line and exits."""

import os
import subprocess
import tempfile
import unittest
import uuid

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
PROBE = "io.github.flagwatch.SessionProbe"

SESSIONS = [
    ("X11", [os.path.join(SCRIPTS, "xsession.sh")]),
    ("Wayland", [os.path.join(SCRIPTS, "wayland-session.sh"), "--compositor", "mutter", "--no-x11"]),
]

# Inside the session: has the bus start the probe, which the bus answers once
# the probe has ended, then names the files of the session's own folder that
# hold the probe's line.
INSIDE = ('dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus '
          'org.freedesktop.DBus.StartServiceByName string:"$1" uint32:0 >/dev/null 2>&1; '
          'grep -rl --devices=skip -e "$2" "$XDG_RUNTIME_DIR" >"$3"; '
          'exit 0')


class SessionOutputTest(unittest.TestCase):

    def test_a_service_that_the_session_bus_starts_speaks_in_the_log(self):
        for name, session in SESSIONS:
            with self.subTest(session=name):
                scratch = self.enterContext(tempfile.TemporaryDirectory(prefix="fw-session-"))
                line = "the probe speaks %s" % uuid.uuid4()
                services = os.path.join(scratch, "data", "dbus-1", "services")
                os.makedirs(services)
                with open(os.path.join(services, PROBE + ".service"), "w") as f:
                    f.write("[D-BUS Service]\nName=%s\nExec=/bin/sh -c 'echo \"%s\"'\n" % (PROBE, line))
                found = os.path.join(scratch, "found")
                env = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
                env["XDG_DATA_HOME"] = os.path.join(scratch, "data")
                done = subprocess.run(session + ["sh", "-c", INSIDE, "inside", PROBE, line, found],
                                      cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
                self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))
                self.assertEqual(done.stdout.decode(errors="replace"), "", "the command's output")
                with open(found) as f:
                    logs = [os.path.basename(path) for path in f.read().split()]
                self.assertTrue(logs, "the probe's line in none of the session's logs")
                self.assertTrue(all(log.endswith(".log") for log in logs), logs)


if __name__ == "__main__":
    unittest.main()
