#!/usr/bin/env python3
"""capture_cli as a script sees it: its options, its exit status, its files.

  capture_cli_test.py CAPTURE_CLI FAKE_CAMERA_SCRIPT

Captures run headless with no display variable at all; the camera cases run on the userspace
camera (GLIMRA_FAKECAM_LIBRARY). Files are read back with ffprobe.
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

CLI, FAKE_CAMERA = sys.argv[1], sys.argv[2]


def headless_env():
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    env["GLIMRA_AUDIO_SOURCE"] = "tone"
    # The camera library is preloaded ahead of a sanitizer's runtime.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    return env


def run(args, camera=None, timeout=120):
    command = [CLI] + args
    if camera is not None:
        command = [FAKE_CAMERA] + camera + ["--"] + command
    return subprocess.run(command, env=headless_env(), capture_output=True, text=True,
                          timeout=timeout)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0",
                          "-show_entries", "stream=codec_name,width,height,r_frame_rate,nb_read_packets",
                          "-of", "json", path], capture_output=True, text=True, check=True)
    return json.loads(out.stdout)["streams"][0]


class Arguments(unittest.TestCase):
    def test_help_and_version_answer_and_exit_0(self):
        for flag, text in (("--help", "--fps N|N/M"), ("-h", "Exit status"),
                           ("--version", "capture_cli (Glimra) 1.")):
            with self.subTest(flag=flag):
                r = run([flag])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(text, r.stdout)

    def test_bad_arguments_are_usage_errors(self):
        cases = [
            (["--seconds", "2.5"], "--seconds wants a whole number"),
            (["--seconds", "1x"], "--seconds wants a whole number"),
            (["--seconds", "0"], "--seconds wants a whole number"),
            (["--seconds", "-3"], "--seconds wants a whole number"),
            (["--fps", "2.5"], "--fps wants"),
            (["--fps", "30/"], "--fps wants"),
            (["--fps", "30/0"], "--fps wants"),
            (["--fps", "1x"], "--fps wants"),
            (["--size", "320x"], "--size wants WxH"),
            (["--size", "320x240x1"], "--size wants WxH"),
            (["--seconds"], "--seconds needs a value"),
            (["--frobnicate"], "unknown option --frobnicate"),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                r = run(["--out", "/nonexistent/x.avi"] + args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(text, r.stderr)
        r = run(["--seconds", "1"])
        self.assertEqual(r.returncode, 2)
        self.assertIn("--out is needed", r.stderr)


class Captures(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.dir.name, "take.avi")

    def tearDown(self):
        self.dir.cleanup()

    def test_without_a_display_captures_the_pattern_at_the_rate_asked(self):
        r = run(["--source", "testpattern", "--seconds", "3", "--size", "320x240",
                 "--fps", "30000/1001", "--codec", "mjpeg", "--out", self.out])
        self.assertEqual(r.returncode, 0, r.stderr)
        stream = probe(self.out)
        self.assertEqual((stream["codec_name"], stream["width"], stream["height"]),
                         ("mjpeg", 320, 240))
        num, den = map(int, stream["r_frame_rate"].split("/"))
        self.assertAlmostEqual(num / den, 30000 / 1001, places=1)
        self.assertGreater(int(stream["nb_read_packets"]), 80)
        # Into a pipe the progress is one line a second, not one for each report.
        progress = [l for l in r.stdout.splitlines() if l.strip().endswith("dropped")]
        self.assertTrue(1 <= len(progress) <= 4, r.stdout)

    def test_without_a_size_a_camera_keeps_its_own(self):
        for fmt, size, codec in (("yuyv", "640x480", "rawvideo"), ("mjpeg", "1280x720", "mjpeg")):
            with self.subTest(fmt=fmt, size=size):
                r = run(["--seconds", "1", "--out", self.out],
                        camera=["--format", fmt, "--size", size])
                self.assertEqual(r.returncode, 0, r.stderr)
                stream = probe(self.out)
                self.assertEqual("%dx%d" % (stream["width"], stream["height"]), size)
                self.assertEqual(stream["codec_name"], codec)

    def test_exit_status_tells_clean_warned_and_failed(self):
        cases = [
            ("clean", [], 0, None),
            # 20 of the 30 frames of 2 s at 15 fps missing: over wPercentDropForError.
            ("drops", ["--fault", "drop@5:20"], 3, "warning 513"),
        ]
        for name, faults, status, text in cases:
            with self.subTest(name):
                r = run(["--seconds", "2", "--size", "320x240", "--quiet", "--out", self.out],
                        camera=["--size", "320x240"] + faults)
                self.assertEqual(r.returncode, status, r.stderr)
                if text:
                    self.assertIn(text, r.stderr)
                self.assertEqual(r.stdout, "")  # --quiet
                self.assertGreater(int(probe(self.out)["nb_read_packets"]), 0)
        failures = [
            (["--out", os.path.join(self.dir.name, "none", "x.avi")], None, "none/x.avi"),
            (["--codec", "nonesuch", "--out", self.out], None, "nonesuch"),
            (["--source", "v4l2:/dev/video9", "--out", self.out], [], "/dev/video9"),
            (["--size", "123x45", "--out", self.out], ["--size", "320x240"],
             "does not offer 123x45"),
        ]
        for args, camera, text in failures:
            with self.subTest(args=args):
                source = [] if camera is not None else ["--source", "testpattern"]
                r = run(source + ["--seconds", "1"] + args, camera=camera)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(text, r.stderr)

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
