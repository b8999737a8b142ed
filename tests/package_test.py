"""The archive of `make dist`, used as a host's developer would use it."""

import json
import os
import re
import shutil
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

    def test_the_frames_of_a_fatal_line_lead_to_functions_through_the_symbols(self):
        symbols = self.package / "symbols" / "tallyhost.dll.debug"
        headers = output_of("llvm-objdump-19", "-p", symbols)
        image_base = int(re.search(r"ImageBase\s+(\w+)", headers)[1], 16)
        table = output_of("llvm-nm-19", symbols)
        (raw_log,) = re.findall(r"(?m)^(\w+) T \S*raw_log_internal6RawLog\S*$", table)
        host = shutil.copy(wine.BIN_DIR / "tallyhost_host.exe", self.package / "bin")
        stderr = wine.run(host, f"raw_fatal {int(raw_log, 16) - image_base}").stderr

        self.assertRegex(stderr, r"\] Fatal on purpose\n    @ ")
        self.assertRegex(stderr, r"\n    @ +\w+  tallyhost_host\.exe\+0x\w+\n")
        offsets = re.findall(r"(?m)^    @ +\w+  tallyhost\.dll\+0x(\w+)$", stderr)
        addresses = [hex(image_base + int(offset, 16)) for offset in offsets]
        found = output_of("llvm-symbolizer-19", "--output-style=JSON", "--obj", symbols, *addresses)
        functions = [address["Symbol"][0]["FunctionName"] for address in json.loads(found)]
        # Innermost first: the part of the raw logging that calls the hook, then what the host called.
        self.assertRegex(functions[0], r"^absl::\S+::raw_log_internal::.*::RawLogVA\(")
        self.assertRegex(functions[1], r"^absl::\S+::raw_log_internal::RawLog\(")

    def test_schemas_compile_from_it(self):
        proto = self.package / "proto"
        well_known = Path(os.environ["DEPENDENCY_DIR"], "include")
        output_of("protoc", f"-I{proto}", f"-I{well_known}", "-o/dev/null", *proto.rglob("*.proto"))


if __name__ == "__main__":
    unittest.main(testRunner=wine.TestRunner)
