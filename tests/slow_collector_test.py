"""Crash reports sent to collectors that read slowly: what arrives, and how long a handler lives."""

import concurrent.futures
import contextlib
import dataclasses
import shutil
import time
import unittest
import uuid

from support import wine
from support.collector import Answer, Collector
from support.crash_host import CrashHost, Watched
from support.crash_reports import COMPLETED, PENDING, Database

# What a handler keeps up to for each report: a minute, and a second for each 16 KiB of it.
MINUTE = 60
FLOOR_BYTES_PER_SECOND = 16 << 10
# The form around a dump, with the annotations, is far smaller than this.
FORM_BYTES = 16 << 10
# Far more than loopback's sockets hold, and far less than an answer without end.
SOCKET_BUFFERS_BYTES = 64 << 20
# A process's start and end under Wine, on a busy machine.
LEEWAY_SECONDS = 20


@dataclasses.dataclass
class Outcome:
    arrived: int
    # Of the answers' bodies, what went out to the handler.
    answer_bytes: int
    state: int
    server_id: str
    attempts: int
    report_bytes: int
    handler_exit_code: int
    # From the host's end to the handler's.
    handler_seconds: float


def crash_and_upload(read_rate, range_bytes, answer):
    """A host with a memory range of `range_bytes` crashes, and its handler uploads the report to a
    collector that reads at `read_rate` and gives `answer`."""
    product = f"slow-{uuid.uuid4()}"
    with contextlib.ExitStack() as stack:
        stack.callback(remove_product, product)
        collector = stack.enter_context(Collector(answer, read_rate=read_rate))
        observer = stack.enter_context(CrashHost())
        host = stack.enter_context(CrashHost(collector.host))
        host_process = Watched(observer, host.process_id)
        stack.callback(host_process.kill)
        if not host.number("start", product, "1.0"):
            raise AssertionError(host.stderr)
        handler = Watched(observer, host.number("handler_id"))
        stack.callback(handler.kill)
        if range_bytes:
            host.number("range", "x", range_bytes)
        host.send("crash", "null")
        host_process.exit_code()
        crashed = time.monotonic()
        exit_code = handler.exit_code(seconds=30 * MINUTE)
        handler_seconds = time.monotonic() - crashed

        database = Database(product)
        (report,) = database.reports()
        return Outcome(
            arrived=len(collector.requests),
            answer_bytes=sum(request.answer_bytes for request in collector.requests),
            state=report.state,
            server_id=report.server_id,
            attempts=report.attempts,
            report_bytes=database.dump_file(report).stat().st_size + FORM_BYTES,
            handler_exit_code=exit_code,
            handler_seconds=handler_seconds,
        )


def remove_product(product):
    for folder in wine.PREFIX.glob(f"drive_c/users/*/AppData/Local/Quarrow/{product}"):
        shutil.rmtree(folder)


class SlowCollector(unittest.TestCase):
    def test_an_upload_that_keeps_up_arrives_and_any_other_ends_by_its_bound(self):
        cases = [
            # name, bytes a second, bytes of memory range, answer, the pattern of the stored id
            ("honest and slow", 20_000, 1_500_000, Answer(), "report-1"),  # 75 seconds
            ("a crawl", 1_000, 200_000, Answer(), None),
            ("silent", 0, 0, Answer(), None),
            # What the handler keeps of the id comes at once; the rest is never read.
            ("an answer without end", None, 0, Answer(body=b"x" * 65536, endless=True), "x{256}"),
            # A good status delivers the report, with what of the id came by the deadline.
            ("an id that trickles", None, 0, Answer(body=b"i" * 300, byte_gap_seconds=1), "i*"),
        ]
        # Each case takes more than a minute, so they run side by side.
        with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
            outcomes = pool.map(lambda case: crash_and_upload(*case[1:4]), cases)
            outcomes = list(outcomes)
        for (name, _, _, _, stored), outcome in zip(cases, outcomes, strict=True):
            with self.subTest(name):
                bound = MINUTE + outcome.report_bytes / FLOOR_BYTES_PER_SECOND
                self.assertLess(outcome.handler_seconds, bound + LEEWAY_SECONDS, outcome)
                self.assertEqual(outcome.handler_exit_code, 0)
                # A report that was cut stays pending, and one that arrived is not sent again.
                expected = (1, COMPLETED) if stored else (0, PENDING)
                self.assertEqual((outcome.arrived, outcome.state), expected, outcome)
                self.assertRegex(outcome.server_id, f"^{stored or ''}$")
                # The handler reads no more than it keeps, and the sockets' buffers take the rest.
                self.assertLess(outcome.answer_bytes, SOCKET_BUFFERS_BYTES, outcome)
                self.assertEqual(outcome.attempts, 1)


if __name__ == "__main__":
    unittest.main(testRunner=wine.TestRunner)
