"""From an event in a real host, through tallyhost.dll and WinINet, to the collector."""

import threading
import unittest

from support import wine
from support.collector import Answer, Collector
from support.tallyhost_host import LOG_SOURCE, Host
from wireless.torvik.lumen.lumenlog.proto.clientanalytics_pb2 import SablewickClientInfo

CLIENT_INFO = SablewickClientInfo(build_version="1.2.3")
RETRIED_WITH_EMPTY_TOKEN = 8
HOUR_MS = 3_600_000


def events(request):
    """The codes that the tests recorded, from 100 up, in each batch of an upload."""
    return [
        [record.event_code for record in batch.records if record.event_code >= 100]
        for batch in request.batches
    ]


class UploadTestCase(unittest.TestCase):
    def start(self, *answers, **options):
        self.collector = self.enterContext(Collector(*answers, **options))
        self.host = self.enterContext(Host(self.collector.host))
        self.assertTrue(self.host.initialize_recorder(LOG_SOURCE, CLIENT_INFO))

    def export(self, code):
        """Exports a batch with one event, and returns when its upload is over."""
        self.host.add_instant_event(code)
        self.host.start_new_session()

    def uploads(self):
        return [events(request) for request in self.collector.requests]

    def tokens(self):
        return [request.headers["Authorization"] for request in self.collector.requests]


class Requests(UploadTestCase):
    def test_a_request_carries_everything_that_the_host_has_set(self):
        self.start()
        self.host.set_experiment_token(b"\0\xffexperiment")
        self.host.set_oauth_token("secret")
        self.host.set_muffinet_cookie("cookie")
        for code in (7, 9, 7):
            self.host.add_test_code(code)
        self.host.add_instant_event_with_package_name(100, "com.example")
        self.host.shutdown_recorder()

        before, request = self.collector.requests
        self.assertIsNone(before.headers["Authorization"])
        self.assertEqual(request.path, "/log?hasfast=true")
        self.assertEqual(request.headers["User-Agent"], "Vorn Network Agent")
        self.assertEqual(request.headers["Authorization"], "Bearer secret")
        body = request.log_request
        self.assertEqual(body.log_source, LOG_SOURCE)
        self.assertEqual(body.client_info.client_type, 26)
        self.assertEqual(body.client_info.sablewick_client_info, CLIENT_INFO)
        self.assertEqual(body.muffinet_cookie, "cookie")
        (event,) = body.log_event
        self.assertEqual(event.experiment_ids.encrypted_blob, [b"\0\xffexperiment"])
        self.assertCountEqual(event.test_code, [7, 9])
        record = request.batches[0].records[0]
        self.assertEqual(record.event_code, 100)
        self.assertEqual(record.event_details.package_details.package_name, "com.example")
        self.assertEqual(self.host.take_printed(), "")

    def test_an_account_uses_its_own_token_also_for_batches_that_were_kept(self):
        self.start(Answer(status=503))
        self.host.set_oauth_token("primary")
        account = self.host.add_account()
        self.assertTrue(self.host.set_access_token_for_account(account, "account"))
        self.host.add_instant_event_for_account(account, 101, b"")
        self.export(100)
        self.assertEqual(self.tokens(), ["Bearer primary", "Bearer account"])
        self.assertEqual(self.uploads(), [[[100]], [[100], [101]]])

    def test_a_token_cannot_add_headers_and_is_not_logged(self):
        self.start()
        self.host.set_oauth_token("secret\r\nX-Injected: yes")
        self.export(100)
        self.assertEqual(self.uploads(), [])
        self.assertIn("Failed to send to tarnwell", self.host.stderr)
        self.assertNotIn("secret", self.host.stderr)

        self.host.set_oauth_token("sound")
        self.export(101)
        self.assertEqual(self.uploads(), [[[100], [101]]])


class Retention(UploadTestCase):
    def test_the_answer_decides_whether_a_batch_is_sent_again(self):
        cases = [
            (Answer(status=200), False),
            (Answer(status=400), False),
            (Answer(status=401), True),
            (Answer(status=403), True),
            (Answer(status=503), True),
            (Answer(cut_short=True), True),
            (Answer(reset=True), True),
        ]
        for answer, kept in cases:
            with self.subTest(answer):
                self.start(answer)
                self.export(100)
                # A refusal closes the gate for a minute, but a shutdown does not wait for that.
                self.host.add_instant_event(101)
                self.host.shutdown_recorder()
                self.assertEqual(self.uploads(), [[[100]], [[100], [101]] if kept else [[101]]])

    def test_a_redirect_is_not_followed_and_keeps_the_batch(self):
        for status in (300, 301, 302, 303, 307, 308):
            with self.subTest(status):
                elsewhere = self.enterContext(Collector(secure=False))
                self.start(Answer(status=status, headers={"Location": elsewhere.url}))
                self.host.set_oauth_token("secret")
                self.export(100)
                self.host.add_instant_event(101)
                self.host.shutdown_recorder()
                self.assertEqual(self.uploads(), [[[100]], [[100], [101]]])
                self.assertEqual(elsewhere.connections, 0)

    def test_an_answer_beyond_the_size_limit_is_not_read(self):
        # Each pair of bytes asks for no wait, and so does any part of the body that ends between
        # two of them.
        self.start(Answer(body=b"\x08\x00" * (2**19 + 1)))
        self.export(100)
        self.export(101)
        self.assertEqual(self.uploads(), [[[100]]])
        self.assertIn("Not valid for uploading until: ", self.host.stderr)
        self.assertIn("Dropped a response body of more than 1048576 bytes.", self.host.stderr)

    def test_batches_wait_for_a_collector_that_refuses_connections(self):
        self.start(listening=False)
        self.export(100)
        self.export(101)
        self.collector.listen()
        self.export(102)
        self.assertEqual(self.uploads(), [[[100], [101], [102]]])

    def test_batches_wait_for_a_certificate_that_is_trusted(self):
        self.start(trusted=False)
        self.export(100)
        self.assertEqual(self.uploads(), [])
        self.collector.present_certificate(trusted=True)
        self.export(101)
        self.assertEqual(self.uploads(), [[[100], [101]]])

    def test_a_requested_wait_holds_batches_back_until_shutdown(self):
        self.start(Answer(wait_ms=HOUR_MS))
        self.export(100)
        self.export(101)
        self.assertEqual(self.uploads(), [[[100]]])
        self.assertIn("Not valid for uploading until: ", self.host.stderr)
        self.host.shutdown_recorder()
        self.assertEqual(self.uploads(), [[[100]], [[101], []]])

    def test_an_upload_takes_the_oldest_thousand_batches(self):
        self.start(Answer(wait_ms=HOUR_MS))
        for code in range(100, 1102):
            self.export(code)
        self.host.shutdown_recorder()
        self.assertEqual(self.uploads(), [[[100]], [[code] for code in range(101, 1101)]])

    def test_shutdown_retries_without_a_token_that_was_rejected(self):
        self.start(Answer(status=401))
        self.host.set_oauth_token("expired")
        self.host.add_instant_event(100)
        self.host.shutdown_recorder()
        self.assertEqual(self.tokens(), ["Bearer expired", None])
        self.assertEqual(self.uploads(), [[[100]], [[100], []]])
        (record,) = self.collector.requests[1].batches[1].records
        self.assertEqual(record.event_code, RETRIED_WITH_EMPTY_TOKEN)


class StalledUploads(UploadTestCase):
    def stall(self):
        answer = Answer(stall=threading.Event())
        self.start(answer)
        self.host.spawn(1, "start_new_session")
        self.collector.wait_for(1)
        return answer.stall

    def test_recording_goes_on(self):
        release = self.stall()
        self.host.add_instant_event(100)
        self.host.add_instant_event_for_account(self.host.add_account(), 101, b"")
        release.set()
        self.host.join()
        self.host.shutdown_recorder()
        self.assertCountEqual(self.uploads(), [[[]], [[100]], [[101]]])

    # The collector never answers and the library's own time-out is 300 seconds, so a host that
    # waited for its request would outlast our patience.
    def test_the_host_may_return_from_main(self):
        assert wine.PATIENCE_SECONDS < 300
        self.stall()
        self.host.exit_code(7)
        self.assertEqual(self.host.wait(), 7, self.host.stderr)

    def test_the_host_may_return_from_main_with_idle_workers(self):
        self.start()
        self.export(100)
        self.host.exit_code(7)
        self.assertEqual(self.host.wait(), 7, self.host.stderr)


if __name__ == "__main__":
    unittest.main(testRunner=wine.TestRunner)
