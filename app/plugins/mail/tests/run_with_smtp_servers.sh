#!/bin/sh
# Runs a command beside the mail library's aiosmtpd servers on the SMTP ports 25, 587 and 465 (or
# the ports listed in SMTP_TEST_PORTS) of 127.0.0.1, in a network of its own (run it under
# "unshare -rn"), so that the well-known ports are free and nothing outside is reached. The servers offer STARTTLS with a certificate for
# localhost from a test CA that the command's managed runtime trusts (XDG_CONFIG_HOME is set).
# Usage: run_with_smtp_servers.sh WORKDIR COMMAND... ; the command's output goes to
# WORKDIR/command.txt, the servers' logs and mails to WORKDIR (see smtp_test_server.py), and the
# exit code is the command's (90 when the servers did not start).
set -eu
work="$1"
shift
here="$(cd "$(dirname "$0")" && pwd)"
cd "$work"
ip link set lo up
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "/CN=Mail Facade Test CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign -keyout ca.key -out ca.crt 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n' > server.ext
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost -keyout server.key -out server.csr 2>/dev/null
openssl x509 -req -days 2 -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -extfile server.ext -out server.crt 2>/dev/null
mkdir -p config/.mono/new-certs/Trust
cp ca.crt "config/.mono/new-certs/Trust/$(openssl x509 -noout -subject_hash -in ca.crt).0"
entries=""
for port in ${SMTP_TEST_PORTS:-25 587 465}; do
  entries="$entries${entries:+,}{\"name\": \"p$port\", \"port\": $port, \"cert\": \"$work/server.crt\", \"key\": \"$work/server.key\"}"
done
printf '[%s]\n' "$entries" > servers.json
# The servers run until their standard input closes: the fifo's writer is held open meanwhile.
mkfifo keep
/usr/bin/python3 "$here/smtp_test_server.py" "$work" servers.json < keep > ready.txt 2>servers-error.txt &
exec 3> keep
tries=0
until grep -q "^all ready" ready.txt; do
  tries=$((tries + 1))
  if [ "$tries" -gt 300 ] || ! kill -0 $! 2>/dev/null; then
    cat servers-error.txt >&2
    exit 90
  fi
  sleep 0.1
done
status=0
XDG_CONFIG_HOME="$work/config" "$@" > command.txt 2>&1 || status=$?
exec 3>&-
wait
exit "$status"
