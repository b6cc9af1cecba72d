"""The Debian package that CPack makes of the Linux build: what it holds,
what it depends on, and what lintian says of it.

    FLAGWATCH_BUILD_DIR=build FLAGWATCH_APP_ID=... python3 -m unittest test_debian_package
"""

import os
import re
import subprocess
import tempfile
import unittest

BUILD_DIR = os.environ["FLAGWATCH_BUILD_DIR"]
APP_ID = os.environ["FLAGWATCH_APP_ID"]
VERSION = os.environ["FLAGWATCH_VERSION"]
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

# The program, its desktop integration and its docs: nothing else.
EXPECTED_FILES = {
    "usr/bin/flagwatch",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    "usr/share/man/man1/flagwatch.1.gz",
    "usr/share/doc/flagwatch/README.md",
    "usr/share/doc/flagwatch/copyright",
    "usr/share/doc/flagwatch/changelog.gz",
} | {f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES}


def run(*command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return done.returncode, done.stdout, done.stderr


class DebianPackageTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.TemporaryDirectory(prefix="fw-deb-")
        code, stdout, stderr = run("cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                                   "-B", cls.out.name)
        if code != 0:
            raise RuntimeError("cpack failed:\n" + stdout + stderr)
        cls.deb = os.path.join(cls.out.name, f"flagwatch_{VERSION}_amd64.deb")

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def test_holds_the_program_and_its_desktop_files_only(self):
        code, listing, _ = run("dpkg-deb", "--contents", self.deb)
        self.assertEqual(code, 0)
        files = set()
        for line in listing.splitlines():
            fields = line.split()
            mode, owner, path = fields[0], fields[1], fields[-1]
            self.assertEqual(owner, "root/root", path)
            if not mode.startswith("d"):
                files.add(path.removeprefix("./"))
        self.assertEqual(files, EXPECTED_FILES)

    def test_depends_on_the_libraries_that_it_links(self):
        code, control, _ = run("dpkg-deb", "--field", self.deb, "Package", "Version", "Architecture", "Depends")
        self.assertEqual(code, 0)
        fields = dict(line.split(": ", 1) for line in control.splitlines())
        self.assertEqual(fields["Package"], "flagwatch")
        self.assertEqual(fields["Version"], VERSION)
        self.assertEqual(fields["Architecture"], "amd64")
        depends = {re.sub(r"\s*\(.*\)", "", d).strip() for d in fields["Depends"].split(",")}
        # Found by dpkg-shlibdeps in the program's own links, not written by hand.
        for package in ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libxcb1"):
            self.assertIn(package, depends)
        self.assertFalse({d for d in depends if "-dev" in d}, "no development package")

    def test_installs_into_a_scratch_root(self):
        with tempfile.TemporaryDirectory(prefix="fw-root-") as root:
            os.makedirs(os.path.join(root, "var/lib/dpkg/updates"))
            os.makedirs(os.path.join(root, "var/lib/dpkg/info"))
            for name in ("status", "available"):
                open(os.path.join(root, "var/lib/dpkg", name), "w").close()
            code, stdout, stderr = run("dpkg", "--root", root, "--force-not-root", "--force-depends",
                                       "--force-script-chrootless", "--log", os.devnull, "-i", self.deb)
            self.assertEqual(code, 0, stdout + stderr)
            self.assertTrue(os.access(os.path.join(root, "usr/bin/flagwatch"), os.X_OK))
            code, status, _ = run("dpkg", "--root", root, "-s", "flagwatch")
            self.assertIn("Status: install ok installed", status)

    def test_lintian_finds_nothing(self):
        code, stdout, stderr = run("lintian", "--tag-display-limit", "0", "--info", "--pedantic", self.deb)
        tags = [line for line in stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
        self.assertEqual(tags, [], stdout + stderr)
        self.assertEqual(code, 0, stdout + stderr)


if __name__ == "__main__":
    unittest.main()
