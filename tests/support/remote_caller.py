"""Drives tests/hosts/remote_caller.c."""

import struct

from support import wine


def wide(text):
    """An argument that is passed as a UTF-16 string, also with unpaired surrogates."""
    return (text + "\0").encode("utf-16-le", "surrogatepass")


class RemoteCaller(wine.Process):
    """A Windows process that calls functions for us.

    An argument is a number, None for null, a str for a UTF-8 string, bytes for a pointer to them
    and a NUL, or a list of arguments for a pointer to an array of them.
    """

    KERNEL32 = 0

    def __init__(self, env=None):
        super().__init__("remote_caller.exe", env=env)

    def put(self, argument):
        """The number that stands for an argument in the other process."""
        if isinstance(argument, str):
            argument = argument.encode()
        if isinstance(argument, list):
            argument = struct.pack(f"<{len(argument)}Q", *map(self.put, argument))
        if isinstance(argument, bytes):
            return int(self._ask(f"put {argument.hex()}00"), 16)
        return argument or 0

    def peek(self, address, size):
        return bytes.fromhex(self._ask(f"peek {address:x} {size:x}"))

    def unpack(self, layout, address):
        return struct.unpack(layout, self.peek(address, struct.calcsize(layout)))

    def string(self, address):
        length = self.call(self.KERNEL32, "lstrlenA", address) & 0xFFFFFFFF
        return self.peek(address, length).decode()

    def call(self, module, name, *arguments):
        """All 64 bits of the result's register, of which a narrow type sets only the low ones."""
        return self._call(int(self._ask(f"find {module:x} {name}"), 16), arguments)

    def call_method(self, interface, slot, *arguments):
        """Calls a COM method by its place in the interface's table."""
        (table,) = self.unpack("<Q", interface)
        (function,) = self.unpack("<Q", table + 8 * slot)
        return self._call(function, (interface, *arguments))

    def load(self, library):
        module = self.call(self.KERNEL32, "LoadLibraryW", wide(library))
        if not module:
            raise FileNotFoundError(library)
        return module

    def _call(self, function, arguments):
        words = " ".join(f"{self.put(argument):x}" for argument in arguments)
        return int(self._ask(f"call {function:x} {words}"), 16)

    def _ask(self, line):
        self.write_line(line)
        return self.read_line()
