"""How support/wine.py copes with Wine's own faults, shown with stand-ins for Wine."""

import contextlib
import io
import tempfile
import time
import unittest
from pathlib import Path
from unittest import mock

from support import wine

# What Wine writes when it fails to set up a process.
WINE_FAILED_START = "0024:err:virtual:virtual_alloc_first_teb wine_anon_mmap failed"
# One of the lines that Wine writes for a program that went well.
WINE_NOISE = "0130:err:ntlm:ntlm_LsaApInitializePackage no NTLM support, expect problems"


def end(code, *commands):
    """A part that closes its input, runs `commands`, tells the test that it has done so, and ends
    with `code`."""
    return "; ".join(["exec 0<&-", *commands, ': >"$folder/ended"', f"exit {code}"])


def mine_beside_failed_start(stream):
    """A part that writes a line of its own on the descriptor `stream`, and ends with 1 beside the
    line of a child that Wine failed to start once."""
    return end(1, f"echo mine >&{stream}", f'echo "{WINE_FAILED_START}" >&2')


# The parts that a stand-in can play. Each is a line of the shell.
ANSWER = 'while read -r line; do echo "$line back"; done'
FAIL_START = end(1, f'echo "{WINE_NOISE}" >&2', f'echo "{WINE_FAILED_START}" >&2')
END_UNASKED = end(3, 'echo "no such file" >&2')
HANG = "echo partial; exec sleep 600"
HANG_UNHEARD = "echo working >&2; printf partial; exec sleep 600"
SAY_BYE = f'echo "{WINE_NOISE}" >&2; echo bye'
SAY_BYE_AND_HANG = "echo bye; exec sleep 600"
# Writes a line in two pieces, the second once it is asked for it.
SAY_IN_PIECES = "printf 'one\\r\\ntw'; read -r; printf 'o\\r\\n'"
# Long enough for a shell to start and write a line on a busy machine.
PATIENCE_SECONDS = 5


class StandInTest(unittest.TestCase):
    def stand_in(self, *parts):
        """Runs programs in place of Wine. Start N plays part N; the last part repeats."""
        self.folder = Path(self.enterContext(tempfile.TemporaryDirectory()))
        cases = "".join(f"  {number}) {part} ;;\n" for number, part in enumerate(parts[:-1], 1))
        launcher = self.folder / "launcher"
        launcher.write_text(
            "#!/usr/bin/env bash\n"
            'folder=$(dirname "$0")\n'
            'echo >>"$folder/starts"\n'
            'case $(wc -l <"$folder/starts") in\n'
            f"{cases}  *) {parts[-1]} ;;\n"
            "esac\n"
        )
        launcher.chmod(0o755)
        self.enterContext(mock.patch.object(wine, "LAUNCHER", launcher))
        self.enterContext(mock.patch.object(wine, "PATIENCE_SECONDS", PATIENCE_SECONDS))

    @property
    def starts(self):
        return len((self.folder / "starts").read_text().splitlines())

    def wait_until_ended(self):
        deadline = time.monotonic() + wine.PATIENCE_SECONDS
        while not (self.folder / "ended").exists():
            self.assertLess(time.monotonic(), deadline, "the stand-in did not end")
            time.sleep(0.01)

    def lines_left(self, program):
        """The lines that `program` writes from now to its end."""
        lines = []
        with contextlib.suppress(EOFError):
            while True:
                lines.append(program.read_line())
        return lines


class FailedStarts(StandInTest):
    def test_a_start_that_ends_before_the_first_line_is_made_again(self):
        self.stand_in(FAIL_START, ANSWER)
        with wine.Process("host.exe") as program:
            self.wait_until_ended()
            program.write_line("first")
            program.write_line("second")
            self.assertEqual(program.read_line(), "first back")
            self.assertEqual(program.read_line(), "second back")
        self.assertEqual(self.starts, 2)

    def test_a_start_that_a_read_or_a_run_finds_failed_is_made_again(self):
        def read():
            with wine.Process("host.exe") as program:
                return program.read_line()

        def run():
            return wine.run("host.exe").stdout

        for way, expected in ((read, "bye"), (run, "bye\n")):
            with self.subTest(way=way.__name__):
                self.stand_in(FAIL_START, SAY_BYE)
                self.assertEqual(way(), expected)
                self.assertEqual(self.starts, 2)

    def test_a_program_that_wrote_anything_of_its_own_keeps_its_end(self):
        def write(program):
            self.wait_until_ended()
            program.write_line("first")

        read, wait = wine.Process.read_line, wine.Process.wait
        cases = [
            # Where it writes its line, how the test finds its end, what that gives, and the lines
            # that are then left to read.
            (1, read, "mine", []),
            (1, write, BrokenPipeError, ["mine"]),
            (1, wait, 1, ["mine"]),
            (2, read, EOFError, []),
            (2, write, BrokenPipeError, []),
            (2, wait, 1, []),
        ]
        for stream, way, expected, left in cases:
            stderr = "mine\n" if stream == 2 else ""
            with self.subTest(stream=stream, way=way.__name__):
                self.stand_in(mine_beside_failed_start(stream))
                with wine.Process("host.exe") as program:
                    try:
                        given = way(program)
                    except (BrokenPipeError, EOFError) as error:
                        self.assertIn(f"host.exe ended; its standard error:\n{stderr}", str(error))
                        given = type(error)
                    self.assertEqual(given, expected)
                    self.assertEqual(self.lines_left(program), left)
                    self.assertEqual(program.stderr, stderr)
                self.assertEqual(self.starts, 1)

        for stream, stdout, stderr in ((1, "mine\n", ""), (2, "", "mine\n")):
            with self.subTest(stream=stream, way="run"):
                self.stand_in(mine_beside_failed_start(stream))
                result = wine.run("host.exe")
                output = (result.returncode, result.stdout, result.stderr)
                self.assertEqual(output, (1, stdout, stderr))
                self.assertEqual(self.starts, 1)

    def test_a_program_that_ends_unasked_is_not_started_again(self):
        self.stand_in(END_UNASKED, ANSWER)
        with self.assertRaises(BrokenPipeError) as raised:
            with wine.Process("host.exe") as program:
                self.wait_until_ended()
                program.write_line("first")
        # Not the bare error of a buffer that could not be flushed as the program was closed.
        self.assertIn("host.exe ended; its standard error:\nno such file", str(raised.exception))
        self.assertEqual(self.starts, 1)

    def test_a_start_that_fails_every_time_gives_up(self):
        self.stand_in(FAIL_START)
        with self.assertRaisesRegex(ChildProcessError, "Wine failed to start host.exe 5 times"):
            wine.run("host.exe")
        self.assertEqual(self.starts, wine.START_ATTEMPTS)

    def test_failed_starts_after_a_hang_at_exit_are_counted_alone(self):
        self.stand_in(SAY_BYE_AND_HANG, FAIL_START)
        with self.assertRaisesRegex(ChildProcessError, "Wine failed to start host.exe 5 times;"):
            with contextlib.redirect_stderr(io.StringIO()):
                wine.run("host.exe", last_line="bye")
        self.assertEqual(self.starts, 1 + wine.START_ATTEMPTS)


class Hangs(StandInTest):
    def test_a_run_that_hangs_before_its_last_line_fails_at_once(self):
        for last_line in (None, "bye"):
            with self.subTest(last_line=last_line):
                self.stand_in(HANG, SAY_BYE)
                with self.assertRaises(TimeoutError) as raised:
                    wine.run("host.exe", last_line=last_line)
                self.assertIn("its standard output:\npartial\n", str(raised.exception))
                self.assertEqual(self.starts, 1)

    def test_a_run_that_hangs_after_its_last_line_is_made_once_more(self):
        self.stand_in(SAY_BYE_AND_HANG, SAY_BYE)
        with contextlib.redirect_stderr(io.StringIO()) as said:
            result = wine.run("host.exe", last_line="bye")
        self.assertEqual((result.returncode, result.stdout), (0, "bye\n"))
        self.assertEqual(said.getvalue(), "host.exe hung after its last line; running it again\n")
        self.assertEqual(self.starts, 2)

        self.stand_in(SAY_BYE_AND_HANG)
        with self.assertRaisesRegex(TimeoutError, "hung after its last line twice"):
            with contextlib.redirect_stderr(io.StringIO()):
                wine.run("host.exe", last_line="bye")
        self.assertEqual(self.starts, 2)

    def test_a_read_that_gets_no_line_fails_in_time_with_the_standard_error(self):
        self.stand_in(HANG_UNHEARD, SAY_BYE)
        with self.assertRaises(TimeoutError) as raised:
            with wine.Process("host.exe") as program:
                program.read_line()
        self.assertEqual(
            str(raised.exception),
            f"host.exe wrote no line within {PATIENCE_SECONDS} s; its standard error:\nworking\n",
        )
        self.assertEqual(self.starts, 1)


class Lines(StandInTest):
    def test_a_line_that_comes_in_pieces_is_read_whole_without_its_windows_end(self):
        self.stand_in(SAY_IN_PIECES)
        with wine.Process("host.exe") as program:
            self.assertEqual(program.read_line(), "one")
            program.write_line("more")
            self.assertEqual(program.read_line(), "two")


class WineLines(StandInTest):
    def test_are_shown_only_for_a_test_that_fails(self):
        self.stand_in(SAY_BYE)

        class Inner(unittest.TestCase):
            def test_fails(self):
                wine.run("failing.exe")
                self.fail("on purpose")

            def test_passes(self):
                self.assertEqual(wine.run("passing.exe").stderr, "")

        wine.forget_wine_lines()
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(Inner)
        with contextlib.redirect_stderr(io.StringIO()) as shown:
            result = wine.TestRunner(stream=io.StringIO()).run(suite)
        self.assertEqual((result.testsRun, len(result.failures)), (2, 1))
        self.assertEqual(
            shown.getvalue(),
            f"Wine's own lines on the standard error of failing.exe:\n  {WINE_NOISE}\n",
        )

    def test_are_kept_from_a_script_until_it_shows_them(self):
        self.stand_in(SAY_BYE)
        wine.forget_wine_lines()
        with contextlib.redirect_stderr(io.StringIO()) as shown:
            with wine.Process("host.exe") as program:
                program.wait()
            self.assertEqual(shown.getvalue(), "")
            wine.show_wine_lines()
            wine.show_wine_lines()
        heading = "Wine's own lines on the standard error of host.exe:"
        self.assertEqual(shown.getvalue(), f"{heading}\n  {WINE_NOISE}\n")


if __name__ == "__main__":
    unittest.main(testRunner=wine.TestRunner)
