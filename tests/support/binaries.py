"""What the headers of a Windows binary say."""

import re
import subprocess

from support import wine

# The parts of Windows that our binaries may import.
WINDOWS_DLLS = {
    f"{name}.dll"
    for name in "advapi32 bcrypt dbghelp dxgi kernel32 msvcrt ole32 shell32 user32 version"
    " ntdll winhttp wininet".split()
}


def exports(binary):
    """The names that a DLL in bin/ exports."""
    return _names(binary, "--coff-exports")


def foreign_imports(binary):
    """The DLLs that a file in bin/ imports and that are not Windows' own."""
    return {name.lower() for name in _names(binary, "--coff-imports")} - WINDOWS_DLLS


def _names(binary, table):
    listing = subprocess.check_output(["llvm-readobj-19", table, wine.BIN_DIR / binary], text=True)
    return set(re.findall(r"^  Name: (\S+)$", listing, re.MULTILINE))
