#!/usr/bin/env python3
"""Test FTP server on loopback (pyftpdlib): user "tester" with password "hemmeleg" in the
given folder, whose "readonly" subfolder cannot be written. With a certificate and key it
demands explicit TLS. Prints its port."""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

root = sys.argv[1]
logging.basicConfig(level=logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_user("tester", "hemmeleg", root, perm="elradfmwMT")
authorizer.override_perm("tester", root + "/readonly", perm="elr", recursive=True)


class EarlyHandshakeDTPHandler(TLS_DTPHandler):
    # Clients may finish the data connection's TLS handshake before they send the transfer
    # command; the stock handler takes that early traffic for a hang-up.
    def readable(self):
        if self._ssl_accepting or self._ssl_want_read:
            return True
        if getattr(self, "_ssl_established", False) and not self._initialized:
            return False
        return super().readable()


if len(sys.argv) > 3:
    handler = TLS_FTPHandler
    handler.dtp_handler = EarlyHandshakeDTPHandler
    handler.certfile = sys.argv[2]
    handler.keyfile = sys.argv[3]
    handler.tls_control_required = True
    handler.tls_data_required = True
    # Clients resume the control connection's TLS session on the data connection; the
    # server needs a session id context for that.
    from OpenSSL import SSL
    context = SSL.Context(SSL.TLS_SERVER_METHOD)
    context.use_certificate_chain_file(handler.certfile)
    context.use_privatekey_file(handler.keyfile)
    context.set_session_id(b"tavlesrv-test")
    handler.ssl_context = context
else:
    handler = FTPHandler
handler.authorizer = authorizer
handler.passive_ports = None
server = FTPServer(("127.0.0.1", 0), handler)
print(server.address[1], flush=True)
server.serve_forever()
