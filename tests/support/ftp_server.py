"""A real FTP server for the tests and the demo: 127.0.0.1, one home, the given
port or one the system picks.

Prints the bound port on the first line of its output, then serves until it is
terminated. Commands and file names are read as Windows-1251, as the station's
client writes them.
"""
import argparse
import logging
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class Cp1251Handler(FTPHandler):
    """Reads commands as Windows-1251; file names are then stored in UTF-8."""

    def decode(self, data):
        return data.decode("cp1251")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user", action="append", default=[],
                        help="name:password, given once per user")
    args = parser.parse_args()

    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    for entry in args.user:
        name, password = entry.split(":", 1)
        authorizer.add_user(name, password, args.home, perm="elradfmwMT")

    handler = Cp1251Handler
    handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", args.port), handler)
    signal.signal(signal.SIGTERM, lambda *_: server.close_all() or sys.exit(0))
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
