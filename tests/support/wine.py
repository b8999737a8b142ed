"""Runs this build's Windows programs in its Wine prefix."""

import codecs
import collections
import contextlib
import io
import os
import re
import selectors
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

BUILD_DIR = Path(os.environ["BUILD_DIR"])
BIN_DIR = BUILD_DIR / "bin"
PREFIX = BUILD_DIR / "wine"
# What runs a program of this build in the prefix. The tests of this module put stand-ins there.
LAUNCHER = BUILD_DIR / "wine-run"

# How long anything may take before a test gives up on it. Never a measure of speed.
PATIENCE_SECONDS = 120

# Under load Wine now and then fails to set up a new process before any of the program runs. It then
# says this on standard error, and the process ends with exit code 1. Such a start is made again,
# but only on the sign that it alone gives (see `_wine_failed_start`): the line also reaches the
# standard error of a program whose child Wine failed to start once, and a program may end with 1.
FAILED_START = "err:virtual:virtual_alloc_first_teb "
START_ATTEMPTS = 5

# What a failed run shows of the standard output and error of a program, at most.
SHOWN_CHARACTERS = 20_000

# A line of Wine's own debug output, which the tests keep out of what they compare. Where Wine knows
# the thread, its number comes first.
_WINE_LINE = re.compile(r"^(?:[0-9a-f]+:)?(?:err|fixme|warn|trace):[\w-]+:.*(?:\n|$)", re.M)

# Wine's own lines of the programs that ended since they were last shown or forgotten. Wine writes
# some for most programs that go well, so only a run that fails shows them.
_wine_lines = []
_wine_lines_lock = threading.Lock()


def windows_path(path):
    """The name under which a Windows program finds a file of this machine."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def native_path(path):
    """The file of this machine that an absolute Windows path names."""
    return PREFIX / "dosdevices" / path[:2].lower() / path[3:].replace("\\", "/")


def command(program, *arguments):
    """The command line that runs `program`: the name of a file in bin/, or an absolute path."""
    return [str(LAUNCHER), str(BIN_DIR / program), *map(str, arguments)]


def environment(settings=None):
    """Our environment plus `settings`, without a display or an endpoint of the user's."""
    hidden = ("DISPLAY", "WAYLAND_DISPLAY")
    inherited = {name: value for name, value in os.environ.items() if name not in hidden}
    endpoints = {"TALLYHOST_LOG_HOST": "localhost", "FAULTWARDEN_UPLOAD_HOST": "localhost"}
    return inherited | endpoints | (settings or {})


@contextlib.contextmanager
def running():
    """For use outside CTest: starts Wine, and at the end stops every process of the prefix. If the
    block raises, Wine's own lines of the programs that it ran are shown first."""
    subprocess.check_call([BUILD_DIR / "wine-run", "--start"])
    try:
        yield
    except BaseException:
        show_wine_lines()
        raise
    finally:
        subprocess.check_call([BUILD_DIR / "wine-run", "--stop"])


def show_wine_lines():
    """Writes on standard error, and forgets, Wine's own lines of the programs that have ended."""
    with _wine_lines_lock:
        shown = _wine_lines[:]
        _wine_lines.clear()
    for text in shown:
        print(text, file=sys.stderr, flush=True)


def forget_wine_lines():
    with _wine_lines_lock:
        _wine_lines.clear()


class _ResultShowingWineLines(unittest.TextTestResult):
    def startTest(self, test):
        self._failed = False
        super().startTest(test)

    def addError(self, test, err):
        self._note_failure(test)
        super().addError(test, err)

    def addFailure(self, test, err):
        self._note_failure(test)
        super().addFailure(test, err)

    def addSubTest(self, test, subtest, err):
        if err is not None:
            self._note_failure(test)
        super().addSubTest(test, subtest, err)

    def _note_failure(self, test):
        # The set-up of a class or a module fails outside any test.
        if isinstance(test, unittest.TestCase):
            self._failed = True
        else:
            show_wine_lines()

    def stopTest(self, test):
        # Only now have the test's clean-ups ended its programs.
        super().stopTest(test)
        if self._failed:
            show_wine_lines()
        else:
            forget_wine_lines()


class TestRunner(unittest.TextTestRunner):
    """Runs tests, and shows Wine's own lines of the programs of each test that fails."""

    resultclass = _ResultShowingWineLines


@contextlib.contextmanager
def private_session():
    """Yields the settings under which programs see the usual drives but share no running Wine."""
    with tempfile.TemporaryDirectory() as prefix:
        for entry in PREFIX.iterdir():
            if entry.is_dir():
                Path(prefix, entry.name).symlink_to(entry)
            elif entry.suffix != ".tmp":
                shutil.copy(entry, prefix)
        settings = {"TEST_WINEPREFIX": prefix}
        try:
            yield settings
        finally:
            subprocess.check_call([BUILD_DIR / "wine-run", "--stop"], env=environment(settings))


class Process:
    """A running Windows program, to talk to line by line. Leaving its `with` block ends it.

    A start that Wine failed is made again, with the lines written until then, once a read, a write
    or a wait finds that the program ended before its first answer with the sign of such a start
    (see `_wine_failed_start`). Any other end is the program's own, which the read, write or wait
    reports as it finds it. A program that hangs is not started again. Wine's own lines are left out
    of `stderr`, and kept for `show_wine_lines`."""

    def __init__(self, program, *arguments, env=None):
        self._program = program
        self._command = command(program, *arguments)
        self._env = environment(env)
        self._unanswered = []
        self._attempts = 0
        self._start()

    def _start(self):
        self._attempts += 1
        # A file and not a pipe, since the program's children may hold it open for longer.
        self._stderr = tempfile.TemporaryFile("a+b")
        self._process = subprocess.Popen(
            self._command,
            env=self._env,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=self._stderr,
        )
        self._output = _Lines(self._process.stdout)
        self._send("".join(line + "\n" for line in self._unanswered))

    def _send(self, text):
        try:
            self._process.stdin.write(text.encode(errors="replace"))
            self._process.stdin.flush()
        except BrokenPipeError:
            # It ended before it read what it was given. A start that Wine failed is made again with
            # all the lines written so far, this one included.
            if not self._start_again_if_wine_failed(self._process.wait(PATIENCE_SECONDS)):
                raise BrokenPipeError(_ended(self._program, _text(self._stderr))) from None

    def _start_again_if_wine_failed(self, returncode):
        """Whether the program, which has ended with `returncode`, was started again."""
        if self._unanswered is None or not _wine_failed_start(
            returncode, self._output.received_any(), _text(self._stderr)
        ):
            return False
        if self._attempts == START_ATTEMPTS:
            raise ChildProcessError(_failed_starts(self._program, _text(self._stderr)))
        self._close()
        self._start()
        return True

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self._close()

    def _close(self):
        self.kill()
        _keep_wine_lines(self._program, _text(self._stderr))
        self._close_input()
        self._output.close()
        self._stderr.close()

    def _close_input(self):
        # What is still buffered for a program that has ended can never be written.
        with contextlib.suppress(BrokenPipeError):
            self._process.stdin.close()

    def write_line(self, line):
        if self._unanswered is not None:
            self._unanswered.append(line)
        self._send(line + "\n")

    def read_line(self, extra_seconds=0):
        """The program's next line, without its end. The read waits `PATIENCE_SECONDS` for it, and
        `extra_seconds` more where the program was asked to wait that long before it answers, and
        then raises a TimeoutError with the program's standard error."""
        seconds = PATIENCE_SECONDS + extra_seconds
        deadline = time.monotonic() + seconds
        while not (line := self._output.read(deadline)):
            if line is None:
                raise self._hang("wrote no line", seconds)
            # The program closed its output, and ends.
            try:
                returncode = self._process.wait(max(0, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                raise self._hang("wrote no line", seconds) from None
            if not self._start_again_if_wine_failed(returncode):
                raise EOFError(_ended(self._program, _text(self._stderr)))
        self._unanswered = None
        return line.rstrip("\n")

    def wait(self, seconds=PATIENCE_SECONDS):
        """Closes the program's input and returns the low byte of its exit code."""
        while True:
            self._close_input()
            try:
                returncode = self._process.wait(seconds)
            except subprocess.TimeoutExpired:
                raise self._hang("did not end", seconds) from None
            if not self._start_again_if_wine_failed(returncode):
                return returncode

    def _hang(self, what, seconds):
        return TimeoutError(
            f"{self._program} {what} within {seconds} s; its standard error:\n"
            + _tail(_text(self._stderr))
        )

    def kill(self):
        self._process.kill()
        self._process.wait()

    @property
    def stderr(self):
        return _WINE_LINE.sub("", _text(self._stderr))


class _Lines:
    """The lines that come on a pipe. It is read past Python's buffers, so that a wait for a line
    can have a limit and no line is left behind in them."""

    def __init__(self, pipe):
        self._pipe = pipe
        self._selector = selectors.DefaultSelector()
        self._selector.register(pipe, selectors.EVENT_READ)
        # Windows' line ends become "\n", as in a pipe opened as text.
        self._decoder = io.IncrementalNewlineDecoder(
            codecs.getincrementaldecoder("utf-8")(errors="replace"), translate=True
        )
        self._lines = collections.deque()
        self._partial = ""
        self._closed = False
        self._received_any = False

    def read(self, deadline):
        """The next line with its end (the last one may have none), "" once every writer has closed
        the pipe, or None if no line came by `deadline` on the monotonic clock."""
        while not self._lines and not self._closed:
            if not self._selector.select(max(0, deadline - time.monotonic())):
                return None
            self._receive()
        return self._lines.popleft() if self._lines else ""

    def received_any(self):
        """Whether anything came on the pipe. Once a writer has ended, all that it wrote counts."""
        while not self._received_any and not self._closed and self._selector.select(0):
            self._receive()
        return self._received_any

    def _receive(self):
        data = os.read(self._pipe.fileno(), 65536)
        self._received_any |= bool(data)
        self._closed = not data
        text = self._partial + self._decoder.decode(data, final=self._closed)
        *lines, self._partial = text.split("\n")
        self._lines.extend(line + "\n" for line in lines)
        if self._closed and self._partial:
            self._lines.append(self._partial)

    def close(self):
        self._selector.close()
        self._pipe.close()


def run(program, *arguments, env=None, input="", last_line=None):
    """Runs a program to its end. The result's `returncode` is the low byte of its exit code.

    A start that Wine failed, a run with the sign of one (see `_wine_failed_start`), is made again.
    Wine now and then hangs the exit of a busy process for good, so a caller whose program returns
    with threads at work names the `last_line` that it writes on its standard output before it
    returns: a run that hangs after that line is killed and made once more, and a second such hang
    fails. Any other run that hangs fails at once, with what the program wrote. Wine's own lines are
    left out of the result's `stderr`, and kept for `show_wine_lines`."""
    failed_starts = 0
    hung_at_exit = False
    while True:
        try:
            result = _run_once(program, arguments, env, input)
        except _Hang as hang:
            _keep_wine_lines(program, hang.stderr)
            if last_line is None or last_line not in hang.stdout.splitlines():
                where = "" if last_line is None else ", before its last line"
                raise TimeoutError(
                    f"{program} did not end within {PATIENCE_SECONDS} s{where}; its standard"
                    f" output:\n{_tail(hang.stdout)}\nits standard error:\n{_tail(hang.stderr)}"
                ) from None
            if hung_at_exit:
                raise TimeoutError(
                    f"{program} hung after its last line twice, each time for {PATIENCE_SECONDS} s:"
                    " Wine may hang a busy process's exit now and then, but not twice in a row"
                ) from None
            hung_at_exit = True
            print(f"{program} hung after its last line; running it again", file=sys.stderr)
            continue
        _keep_wine_lines(program, result.stderr)
        if not _wine_failed_start(result.returncode, result.stdout != "", result.stderr):
            result.stderr = _WINE_LINE.sub("", result.stderr)
            return result
        failed_starts += 1
        if failed_starts == START_ATTEMPTS:
            raise ChildProcessError(_failed_starts(program, result.stderr))


class _Hang(Exception):
    """A run that did not end in time, with what the program wrote."""

    def __init__(self, stdout, stderr):
        super().__init__()
        self.stdout, self.stderr = stdout, stderr


def _run_once(program, arguments, env, input):
    with tempfile.TemporaryFile("a+b") as stdout, tempfile.TemporaryFile("a+b") as stderr:
        try:
            result = subprocess.run(
                command(program, *arguments),
                env=environment(env),
                input=input.encode(),
                stdout=stdout,
                stderr=stderr,
                timeout=PATIENCE_SECONDS,
            )
        except subprocess.TimeoutExpired:
            raise _Hang(_text(stdout), _text(stderr)) from None
        result.stdout, result.stderr = _text(stdout), _text(stderr)
    return result


def _wine_failed_start(returncode, wrote_output, stderr):
    """Whether a program's end is the sign of a start that Wine failed, which only such a start
    gives: exit code 1, nothing on standard output, and on standard error only Wine's lines, its
    failed start among them. A program that wrote anything of its own ran, even beside that line."""
    return (
        returncode == 1
        and not wrote_output
        and FAILED_START in stderr
        and not _WINE_LINE.sub("", stderr)
    )


def _failed_starts(program, stderr):
    return (
        f"Wine failed to start {program} {START_ATTEMPTS} times;"
        f" the last one's standard error:\n{stderr}"
    )


def _ended(program, stderr):
    return f"{program} ended; its standard error:\n{stderr}"


def _tail(text):
    if len(text) <= SHOWN_CHARACTERS:
        return text
    return f"(the last {SHOWN_CHARACTERS} characters)\n" + text[-SHOWN_CHARACTERS:]


def _keep_wine_lines(program, stderr):
    if lines := [line.rstrip("\n") for line in _WINE_LINE.findall(stderr)]:
        heading = f"Wine's own lines on the standard error of {program}:"
        with _wine_lines_lock:
            _wine_lines.append("\n  ".join([heading, *lines]))


def _text(file):
    file.seek(0)
    return file.read().decode(errors="replace").replace("\r\n", "\n")
