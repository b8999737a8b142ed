"""Nothing is lost when a busy host meets an unreliable collector."""

import collections
import random
import unittest

from lumen.games.sablewick.logging.event_codes_pb2 import RECORDER_RATE_LIMIT_EXCEEDED
from support import wine
from support.collector import Answer, Collector

FAILURES = (Answer(status=503), Answer(reset=True), Answer(cut_short=True))


def calls_in(record):
    """The event code that a record speaks of, and the number of calls that it stands for."""
    details = record.event_details
    if record.event_code == RECORDER_RATE_LIMIT_EXCEEDED:
        return details.event_descriptor, details.high_frequency_count
    histogram = sum(bucket.count for bucket in details.histogram_buckets)
    folded = details.high_frequency_count + details.statistics.num_values + histogram
    return record.event_code, folded or 1


class LoadTest(unittest.TestCase):
    def test_every_call_is_accounted_for(self):
        dice = random.Random(1)
        with Collector(*FAILURES) as collector:
            collector.default_answer = lambda: dice.choice((*FAILURES, Answer(), Answer()))
            with wine.Process("load_host.exe", env=collector.settings) as host:
                self.assertEqual(host.read_line(), "recorded")
                collector.default_answer = Answer
                host.write_line("")
                recorded = dict(map(int, pair.split(":")) for pair in host.read_line().split())
                self.assertEqual(host.wait(), 0)

        # Only the uploads that were acknowledged count, so a batch that was given up after a
        # failure goes missing here, and one that was sent again after a success counts twice.
        arrived = collections.Counter()
        for request in collector.requests:
            if request.answer not in FAILURES:
                for record in (record for batch in request.batches for record in batch.records):
                    code, calls = calls_in(record)
                    arrived[code] += calls
        self.assertEqual({code: arrived[code] for code in recorded}, recorded)

        # Only a call that meets its account's removal is refused.
        self.assertGreater(sum(recorded.values()), 990_000)


if __name__ == "__main__":
    unittest.main(testRunner=wine.TestRunner)
