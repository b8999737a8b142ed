"""Drives tests/hosts/crash_host.c."""

from support import wine


class CrashHost(wine.Process):
    """A running host. Its reports go to `upload_host`."""

    def __init__(self, upload_host="localhost"):
        super().__init__("crash_host.exe", env={"FAULTWARDEN_UPLOAD_HOST": upload_host})
        self.process_id, self.thread_id = self.numbers("ids")

    def send(self, *words):
        """Gives a command without waiting for its answer."""
        self.write_line("\t".join(map(str, words)))

    def ask(self, *words):
        self.send(*words)
        return self.read_line()

    def numbers(self, *words):
        return [int(word) for word in self.ask(*words).split()]

    def number(self, *words):
        (number,) = self.numbers(*words)
        return number

    def status(self):
        """The product's reports, counted by dump_status."""
        return dict(zip(("pending", "uploaded", "skipped"), self.numbers("status")))


class Watched:
    """Another Windows process, seen through the host `observer`."""

    STILL_RUNNING = 259

    def __init__(self, observer, process_id):
        self._observer = observer
        self._handle = observer.number("open_process", process_id)
        if not self._handle:
            raise ProcessLookupError(process_id)

    def exit_code(self, seconds=wine.PATIENCE_SECONDS):
        """Waits for the process to end."""
        # The observer answers only once it has waited.
        self._observer.send("wait", self._handle, seconds * 1000)
        return int(self._observer.read_line(extra_seconds=seconds))

    def kill(self):
        self._observer.ask("kill", self._handle)
        self.exit_code()
