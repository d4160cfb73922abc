#!/usr/bin/env python3
"""A local RFC 3161 time-stamp server for the signing round trip:

    time-stamp-server.py CONFIG SIGNER_CERT SIGNER_KEY PORT_FILE

Listens on 127.0.0.1 at a free port, which it writes to PORT_FILE once it
listens, and answers each POSTed time-stamp query with `openssl ts -reply`.
"""
import http.server
import os
import subprocess
import sys
import tempfile

config, signer, key, port_file = sys.argv[1:5]


class TimeStampHandler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with tempfile.TemporaryDirectory() as work:
            query_path = os.path.join(work, "query.tsq")
            reply_path = os.path.join(work, "reply.tsr")
            with open(query_path, "wb") as out:
                out.write(query)
            result = subprocess.run(
                ["openssl", "ts", "-reply", "-config", config, "-queryfile", query_path,
                 "-signer", signer, "-inkey", key, "-out", reply_path],
                capture_output=True)
            if result.returncode != 0:
                sys.stderr.write(result.stderr.decode(errors="replace"))
                self.send_error(500)
                return
            with open(reply_path, "rb") as reply_file:
                reply = reply_file.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, format, *args):
        sys.stderr.write("time-stamp server: " + format % args + "\n")


server = http.server.HTTPServer(("127.0.0.1", 0), TimeStampHandler)
with open(port_file + ".part", "w") as out:
    out.write(str(server.server_address[1]))
os.replace(port_file + ".part", port_file)
server.serve_forever()
