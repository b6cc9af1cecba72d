"""The zip that CPack makes of flagwatch.exe for Windows users: a folder with
the exe, a short README and the licence; and an exe that needs nothing but
the system, and carries its icon, its version and its manifest. Read on this
machine with MinGW's objdump and icoutils' wrestool and icotool.

    FLAGWATCH_BUILD_DIR=build-windows FLAGWATCH_VERSION=1.0 \
    FLAGWATCH_SYSTEM_DLLS=kernel32.dll,user32.dll,... python3 -m unittest test_windows_zip
"""

import os
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

BUILD_DIR = os.environ["FLAGWATCH_BUILD_DIR"]
VERSION = os.environ["FLAGWATCH_VERSION"]
FOLDER = f"flagwatch-{VERSION}-windows-x64"
SYSTEM_DLLS = set(os.environ["FLAGWATCH_SYSTEM_DLLS"].split(","))


def run(*command, binary=False):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=not binary)
    if done.returncode != 0:
        raise AssertionError("%s failed: %s" % (" ".join(command), done.stderr))
    return done.stdout


class WindowsZipTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.TemporaryDirectory(prefix="fw-zip-")
        run("cpack", "-G", "ZIP", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", cls.out.name)
        cls.zip = os.path.join(cls.out.name, FOLDER + ".zip")
        with zipfile.ZipFile(cls.zip) as archive:
            archive.extractall(cls.out.name)
        cls.exe = os.path.join(cls.out.name, FOLDER, "flagwatch.exe")

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def resource(self, kind, name):
        return run("wrestool", "-x", "--raw", f"--type={kind}", f"--name={name}", self.exe, binary=True)

    def test_holds_the_exe_a_readme_and_the_licence(self):
        with zipfile.ZipFile(self.zip) as archive:
            names = sorted(archive.namelist())
        self.assertEqual(names, [f"{FOLDER}/LICENSE.txt", f"{FOLDER}/README.txt", f"{FOLDER}/flagwatch.exe"])
        with open(os.path.join(self.out.name, FOLDER, "README.txt"), "rb") as f:
            readme = f.read()
        self.assertIn(f"flagwatch {VERSION}".encode(), readme)
        self.assertNotRegex(readme, rb"[^\r]\n", "Windows line endings")

    def test_the_exe_needs_only_system_dlls(self):
        imports = {m.lower() for m in re.findall(r"DLL Name: (\S+)", run("x86_64-w64-mingw32-objdump", "-p", self.exe))}
        self.assertTrue(imports)
        self.assertLessEqual(imports, SYSTEM_DLLS)

    def test_mainicon_is_its_first_icon_32_by_32_in_16_colours(self):
        groups = [line for line in run("wrestool", "-l", self.exe).splitlines() if "--type=14" in line]
        self.assertRegex(groups[0], r"--name='MAINICON'")
        with tempfile.NamedTemporaryFile(suffix=".ico") as ico:
            ico.write(run("wrestool", "-x", "--type=14", "--name=MAINICON", self.exe, binary=True))
            ico.flush()
            images = run("icotool", "-l", ico.name).split()
        self.assertIn("--width=32", images)
        self.assertIn("--height=32", images)
        self.assertIn("--bit-depth=4", images)

    def test_version_resource(self):
        # The version strings are UTF-16, each name followed by its value
        # after the NULs that end and align it.
        text = self.resource(16, 1).decode("utf-16-le", errors="replace")
        values = {key: m.group(1) for key in ("ProductName", "ProductVersion", "FileVersion", "FileDescription")
                  if (m := re.search(re.escape(key) + "\0+([^\0]+)", text))}
        self.assertEqual(values["ProductName"], "flagwatch")
        self.assertEqual(values["ProductVersion"], VERSION)
        self.assertEqual(values["FileVersion"], VERSION)
        self.assertTrue(values["FileDescription"])

    def test_manifest_declares_it_dpi_aware(self):
        manifest = ElementTree.fromstring(self.resource(24, 1))
        aware = manifest.find(".//{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware")
        self.assertIsNotNone(aware)
        self.assertEqual(aware.text.strip(), "true")
        identity = manifest.find("{urn:schemas-microsoft-com:asm.v1}assemblyIdentity")
        self.assertEqual(identity.get("version"), VERSION + ".0.0")


if __name__ == "__main__":
    unittest.main()
