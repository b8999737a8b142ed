"""The archive of `make dist`, used as a host's developer would use it."""

import os
import re
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

import demo
from support import wine

TOOLCHAIN = Path(__file__).parent.parent / "cmake/toolchains/windows.cmake"
BINARIES = ("tallyhost.dll", "faultwarden.dll", "faultbay_handler.exe")


def output_of(*command):
    return subprocess.check_output(command, text=True)


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Path(cls.enterClassContext(tempfile.TemporaryDirectory()))
        output_of("cpack", "--config", wine.BUILD_DIR / "CPackConfig.cmake", "-B", cls.folder)
        (archive,) = cls.folder.glob("*.zip")
        with zipfile.ZipFile(archive) as contents:
            contents.extractall(cls.folder)
        cls.package = archive.with_suffix("")

    def test_the_example_builds_against_it_and_runs(self):
        build = self.folder / "build"
        output_of(
            *("cmake", "-S", self.package / "examples", "-B", build, "-G", "Ninja"),
            *("--toolchain", TOOLCHAIN, f"-DCMAKE_PREFIX_PATH={self.package}"),
        )
        output_of("cmake", "--build", build)
        demo.forget_earlier_runs()
        demo.run_example(build / "example_host.exe")

    def test_binaries_are_versioned_and_stripped_with_their_symbols_apart(self):
        version = re.search(r"\d+\.\d+\.\d+", self.package.name)[0]
        for name in BINARIES:
            with self.subTest(name):
                binary = self.package / "bin" / name
                symbols = self.package / "symbols" / f"{name}.debug"
                self.assertIn(f"FileVersion\0\0{version}".encode("utf-16-le"), binary.read_bytes())
                self.assertNotIn(".debug_line", output_of("llvm-objdump-19", "-h", binary))
                self.assertIn(".debug_line", output_of("llvm-objdump-19", "-h", symbols))

    def test_schemas_compile_from_it(self):
        proto = self.package / "proto"
        well_known = Path(os.environ["DEPENDENCY_DIR"], "include")
        output_of("protoc", f"-I{proto}", f"-I{well_known}", "-o/dev/null", *proto.rglob("*.proto"))


if __name__ == "__main__":
    unittest.main()
