#!/bin/sh
# A private CUPS server for the print tests, never the machine's own: its own
# configuration, spool and logs in a folder of the test, listening only on a
# local socket in that folder (<folder>/cups.sock, no network port that two runs
# could both pick), sharing nothing, with one PDF printer "labprinter" that
# writes each job into <folder>/out/print.pdf, set as the default. The printer is cups-filters'
# "Generic PDF Printer" on a file device: what reaches the file is the PDF that
# the server's own filters made of the job.
#
#   cups-server.sh start <folder>   starts it; returns once it answers
#   cups-server.sh stop <folder>    stops it
#
# The server ends by itself after 10 minutes, should a test never stop it.
# The waits are on conditions; their bounds only guard against a hang.
set -eu

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start <folder> | stop <folder>" >&2; exit 2; }
socket=$dir/cups.sock

case "$cmd" in
start)
  # A socket's path has room for 107 bytes.
  [ ${#socket} -le 107 ] || { echo "the folder's path is too long for a socket: $socket" >&2; exit 2; }
  command -v cupsd >/dev/null 2>&1 || { echo "cupsd is not installed" >&2; exit 3; }
  ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
  [ -f "$ppd" ] || { echo "$ppd is missing (package cups-filters)" >&2; exit 3; }
  mkdir -p "$dir/conf/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/out"
  user=$(id -un)
  group=$(id -gn)
  if [ "$(id -u)" -eq 0 ]; then
    # cupsd runs its filters as lp: they must reach the spool and the output.
    user=lp
    group=lp
    chmod 0755 "$dir"
    chown lp:lp "$dir/out"
  fi
  cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice Yes
User $user
Group $group
SystemGroup root
Sandboxing Relaxed
EOF
  cat >"$dir/cupsd.conf" <<EOF
Listen $socket
ServerName 127.0.0.1
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
LogLevel warn
DefaultAuthType None
ErrorPolicy abort-job
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow from 127.0.0.1
  </Limit>
</Policy>
EOF
  # cupsd keeps its configuration in ServerRoot; it must find the two files there.
  cp "$dir/cupsd.conf" "$dir/conf/cupsd.conf"
  cp "$dir/cups-files.conf" "$dir/conf/cups-files.conf"
  timeout 600 cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
    >"$dir/log/cupsd.out" 2>&1 </dev/null &
  echo $! >"$dir/cupsd.pid"
  export CUPS_SERVER=$socket
  i=0
  until lpstat -r 2>/dev/null | grep -q "is running"; do
    i=$((i + 1))
    if [ $i -gt 900 ] || ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
      echo "cupsd did not start:" >&2
      cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
      exit 4
    fi
    sleep 0.1
  done
  lpadmin -p labprinter -E -v "file://$dir/out/print.pdf" -P "$ppd" 2>"$dir/log/lpadmin.out" || {
    cat "$dir/log/lpadmin.out" >&2
    exit 5
  }
  lpadmin -d labprinter
  cupsenable labprinter
  cupsaccept labprinter
  echo "$socket"
  ;;
stop)
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 900 ]; do
      i=$((i + 1))
      sleep 0.1
    done
    # $pid is timeout's; cupsd is its child.
    if kill -0 "$pid" 2>/dev/null; then
      pkill -KILL -P "$pid" 2>/dev/null || true
      kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/cupsd.pid"
  fi
  ;;
*)
  echo "usage: $0 start <folder> | stop <folder>" >&2
  exit 2
  ;;
esac
