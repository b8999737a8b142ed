"""The example, which is also the host that has both libraries at once."""

import unittest

import demo
from lumen.games.sablewick.logging import event_codes_pb2 as codes
from support import wine


def details_by_code(log):
    (batch,) = log.batches
    return {record.event_code: record.event_details for record in batch.records}


class ExampleTest(unittest.TestCase):
    def test_telemetry_and_crash_arrive_and_the_next_run_counts_the_crash(self):
        demo.forget_earlier_runs()
        log, crash = demo.run_example()
        demo.show_telemetry(log)
        demo.show_crash(crash)

        details = details_by_code(log)
        frames = details[codes.EMULATOR_FRAME_TIME].histogram_buckets
        self.assertEqual([bucket.count for bucket in frames], [594, 6])
        self.assertEqual(details[codes.EMULATOR_PROCESS_MEMORY].statistics.mean, 504.5)
        self.assertEqual(details[codes.EMULATOR_SIDEBAR_CLICK].high_frequency_count, 10)
        self.assertEqual(details[codes.SWS_BACKUP_CRASH_UPLOADER_UPLOADED].metric_value, 0)
        self.assertEqual(crash.form["channel"], b"demo")
        self.assertEqual(crash.form["upload_file_minidump"][:4], b"MDMP")

        details = details_by_code(demo.run_example()[0])
        self.assertEqual(details[codes.SWS_BACKUP_CRASH_UPLOADER_UPLOADED].metric_value, 1)


if __name__ == "__main__":
    unittest.main(testRunner=wine.TestRunner)
