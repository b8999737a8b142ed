"""Reads minidumps and report databases as docs/crash-formats.md describes them."""

import dataclasses
import io
import re
import struct
import subprocess
import uuid

from support import wine

PENDING, UPLOADING, COMPLETED = range(3)


class Minidump:
    """A dump as LLVM's reader sees it."""

    def __init__(self, path):
        listing = subprocess.check_output(
            ["obj2yaml-19", path], text=True, stderr=subprocess.DEVNULL
        )
        _, *streams = re.split(r"^  - Type: +(\S+)$", listing, flags=re.MULTILINE)
        self._streams = dict(zip(streams[::2], streams[1::2]))

    def _values(self, stream, key):
        return re.findall(rf"^[ -]+{key}: +'?(.*?)'?$", self._streams[stream], re.MULTILINE)

    def exception(self, key):
        """A number of the exception stream, such as "Exception Code". A 0 is not listed."""
        return int((self._values("Exception", key) or ["0"])[0], 0)

    @property
    def instruction_pointer(self):
        """Rip in the exception's context."""
        context = bytes.fromhex(self._values("Exception", "Thread Context")[0])
        return struct.unpack_from("<Q", context, 0xF8)[0]

    @property
    def thread_ids(self):
        return [int(value, 0) for value in self._values("ThreadList", "Thread Id")]

    def module_at(self, address):
        """The file name of the module that holds `address`."""
        keys = ("Base of Image", "Size of Image", "Module Name")
        for base, size, name in zip(*(self._values("ModuleList", key) for key in keys)):
            if 0 <= address - int(base, 0) < int(size, 0):
                return name.split("\\")[-1]
        return None

    def _entries(self, stream_type, read_entry):
        stream = io.BytesIO(bytes.fromhex(self._values(stream_type, "Content")[0]))
        return dict(read_entry(stream) for _ in range(_number(stream, 4)))

    @property
    def annotations(self):
        return self._entries("0x46420001", lambda s: (_bytes(s).decode(), _bytes(s).decode()))

    @property
    def memory_ranges(self):
        """(base, registered size) to bytes."""
        return self._entries("0x46420002", lambda s: ((_number(s, 8), _number(s, 8)), _bytes(s)))


def _number(stream, size):
    return int.from_bytes(stream.read(size), "little")


def _bytes(stream):
    return stream.read(_number(stream, 4))


@dataclasses.dataclass
class Report:
    id: str
    server_id: str
    attempts: int
    state: int
    uploaded: bool


class Database:
    """A product's reports. Read it only while no handler is changing it."""

    def __init__(self, product):
        (self.path,) = wine.PREFIX.glob(
            f"drive_c/users/*/AppData/Local/Quarrow/{product}/faultwarden/Faultbay"
        )

    def reports(self):
        index = (self.path / "metadata").read_bytes()
        end = 16 + 56 * int.from_bytes(index[8:12], "little")
        return [
            Report(
                str(uuid.UUID(bytes_le=id)),
                index[end + server_id :].split(b"\0")[0].decode(),
                attempts,
                state,
                bool(flags & 1),
            )
            for id, server_id, attempts, state, flags in struct.iter_unpack(
                "<16s4xI16xiiB7x", index[16:end]
            )
        ]

    def dump_files(self):
        return set((self.path / "reports").iterdir())

    def dump_file(self, report):
        return self.path / "reports" / f"{report.id}.dmp"

    def dump(self, report):
        return Minidump(self.dump_file(report))

    def switch_uploads_off(self):
        with open(self.path / "settings.dat", "r+b") as settings:
            settings.seek(8)
            settings.write(bytes(4))
