"""tallyhost.dll as a C host sees it, with its batches printed instead of uploaded."""

import re
import unittest
from pathlib import Path

# kll_quantiles_pb2 also for its extension, which the printed summaries name.
from dist_proc.aggregation.proto import aggregator_pb2, kll_quantiles_pb2
from google.protobuf import descriptor_pb2, text_format
from logs.proto.wireless.torvik.lumen.sablewick import sablewick_records_pb2 as schema
from support import binaries, wine
from support.tallyhost_host import LOG_SOURCE, NO_HOST, Host, Sized, printed_batches

ROOT = Path(__file__).parent.parent
FRAME_TIME = 10008
DETAILS = schema.RecordDetails(package_details={"package_name": "d"})
# Unknown groups that would parse on their own, but not two levels down in a batch.
TOO_DEEP = b"\xc3\x3e" * 99 + b"\xc4\x3e" * 99
MALFORMED = (b"\xff", b"\x0c", b"\0", TOO_DEEP, Sized(None, 1), Sized(b"", -1))

# How the details of each family's variants are printed.
GIVEN = 'package_details { package_name: "d" }'
NAME = 'package_details { package_name: "p" }'
PACKAGE = 'package_details { package_name: "p" version_string: "v" version_code: 3 }'
BUCKET = "histogram_buckets { range_start: 34 range_end: 36 count: 1 }"


def summary(count):
    return f"statistics {{ num_values: {count} mean: 35.0 scaled_variance: 0.0 }}"


def sketch_details(num_values, *compactors, mean=5.0, scaled_variance=0.0, **fields):
    """Details for merge_summarized_metric, with a sketch of values 5 in the given compactors."""
    state = aggregator_pb2.AggregatorStateProto(type=aggregator_pb2.KLL_QUANTILES)
    state.num_values = num_values
    state.value_type = 4
    sketch = state.Extensions[kll_quantiles_pb2.kll_quantiles_state]
    sketch.MergeFrom(kll_quantiles_pb2.KllQuantilesStateProto(k=4096, inv_eps=1000))
    sketch.MergeFrom(kll_quantiles_pb2.KllQuantilesStateProto(**fields))
    sketch.min = sketch.max = b"\5"
    sketch.compactors.extend(compactors)
    statistics = {"num_values": num_values, "mean": mean, "scaled_variance": scaled_variance}
    return schema.RecordDetails(statistics={**statistics, "kll_sketch": state})


def records(batch):
    """One line for each record: its code and its details, without a quantile sketch."""
    lines = []
    for record in batch.records:
        details = schema.RecordDetails.FromString(record.event_details.SerializeToString())
        if details.HasField("statistics"):
            details.statistics.ClearField("kll_sketch")
        text = text_format.MessageToString(details, as_one_line=True)
        lines.append(f"{record.event_code} {text}".strip())
    return lines


class HostTest(unittest.TestCase):
    def setUp(self):
        self.host = self.enterContext(Host())

    def export(self):
        self.host.start_new_session()
        return self.host.take_batches()

    def exported(self):
        return [records(batch) for batch in self.export()]

    def assert_logged(self, severity, text, host=None):
        prefix = rf"(?m)^{severity}\d{{4}} \d\d:\d\d:\d\d\.\d{{6}} +\d+ \w+\.cc:\d+\] "
        self.assertRegex((host or self.host).stderr, prefix + re.escape(text))


class Initialization(HostTest):
    def test_only_the_first_good_call_succeeds(self):
        self.assertFalse(self.host.initialize_recorder(7, b""))
        self.assert_logged("E", "Unable to initialize recorder: INVALID_ARGUMENT: Invalid log")
        for client_info in MALFORMED:
            self.assertFalse(self.host.initialize_recorder(LOG_SOURCE, client_info))
        self.assert_logged("E", "Unable to parse serialized SablewickClientInfo message")

        self.assertTrue(self.host.initialize_recorder(2003, None))
        self.assert_logged("E", "Unable to create SablewickTarnwellTransport: INVALID_ARGUMENT")
        self.assert_logged("I", "Successfully initialized recorder using log source value: 2003")
        self.assertFalse(self.host.initialize_recorder(LOG_SOURCE, b""))
        self.assertFalse(self.host.initialize_recorder(7, b"\xff"))
        self.assertEqual(self.exported(), [["1", "7 high_frequency_count: 2"]])

    def test_an_early_call_falls_back_on_the_registry(self):
        unread = "Unable to read log source value from registry: "
        read = "log source value read from registry: "
        refused = f"Unable to initialize recorder with {read}INVALID_ARGUMENT: "
        bad_query = "INVALID_ARGUMENT: Error querying registry value: "
        wrong_type = "FAILED_PRECONDITION: Registry value type was not DWORD: 1"
        dword, text = 4, 1
        cases = [
            ((dword, b"\x71\x06\0\0"), "I", f"Successfully initialized recorder using {read}1649"),
            ((dword, b"\5\0\0\0"), "E", refused + "Invalid log source value: 5"),
            ((), "E", unread + "NOT_FOUND: Could not open registry key: 2"),
            ((0, None), "E", unread + bad_query + "2"),
            ((text, b"1\0"), "E", unread + wrong_type),
            ((text, b"1518\0"), "E", unread + bad_query + "234"),
        ]
        for value, severity, line in cases:
            with self.subTest(line), Host() as host:
                host.registry(*value)
                host.add_instant_event(500)
                self.assert_logged(severity, line, host)
                self.assertEqual("Using default SablewickRecorder" in host.stderr, severity == "E")
                host.shutdown_recorder()
                expected = ["1", "6", "500", "2", "5 high_frequency_count: 3"]
                self.assertEqual(records(*host.take_batches()), expected)

    def test_overwriting_with_null_allows_a_new_recorder(self):
        self.host.initialize_recorder(LOG_SOURCE, b"")
        self.host.add_instant_event(500)
        self.assertTrue(self.host.overwrite_recorder())
        self.assertTrue(self.host.initialize_recorder(LOG_SOURCE, b""))
        self.assertEqual(self.exported(), [["1"]])


class Recording(HostTest):
    def setUp(self):
        super().setUp()
        self.host.initialize_recorder(LOG_SOURCE, b"")
        self.export()

    def call_variants(self, name, joint, *arguments):
        self.host.call(name, *arguments)
        self.host.call(f"{name}_{joint}_serialized_details", *arguments, DETAILS)
        self.host.call(f"{name}_{joint}_package_name", *arguments, "p")
        self.host.call(f"{name}_{joint}_package_details", *arguments, "p", "v", 3)

    def test_instant_events(self):
        self.call_variants("add_instant_event", "with", 2**40)
        self.call_variants("add_instant_event_with_descriptor", "and", 501, -7)
        self.call_variants("add_instant_event_with_metric", "and", 502, 2**41)
        self.host.add_instant_event_with_package_details(503, None, None, 0)
        expected = [
            f"{head} {details}".strip()
            for head in (2**40, "501 event_descriptor: -7", f"502 metric_value: {2**41}")
            for details in ("", GIVEN, NAME, PACKAGE)
        ]
        empty = '503 package_details { package_name: "" version_string: "" version_code: 0 }'
        self.assertEqual(self.exported(), [[*expected, empty]])

    def test_counters_and_histograms(self):
        self.host.increment_high_frequency_event(500)
        self.host.increment_high_frequency_event_step(500, 10)
        self.host.increment_high_frequency_descriptor_event(501, 7)
        self.host.increment_high_frequency_descriptor_event_step(501, 7, 20)
        self.call_variants("increment_histogram_metric", "with", FRAME_TIME, 35)
        # Empty details are not the same as none, so this is a record of its own.
        self.host.increment_histogram_metric_with_serialized_details(FRAME_TIME, 35, None)
        expected = [
            "500 high_frequency_count: 11",
            "501 event_descriptor: 7 high_frequency_count: 21",
            *(f"10008 {BUCKET} {details}".strip() for details in ("", "", GIVEN, NAME, PACKAGE)),
        ]
        self.assertCountEqual(self.exported()[0], expected)

    def test_summaries_are_exported_and_merged(self):
        self.host.increment_summarized_metric(500, 35)
        details = self.export()[0].records[0].event_details
        details.MergeFrom(DETAILS)
        self.host.increment_summarized_metric_with_serialized_details(501, 35, DETAILS)
        self.assertTrue(self.host.merge_summarized_metric(501, details))
        account = self.host.add_account()
        self.assertTrue(self.host.merge_summarized_metric_for_account(account, 502, details))
        expected = [[f"501 {GIVEN} {summary(2)}"], [f"502 {GIVEN} {summary(1)}"]]
        self.assertEqual(self.exported(), expected)

    def test_no_summary_makes_an_entry_hold_more_than_the_recorders_own(self):
        # 2^24 values of 5 in a few bytes: the first, then a run of the rest.
        run = kll_quantiles_pb2.KllQuantilesStateProto.Compactor(
            delta_run_length_encoded_values=b"\5\0\xfc\xff\xff\x0f"
        )
        hostile = sketch_details(2**24, run, k=536870908)
        for _ in range(2):
            self.assertTrue(self.host.merge_summarized_metric(500, hostile))

        (record,) = self.export()[0].records
        statistics = record.event_details.statistics
        self.assertEqual((statistics.num_values, statistics.mean), (2**25, 5.0))
        sketch = statistics.kll_sketch.Extensions[kll_quantiles_pb2.kll_quantiles_state]
        self.assertEqual((sketch.k, sketch.inv_eps), (4096, 1000))
        # What the library writes, it reads again.
        self.assertTrue(self.host.merge_summarized_metric(500, record.event_details))

    def test_unsound_summaries_are_refused(self):
        one_value = kll_quantiles_pb2.KllQuantilesStateProto.Compactor(packed_values=b"\5")
        empty = kll_quantiles_pb2.KllQuantilesStateProto.Compactor(packed_values=b"")
        thousand = kll_quantiles_pb2.KllQuantilesStateProto.Compactor(
            delta_run_length_encoded_values=b"\5\0\xcc\x0f"
        )
        huge_variance = sketch_details(1, one_value, scaled_variance=1e308)
        self.assertTrue(self.host.merge_summarized_metric(500, huge_variance))
        for details in [
            huge_variance,
            sketch_details(1, one_value, scaled_variance=-1.0),
            sketch_details(1, one_value, mean=1e308),
            sketch_details(1, *[empty] * 40, one_value),
            sketch_details(2, one_value, one_value, k=15),
            # A value that claims to be a thousand, and a thousand values that claim to be none.
            sketch_details(1000, one_value),
            sketch_details(0, thousand),
        ]:
            self.assertFalse(self.host.merge_summarized_metric(500, details), details)
        (record,) = self.export()[0].records
        statistics = record.event_details.statistics
        self.assertEqual((statistics.num_values, statistics.mean), (1, 5.0))
        self.assertEqual(statistics.scaled_variance, 1e308)

    def test_merges_keep_the_latest_value_of_a_field_we_do_not_know(self):
        # Field 99 at the top and inside field 2, a message whose schema does not know it either.
        def newer(value):
            return bytes([0x98, 0x06, value, 0x12, 0x03, 0x98, 0x06, value])

        for kind in ("session_invariants", "global_state"):
            for value in (1, 1, 1, 2, 2):
                self.assertTrue(self.host.call("merge_" + kind, newer(value)))
            size, buffer = self.host.call("get_" + kind, b"#" * 16)
            expected = bytes([0x12, 0x03, 0x98, 0x06, 2, 0x98, 0x06, 2])
            self.assertEqual(buffer[:size], expected, kind)

    def test_merges_keep_a_known_value_over_an_unknown_one(self):
        # machine_tier 9 and gpu { gpu_driver_currentness 7 }, which the schema does not know,
        # then 2 and 4; vm_snapshot_state { status 3 }, then 1.
        merges = {
            "session_invariants": (b"\x58\x09\x22\x02\x30\x07", b"\x58\x02\x22\x02\x30\x04"),
            "global_state": (b"\x12\x02\x08\x03", b"\x12\x02\x08\x01"),
        }
        expected = {
            "session_invariants": b"\x22\x02\x30\x04\x58\x02",
            "global_state": b"\x12\x02\x08\x01",
        }
        for kind, messages in merges.items():
            for message in messages:
                self.assertTrue(self.host.call("merge_" + kind, message))
            size, buffer = self.host.call("get_" + kind, b"#" * 16)
            self.assertEqual(buffer[:size], expected[kind], kind)

    def test_durations(self):
        self.assertEqual([self.host.start_duration_event(code) for code in (500, 501)], [0, 1])
        self.assertEqual([self.host.cancel_duration_event(0) for _ in range(2)], [True, False])
        self.assertEqual([self.host.end_duration_event(1) for _ in range(2)], [True, False])
        self.host.add_duration_event(502, -1)
        self.host.add_duration_event(503, 1500)
        (batch,) = self.export()
        self.assertEqual(records(batch), ["501", "503"])
        timing = batch.records[1].client_timing_info.elapsed_timing
        self.assertEqual(timing.end_client_time_usec - timing.start_client_time_usec, 1_500_000)

    def test_accounts(self):
        self.assertEqual([self.host.add_account() for _ in range(2)], [0, 1])
        for name, *arguments in [
            ("add_instant_event", 600, DETAILS),
            ("add_duration_event", 601, 0),
            ("increment_high_frequency_event", 602, 4),
            ("increment_high_frequency_descriptor_event", 603, 7, 5, DETAILS),
            ("increment_histogram_metric", FRAME_TIME, 35, DETAILS),
            ("increment_summarized_metric", 604, 35, DETAILS),
        ]:
            self.assertTrue(self.host.call(name + "_for_account", 1, *arguments), name)
            self.assertFalse(self.host.call(name + "_for_account", 2, *arguments), name)
        self.assertFalse(self.host.add_duration_event_for_account(1, 605, -1))
        self.host.set_oauth_token(None)
        self.assertFalse(self.host.set_access_token_for_account(1, None))
        self.assert_logged("E", "Failed to set access token for account with ID: 1. Transport is")

        self.assertEqual([self.host.remove_account(1) for _ in range(2)], [True, False])
        expected = [
            f"600 {GIVEN}",
            "601",
            "602 high_frequency_count: 4",
            f"603 event_descriptor: 7 high_frequency_count: 5 {GIVEN}",
            f"10008 {BUCKET} {GIVEN}",
            f"604 {GIVEN} {summary(1)}",
        ]
        self.assertEqual(records(*self.host.take_batches()), expected)

    def test_malformed_details_are_silently_left_out_for_the_process(self):
        logged = self.host.stderr
        incomplete = schema.RecordDetails(statistics={"kll_sketch": {"num_values": 1}})
        half_parsed = DETAILS.SerializeToString() + b"\xff"
        for details in (*MALFORMED, incomplete, half_parsed):
            self.host.add_instant_event_with_serialized_details(500, details)
            self.host.increment_summarized_metric_with_serialized_details(501, 35, details)
        self.assertEqual(self.exported(), [["500"] * 8 + [f"501 {summary(8)}"]])
        self.assertEqual(self.host.stderr, logged)

    def test_other_malformed_messages_are_refused(self):
        account = self.host.add_account()
        for message in MALFORMED:
            self.assertFalse(self.host.add_instant_event_for_account(account, 600, message))
            self.assertFalse(self.host.merge_summarized_metric(500, message))
            self.assertFalse(self.host.merge_session_invariants(message))
            self.assertFalse(self.host.merge_global_state(message))
        for name in ("RecordDetails", "SessionInvariants", "GlobalState"):
            self.assert_logged("E", f"Unable to parse serialized {name} message")
        self.assertEqual(self.export(), [])

    def test_sessions(self):
        first, second = (
            schema.SessionInvariants(static_flags={"enabled_static_flag_names": [name]})
            for name in "ab"
        )
        self.assertTrue(self.host.merge_session_invariants(first))
        for invariants, accepted in ((b"\xff", False), (second, True), (b"", True)):
            self.host.add_instant_event(500)
            self.assertEqual(self.host.start_new_session_overwrite_invariants(invariants), accepted)
        batches = self.host.take_batches()
        self.assertEqual([batch.session_invariants for batch in batches], [first, first, second])
        self.assertEqual(len({batch.session_info.session_id for batch in batches}), 3)
        self.assertEqual(self.host.get_session_invariants(b"##"), (0, b"##"))

    def test_getters_write_only_what_fits(self):
        for kind, encoding, null_line in [
            ("global_state", b"\x18\x3c", "Global state buffer has a size of 2, but the buffer"),
            ("session_invariants", b"\x6a\0", "Buffer cannot be null, required buffer of size 2"),
        ]:
            self.assertTrue(self.host.call("merge_" + kind, encoding))
            for buffer, size, expected in [
                (None, 9, b""),
                (b"###", -1, b"###"),
                (b"###", 1, b"###"),
                (b"###", 2, encoding + b"#"),
                (b"###", 3, encoding + b"#"),
            ]:
                self.assertEqual(self.host.call("get_" + kind, Sized(buffer, size)), (2, expected))
            self.assert_logged("I", null_line)
        self.assert_logged("I", "Insufficient buffer size of 1, required buffer of size 2")

        for size, expected in ((-1, b"##"), (0, b"##"), (1, b"\0#"), (2, b"\0#")):
            self.assertEqual(self.host.get_last_batch_debug_string(Sized(b"##", size))[1], expected)
        self.host.get_last_batch_debug_string(Sized(None, 9))

    def test_export_options(self):
        self.host.set_experiment_token(Sized(b"token and more", 5))
        self.host.set_muffinet_cookie("cookie")
        self.host.add_test_code(7)
        self.host.add_instant_event(500)
        for token in (Sized(b"other", -1), Sized(None, 1)):
            self.host.set_experiment_token(token)
            self.assert_logged("E", f"Unable to read an experiment token of length {token.size}")
        self.assertEqual(self.host.take_printed(), "")

        self.host.clear_experiment_token()
        expected = "^Experiment tokens: token\nMuffinet cookie: cookie\nExporting:\n"
        self.assertRegex(self.host.take_printed(), expected)
        self.host.set_muffinet_cookie(None)
        self.host.shutdown_recorder()
        self.assertRegex(self.host.take_printed(), "^Muffinet cookie: \nExporting:\n")


class Library(unittest.TestCase):
    def test_exports_are_those_of_the_header_and_imports_are_windows_own(self):
        header = (ROOT / "include/tallyhost.h").read_text()
        declared = set(re.findall(r"(?m)^TALLYHOST_API \w+ (\w+)\(", header))
        self.assertEqual(len(declared), 52)
        self.assertEqual(binaries.exports("tallyhost.dll"), declared | {"uprv_getICUData_uts46"})
        self.assertEqual(binaries.foreign_imports("tallyhost.dll"), set())

    def test_holds_the_descriptor_of_every_schema_file(self):
        image = (wine.BIN_DIR / "tallyhost.dll").read_bytes()
        folder = ROOT / "proto"
        names = [path.relative_to(folder).as_posix() for path in folder.rglob("*.proto")]
        self.assertTrue(names)
        # A serialized descriptor starts with its file's name, and shares an object file with the
        # code that registers it.
        for name in names:
            start = descriptor_pb2.FileDescriptorProto(name=name).SerializeToString()
            self.assertTrue(start in image, name)

    def test_loading_starts_no_thread_opens_nothing_and_prints_nothing(self):
        result = wine.run("tallyhost_loader.exe", "load-only")
        self.assertEqual(result.returncode, 0)
        threads, opened = (result.stdout + result.stderr).splitlines()
        self.assertEqual(threads, "threads 1 1")
        # The threading runtime's own objects for the thread that loads the library, and no file,
        # key or socket.
        kinds = opened.split()
        self.assertEqual(kinds[0], "opened")
        self.assertLessEqual(set(kinds[1:]), {"Event", "Semaphore", "Thread"}, opened)

    def test_stays_loaded_and_working_after_free_library(self):
        result = wine.run("tallyhost_loader.exe", env={"TALLYHOST_LOG_HOST": NO_HOST})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(records(*printed_batches(result.stdout))[2:5], ["501", "502", "2"])

    def test_a_host_may_return_from_main_at_any_time(self):
        # Nothing listens on port 1, but the real transport starts its workers and tries.
        for log_host in (NO_HOST, "localhost:1") * 5:
            result = wine.run(
                "tallyhost_host.exe",
                f"initialize_recorder {LOG_SOURCE} x",
                "add_account",
                "spawn -1 add_instant_event_with_package_name 500 x70",
                "spawn -1 increment_summarized_metric 501 1",
                "spawn -1 start_new_session",
                "start_new_session",
                env={"TALLYHOST_LOG_HOST": log_host},
                last_line="returning 0",
            )
            self.assertEqual(result.returncode, 0, result.stderr[-2000:])


if __name__ == "__main__":
    unittest.main(testRunner=wine.TestRunner)
