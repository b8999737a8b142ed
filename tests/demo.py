"""Runs the example host against a local collector and shows what arrived."""

import shutil
import time

from google.protobuf import text_format
from lumen.games.sablewick.logging.event_codes_pb2 import SablewickEventCode
from support import wine
from support.collector import Collector
from support.crash_reports import COMPLETED, Database

PRODUCT = "Example Host"


def forget_earlier_runs():
    for folder in wine.PREFIX.glob(f"drive_c/users/*/AppData/Local/Quarrow/{PRODUCT}"):
        shutil.rmtree(folder)


def run_example(program="example_host.exe"):
    """Returns the host's log upload and its crash upload, or raises."""
    with Collector() as collector:
        result = wine.run(program, env=collector.settings)
        if not collector.requests:
            raise RuntimeError(f"no telemetry arrived; the host said:\n{result.stderr}")
        log, crash = collector.wait_for(2)
        if (log.path, crash.path) != ("/log?hasfast=true", "/cr/report"):
            raise RuntimeError(f"unexpected requests: {log.path} and {crash.path}")
        wait_until_filed()
    return log, crash


def wait_until_filed():
    """The handler notes an upload in the database just after the collector has answered it."""
    deadline = time.monotonic() + wine.PATIENCE_SECONDS
    while {report.state for report in Database(PRODUCT).reports()} != {COMPLETED}:
        if time.monotonic() > deadline:
            raise TimeoutError("the handler did not file the upload")
        time.sleep(0.02)


def one_line(message):
    text = text_format.MessageToString(message, as_one_line=True)
    return text if len(text) <= 160 else text[:157] + "..."


def show_telemetry(request):
    (batch,) = request.batches
    print(f"\nPOST {request.path}, {len(request.body)} bytes")
    print("  client: ", one_line(request.log_request.client_info))
    print("  session:", batch.session_info.session_id)
    for record in batch.records:
        print(f"  {SablewickEventCode.Name(record.event_code)}")
        if record.event_details.ListFields():
            print("     ", one_line(record.event_details))


def show_crash(request):
    database = Database(PRODUCT)
    (report,) = database.reports()
    form = dict(request.form)
    uploaded_dump = form.pop("upload_file_minidump")
    if uploaded_dump != database.dump_file(report).read_bytes():
        raise RuntimeError("the uploaded dump is not the one on disk")
    dump = database.dump(report)
    print(f"\nPOST {request.path}, {len(request.body)} bytes")
    for name, value in form.items():
        print(f"  {name} = {value.decode()}")
    module = dump.module_at(dump.instruction_pointer)
    print(f"  exception {dump.exception('Exception Code'):#x} in {module}")
    print(f"\nThe dump, filed as {report.server_id}, is\n  {database.dump_file(report)}")


if __name__ == "__main__":
    print("Running the example host under Wine")
    with wine.running():
        forget_earlier_runs()
        log, crash = run_example()
        show_telemetry(log)
        show_crash(crash)
