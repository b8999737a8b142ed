"""Calls the exports of tallyhost.dll in a process of tests/hosts/tallyhost_host.c."""

import dataclasses
import functools
import re
import struct

from google.protobuf import message, text_format
from logs.proto.wireless.torvik.lumen.sablewick import sablewick_records_pb2
from support import wine

LOG_SOURCE = 1518
# With this as TALLYHOST_LOG_HOST, batches are printed instead of uploaded.
NO_HOST = "no host"


@dataclasses.dataclass
class Sized:
    """A pointer, or None for a null one, and a size that need not be the true one."""

    data: bytes | None
    size: int


class Host(wine.Process):
    """Every export is a method that returns its result as a number, as in `host.add_account()`.

    Where C takes a pointer and a size, give one argument: bytes, a message or a Sized. None is a
    null pointer. An export that fills a buffer returns its result and the buffer's bytes.
    """

    def __init__(self, log_host=NO_HOST):
        super().__init__("tallyhost_host.exe", env={"TALLYHOST_LOG_HOST": log_host})
        self._printed = []

    def __getattr__(self, name):
        return functools.partial(self.call, name)

    def call(self, name, *arguments):
        self.begin(name, *arguments)
        return self.finish()

    def begin(self, name, *arguments):
        """The first half of `call`, for a test that has something to do while the call blocks."""
        self.write_line(" ".join([name, *map(_word, arguments)]))

    def finish(self):
        while not (line := self.read_line()).startswith("=> "):
            self._printed.append(line + "\n")
        result, *buffer = line.split()[1:]
        return (int(result), bytes.fromhex(buffer[0][1:])) if buffer else int(result)

    def spawn(self, count, name, *arguments):
        """Makes a call `count` times, or for ever if negative, on a thread that `join` awaits."""
        self.call(f"spawn {count} {name}", *arguments)

    def set_registry_log_source(self, log_source):
        """Holds for this process alone, and until `real_registry`, which uploads need."""
        self.call("registry", 4, struct.pack("<i", log_source))

    def take_printed(self):
        """What the library has written to standard output since the last time."""
        printed, self._printed = "".join(self._printed), []
        return printed

    def take_batches(self):
        return printed_batches(self.take_printed())


def printed_batches(text):
    """The record batches in the output of the debug transport."""
    text = re.sub(r"(?m)^(Experiment tokens:|Muffinet cookie:|=>) .*\n", "", text)
    return [
        text_format.Parse(batch, sablewick_records_pb2.SablewickRecordBatch())
        for batch in text.split("Exporting:\n")[1:]
    ]


def _word(argument):
    match argument:
        case None:
            return "null"
        case int():
            return str(argument)
        case str():
            return _word(argument.encode())
        case bytes():
            return "x" + argument.hex()
        case message.Message():
            return _word(argument.SerializePartialToString())
        case Sized():
            return f"{_word(argument.data)}:{argument.size}"
    raise TypeError(argument)
