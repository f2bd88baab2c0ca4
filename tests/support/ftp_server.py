"""A real FTP server for the tests and the demo: 127.0.0.1 (or the address
given, "::1" for IPv6), one home, the given port or one the system picks.

Prints the bound port on the first line of its output, then serves until it is
terminated. Commands and file names are read as Windows-1251, as the station's
client writes them.

With --tls-cert and --tls-key it speaks explicit FTPS only: AUTH TLS before
USER, and PROT P before any data connection (pyOpenSSL, Debian package
python3-openssl).

With --keep-files it stores over no existing file, as servers that protect
uploads do; a file may still be deleted.
"""
import argparse
import logging
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class Cp1251Commands:
    """Reads commands as Windows-1251; file names are then stored in UTF-8."""

    def decode(self, data):
        return data.decode("cp1251")


class Cp1251Handler(Cp1251Commands, FTPHandler):
    pass


class KeepFiles:
    """Refuses a STOR over an existing file."""

    def ftp_STOR(self, file, mode="w"):
        if self.fs.lexists(file):
            self.respond("553 Could not create file.")
            return
        return super().ftp_STOR(file, mode)


def tls_handler(cert, key):
    # Imported here: the plain server runs without pyOpenSSL.
    from OpenSSL import SSL
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class TlsDataHandler(TLS_DTPHandler):
        """The stock TLS data channel with two faults mended."""

        def readable(self):
            # A client may start the handshake before it sends STOR, as curl
            # does in passive mode; the stock handler takes bytes that arrive
            # before the transfer command for a hang-up and closes.
            return self._ssl_accepting or super().readable()

        def close(self):
            # An upload ends with the client's TLS close_notify. The stock
            # handler also answers 226 to a bare close or a reset, which is
            # what a cut line or a client that lost data looks like.
            if (not self._closed and self.receive and self.transfer_finished
                    and self._ssl_established
                    and not self.socket.get_shutdown() & SSL.RECEIVED_SHUTDOWN):
                self.transfer_finished = False
                self._resp = ("426 Data connection closed without TLS "
                              "close_notify; transfer aborted.", logging.debug)
            super().close()

    class Cp1251TlsHandler(Cp1251Commands, TLS_FTPHandler):
        dtp_handler = TlsDataHandler
        certfile = cert
        keyfile = key
        tls_control_required = True
        tls_data_required = True

    # Made now, so that a certificate or key it cannot read stops the start
    # rather than the first log-in.
    Cp1251TlsHandler.get_ssl_context()
    return Cp1251TlsHandler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user", action="append", default=[],
                        help="name:password, given once per user")
    parser.add_argument("--reader", action="append", default=[],
                        help="name:password of a user who may list and read only")
    parser.add_argument("--tls-cert", help="PEM certificate: FTPS only")
    parser.add_argument("--tls-key", help="PEM private key of --tls-cert")
    parser.add_argument("--keep-files", action="store_true",
                        help="store over no existing file")
    args = parser.parse_args()
    if bool(args.tls_cert) != bool(args.tls_key):
        parser.error("--tls-cert and --tls-key go together")

    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    for entry in args.user:
        name, password = entry.split(":", 1)
        authorizer.add_user(name, password, args.home, perm="elradfmwMT")
    for entry in args.reader:
        name, password = entry.split(":", 1)
        authorizer.add_user(name, password, args.home, perm="elr")

    if args.tls_cert:
        handler = tls_handler(args.tls_cert, args.tls_key)
    else:
        handler = Cp1251Handler
    if args.keep_files:
        handler = type("KeepFilesHandler", (KeepFiles, handler), {})
    handler.authorizer = authorizer
    server = FTPServer((args.address, args.port), handler)
    signal.signal(signal.SIGTERM, lambda *_: server.close_all() or sys.exit(0))
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
