"""The exports of faultwarden.dll, as far as they need no crash."""

import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import uuid
from pathlib import Path

from support import binaries, wine
from support.collector import Collector
from support.crash_reports import Database
from support.remote_caller import RemoteCaller, wide

HEADER = Path(__file__).parents[1] / "include" / "faultwarden.h"
HANDLER_PATH = wine.windows_path(wine.BIN_DIR / "faultbay_handler.exe")
HANDLER = wide(HANDLER_PATH)
NOT_UTF8 = b"\xc0\xaf"
S_OK, E_FAIL = 0, 0x80004005
STARTF_USESTDHANDLES = 0x100


class Host(RemoteCaller):
    """A process that has loaded the library."""

    def __init__(self, env=None, library="faultwarden.dll"):
        super().__init__(env)
        self._library = self.load(library)
        self._log_read = 0

    def export(self, name, *arguments):
        return self.call(self._library, name, *arguments) & 0xFFFFFFFF

    def succeeds(self, name, *arguments):
        return bool(self.export(name, *arguments) & 0xFF)

    def register(self, product, version="1.0"):
        return self.succeeds("register_crash_handler_with_version", product, version)

    def register_offline(self, product):
        """Gives the library its handler object, with no handler program behind it."""
        pipe = r"\\.\pipe\nobody"
        assert not self.succeeds("attach_existing_crash_handler_with_version", pipe, product, "1.0")

    def text(self, name, size=261):
        """What an export leaves in a buffer, beyond which it must not write."""
        buffer = self.put(b"#" * (size + 1))
        self.export(name, buffer, size)
        assert self.peek(buffer + size, 1) == b"#"
        return self.string(buffer)

    def status(self):
        counts = self.put(b"\xff" * 12)
        known = self.succeeds("dump_status", counts, counts + 4, counts + 8)
        return known, self.unpack("<3i", counts)

    def annotations(self):
        outputs = self.put([None, None])
        count = self.export("get_annotations", outputs, outputs + 8)
        arrays = self.unpack("<2Q", outputs)
        keys, values = (self.unpack(f"<{count}Q", array) for array in arrays)
        result = dict(zip(map(self.string, keys), map(self.string, values)))
        assert all(arrays) and len(result) == count
        ole32 = self.load("ole32.dll")
        for block in keys + values + arrays:
            self.call(ole32, "CoTaskMemFree", block)
        return result

    def log(self):
        """Standard error since the last call."""
        text = self.stderr
        news, self._log_read = text[self._log_read :], len(text)
        return news


class HostTestCase(unittest.TestCase):
    def setUp(self):
        self.product = f"exports-\u00e9-{uuid.uuid4()}"
        (self.app_data,) = wine.PREFIX.glob("drive_c/users/*/AppData/Local")
        self.folder = self.app_data / "Quarrow" / self.product
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.host = self.new_host()

    def new_host(self, *arguments, **options):
        return self.enterContext(Host(*arguments, **options))

    def assert_logged(self, log, severity, text):
        self.assertRegex(log, rf"\[\d+:\d+:[\d,.]+:{severity} \w+\.cc:\d+\] {re.escape(text)}")


class Binary(unittest.TestCase):
    def test_exports_its_interface_and_nothing_else(self):
        declared = """register_crash_handler register_crash_handler_with_version
            attach_existing_crash_handler_with_version register_wer_module update_annotation
            update_stack_traces set_gpu_description send_simulated_crash_report get_client_id
            get_ipc_pipe_name get_ipc_pipename get_annotations add_memory_range remove_memory_range
            redirect_stderr dump_status trigger_ud2_crash trigger_debugbreak""".split()
        callbacks = [
            f"OutOfProcessExceptionEvent{kind}Callback"
            for kind in ("", "Signature", "DebuggerLaunch")
        ]
        exported = binaries.exports("faultwarden.dll")
        self.assertCountEqual(exported, declared + callbacks + ["DllMain"])
        in_header = re.findall(r"^FAULTWARDEN_API \w+ (\w+)\(", HEADER.read_text(), re.MULTILINE)
        self.assertCountEqual(in_header, declared)

    def test_imports_only_windows(self):
        self.assertEqual(binaries.foreign_imports("faultwarden.dll"), set())


class BeforeRegistration(HostTestCase):
    def test_calls_fail_quietly_and_leave_no_trace(self):
        host = self.host
        host.export("update_annotation", "early", "value")
        host.export("update_stack_traces", "text")
        host.export("set_gpu_description", "gpu")
        host.export("send_simulated_crash_report")
        for name in "register_wer_module", "add_memory_range", "remove_memory_range":
            self.assertFalse(host.succeeds(name, "argument", 1), name)
        for name in "get_client_id", "get_ipc_pipe_name", "get_ipc_pipename":
            self.assertEqual(host.text(name), "", name)
        self.assertEqual(host.status(), (False, (-1, -1, -1)))
        self.assertEqual(host.annotations(), {})
        self.assertEqual(host.log(), "")

        host.register_offline(self.product)
        self.assertEqual(host.annotations(), {"prod": "Sablewick", "ver": "1.0"})
        self.assertEqual(host.call(host.KERNEL32, "GetModuleHandleA", "tallyhost.dll"), 0)

    def test_error_reporting_callbacks_leave_a_foreign_crash_alone(self):
        claimed = self.host.put(b"\xff" * 4)
        result = self.host.export("OutOfProcessExceptionEventCallback", None, bytes(1440), claimed)
        self.assertEqual((result, *self.host.unpack("<i", claimed)), (S_OK, 0))
        for kind in "Signature", "DebuggerLaunch":
            self.assertEqual(self.host.export(f"OutOfProcessExceptionEvent{kind}Callback"), E_FAIL)


class Registration(HostTestCase):
    def register_in_full(self, keys=(), values=(), attachments=(), handler=HANDLER):
        names = wide(self.product), None, wide("Id")
        lists = list(keys), list(values), len(keys), list(attachments), len(attachments)
        return self.host.succeeds("register_crash_handler", *names, handler, *lists)

    def test_gives_a_client_id_a_pipe_and_an_empty_database(self):
        host = self.host
        self.assertTrue(host.register(self.product), host.stderr)
        self.assertNotIn("ERROR", host.log())
        settings = (Database(self.product).path / "settings.dat").read_bytes()
        self.assertEqual(settings[8], 1, "uploads are enabled")
        client_id = str(uuid.UUID(bytes_le=settings[24:]))
        self.assertEqual(host.text("get_client_id", 37), client_id)
        self.assertRegex(host.text("get_ipc_pipename"), r"^\\\\\.\\pipe\\faultbay_\d+_[A-Z]{16}$")
        self.assertEqual(host.status(), (True, (0, 0, 0)))
        self.assertTrue(host.succeeds("dump_status", None, None, None))
        self.assertNotIn("ERROR", host.log())

        for size in 1, 36:
            self.assertEqual(host.text("get_client_id", size), client_id[: size - 1])
            error = f"Truncating string: bufsize expected=37 got={size}"
            self.assert_logged(host.log(), "ERROR", error)
        for name in "get_client_id", "get_ipc_pipe_name":
            self.assertEqual(host.text(name, 0), "#")
            host.export(name, None, 100)
        self.assertEqual(host.log(), "")

    def test_a_failed_attach_has_no_database_and_no_connection(self):
        host = self.host
        host.register_offline(self.product)
        self.assertEqual(host.text("get_ipc_pipe_name"), r"\\.\pipe\nobody")
        self.assertEqual(host.text("get_client_id"), str(uuid.UUID(int=0)))
        self.assertEqual(host.status(), (False, (-1, -1, -1)))
        self.assertFalse(host.succeeds("register_wer_module", "C:\\faultwarden.dll"))
        log = host.log()
        for text in (
            "Failed attaching to existing crash handler.",
            "Can't get client ID",
            "dump_status: failed FAILED_PRECONDITION: Faultbay database is missing",
            "not connected",
        ):
            self.assert_logged(log, "ERROR", text)
        self.assertEqual(os.listdir(self.folder / "faultwarden"), [])
        for path in None, NOT_UTF8:
            self.assertFalse(host.succeeds("register_wer_module", path))
            self.assert_logged(host.log(), "ERROR", "register_wer_module: Invalid dll path")

    def test_missing_and_ill_formed_names_have_defaults(self):
        for name in None, NOT_UTF8:
            self.host.succeeds("attach_existing_crash_handler_with_version", name, name, name)
            self.assertEqual(self.host.annotations(), {"prod": "Sablewick", "ver": "debug"})
            self.host.status()
            self.assertIn("\\Quarrow\\Unknown\\faultwarden\\Faultbay", self.host.log())

    def test_a_later_one_starts_afresh_with_its_valid_annotations(self):
        self.host.register_offline(self.product)
        self.host.export("update_annotation", "old", "gone")
        pairs = [("a", "1"), ("a", "\U0001f600"), ("ver", "x"), ("\ud800", "v"), ("k", "\udc00")]
        self.assertTrue(self.register_in_full(*([*map(wide, side)] for side in zip(*pairs))))
        self.assertEqual(self.host.annotations(), {"a": "\U0001f600", "prod": "Id", "ver": "debug"})
        log = self.host.log()
        for text in "Invalid key string.", "Invalid value string.", "InitCrashHandler: Crash":
            self.assert_logged(log, "WARNING", text)

    def test_a_key_that_holds_an_equals_sign_is_left_out(self):
        keys, values = ["a=b", "k", "=x"], ["c", "v=w", "y"]
        self.assertTrue(self.register_in_full([*map(wide, keys)], [*map(wide, values)]))
        log = self.host.log()
        for key in "a=b", "=x":
            error = f'register_crash_handler: leaving out the annotation "{key}", whose key holds "="'
            self.assert_logged(log, "ERROR", error)
        expected = {"k": "v=w", "prod": "Id", "ver": "debug"}
        self.assertEqual(self.host.annotations(), expected)
        self.host.export("send_simulated_crash_report")
        database = Database(self.product)
        (report,) = database.reports()
        self.assertEqual(database.dump(report).annotations, expected)

    def test_annotations_must_fit_on_the_handlers_command_line(self):
        folder = self.app_data.relative_to(wine.PREFIX / "drive_c") / "Quarrow" / self.product
        database = "C:\\" + str(folder / "faultwarden" / "Faultbay").replace("/", "\\")
        fixed = [HANDLER_PATH, "--no-rate-limit", f"--database={database}"]
        fixed += ["--url=https://localhost/cr/report", "x" * 133]

        def length(pairs):
            pairs = pairs | {"prod": "Id", "ver": "debug"}
            return command_line_length(*fixed, *(f"--annotation={k}={v}" for k, v in pairs.items()))

        awkward = {"quoted": 'say "hi" \\\\" a\\b \\', "wide": "\U0001f600" * 10, "plain": "p"}
        fillers = {f"filler{i}": "" for i in range(4)}
        room = LONGEST_COMMAND_LINE - length(awkward | fillers)
        for i, key in enumerate(fillers):
            fillers[key] = "f" * (room // 4 + (room % 4 if i == 0 else 0))
        fitting = awkward | fillers
        self.assertEqual(length(fitting), LONGEST_COMMAND_LINE)

        for pairs in {f"key{i}": "v" * 1000 for i in range(40)}, fitting | {"plain": "pp"}:
            self.assertFalse(self.register_pairs(pairs))
            log = self.host.log()
            error = f"The handler's command line would take up to {length(pairs)} characters, more"
            self.assert_logged(log, "ERROR", error)
            self.assertNotIn("usage", log)

        self.assertTrue(self.register_pairs(fitting), self.host.stderr)
        self.host.export("send_simulated_crash_report")
        database = Database(self.product)
        (report,) = database.reports()
        expected = fitting | {"prod": "Id", "ver": "debug"}
        self.assertEqual(database.dump(report).annotations, expected)

    def register_pairs(self, pairs):
        return self.register_in_full([*map(wide, pairs)], [*map(wide, pairs.values())])

    def test_a_null_where_a_string_is_required_registers_nothing(self):
        text = wide("text")
        for case in (
            dict(handler=None),
            dict(keys=[text, None], values=[text, text]),
            dict(keys=[text], values=[None]),
            dict(attachments=[None]),
        ):
            self.assertFalse(self.register_in_full(**case), case)
            self.assert_logged(self.host.log(), "ERROR", "register_crash_handler: null")
        self.assertFalse(self.host.succeeds("register_crash_handler", *[text] * 4, None, None, 1))
        self.assertEqual(self.host.annotations(), {})

    def test_a_product_that_leaves_its_folder_gets_no_directory(self):
        for pattern in "..\\{}", "x/../../{}", "\\{}", "C:{}", "{}:stream":
            self.assertFalse(self.host.register(pattern.format(self.product)), pattern)
            log = self.host.log()
            self.assert_logged(log, "ERROR", "LocalAppDataPath: product name leaves its folder")
            self.assert_logged(log, "ERROR", "Could not open faultbay settings")
            self.assertEqual(self.host.annotations()["ver"], "1.0")
        self.assertFalse(self.folder.exists() or (self.app_data / self.product).exists())

    def test_the_handler_is_sought_beside_a_library_with_a_long_path(self):
        folder = Path(self.enterContext(tempfile.TemporaryDirectory()), *["d" * 100] * 3)
        folder.mkdir(parents=True)
        shutil.copy(wine.BIN_DIR / "faultwarden.dll", folder)
        host = self.new_host(library=wine.windows_path(folder / "faultwarden.dll"))
        self.assertFalse(host.register(self.product))
        handler = wine.windows_path(folder / "faultbay_handler.exe")
        self.assert_logged(host.log(), "ERROR", f"Can't find crash handler {handler}\n")


LONGEST_COMMAND_LINE = 32766


def command_line_length(*arguments):
    """The UTF-16 units that the arguments take on a command line, by the rule of faultwarden.h."""

    def quoted(argument):
        if argument and not re.search(r'[ \t\n\v"]', argument):
            return argument
        escaped = re.sub(r'(\\*)("|$)', lambda m: m[1] * 2 + "\\" * bool(m[2]) + m[2], argument)
        return f'"{escaped}"'

    line = " ".join(map(quoted, arguments))
    return len(line.encode("utf-16-le")) // 2


class ExtraData(HostTestCase):
    def test_annotations_are_cut_and_override_the_registrations(self):
        host = self.host
        host.register_offline(self.product)
        host.log()
        for pair in ("ver", "2"), ("empty", None), (None, "x"), ("fits", "f" * 256):
            host.export("update_annotation", *pair)
        host.export("update_stack_traces", None)
        self.assertNotIn("WARNING", host.log())
        host.export("update_annotation", "long", "l" * 257)
        self.assert_logged(host.log(), "WARNING", "The long annotation value(257 bytes) is too")
        self.assertEqual(
            host.annotations(),
            {"prod": "Sablewick", "ver": "2", "empty": "", "fits": "f" * 255, "long": "l" * 255},
        )
        output = host.put([1])
        self.assertEqual(host.export("get_annotations", output, None), 0)
        self.assertEqual(host.unpack("<Q", output), (0,))

    def test_the_log_shows_what_is_stored_and_on_one_line(self):
        host = self.host
        host.register_offline(self.product)
        host.log()
        forged = "a\n[1:1:20260101,000000.000:ERROR exports.cc:1] forged\r\x1b[2K\\n"
        escaped = r"a\n[1:1:20260101,000000.000:ERROR exports.cc:1] forged\r\x1b[2K\\n"
        for key, value, logged, warning in (
            ("line", forged, "line = " + escaped, None),
            ("big", "b" * 30_000, "big = " + "b" * 255 + "[cut from 30000 bytes]", "The big "),
            ("k" * 300, "v", "k" * 255 + "[cut from 300 bytes] = v", None),
            ("w\tx", "w" * 257, r"w\tx = " + "w" * 255 + "[cut from 257 bytes]", r"The w\tx "),
            (
                "panic_message",
                "p" * 20_000,
                "panic_message = " + "p" * 16384 + "[cut from 20000 bytes]",
                "The panic ",
            ),
        ):
            host.export("update_annotation", key, value)
            log = host.log()
            self.assertEqual(len(log.splitlines()), 1 + bool(warning), log[:1000])
            self.assert_logged(log, "INFO", f"update_annotation: {logged}\n")
            if warning:
                self.assert_logged(log, "WARNING", warning)
        stored = host.annotations()
        self.assertEqual(
            [stored[key] for key in ("line", "big", "k" * 255, "w\tx")],
            [forged, "b" * 255, "v", "w" * 255],
        )

        # The 255th byte is the first half of a character.
        host.export("update_annotation", "split", "\u00e9" * 200)
        logged = "update_annotation: split = " + "\u00e9" * 127 + r"\xc3[cut from 400 bytes]"
        self.assert_logged(host.log(), "INFO", logged)

        for text, logged in (
            (forged, f"{escaped}. --Length = {len(forged)}"),
            ("s" * 20_000, "s" * 16384 + "[cut from 20000 bytes]. --Length = 20000"),
        ):
            host.export("update_stack_traces", text)
            log = host.log()
            self.assertEqual(len(log.splitlines()), 1, log[:1000])
            self.assert_logged(log, "INFO", f"update_stack_traces: updated annotation:{logged}\n")

    def test_there_is_room_for_64_memory_ranges(self):
        host = self.host
        host.register_offline(self.product)
        added = [host.succeeds("add_memory_range", 0x1000, 16) for _ in range(65)]
        self.assertEqual(added, [True] * 64 + [False])
        self.assert_logged(host.log(), "ERROR", "Failed to insert memory region")
        self.assertFalse(host.succeeds("remove_memory_range", 0x1000, 15))
        self.assert_logged(host.log(), "ERROR", "Failed to remove memory region")
        self.assertTrue(host.succeeds("remove_memory_range", 0x1000, 16))
        self.assertTrue(host.succeeds("add_memory_range", 0x2000, 1))


class RedirectStderr(HostTestCase):
    def test_appends_the_log_to_a_file_of_the_product(self):
        self.folder.mkdir(parents=True)
        file = self.folder / "l\u00f6g.txt"
        file.write_text("earlier\n")
        self.assertTrue(self.host.succeeds("redirect_stderr", self.product, file.name))
        self.host.register_offline(self.product)
        self.assertFalse(self.host.succeeds("redirect_stderr", self.product, "missing\\log.txt"))
        self.host.export("update_annotation", "k", "v")
        self.assertRegex(file.read_text(), r"(?s)^earlier\n.*can't redirect.*annotation: k = v\n$")
        self.assertEqual(self.host.log(), "")

    def test_a_windowed_host_without_standard_error_gets_the_file(self):
        exit_code = self.run_windowed_host(self.product, "windowed.txt")
        self.assertEqual(exit_code, 0xFFFFFFFE, "standard error had no descriptor")
        log = (self.folder / "windowed.txt").read_text()
        lines = r"(?s)^redirected: 1\n.*\] Failed attaching .*\] update_annotation: k = v\n$"
        self.assertRegex(log, lines)

    def run_windowed_host(self, *arguments):
        """Starts it as the desktop does, without standard handles, and returns its exit code."""
        host = self.host
        program = wine.windows_path(wine.BIN_DIR / "windowed_host.exe")
        command_line = wide(subprocess.list2cmdline([program, *arguments]))
        startup = struct.pack("<I56xI40x", 104, STARTF_USESTDHANDLES)
        started = host.put(bytes(24))
        creation = None, command_line, None, None, False, 0, None, None, startup, started
        # Under load Wine now and then fails to set up a process before any of its program has run.
        for _ in range(wine.START_ATTEMPTS):
            if host.call(host.KERNEL32, "CreateProcessW", *creation) & 0xFF:
                break
        else:
            self.fail(f"CreateProcessW failed {wine.START_ATTEMPTS} times")
        process, thread = host.unpack("<2Q", started)
        host.call(host.KERNEL32, "WaitForSingleObject", process, wine.PATIENCE_SECONDS * 1000)
        exit_code = host.put(bytes(4))
        host.call(host.KERNEL32, "GetExitCodeProcess", process, exit_code)
        for handle in process, thread:
            host.call(host.KERNEL32, "CloseHandle", handle)
        return host.unpack("<I", exit_code)[0]

    def test_a_failure_leaves_standard_error_as_it_was(self):
        self.host.register_offline(self.product)
        escape = f"..\\{self.product}\\escaped"
        forged = "\n[1:1:20260101,000000.000:INFO exports.cc:1] \x1b\u2028\u202e:"
        escaped = r"\n[1:1:20260101,000000.000:INFO exports.cc:1] \x1b\xe2\x80\xa8\xe2\x80\xae:"
        for product, name, error in (
            (self.product, "faultwarden", "redirect_stderr: can't redirect to C:"),
            (self.product, "", "redirect_stderr: can't redirect to C:"),
            (self.product, None, "redirect_stderr: null file name"),
            (self.product, escape, "redirect_stderr: file name leaves its folder"),
            (self.product, "log:stream", "redirect_stderr: file name leaves its folder"),
            (self.product, forged, "redirect_stderr: file name leaves its folder: " + escaped),
            *(
                (self.product, device, "redirect_stderr: file name names a device: " + logged)
                for device, logged in (
                    *((d, d) for d in ("NUL", "nul.txt", "NUL.log", "AUX", "com1", "nul .txt")),
                    *((d, d) for d in ("Con..", "prn. .x", "COM0", "lpt9.log", "COM\u00b9")),
                    ("lpt\u00b3.txt", "lpt\u00b3.txt"),
                    ("sub\\nul", "sub\\\\nul"),
                    ("aux\\log", "aux\\\\log"),
                )
            ),
            (f"..\\Quarrow\\{self.product}", "log", "LocalAppDataPath: product name leaves"),
            ("NUL", "log", "LocalAppDataPath: product name names a device: NUL"),
            (forged, "log", "LocalAppDataPath: product name leaves its folder: " + escaped),
        ):
            self.host.log()
            self.assertFalse(self.host.succeeds("redirect_stderr", product, name), name)
            self.assert_logged(self.host.log(), "ERROR", error)
        self.assertFalse(self.host.succeeds("redirect_stderr", self.product, NOT_UTF8))
        self.assertEqual(self.host.log(), "")
        self.assertEqual(os.listdir(self.folder), ["faultwarden"])

        # Windows takes this name, and the path that holds it is escaped.
        reordering = self.product + "\u202e"
        self.addCleanup(shutil.rmtree, self.app_data / "Quarrow" / reordering)
        self.assertFalse(self.host.succeeds("redirect_stderr", reordering, ""))
        log = self.host.log()
        self.assert_logged(log, "ERROR", "redirect_stderr: can't redirect to C:\\\\")
        self.assertIn(rf"\\Quarrow\\{self.product}\xe2\x80\xae", log)


class UploadHost(HostTestCase):
    def test_a_report_waits_on_disk_until_the_setting_names_a_host(self):
        with Collector() as collector:
            host = self.new_host({"FAULTWARDEN_UPLOAD_HOST": f"{collector.host}/elsewhere?"})
            self.assertTrue(host.register(self.product))
            self.assert_logged(host.log(), "ERROR", "FAULTWARDEN_UPLOAD_HOST is not host")
            host.export("send_simulated_crash_report")
            self.assertEqual(host.status(), (True, (1, 0, 0)))

            self.assertTrue(self.new_host(collector.settings).register(self.product))
            self.assertEqual([request.path for request in collector.wait_for(1)], ["/cr/report"])


class Gpu(HostTestCase):
    def gpu_annotations(self, host, description):
        host.register_offline(self.product)
        host.export("set_gpu_description", description)
        return {key: value for key, value in host.annotations().items() if key.startswith("gpu_")}

    def host_with_display(self):
        server = self.enterContext(
            subprocess.Popen(
                ["Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp"],
                stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL,
                text=True,
            )
        )
        self.addCleanup(server.terminate)
        display = {"DISPLAY": ":" + server.stdout.readline().strip()}
        # A running Wine keeps the display that it started with, and the shared one has none.
        return self.new_host(self.enterContext(wine.private_session()) | display)

    def test_without_a_display_only_the_hosts_text_is_kept(self):
        self.assertEqual(self.gpu_annotations(self.host, "Any"), {"gpu_glintflow_desc": "Any"})
        self.assert_logged(self.host.log(), "ERROR", "Failed to create DXGI factory.")

    def test_the_adapter_that_the_text_names_is_described(self):
        host = self.host_with_display()
        name, vendor, device = first_adapter(host)
        self.assertEqual(self.gpu_annotations(host, None), {"gpu_glintflow_desc": ""})
        self.assertNotIn("DXGI", host.log())

        found = self.gpu_annotations(host, f"Renderer ({name})")
        self.assertRegex(found.pop("gpu_driver_version"), r"^[1-9]\d*(\.\d+){3}$")
        for key in "gpu_vram", "gpu_sys_ram_dedicated", "gpu_sys_ram_shared":
            self.assertRegex(found.pop(key), r"^\d+$")
        self.assertEqual(
            found,
            {
                "gpu_glintflow_desc": f"Renderer ({name})",
                "gpu_desc": name,
                "gpu_vendor_id": str(vendor),
                "gpu_device_id": str(device),
            },
        )


def first_adapter(host):
    """The name, vendor and device that DXGI itself gives."""
    factory_interface = uuid.UUID("7b7166ec-21c7-44ae-b21a-c9ae321ae369").bytes_le
    enum_adapters, get_desc = 7, 8
    output = host.put(bytes(512))
    result = host.call(host.load("dxgi.dll"), "CreateDXGIFactory", factory_interface, output)
    assert result & 0xFFFFFFFF == S_OK, f"{result:x} {host.stderr}"
    host.call_method(*host.unpack("<Q", output), enum_adapters, 0, output)
    host.call_method(*host.unpack("<Q", output), get_desc, output)
    name, vendor, device = host.unpack("<256s2I", output)
    return name.decode("utf-16-le", "replace").split("\0")[0], vendor, device


if __name__ == "__main__":
    unittest.main(testRunner=wine.TestRunner)
