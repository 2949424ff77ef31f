# Helpers shared by the project's scripts and benchmarks (sourced, not run).

# A TCP port on 127.0.0.1 that is free at this moment.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# The form a settings file keeps a password in: "z", then the character at 1-based position
# i shifted up by i, then "2". ASCII passwords only; the result must fit Windows-1252.
scrambled_password() {
  python3 - "$1" <<'PY'
import sys
password = sys.argv[1]
if not password.isascii() or len(password) > 80:
    sys.exit("the database password must be ASCII, at most 80 characters")
stored = "z"
for i, ch in enumerate(password, 1):
    code = ord(ch) + i
    try:
        stored += bytes([code]).decode("cp1252") if code > 127 else chr(code)
    except UnicodeDecodeError:
        sys.exit("the database password cannot be scrambled into Windows-1252")
print(stored + "2")
PY
}
