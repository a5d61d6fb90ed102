#!/usr/bin/env bash
# Starts the development service (tools/dev_service) in the background, waits until it
# listens, starts the application pointed at it through the two service settings, and stops
# the service when the application exits. The application's built-in address is unchanged:
# only this run talks to the local service.
set -euo pipefail

build_dir="${1:-build}"
service="$build_dir/tools/vandrimel_dev_service"
app="$build_dir/src/vandrimel"

run_dir="$(mktemp -d "${TMPDIR:-/tmp}/vandrimel-run.XXXXXX")"
service_pid=""
stop_service() {
    if [ -n "$service_pid" ] && kill -0 "$service_pid" 2>/dev/null; then
        kill "$service_pid" 2>/dev/null || true
        wait "$service_pid" 2>/dev/null || true
    fi
    rm -rf "$run_dir"
}
trap stop_service EXIT
trap 'exit 130' INT TERM

"$service" --ready-file "$run_dir/ready" &
service_pid=$!

for _ in $(seq 1 100); do
    [ -s "$run_dir/ready" ] && break
    if ! kill -0 "$service_pid" 2>/dev/null; then
        echo "The development service did not start." >&2
        exit 1
    fi
    sleep 0.1
done
if [ ! -s "$run_dir/ready" ]; then
    echo "The development service did not answer within 10 seconds." >&2
    exit 1
fi

url="$(sed -n 1p "$run_dir/ready")"
ca="$(sed -n 2p "$run_dir/ready")"
echo "Signing in against $url (demo accounts: see README.md)"
VANDRIMEL_API_HOST="$url" VANDRIMEL_TRUSTED_CA="$ca" "$app"
