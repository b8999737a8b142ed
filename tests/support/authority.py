"""Throw-away certificate authorities, made at run time inside the tests' Wine prefix."""

import fcntl
import ssl
import subprocess

from support import wine


def server_context(trusted=True):
    """A TLS server identity for "localhost", from an authority that the prefix trusts or not."""
    folder = wine.PREFIX / "authorities" / ("trusted" if trusted else "untrusted")
    folder.mkdir(parents=True, exist_ok=True)
    with open(folder / "lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (folder / "ready").exists():
            _create(folder)
            if trusted:
                _trust(folder / "authority.der")
            (folder / "ready").touch()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(folder / "server.pem", folder / "server.key")
    return context


def _create(folder):
    new_certificate = "req -x509 -newkey rsa:2048 -noenc -days 3650"
    for arguments in (
        f"{new_certificate} -keyout authority.key -out authority.pem -subj /CN=test-{folder.name}",
        f"{new_certificate} -keyout server.key -out server.pem -subj /CN=localhost"
        " -CA authority.pem -CAkey authority.key"
        " -addext basicConstraints=CA:FALSE -addext subjectAltName=DNS:localhost",
        "x509 -in authority.pem -outform DER -out authority.der",
    ):
        subprocess.run(["openssl", *arguments.split()], cwd=folder, check=True, capture_output=True)
    (folder / "authority.key").unlink()


def _trust(certificate):
    result = wine.run("trust_authority.exe", wine.windows_path(certificate))
    if result.returncode != 0:
        raise RuntimeError("cannot trust the test authority: " + result.stderr)
