"""An HTTPS server on loopback in the role of the log and the crash collection services."""

import collections
import dataclasses
import email.message
import functools
import http.server
import itertools
import socket
import struct
import threading
import time

from logs.proto.wireless.torvik.lumen.sablewick import sablewick_records_pb2
from support import authority, wine
from wireless.torvik.lumen.lumenlog.proto import clientanalytics_pb2

# The length that an endless answer claims.
ENDLESS_LENGTH = 4_000_000_000


@dataclasses.dataclass
class Answer:
    """How to answer one request."""

    status: int = 200
    # The wait that the answer to a log upload asks for.
    wait_ms: int = 0
    # Replaces the usual body: a LogResponse, or a crash report's id.
    body: bytes | None = None
    # Sends the body over and over, under a length of 4 GB, until the client hangs up.
    endless: bool = False
    # Sends the body a byte at a time, this many seconds apart.
    byte_gap_seconds: float = 0
    # Holds the answer back until this is set or the collector stops.
    stall: threading.Event | None = None
    # Closes the connection in the middle of the body.
    cut_short: bool = False
    # Resets the connection in place of an answer.
    reset: bool = False
    # Further header lines, by name.
    headers: dict[str, str] = dataclasses.field(default_factory=dict)


@dataclasses.dataclass
class Request:
    """One POST, whole, and the answer that it was given."""

    path: str
    headers: email.message.Message
    body: bytes
    answer: Answer
    # How much of the answer's body went out to the client.
    answer_bytes: int = 0

    @functools.cached_property
    def log_request(self):
        return clientanalytics_pb2.LogRequest.FromString(self.body)

    @property
    def batches(self):
        """The record batches of a log upload."""
        parse = sablewick_records_pb2.SablewickRecordBatch.FromString
        return [parse(event.source_extension) for event in self.log_request.log_event]

    @functools.cached_property
    def form(self):
        """The parts of a crash upload, in order: name to bytes."""
        delimiter = b"\r\n--" + self.headers.get_boundary().encode()
        preamble, *parts, end = (b"\r\n" + self.body).split(delimiter)
        if preamble or end.rstrip() != b"--":
            raise ValueError("malformed multipart body")
        form = {}
        for part in parts:
            head, content = part.split(b"\r\n\r\n", 1)
            headers = email.message_from_string(head.decode().lstrip())
            form[headers.get_param("name", header="Content-Disposition")] = content
        return form


class Collector:
    """Serves inside its `with` block, on a free port.

    Requests get the queued `answers` in turn and after those `default_answer()`. The port is ours
    from the start, but with `listening=False` it refuses connections until `listen` is called.
    With `secure=False` it speaks plain HTTP. With a `read_rate` it reads each body at that many
    bytes a second, as over a slow link, and with a rate of 0 it reads none and never answers.
    """

    def __init__(self, *answers, trusted=True, listening=True, secure=True, read_rate=None):
        self.answers = collections.deque(answers)
        self.default_answer = Answer
        self.requests = []
        # Of any kind, whole or not.
        self.connections = 0
        self.read_rate = read_rate
        self._arrived = threading.Condition()
        self._stopping = threading.Event()
        self._listen_on_entry = listening
        self._thread = None
        self._server = _Server(self)
        if read_rate is not None:
            # Else the kernel takes in megabytes at once, whatever the rate.
            self._server.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 64 << 10)
        if secure:
            self.present_certificate(trusted)
        self.host = f"localhost:{self._server.server_port}"
        self.url = f"{'https' if secure else 'http'}://{self.host}/log?hasfast=true"
        # The environment in which a host uploads to us.
        self.settings = {"TALLYHOST_LOG_HOST": self.host, "FAULTWARDEN_UPLOAD_HOST": self.host}

    def __enter__(self):
        if self._listen_on_entry:
            self.listen()
        return self

    def __exit__(self, *exception):
        self._stopping.set()
        for request in self.requests:
            if request.answer.stall:
                request.answer.stall.set()
        if self._thread:
            self._server.shutdown()
            self._thread.join()
        self._server.server_close()

    def present_certificate(self, trusted):
        self._server.tls = authority.server_context(trusted)

    def listen(self):
        self._server.server_activate()
        self._thread = threading.Thread(target=self._server.serve_forever, args=(0.02,))
        self._thread.start()

    def wait_for(self, count):
        """Returns the requests once at least `count` have arrived."""
        with self._arrived:
            if not self._arrived.wait_for(
                lambda: len(self.requests) >= count, wine.PATIENCE_SECONDS
            ):
                raise TimeoutError(f"{len(self.requests)} of {count} requests arrived")
            return list(self.requests)

    def _receive(self, path, headers, body):
        """Notes a request; returns its number, from 1, and its answer."""
        with self._arrived:
            answer = self.answers.popleft() if self.answers else self.default_answer()
            self.requests.append(Request(path, headers, body, answer))
            self._arrived.notify_all()
            return len(self.requests), answer


class _Server(http.server.ThreadingHTTPServer):
    request_queue_size = 128

    def __init__(self, collector):
        super().__init__(("127.0.0.1", 0), _Handler, bind_and_activate=False)
        self.collector = collector
        self.tls = None
        self.server_bind()

    def finish_request(self, request, client_address):
        with self.collector._arrived:
            self.collector.connections += 1
        # Clients that distrust us, give up or crash are part of the tests.
        try:
            request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            if not self.tls:
                return super().finish_request(request, client_address)
            with self.tls.wrap_socket(request, server_side=True) as connection:
                super().finish_request(connection, client_address)
        except (OSError, EOFError):
            pass


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_POST(self):
        number, answer = self.server.collector._receive(self.path, self.headers, self._read_body())
        if answer.stall:
            answer.stall.wait()
        self.close_connection |= answer.reset or answer.cut_short
        if answer.reset:
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            return
        body = self._usual_body(number, answer) if answer.body is None else answer.body
        self.send_response(answer.status)
        for name, value in answer.headers.items():
            self.send_header(name, value)
        length = ENDLESS_LENGTH if answer.endless else len(body) + (100 if answer.cut_short else 0)
        self.send_header("Content-Length", str(length))
        self.end_headers()
        self._write_body(body, self.server.collector.requests[number - 1])

    def _write_body(self, body, request):
        answer = request.answer
        if answer.endless:
            pieces = itertools.repeat(body)
        elif answer.byte_gap_seconds:
            pieces = (body[offset : offset + 1] for offset in range(len(body)))
        else:
            pieces = [body]
        for number, piece in enumerate(pieces):
            if number and self.server.collector._stopping.wait(answer.byte_gap_seconds):
                return
            self.wfile.write(piece)
            request.answer_bytes += len(piece)

    def _usual_body(self, number, answer):
        if not self.path.startswith("/log"):
            return f"report-{number}".encode()
        response = clientanalytics_pb2.LogResponse(next_request_wait_millis=answer.wait_ms)
        return response.SerializeToString()

    def _read_body(self):
        if self.headers.get("Transfer-Encoding") != "chunked":
            return self._read(int(self.headers.get("Content-Length", 0)))
        chunks = []
        while not chunks or chunks[-1]:
            size = self.rfile.readline()
            if not size:
                raise EOFError
            chunks.append(self._read(int(size, 16) + 2)[:-2])
        return b"".join(chunks)

    def _read(self, size):
        rate = self.server.collector.read_rate
        if rate is None:
            data = self.rfile.read(size)
        else:
            data = self._read_slowly(size, rate)
        if len(data) < size:
            raise EOFError
        return data

    def _read_slowly(self, size, rate):
        """Reads in pieces of a twentieth of a second, each when the link would have carried it."""
        stopping = self.server.collector._stopping
        data = bytearray()
        start = time.monotonic()
        while len(data) < size:
            due = start + len(data) / rate if rate else None
            if stopping.wait(None if due is None else max(0, due - time.monotonic())):
                break
            piece = self.rfile.read(min(size - len(data), max(1, rate // 20)))
            if not piece:
                break
            data += piece
        return bytes(data)

    def log_message(self, *arguments):
        pass
