#!/usr/bin/env python3
"""The VM test's launcher against stand-ins for qemu: a KVM that aborts at
start, one that hangs without a line, one that fails mid-run, and guests
that run (whose checks, good or bad, are final). Each stand-in is a script
that reads its arguments as qemu would and prints a known boot line on the
console (its standard output); no kernel, no guest."""

import io
import os
import sys
import tempfile
import time
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runvm  # noqa: E402

# The stand-in: what it does under KVM and under software emulation, by
# name. "boot" prints the guest's first lines and powers off.
FAKE_QEMU = r'''#!%(python)s
import os, signal, sys, time
kvm = "kvm" in sys.argv or "host" in sys.argv
mode = sys.argv[sys.argv.index("--mode") + 1].split(",")[0 if kvm else 1]

def boot_lines():
    print("ovvm-init: the guest's kernel is up", flush=True)
    print("[guest    0.1s] PASS a check", flush=True)

if mode == "boot":
    boot_lines()
elif mode == "msr-abort":
    sys.stderr.write("qemu-system-x86_64: error: failed to set MSR 0x10a to 0x0\n"
                     "qemu-system-x86_64: ../target/i386/kvm/kvm.c:3232: kvm_buf_set_msrs: "
                     "Assertion `ret == cpu->kvm_msr_buf->nmsrs' failed.\n")
    sys.stderr.flush()
    sys.exit(134)
elif mode == "sigabrt":
    sys.stderr.write("kvm_buf_set_msrs: Assertion failed\n")
    sys.stderr.flush()
    os.kill(os.getpid(), signal.SIGABRT)
elif mode == "silent":
    time.sleep(600)
elif mode == "internal-error":
    boot_lines()
    sys.stderr.write("KVM internal error. Suberror: 1\n")
    sys.stderr.flush()
    time.sleep(600)
elif mode == "boot-then-hang":
    boot_lines()
    time.sleep(600)
elif mode == "fail":
    sys.exit(1)
'''

KVM = ("KVM", ["-accel", "kvm", "-cpu", "host"], True)
TCG = ("TCG software emulation", ["-accel", "tcg", "-cpu", "max"], False)


class TestLauncher(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.qemu = os.path.join(self.dir.name, "qemu-system-x86_64")
        with open(self.qemu, "w") as f:
            f.write(FAKE_QEMU % {"python": sys.executable})
        os.chmod(self.qemu, 0o755)
        self.console = os.path.join(self.dir.name, "console.log")
        self.bound = runvm.FIRST_LINE_S
        # The stand-ins hang for far longer than the bound: a launcher that
        # waited them out would run into the deadline instead. Long enough
        # for a stand-in that boots to start on a busy machine.
        runvm.FIRST_LINE_S = 3.0

    def tearDown(self):
        runvm.FIRST_LINE_S = self.bound
        self.dir.cleanup()

    def launch(self, modes, accels, timeout=20.0):
        announced, resets = [], []
        out = io.StringIO()
        with redirect_stdout(out):
            how, run = runvm.run_guest([self.qemu, "--mode", modes], accels, self.console,
                                       time.monotonic() + timeout, announced.append,
                                       lambda: resets.append(True))
        return how, run, announced, len(resets), out.getvalue()

    def test_fallback(self):
        # (KVM's mode, what the fall-back line names as the reason)
        cases = {
            "aborts at start, exit 134": ("msr-abort", "exit status 134 before the guest wrote a line: "
                                                       "qemu-system-x86_64: ../target/i386/kvm/kvm.c"),
            "aborts at start, SIGABRT": ("sigabrt", "killed by SIGABRT before the guest wrote a line"),
            "no line within the bound": ("silent", "no line on the guest's console within 3 s"),
            "KVM's own failure text mid-run": ("internal-error", "KVM internal error. Suberror: 1"),
        }
        for name, (mode, why) in cases.items():
            with self.subTest(name):
                how, run, announced, resets, out = self.launch(mode + ",boot", [KVM, TCG])
                self.assertEqual(announced, ["KVM", "TCG software emulation"])
                self.assertEqual(resets, 1)
                self.assertIn("vm: KVM cannot run the guest (", out)
                self.assertIn(why, out)
                self.assertIn("falling back to TCG software emulation", out)
                self.assertEqual(how, "TCG software emulation")
                self.assertTrue(run.finished)
                self.assertIsNone(run.failure)
                self.assertEqual(run.status, 0)
                with open(self.console) as f:
                    self.assertIn("ovvm-init: the guest's kernel is up", f.read())

    def test_final(self):
        # A guest that ran under KVM is final: no second run. Nor does a
        # forced accelerator fall back. (modes, accelerators, finished, failure)
        cases = {
            "KVM runs the guest": ("boot,fail", [KVM, TCG], "KVM", True, None),
            "KVM's guest hangs after booting: the deadline ends it": (
                "boot-then-hang,boot", [KVM, TCG], "KVM", False, None),
            "forced KVM aborts": ("msr-abort,boot", [KVM], "KVM", True, "exit status 134"),
            "forced KVM shows nothing": ("silent,boot", [KVM], "KVM", False, "within 3 s"),
            "software emulation alone ends with an error": (
                "boot,fail", [TCG], "TCG software emulation", True, "exit status 1 before the guest"),
        }
        for name, (modes, accels, want_how, finished, failure) in cases.items():
            with self.subTest(name):
                how, run, announced, resets, out = self.launch(modes, accels, timeout=6.0)
                self.assertEqual(how, want_how)
                self.assertEqual(announced, [want_how])
                self.assertEqual(resets, 0)
                self.assertNotIn("falling back", out)
                self.assertEqual(run.finished, finished)
                if failure:
                    self.assertIn(failure, run.failure)
                else:
                    self.assertIsNone(run.failure)

    def test_accelerators(self):
        cases = {
            "auto with KVM": ("auto", True, ["KVM", "TCG software emulation"]),
            "auto without KVM": ("auto", False, ["TCG software emulation"]),
            "software emulation forced": ("tcg", True, ["TCG software emulation"]),
            "KVM forced": ("kvm", True, ["KVM"]),
            "KVM forced where there is none": ("kvm", False, []),
        }
        for name, (choice, usable, want) in cases.items():
            with self.subTest(name):
                self.assertEqual([a[0] for a in runvm.accelerators(choice, usable)], want)


if __name__ == "__main__":
    unittest.main()
