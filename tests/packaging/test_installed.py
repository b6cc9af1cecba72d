"""flagwatch installed as a desktop program: `cmake --install` into a staging
directory (DESTDIR), and the tree checked as a desktop would use it. Runs in
a private X session (scripts/xsession.sh), with the end-to-end harness.

    FLAGWATCH_BUILD_DIR=build FLAGWATCH_APP_ID=... python3 -m unittest test_installed
"""

import os
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import fwharness as h  # noqa: E402

APP_ID = os.environ["FLAGWATCH_APP_ID"]
VERSION = os.environ["FLAGWATCH_VERSION"]
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


class InstalledTest(h.FlagwatchTestCase):

    @classmethod
    def setUpClass(cls):
        cls.install = h.StagedInstall()

    @classmethod
    def tearDownClass(cls):
        cls.install.cleanup()

    def path(self, *parts):
        return self.install.path(*parts)

    def desktop_entry(self):
        return self.install.desktop_entry(APP_ID)

    def test_the_installed_program_follows_the_flag(self):
        fw = self.start(variant=self.path("bin", "flagwatch"), flag=b"1")
        fw.wait_enabled({"1"})
        fw.write_flag(b"0")
        fw.wait_enabled({"0"})
        # A dock groups the window under the launcher whose StartupWMClass
        # is the window's class.
        self.assertEqual(h.wm_class(fw.main_window())[1], self.desktop_entry()["StartupWMClass"])
        h.key("alt+F4")
        self.assertEndsWith(fw, 0)

    def test_desktop_entry(self):
        path = self.install.desktop_entry_path(APP_ID)
        done = subprocess.run(["desktop-file-validate", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True)
        self.assertEqual((done.returncode, done.stdout), (0, ""))
        entry = self.desktop_entry()
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Exec"], "flagwatch")
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertEqual(entry["Terminal"], "false")
        self.assertEqual(entry["StartupWMClass"], "TForm1")
        self.assertIn("Utility", entry["Categories"].split(";"))
        self.assertTrue(entry["Name"] and entry["Comment"])

    def test_appstream_metadata(self):
        path = self.path("share", "metainfo", APP_ID + ".metainfo.xml")
        done = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", path],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertNotRegex(done.stdout, r"(?m)^[EWIP]: ", done.stdout)
        component = ElementTree.parse(path).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("launchable"), APP_ID + ".desktop")
        self.assertEqual(component.find("releases/release").get("version"), VERSION)

    def test_icons_are_images_of_the_sizes_they_claim(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = self.path("share", "icons", "hicolor", "%dx%d" % (size, size), "apps", APP_ID + ".png")
                with open(path, "rb") as f:
                    self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
                shape = h.run("identify", "-format", "%m %w %h", path)
                self.assertEqual(shape, "PNG %d %d" % (size, size))
        svg = ElementTree.parse(self.path("share", "icons", "hicolor", "scalable", "apps", APP_ID + ".svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(svg.get("viewBox"), "0 0 32 32")
        self.assertGreater(len(svg.findall("{http://www.w3.org/2000/svg}rect")), 20, "a drawing, not an empty page")


if __name__ == "__main__":
    unittest.main()
