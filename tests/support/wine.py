"""Runs this build's Windows programs in its Wine prefix."""

import contextlib
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

BUILD_DIR = Path(os.environ["BUILD_DIR"])
BIN_DIR = BUILD_DIR / "bin"
PREFIX = BUILD_DIR / "wine"

# How long anything may take before a test gives up on it. Never a measure of speed.
PATIENCE_SECONDS = 120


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
    """A running Windows program, to talk to line by line. Leaving its `with` block ends it."""

    def __init__(self, program, *arguments, env=None):
        # A file and not a pipe, since the program's children may hold it open for longer.
        self._stderr = tempfile.TemporaryFile("a+b")
        self._process = subprocess.Popen(
            command(program, *arguments),
            env=environment(env),
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=self._stderr,
            encoding="utf-8",
            errors="replace",
        )

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.kill()
        self._process.stdin.close()
        self._process.stdout.close()
        self._stderr.close()

    def write_line(self, line):
        self._process.stdin.write(line + "\n")
        self._process.stdin.flush()

    def read_line(self):
        line = self._process.stdout.readline()
        if not line:
            raise EOFError("the program ended; its standard error:\n" + self.stderr)
        return line.rstrip("\n")

    def wait(self, seconds=PATIENCE_SECONDS):
        """Closes the program's input and returns the low byte of its exit code."""
        self._process.stdin.close()
        return self._process.wait(seconds)

    def kill(self):
        self._process.kill()
        self._process.wait()

    @property
    def stderr(self):
        return _text(self._stderr)


def run(program, *arguments, env=None, input=""):
    """Runs a program to its end. The result's `returncode` is the low byte of its exit code."""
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


def _text(file):
    file.seek(0)
    return file.read().decode(errors="replace").replace("\r\n", "\n")
