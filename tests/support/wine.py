"""Runs this build's Windows programs in its Wine prefix."""

import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

BUILD_DIR = Path(os.environ["BUILD_DIR"])
BIN_DIR = BUILD_DIR / "bin"
PREFIX = BUILD_DIR / "wine"

# How long anything may take before a test gives up on it. Never a measure of speed.
PATIENCE_SECONDS = 120

# Under load Wine now and then fails to set up a new process before any of the program runs. It then
# says this on standard error, and the process ends with exit code 1. Such a start is made again.
FAILED_START = "err:virtual:virtual_alloc_first_teb "
START_ATTEMPTS = 5

# A line of Wine's own debug output, which the tests keep out of what they compare and show on their
# own standard error. Where Wine knows the thread, its number comes first.
_WINE_LINE = re.compile(r"^(?:[0-9a-f]+:)?(?:err|fixme|warn|trace):[\w-]+:.*(?:\n|$)", re.M)


def windows_path(path):
    """The name under which a Windows program finds a file of this machine."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def native_path(path):
    """The file of this machine that an absolute Windows path names."""
    return PREFIX / "dosdevices" / path[:2].lower() / path[3:].replace("\\", "/")


def command(program, *arguments):
    """The command line that runs `program`: the name of a file in bin/, or an absolute path."""
    return [str(BUILD_DIR / "wine-run"), str(BIN_DIR / program), *map(str, arguments)]


def environment(settings=None):
    """Our environment plus `settings`, without a display or an endpoint of the user's."""
    hidden = ("DISPLAY", "WAYLAND_DISPLAY")
    inherited = {name: value for name, value in os.environ.items() if name not in hidden}
    endpoints = {"TALLYHOST_LOG_HOST": "localhost", "FAULTWARDEN_UPLOAD_HOST": "localhost"}
    return inherited | endpoints | (settings or {})


@contextlib.contextmanager
def running():
    """For use outside CTest: starts Wine, and at the end stops every process of the prefix."""
    subprocess.check_call([BUILD_DIR / "wine-run", "--start"])
    try:
        yield
    finally:
        subprocess.check_call([BUILD_DIR / "wine-run", "--stop"])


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

    A start that Wine fails is made again, with the lines written until then, once the program ends
    without an answer. Wine's own lines are left out of `stderr` and shown at the end."""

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
            encoding="utf-8",
            errors="replace",
        )
        for line in self._unanswered:
            self._process.stdin.write(line + "\n")
        self._process.stdin.flush()

    def _start_again_if_wine_failed(self):
        """Whether the program, which has ended without an answer, was started again."""
        if self._unanswered is None or FAILED_START not in _text(self._stderr):
            return False
        if self._attempts == START_ATTEMPTS:
            raise ChildProcessError(_failed_start(self._program, _text(self._stderr)))
        self._close()
        self._start()
        return True

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self._close()

    def _close(self):
        self.kill()
        _show_wine_lines(self._program, _text(self._stderr))
        self._process.stdin.close()
        self._process.stdout.close()
        self._stderr.close()

    def write_line(self, line):
        if self._unanswered is not None:
            self._unanswered.append(line)
        self._process.stdin.write(line + "\n")
        self._process.stdin.flush()

    def read_line(self):
        while not (line := self._process.stdout.readline()):
            if not self._start_again_if_wine_failed():
                raise EOFError("the program ended; its standard error:\n" + _text(self._stderr))
        self._unanswered = None
        return line.rstrip("\n")

    def wait(self, seconds=PATIENCE_SECONDS):
        """Closes the program's input and returns the low byte of its exit code."""
        while True:
            self._process.stdin.close()
            returncode = self._process.wait(seconds)
            if returncode != 1 or not self._start_again_if_wine_failed():
                return returncode

    def kill(self):
        self._process.kill()
        self._process.wait()

    @property
    def stderr(self):
        return _WINE_LINE.sub("", _text(self._stderr))


def run(program, *arguments, env=None, input=""):
    """Runs a program to its end. The result's `returncode` is the low byte of its exit code.

    A start that Wine fails is made again. So is a run that hangs, once, since Wine now and then
    hangs the exit of a busy process for good; a second hang fails the test. Wine's own lines are
    left out of the result's `stderr`, and shown."""
    hung = False
    for _ in range(START_ATTEMPTS):
        try:
            result = _run_once(program, arguments, env, input)
        except subprocess.TimeoutExpired:
            if hung:
                raise TimeoutError(
                    f"{program} hung twice, each time for {PATIENCE_SECONDS} s: Wine may hang a"
                    " busy process's exit now and then, but not twice in a row"
                ) from None
            hung = True
            print(f"{program} hung for {PATIENCE_SECONDS} s; running it again", file=sys.stderr)
            continue
        _show_wine_lines(program, result.stderr)
        if not (result.returncode == 1 and FAILED_START in result.stderr):
            result.stderr = _WINE_LINE.sub("", result.stderr)
            return result
    raise ChildProcessError(_failed_start(program, result.stderr))


def _run_once(program, arguments, env, input):
    with tempfile.TemporaryFile("a+b") as stdout, tempfile.TemporaryFile("a+b") as stderr:
        result = subprocess.run(
            command(program, *arguments),
            env=environment(env),
            input=input.encode(),
            stdout=stdout,
            stderr=stderr,
            timeout=PATIENCE_SECONDS,
        )
        result.stdout, result.stderr = _text(stdout), _text(stderr)
    return result


def _failed_start(program, stderr):
    return (
        f"Wine failed to start {program} {START_ATTEMPTS} times in a row;"
        f" the last one's standard error:\n{stderr}"
    )


def _show_wine_lines(program, stderr):
    if lines := [line.rstrip("\n") for line in _WINE_LINE.findall(stderr)]:
        heading = f"Wine's own lines on the standard error of {program}:"
        print(heading, *lines, sep="\n  ", file=sys.stderr)


def _text(file):
    file.seek(0)
    return file.read().decode(errors="replace").replace("\r\n", "\n")
