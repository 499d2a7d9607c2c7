#!/usr/bin/env python3
"""Checks that scripts/random-runs reports every way a run can fail.

A stand-in takes the place of a test program in a folder of its own: it answers the listing of
its tests, and runs its seeds as STANDIN_MODE says, so that a fault which needs several seeds in
one process (a crash or a hang that no seed shows alone) can be played without the engine.
"""

import os
import stat
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "random-runs")

STANDIN = textwrap.dedent("""\
    #!/usr/bin/env python3
    import os, signal, sys, time
    if "--gtest_list_tests" in sys.argv:
        print("CellEditorTest.\\n  RandomSessionsUndoAndRedoExactly")
        sys.exit(0)
    first, last = (int(x) for x in os.environ["RV_CELL_EDITOR_SEEDS"].split("-"))
    mode = os.environ.get("STANDIN_MODE", "pass")
    together = last > first
    if mode == "crash-together" and together:
        os.kill(os.getpid(), signal.SIGSEGV)
    if mode == "hang-together" and together:
        time.sleep(60)
    if mode == "fail-alone" and first <= 4 <= last:
        print("x.cpp:1: Failure\\nseed 4 broke")
        print("[  FAILED  ] 1 test")
        sys.exit(1)
    print("[  PASSED  ] 1 test")
""")


class RandomRunsReports(unittest.TestCase):
    def run_script(self, mode, build_with_standin=True, extra=()):
        with tempfile.TemporaryDirectory() as build:
            if build_with_standin:
                program = os.path.join(build, "test_engine_tables")
                with open(program, "w") as f:
                    f.write(STANDIN)
                os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR)
            env = dict(os.environ, STANDIN_MODE=mode)
            proc = subprocess.run([sys.executable, SCRIPT, "--build", build, "--out", os.path.join(build, "out"),
                                   "-r", "cell-editor", "--size", "6", "--slice", "3", "-j", "2", *extra, "1"],
                                  env=env, capture_output=True, text=True, timeout=120)
            return proc.returncode, proc.stdout + proc.stderr

    def test_each_outcome_is_reported_with_its_exit_code(self):
        cases = [
            # mode, extra arguments, exit code wanted, texts the report must hold
            ("pass", (), 0, [r"cell-editor +1 +6 +0 "]),
            # Every seed passes alone: the jobs themselves are the failures.
            ("crash-together", (), 1, [r"the job of seeds 1-3\n   alone: RV_CELL_EDITOR_SEEDS=1-3 ",
                                        r"the job of seeds 4-6", r"killed by SIGSEGV", r"cell-editor +1 +6 +2 "]),
            ("hang-together", ("--timeout", "2"), 1, [r"the job of seeds 1-3", r"did not end within the time limit"]),
            ("fail-alone", (), 1, [r"seed 4\n   alone: RV_CELL_EDITOR_SEEDS=4-4 ", r"seed 4 broke"]),
        ]
        for mode, extra, code, patterns in cases:
            with self.subTest(mode=mode):
                got, out = self.run_script(mode, extra=extra)
                self.assertEqual(got, code, out)
                for pattern in patterns:
                    self.assertRegex(out, pattern)

    def test_a_run_that_runs_no_runner_fails(self):
        got, out = self.run_script("pass", build_with_standin=False)
        self.assertNotEqual(got, 0, out)
        self.assertIn("no runner could run", out)


if __name__ == "__main__":
    unittest.main()
