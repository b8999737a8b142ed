"""From a crash in a real host, through faultwarden.dll and the handler, to the collector."""

import contextlib
import os
import shutil
import stat
import subprocess
import tempfile
import threading
import time
import unittest
import uuid
from pathlib import Path

from support import binaries, wine
from support.collector import Answer, Collector
from support.crash_host import CrashHost, Watched
from support.crash_reports import COMPLETED, PENDING, UPLOADING, Database, Minidump

ACCESS_VIOLATION = 0xC0000005
SIMULATED = 0x0517A7ED
NOT_REPORTED = 0xFFFF7001

HANDLER = wine.windows_path(wine.BIN_DIR / "faultbay_handler.exe")
LIBRARY = wine.windows_path(wine.BIN_DIR / "faultwarden.dll")
MISSING = wine.windows_path(wine.BIN_DIR / "missing.exe")
# It starts, but exits without answering.
QUITTER = wine.windows_path(wine.BIN_DIR / "error_reporting_service.exe")
SILENT = wine.windows_path(wine.BIN_DIR / "silent_handler.exe")


class CrashTestCase(unittest.TestCase):
    """Gives each test a product of its own, and ends whatever the test started."""

    collector_is_up = True

    def setUp(self):
        self.use_new_product()
        self.folder = Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.collector = self.enterContext(Collector(listening=self.collector_is_up))
        self.observer = self.enterContext(CrashHost())

    def use_new_product(self):
        """Gives the hosts that start from now on a database of their own."""
        self.product = f"crash-{uuid.uuid4()}"
        self.addCleanup(self._remove_product, self.product)

    @staticmethod
    def _remove_product(product):
        for folder in wine.PREFIX.glob(f"drive_c/users/*/AppData/Local/Quarrow/{product}"):
            shutil.rmtree(folder)

    @property
    def database(self):
        return Database(self.product)

    def watch(self, process_id):
        process = Watched(self.observer, process_id)
        self.addCleanup(process.kill)
        return process

    def new_host(self, upload_host=None):
        host = self.enterContext(CrashHost(upload_host or self.collector.host))
        host.process = self.watch(host.process_id)
        return host

    def start(self, *extras, version="1.0", host=None):
        """A host with a handler of its own. `extras` are KEY=VALUE and @ATTACHMENT."""
        host = host or self.new_host()
        if extras:
            started = host.number("register", self.product, version, "Id", HANDLER, *extras)
        else:
            started = host.number("start", self.product, version)
        self.assertTrue(started, host.stderr)
        host.handler = self.watch(host.number("handler_id"))
        return host

    def attach_to(self, other):
        host = self.new_host()
        self.assertTrue(host.number("attach", other.ask("pipe_name"), self.product), host.stderr)
        host.handler = other.handler
        return host

    def attachment(self, name, content):
        """The argument that attaches a file of `content`, or a missing one if it is None."""
        path = self.folder / name
        path.parent.mkdir(exist_ok=True)
        if content is not None:
            path.write_bytes(content)
        return "@" + wine.windows_path(path)

    def crash(self, host, way="null", code=ACCESS_VIOLATION):
        host.send("crash", way)
        self.assertEqual(hex(host.process.exit_code()), hex(code), host.stderr)

    def finish(self, host):
        """Lets a host exit, if it has not crashed, and waits for its handler."""
        host.wait()
        self.assertEqual(host.handler.exit_code(), 0, host.stderr)

    def status(self):
        """What dump_status says in a process whose handler uploads nothing."""
        host = self.start(host=self.new_host(upload_host="no/host"))
        status = host.status()
        self.finish(host)
        return status

    def assert_dump_shows(self, report, host, code):
        dump = self.database.dump(report)
        self.assertEqual(hex(dump.exception("Exception Code")), hex(code))
        self.assertEqual(dump.exception("Thread ID"), host.thread_id)
        self.assertIn(host.thread_id, dump.thread_ids)
        return dump


class CrashPaths(CrashTestCase):
    def test_each_kind_of_crash_gives_one_report_and_its_exit_code(self):
        cases = [
            ("null", ACCESS_VIOLATION, "crash_host.exe"),
            ("locked", ACCESS_VIOLATION, "crash_host.exe"),
            ("abort", 0x40000015, "faultwarden.dll"),
            ("ud2", 0xC000001D, "faultwarden.dll"),
            ("breakpoint", 0x80000003, "faultwarden.dll"),
            ("heap", 0xC0000374, "kernelbase.dll"),
            ("stack", 0xC00000FD, "crash_host.exe"),
        ]
        for way, code, module in cases:
            with self.subTest(way):
                host = self.start()
                earlier = len(self.database.dump_files())
                self.crash(host, way, code)
                self.finish(host)
                (report,) = self.database.reports()[earlier:]
                dump = self.assert_dump_shows(report, host, code)
                self.assertEqual(dump.module_at(dump.exception("Exception Address")), module)
                self.assertEqual(dump.module_at(dump.instruction_pointer), module)
                self.assertEqual(dump.exception("Exception Flags"), int(way == "abort"))

    def test_two_threads_crashing_at_once_give_one_report(self):
        host = self.start()
        self.crash(host, "two_threads")
        self.finish(host)
        (report,) = self.database.reports()
        dump = self.database.dump(report)
        self.assertEqual(dump.exception("Exception Code"), ACCESS_VIOLATION)
        self.assertEqual(len(dump.thread_ids), 2)
        self.assertIn(dump.exception("Thread ID"), dump.thread_ids)

    def test_a_host_goes_on_after_simulated_reports(self):
        host = self.start()
        for step in "12":
            host.ask("annotate", "step", step)
            host.ask("simulate")
        self.assertEqual(len(self.database.dump_files()), 2)
        self.finish(host)
        self.assertEqual(host.process.exit_code(), 0)
        dumps = [self.assert_dump_shows(r, host, SIMULATED) for r in self.database.reports()]
        self.assertEqual([dump.annotations["step"] for dump in dumps], ["1", "2"])

    def test_a_host_is_released_also_when_no_dump_can_be_written(self):
        host = self.start()
        (self.database.path / "reports").rmdir()
        host.ask("simulate")
        self.crash(host)
        self.finish(host)
        self.assertIn("could not file a report", host.stderr)
        self.assertEqual(self.database.reports(), [])

    def test_an_attached_host_is_served_after_the_first_has_gone(self):
        first = self.start()
        first.ask("annotate", "role", "first")
        second = self.attach_to(first)
        second.ask("annotate", "role", "second")
        self.crash(first)
        second.ask("simulate")
        self.crash(second, "abort", 0x40000015)
        self.finish(second)
        expected = [(first, ACCESS_VIOLATION), (second, SIMULATED), (second, 0x40000015)]
        roles = [
            self.assert_dump_shows(report, host, code).annotations["role"]
            for report, (host, code) in zip(self.database.reports(), expected, strict=True)
        ]
        self.assertEqual(roles, ["first", "second", "second"])

    def test_a_second_registration_takes_over(self):
        host = self.start(version="old")
        first_handler = host.handler
        host.ask("annotate", "stale", "yes")
        self.start(version="new", host=host)
        self.crash(host, "heap", 0xC0000374)
        self.finish(host)
        self.assertEqual(first_handler.exit_code(), 0)
        (report,) = self.database.reports()
        annotations = self.database.dump(report).annotations
        self.assertEqual(annotations, {"prod": "Sablewick", "ver": "new"})

    def test_without_a_handler_a_crash_ends_the_host_at_once(self):
        for handler in MISSING, QUITTER:
            with self.subTest(handler):
                host = self.new_host()
                self.assertFalse(host.number("register", self.product, "1", "Id", handler))
                host.ask("simulate")
                self.crash(host, "locked", NOT_REPORTED)
                self.assertIn("crash server failed to launch, no dump captured", host.stderr)
                self.assertIn("crash server failed to launch, self-terminating", host.stderr)
                self.assertEqual(self.database.dump_files(), set())

    def test_the_error_reporting_service_hands_over_a_crash(self):
        host = self.start()
        self.assertTrue(host.number("register_wer", LIBRARY))
        addresses = host.numbers("crash_unnoticed")
        service = wine.run(
            "error_reporting_service.exe", LIBRARY, host.process_id, host.thread_id, *addresses
        )
        self.assertEqual(service.stdout, "claimed=1 result=80004005\n")
        self.assertEqual(host.process.exit_code(), ACCESS_VIOLATION)
        self.finish(host)
        (report,) = self.database.reports()
        dump = self.assert_dump_shows(report, host, ACCESS_VIOLATION)
        self.assertEqual(dump.module_at(dump.instruction_pointer), "crash_host.exe")


class FailedRegistration(CrashTestCase):
    def annotated_host(self):
        host = self.start()
        host.ask("annotate", "kept", "yes")
        return host

    def test_leaves_the_one_before_as_it_was(self):
        attach = ("attach", r"\\.\pipe\faultbay_nobody", self.product)
        # Only a handler that is first in line sees heap corruption.
        heap, null = ("heap", 0xC0000374), ("null", ACCESS_VIOLATION)
        for label, registration, crash in (
            ("attach", attach, heap),
            ("attach", attach, null),
            ("missing", ("register", self.product, "2", "Other", MISSING), heap),
            ("quitting", ("register", self.product, "2", "Other", QUITTER), heap),
        ):
            with self.subTest(label, crash=crash[0]):
                host = self.annotated_host()
                address = host.number("range", "0123456789", 1000)
                pipe = host.ask("pipe_name")
                self.assertFalse(host.number(*registration))
                self.assertEqual(host.ask("pipe_name"), pipe)
                earlier = len(self.database.dump_files())
                self.crash(host, *crash)
                self.finish(host)
                (report,) = self.database.reports()[earlier:]
                dump = self.database.dump(report)
                self.assertEqual(dump.annotations, {"kept": "yes", "prod": "Sablewick", "ver": "1.0"})
                self.assertEqual(dump.memory_ranges, {(address, 1000): b"0123456789" * 100})

    def test_a_crash_meanwhile_goes_to_the_handler_that_serves_the_host(self):
        for case in "alive", "ended", "none":
            with self.subTest(case):
                if case == "none":
                    host = self.new_host()
                    self.assertFalse(host.number("register", self.product, "1", "Id", MISSING))
                else:
                    host = self.annotated_host()
                if case == "ended":
                    host.handler.kill()
                # The answer, and the new handler's word that it has the ping.
                answers = [host.ask("register_aside", self.product, "2", "Other", SILENT)]
                self.assertEqual(sorted(answers + [host.read_line()]), ["", "pinged"])
                if case == "alive":
                    self.crash(host)
                    self.finish(host)
                    (report,) = self.database.reports()
                    self.assertEqual(self.database.dump(report).annotations["kept"], "yes")
                else:
                    self.crash(host, "null", NOT_REPORTED)
                    reason = "has exited" if case == "ended" else "failed to launch"
                    self.assertIn(f"crash server {reason}, self-terminating", host.stderr)


class HandlerProgram(CrashTestCase):
    def test_imports_only_windows(self):
        self.assertEqual(binaries.foreign_imports("faultbay_handler.exe"), set())

    def test_refuses_a_bad_command_line(self):
        result = wine.run("faultbay_handler.exe", "--database=x", "--initial-client-data=0x4")
        self.assertEqual(result.returncode, 2)
        self.assertRegex(result.stderr, r"(?m)^usage: faultbay_handler ")

        handles = "--initial-client-data=" + ",".join(["0x7770"] * 8)
        result = wine.run("faultbay_handler.exe", "--database=x", handles)
        self.assertEqual(result.returncode, 1)

    def test_keeps_none_of_the_hosts_files_open(self):
        host = self.new_host()
        path = wine.windows_path(self.folder / "private")
        file = host.number("lock_file", path)
        self.start(host=host)
        host.ask("close", file)
        self.assertTrue(host.number("delete_file", path))


class Uploads(CrashTestCase):
    def test_a_report_reaches_the_collector_with_all_that_the_host_gave(self):
        log = bytes(range(256)) * 1000
        awkward = 'Grüße "a b" = C:\\dir\\'
        host = self.start(
            f"awkward={awkward}",
            "stage=at start",
            self.attachment("a/host.log", b"replaced before the crash"),
            self.attachment("b/HOST.log", b""),
            self.attachment("missing.log", None),
        )
        self.attachment("a/host.log", log)
        host.ask("annotate", "stage", "running")
        host.ask("annotate", "panic_message", "p" * 20000)
        host.ask("stack_traces", "frame " * 100)
        address = host.number("range", "0123456789", 100_000)
        self.collector.answers.append(Answer(body=b"server-id-7\r\n"))
        self.crash(host)
        self.finish(host)

        (report,) = self.database.reports()
        dump = self.database.dump(report)
        annotations = {
            "awkward": awkward,
            "exception_info": "frame " * 100,
            "panic_message": "p" * 16384,
            "prod": "Id",
            "stage": "running",
            "ver": "1.0",
        }
        self.assertEqual(dump.annotations, annotations)
        self.assertEqual(dump.memory_ranges, {(address, 100_000): b"0123456789" * 10_000})

        (request,) = self.collector.requests
        self.assertEqual(request.path, "/cr/report")
        self.assertEqual(
            list(request.form.items()),
            [(key, value.encode()) for key, value in sorted(annotations.items())]
            + [("upload_file_minidump", self.database.dump_file(report).read_bytes())]
            + [("2-HOST.log", b""), ("host.log", log)],
        )
        self.assertEqual((report.state, report.server_id), (COMPLETED, "server-id-7"))
        self.assertEqual(self.status(), {"pending": 0, "uploaded": 1, "skipped": 0})

    def test_an_attachment_that_cannot_be_copied_costs_no_other(self):
        pipe = f"pipe-{uuid.uuid4()}"
        self.assertTrue(self.observer.number("serve_pipe", rf"\\.\pipe\{pipe}"))
        host = self.start(
            self.attachment("before.log", b"first"),
            # Names a device wherever it stands, so it can be no file of a report.
            self.attachment("NUL", None),
            self.attachment("missing.log", None),
            # It opens, but it cannot be read as a file.
            rf"@\\.\pipe\{pipe}",
            self.attachment("after.log", b"last"),
        )
        self.crash(host)
        self.finish(host)

        (request,) = self.collector.requests
        self.assertEqual(request.form["unfinished_attachments"], pipe.encode())
        attached = list(request.form.items())[-2:]
        self.assertEqual(attached, [("after.log", b"last"), ("before.log", b"first")])
        for line in [
            r"attachment Z:\S+\\NUL is left out: its name can be no file of a report",
            r"attachment Z:\S+\\missing.log is left out: it could not be opened",
            f"attachment {pipe} could not be read whole: the report names it unfinished",
        ]:
            self.assertRegex(host.stderr, line)
        self.assertNotIn("was not copied whole", host.stderr)

    def test_a_copy_that_cannot_be_created_costs_no_other(self):
        long_name = "l" * 251 + ".log"
        host = self.start(
            self.attachment(f"a/{long_name}", b"first long"),
            # Its copy would be 2-<name>, which is too long for the file system.
            self.attachment(f"b/{long_name}", b"second long"),
            self.attachment("a/x.log", b"first x"),
            # Windows drops the trailing dot, so the copy's name would clash with the one before.
            self.attachment("b/x.log", b"second x") + ".",
            self.attachment("after.log", b"last"),
        )
        self.crash(host)
        self.finish(host)

        (request,) = self.collector.requests
        self.assertEqual(request.form.pop("upload_file_minidump")[:4], b"MDMP")
        self.assertEqual(
            list(request.form.items()),
            [
                ("prod", b"Id"),
                ("ver", b"1.0"),
                ("2-x.log", b"second x"),
                ("after.log", b"last"),
                (long_name, b"first long"),
                ("x.log", b"first x"),
            ],
        )
        left_out = rf"attachment Z:\S+\\b\\{long_name} is left out: its copy 2-{long_name}"
        self.assertRegex(host.stderr, left_out + r" could not be created: \S.* \(\d+\)\n")
        self.assertEqual(host.stderr.count("] attachment "), 1, host.stderr)

    def test_a_later_handler_sends_a_failed_report_as_its_own_process_left_it(self):
        self.collector.answers.append(Answer(status=503))
        host = self.start("only_then=yes", version="old")
        host.ask("simulate")
        host.ask("simulate")
        self.finish(host)
        self.assertEqual(len(self.collector.requests), 2)
        self.assertEqual(self.status(), {"pending": 1, "uploaded": 1, "skipped": 0})

        self.finish(self.start("only_now=yes", version="new"))
        failed, _, repeated = self.collector.requests
        self.assertEqual(repeated.form, failed.form)
        self.assertEqual(repeated.form["ver"], b"old")
        outcomes = [(report.uploaded, report.attempts) for report in self.database.reports()]
        self.assertEqual(outcomes, [(True, 2), (True, 1)])

    def test_nothing_goes_to_an_untrusted_server(self):
        with Collector(trusted=False) as impostor:
            host = self.start(host=self.new_host(impostor.host))
            self.crash(host)
            self.finish(host)
            self.assertEqual(impostor.requests, [])
        self.assertEqual([(r.state, r.attempts) for r in self.database.reports()], [(PENDING, 1)])

    def test_with_uploads_off_reports_are_skipped(self):
        host = self.start()
        self.database.switch_uploads_off()
        self.crash(host)
        self.finish(host)
        self.assertEqual(self.collector.requests, [])
        self.assertEqual(self.status(), {"pending": 0, "uploaded": 0, "skipped": 1})

    def test_a_stalled_upload_holds_up_the_handlers_exit_and_nothing_else(self):
        release = threading.Event()
        self.collector.answers.append(Answer(stall=release))
        host = self.start()
        host.ask("simulate")
        self.collector.wait_for(1)
        self.crash(host)
        self.assertEqual(host.handler.exit_code(seconds=0), Watched.STILL_RUNNING)
        release.set()
        self.finish(host)
        self.assertEqual([report.uploaded for report in self.database.reports()], [True, True])

    def test_the_report_just_written_goes_before_older_ones(self):
        earlier = self.start(host=self.new_host(upload_host="no/host"))
        for number in "12":
            earlier.ask("annotate", "number", number)
            earlier.ask("simulate")
        self.finish(earlier)

        release = threading.Event()
        self.collector.answers.append(Answer(stall=release))
        host = self.start()
        host.ask("annotate", "number", "3")
        self.collector.wait_for(1)
        self.crash(host)
        release.set()
        self.finish(host)
        numbers = [request.form["number"] for request in self.collector.requests]
        self.assertEqual(numbers, [b"1", b"3", b"2"])
        self.assertEqual(self.status(), {"pending": 0, "uploaded": 3, "skipped": 0})

    def test_a_filed_dump_that_is_not_whole_is_removed_unsent(self):
        # As handlers that did not check their dumps filed them on a full disk.
        for size in (0, 4096):
            with self.subTest(size=size):
                host = self.start(host=self.new_host(upload_host="no/host"))
                host.ask("simulate")
                self.finish(host)
                (report,) = self.database.reports()
                with open(self.database.dump_file(report), "r+b") as dump:
                    dump.truncate(size)

                host = self.start()
                self.finish(host)
                self.assertIn(f"report {report.id} has no whole dump and is removed", host.stderr)
                self.assertEqual(self.database.reports(), [])
                self.assertEqual(self.database.dump_files(), set())
        self.assertEqual(self.collector.requests, [])


class UnlistedDumps(CrashTestCase):
    """Dumps that the index no longer lists, as an index cut short by a power loss leaves them."""

    def file(self, count, upload_host="no/host"):
        """A host files `count` reports, each annotated with its number in this database."""
        host = self.start(host=self.new_host(upload_host))
        for _ in range(count):
            host.ask("annotate", "number", self.filed)
            host.ask("simulate")
            self.filed += 1
        self.finish(host)

    def cut_index(self):
        index = self.database.path / "metadata"
        index.write_bytes(index.read_bytes()[:-1])

    def lose_pending_reports(self):
        self.file(3)
        self.cut_index()
        # Reads the damaged index as empty, and so writes it again with its own report alone.
        self.file(1)

    def lose_a_cut_dump(self):
        self.file(1)
        (dump,) = self.database.dump_files()
        with open(dump, "r+b") as file:
            file.truncate(4096)
        self.cut_index()

    def lose_an_open_dump(self):
        self.file(1)
        (dump,) = self.database.dump_files()
        self.held.append(self.observer.number("lock_file", wine.windows_path(dump)))
        self.cut_index()

    def lose_an_uploaded_report(self):
        self.file(1, upload_host=self.collector.host)
        self.cut_index()

    def lose_reports_completed_without_a_mark(self):
        """As handlers of earlier versions completed them, or one that died as it skipped one."""
        self.file(2, upload_host=self.collector.host)
        for dump in self.database.dump_files():
            dump.chmod(dump.stat().st_mode | stat.S_IWUSR)
        # It finds the index whole.
        self.finish(self.start(host=self.new_host("no/host")))
        self.cut_index()

    def lose_a_report_that_could_not_be_filed(self):
        """A whole dump stays when the index cannot be opened to list it."""
        (local,) = wine.PREFIX.glob("drive_c/users/*/AppData/Local")
        index = local / "Quarrow" / self.product / "faultwarden" / "Faultbay" / "metadata"
        index.mkdir(parents=True)
        self.file(1)
        index.rmdir()

    def lose_a_report_while_it_copies_an_attachment(self):
        """Ends a handler in the middle of copying a large attachment, once the dump is whole."""
        content = bytes(range(256)) * (1 << 20)
        self.attachments["big.bin"] = content
        argument = self.attachment("big.bin", content)
        # The copy takes a fraction of a second, which the kill may miss.
        for _ in range(5):
            self.use_new_product()
            host = self.start(argument, host=self.new_host("no/host"))
            host.ask("annotate", "number", self.filed)
            host.send("crash", "null")
            copy = self.copy_under_way()
            host.handler.kill()
            host.process.exit_code()
            if copy.stat().st_size < len(content):
                self.filed += 1
                return
        self.fail("no kill came in the middle of the copy")

    def copy_under_way(self):
        deadline = time.monotonic() + wine.PATIENCE_SECONDS
        while True:
            with contextlib.suppress(FileNotFoundError):
                for file in (self.database.path / "attachments").rglob("*"):
                    if file.is_file() and file.stat().st_size:
                        return file
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.001)

    def sent_by_next_handler(self):
        """The forms that the next handler sends, by the numbers of their reports."""
        earlier = len(self.collector.requests)
        self.finish(self.start())
        forms = {int(r.form["number"]): r.form for r in self.collector.requests[earlier:]}
        for form in forms.values():
            for name, content in self.attachments.items():
                if name in form:
                    self.assertEqual(len(form[name]), len(content), f"{name} arrived cut")
        return forms

    def test_whole_dumps_are_filed_again_and_sent_once_and_the_others_removed(self):
        cut = {"unfinished_attachments": b"big.bin"}
        cases = [
            # how records are lost; what the next handler sends; what one after it sends once
            # nothing is held open; how many dumps stay; what each report sent says besides
            (self.lose_pending_reports, [0, 1, 2, 3], [], 4, {}),
            (self.lose_a_cut_dump, [], [], 0, {}),
            (self.lose_an_open_dump, [], [0], 1, {}),
            (self.lose_an_uploaded_report, [], [], 1, {}),
            (self.lose_reports_completed_without_a_mark, [], [], 2, {}),
            (self.lose_a_report_that_could_not_be_filed, [0], [], 1, {}),
            (self.lose_a_report_while_it_copies_an_attachment, [0], [], 1, cut),
        ]
        for lose, first, later, kept, fields in cases:
            with self.subTest(lose.__name__):
                self.use_new_product()
                self.filed = 0
                self.held = []
                self.attachments = {}
                lose()
                sent = self.sent_by_next_handler()
                self.assertEqual(sorted(sent), first)
                for form in sent.values():
                    self.assertLessEqual(fields.items(), form.items())
                for handle in self.held:
                    self.observer.ask("close", handle)
                self.assertEqual(sorted(self.sent_by_next_handler()), later)
                self.assertEqual(len(self.database.dump_files()), kept)


class FullDisk(CrashTestCase):
    """The product's folder lies on a small file system of its own, which the test fills, or on
    which it leaves room for only a few more files."""

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("mounting a file system takes root")
        (local,) = wine.PREFIX.glob("drive_c/users/*/AppData/Local")
        self.mount = local / "Quarrow" / self.product
        self.mount.mkdir(parents=True)
        subprocess.check_call(["mount", "-t", "tmpfs", "-o", "size=512k", "tmpfs", self.mount])
        # Lazily, in case Wine has not quite let go of a file.
        self.addCleanup(subprocess.check_call, ["umount", "--lazy", self.mount])

    def fill(self, leave):
        """Fills the file system up to `leave` bytes."""
        file = os.open(self.mount / "filler", os.O_WRONLY | os.O_CREAT | os.O_APPEND)
        try:
            while os.write(file, bytes(1 << 16)):
                pass
        except OSError:
            pass
        os.ftruncate(file, max(0, os.fstat(file).st_size - leave))
        os.close(file)

    def leave_files(self, count):
        """Lets no more than `count` further files and folders be made."""
        status = os.statvfs(self.mount)
        used = status.f_files - status.f_ffree
        subprocess.check_call(
            ["mount", "-o", f"remount,size=512k,nr_inodes={used + count}", self.mount]
        )

    def test_a_report_that_does_not_fit_is_neither_filed_nor_uploaded(self):
        host = self.start()
        host.ask("simulate")
        for room in (8192, 0):
            self.fill(leave=room)
            host.ask("simulate")
        self.crash(host)
        self.finish(host)
        self.assertEqual(host.stderr.count("could not file a report"), 3, host.stderr)
        (filed,) = self.database.reports()
        self.assertEqual(self.database.dump_files(), {self.database.dump_file(filed)})

        (self.mount / "filler").unlink()
        host = self.start()
        self.crash(host)
        self.finish(host)
        self.assertEqual(len(self.database.reports()), 2)
        for request in self.collector.requests:
            self.assertEqual((request.form["prod"], request.form["ver"]), (b"Sablewick", b"1.0"))
        self.assertEqual(len(self.collector.requests), 2)

    def test_a_report_whose_attachment_does_not_fit_is_sent_naming_it(self):
        host = self.start(
            self.attachment("small.log", b"lines"),
            # Twice the size of the file system.
            self.attachment("big.bin", bytes(range(256)) * (4 << 10)),
            self.attachment("after.log", b"not tried"),
        )
        self.crash(host)
        self.finish(host)
        self.assertNotIn("could not file a report", host.stderr)
        (report,) = self.database.reports()
        self.assertEqual((report.state, report.uploaded), (COMPLETED, True))
        # The cut copy was emptied before the index was written, and the one after it not tried.
        unfinished = self.database.path / "attachments" / f"{report.id}.unfinished"
        sizes = {file.name: file.stat().st_size for file in unfinished.iterdir()}
        self.assertEqual(sizes, {"after.log": 0, "big.bin": 0})

        (request,) = self.collector.requests
        self.assertEqual(
            list(request.form.items()),
            [
                ("prod", b"Id"),
                ("unfinished_attachments", b"after.log\nbig.bin"),
                ("ver", b"1.0"),
                ("upload_file_minidump", self.database.dump_file(report).read_bytes()),
                ("small.log", b"lines"),
            ],
        )
        for line in [
            "attachment big.bin could not be written whole: the report names it unfinished, and no"
            " later one is copied\n",
            "attachment after.log is not copied, since an earlier copy found no room: the report"
            " names it unfinished\n",
        ]:
            self.assertIn(line, host.stderr)
        self.assertEqual(host.stderr.count("] attachment "), 2, host.stderr)

    def test_a_copy_that_finds_no_room_to_be_created_stops_the_copying(self):
        host = self.start(
            self.attachment("small.log", b"lines"),
            self.attachment("next.log", b"no room for its file"),
            self.attachment("after.log", b"not tried"),
        )
        # The dump, the folders of unfinished and of whole copies, and the copy of small.log.
        self.leave_files(4)
        self.crash(host)
        self.finish(host)
        (report,) = self.database.reports()
        self.assertEqual((report.state, report.uploaded), (COMPLETED, True))
        (request,) = self.collector.requests
        self.assertEqual(
            list(request.form.items()),
            [
                ("prod", b"Id"),
                ("ver", b"1.0"),
                ("upload_file_minidump", self.database.dump_file(report).read_bytes()),
                ("small.log", b"lines"),
            ],
        )
        for line in [
            r"attachment Z:\S+\\next.log is left out, and no later one is copied: its copy"
            r" next.log could not be created: Disk full\. \(112\)\n",
            r"attachment Z:\S+\\after.log is left out: it is not copied, since an earlier copy"
            r" found no room, and it could not be named\n",
        ]:
            self.assertRegex(host.stderr, line)
        self.assertEqual(host.stderr.count("] attachment "), 2, host.stderr)


class KilledHandler(CrashTestCase):
    def test_while_it_uploads(self):
        self.collector.answers.append(Answer(stall=threading.Event()))
        host = self.start()
        self.crash(host)
        self.collector.wait_for(1)
        host.handler.kill()
        self.assertEqual([report.state for report in self.database.reports()], [UPLOADING])

        self.finish(self.start())
        self.assertEqual([report.server_id for report in self.database.reports()], ["report-2"])

    def test_while_it_writes_a_dump(self):
        earlier = self.start()
        self.crash(earlier)
        self.finish(earlier)
        (earlier_file,) = self.database.dump_files()
        earlier_bytes = earlier_file.read_bytes()

        # The large range makes the writing take a while. However late the kill comes, the lock on
        # the index keeps the report from being finished.
        victim = self.start()
        victim.number("range", "x", 48 << 20)
        lock = self.observer.number("lock_file", wine.windows_path(self.database.path / "metadata"))
        victim.send("crash", "null")
        deadline = time.monotonic() + wine.PATIENCE_SECONDS
        reports = self.database.dump_files
        while not any(file.stat().st_size for file in reports() - {earlier_file}):
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.001)
        victim.handler.kill()
        self.observer.ask("close", lock)

        later = self.start()
        self.crash(later)
        self.finish(later)
        self.assertEqual(earlier_file.read_bytes(), earlier_bytes)
        for report, host in zip(self.database.reports(), [earlier, later], strict=True):
            self.assert_dump_shows(report, host, ACCESS_VIOLATION)
        self.assertEqual(len(self.collector.requests), 2)
        self.assertEqual(self.status(), {"pending": 0, "uploaded": 2, "skipped": 0})
        # The later handler removed the dump that the victim left unfinished.
        listed = {self.database.dump_file(report) for report in self.database.reports()}
        self.assertEqual(self.database.dump_files(), listed)


class DeadHandler(CrashTestCase):
    @staticmethod
    def is_whole(dump_file):
        try:
            return "prod" in Minidump(dump_file).annotations
        except (subprocess.CalledProcessError, KeyError, IndexError, ValueError):
            return False

    def test_its_hosts_wait_no_longer_once_it_has_ended(self):
        starter = self.start()
        attached = self.attach_to(starter)
        # With the index locked the handler can write dumps but file no report, so it never answers.
        lock = self.observer.number("lock_file", wine.windows_path(self.database.path / "metadata"))
        for host in starter, attached:
            host.send("simulate")
        # Until a dump is whole the handler may still hold the host's threads suspended, and its
        # death would leave them so. It keeps the dumps open for as long as it cannot file them.
        deadline = time.monotonic() + wine.PATIENCE_SECONDS
        while len(list(filter(self.is_whole, self.database.dump_files()))) < 2:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.01)
        starter.handler.kill()
        self.observer.ask("close", lock)

        for host in starter, attached:
            self.assertEqual(host.read_line(), "")
            host.ask("simulate")
            self.assertEqual(host.stderr.count("crash server has exited, no dump captured"), 2)
            self.crash(host, "null", NOT_REPORTED)
            self.assertIn("crash server has exited, self-terminating", host.stderr)
        self.assertEqual(self.database.reports(), [])


class ManyCrashes(CrashTestCase):
    collector_is_up = False

    def crash_together(self, hosts):
        for host in hosts:
            host.ask("annotate", "number", len(self.crashed))
            self.crashed.append(host)
        for host in hosts:
            host.send("crash", "null")
        for host in hosts:
            self.assertEqual(host.process.exit_code(), ACCESS_VIOLATION, host.stderr)

    def test_every_crash_is_reported_once_although_the_collector_is_down_at_first(self):
        self.crashed = []
        for _ in range(8):
            self.crash_together([self.start()])
        for host in self.crashed:
            self.finish(host)
        self.assertEqual(self.status(), {"pending": 8, "uploaded": 0, "skipped": 0})

        self.collector.listen()
        for _ in range(12):
            self.crash_together([self.start()])
        starters = [self.start() for _ in range(3)]
        self.crash_together(starters + [self.attach_to(starters[0]) for _ in range(3)])
        for host in self.crashed:
            self.finish(host)

        numbers = list(range(len(self.crashed)))
        dumped = {
            int(self.database.dump(report).annotations["number"]): report
            for report in self.database.reports()
        }
        self.assertEqual(sorted(dumped), numbers)
        for number, report in dumped.items():
            self.assert_dump_shows(report, self.crashed[number], ACCESS_VIOLATION)
        self.assertEqual(sorted(int(r.form["number"]) for r in self.collector.requests), numbers)
        self.assertEqual(self.status(), {"pending": 0, "uploaded": len(numbers), "skipped": 0})


if __name__ == "__main__":
    unittest.main(testRunner=wine.TestRunner)
