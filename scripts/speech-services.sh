#!/bin/bash
# Starts the sound and speech services that Fabulor's tests listen to: PulseAudio with a null sink
# (no sound card needed; its monitor source records what would have been heard) and
# speech-dispatcher speaking through it with espeak-ng. Every client shares one runtime folder.
#
#   source scripts/speech-services.sh      starts what is missing and exports the environment
#   scripts/speech-services.sh COMMAND...  starts what is missing, then runs COMMAND with it
#   scripts/speech-services.sh start       starts what is missing and prints the exports
#   scripts/speech-services.sh stop        stops both services
#   scripts/speech-services.sh stop-speechd | restart-speechd
#
# Safe to run again and again; needs no standard input and no terminal.

fabulor_runtime=${FABULOR_RUNTIME_DIR:-/tmp/fabulor-runtime}

fabulor_log() { echo "speech-services: $*" >&2; }

fabulor_env() {
    export XDG_RUNTIME_DIR="$fabulor_runtime"
    export PULSE_SERVER="unix:$fabulor_runtime/pulse/native"
    # The sink the recorder listens to; speech goes to the default sink, which is this one.
    export FABULOR_NULL_SINK=nullsink
}

fabulor_speechd_pid() {
    local file="$fabulor_runtime/speech-dispatcher/pid/speech-dispatcher.pid"
    [[ -r $file ]] || return 1
    local pid
    pid=$(<"$file")
    [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null && echo "$pid"
}

fabulor_start_pulse() {
    if ! pactl info >/dev/null 2>&1; then
        # -n: none of the desktop's default modules (no sound card, no suspend on idle).
        pulseaudio --daemonize=yes -n --exit-idle-time=-1 \
            --log-target="file:$fabulor_runtime/pulseaudio.log" \
            -L "module-native-protocol-unix auth-anonymous=1" </dev/null >/dev/null 2>&1 9>&-
        local tries=0
        until pactl info >/dev/null 2>&1; do
            ((++tries > 50)) && { fabulor_log "PulseAudio did not start"; return 1; }
            sleep 0.1
        done
    fi
    local sinks
    sinks=$(pactl list short sinks 2>/dev/null) || sinks=
    if ! grep -q "^[0-9]*[[:space:]]${FABULOR_NULL_SINK}[[:space:]]" <<<"$sinks"; then
        pactl load-module module-null-sink sink_name="$FABULOR_NULL_SINK" >/dev/null ||
            { fabulor_log "cannot load the null sink"; return 1; }
    fi
    pactl set-default-sink "$FABULOR_NULL_SINK"
}

fabulor_write_speechd_config() {
    local dir="$fabulor_runtime/speechd-config"
    mkdir -p "$dir"
    ln -sfn /etc/speech-dispatcher/modules "$dir/modules"
    ln -sfn /etc/speech-dispatcher/clients "$dir/clients"
    cat >"$dir/speechd.conf" <<'CONF'
LogLevel 3
AudioOutputMethod "pulse"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "en"
SymbolsPreproc "char"
SymbolsPreprocFile "symbols.dic"
Include "clients/*.conf"
CONF
    echo "$dir"
}

fabulor_speechd_answers() {
    [[ -S $fabulor_runtime/speech-dispatcher/speechd.sock ]] || return 1
    local modules
    modules=$(timeout 5 spd-say --list-output-modules </dev/null 2>/dev/null) || return 1
    grep -q espeak-ng <<<"$modules"
}

fabulor_start_speechd() {
    local socket="$fabulor_runtime/speech-dispatcher/speechd.sock"
    local pid
    if pid=$(fabulor_speechd_pid); then
        # Only a daemon on this script's configuration speaks into the null sink: one that a
        # client's autospawn started reads the system's configuration instead.
        local started_as
        started_as=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || started_as=
        if [[ -S $socket && $started_as == *"$fabulor_runtime/speechd-config"* ]]; then
            return 0
        fi
        fabulor_stop_speechd
    fi
    rm -f "$socket"
    local config
    config=$(fabulor_write_speechd_config) || return 1
    # A daemon that is still going away holds its pid file for a moment. Its log holds only
    # the latest start: the daemon writes every voice it finds there, a megabyte a start.
    local tries=0
    until speech-dispatcher --run-daemon --timeout 0 --config-dir "$config" </dev/null 9>&- \
        >"$fabulor_runtime/speechd-start.log" 2>&1; do
        ((++tries > 20)) && { fabulor_log "speech-dispatcher did not start"; return 1; }
        sleep 0.25
    done
    tries=0
    until fabulor_speechd_pid >/dev/null && fabulor_speechd_answers; do
        ((++tries > 100)) && { fabulor_log "speech-dispatcher is not answering"; return 1; }
        sleep 0.1
    done
}

fabulor_stop_speechd() {
    local pid tries=0
    pid=$(fabulor_speechd_pid) || return 0
    # It may be gone by now.
    kill "$pid" 2>/dev/null || true
    while kill -0 "$pid" 2>/dev/null; do
        if ((++tries == 30)); then
            kill -KILL "$pid" 2>/dev/null || true
        fi
        ((tries > 60)) && break
        sleep 0.1
    done
    rm -f "$fabulor_runtime/speech-dispatcher/speechd.sock"
}

# Several test runs may start the services at once: one at a time does.
fabulor_locked() {
    (
        flock -w 60 9 || { fabulor_log "the services are locked by someone else"; exit 1; }
        "$@"
    ) 9>"$fabulor_runtime/services.lock"
}

fabulor_start() {
    fabulor_env
    mkdir -p "$fabulor_runtime" && chmod 700 "$fabulor_runtime" || return 1
    command -v pulseaudio >/dev/null && command -v speech-dispatcher >/dev/null ||
        { fabulor_log "pulseaudio and speech-dispatcher must be installed"; return 1; }
    fabulor_locked fabulor_start_pulse && fabulor_locked fabulor_start_speechd
}

fabulor_print_env() {
    echo "export XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"
    echo "export PULSE_SERVER=$PULSE_SERVER"
    echo "export FABULOR_NULL_SINK=$FABULOR_NULL_SINK"
}

if [[ ${BASH_SOURCE[0]} != "$0" ]]; then
    fabulor_start
    return $?
fi

# Run as a command rather than sourced into the caller's shell, whose options are its own.
set -euo pipefail

case "${1:-start}" in
start)
    fabulor_start && fabulor_print_env
    ;;
stop)
    fabulor_env
    fabulor_locked fabulor_stop_speechd
    pactl exit >/dev/null 2>&1 || true
    ;;
stop-speechd)
    fabulor_env
    fabulor_locked fabulor_stop_speechd
    ;;
restart-speechd)
    fabulor_env
    fabulor_locked fabulor_stop_speechd
    fabulor_start
    ;;
*)
    fabulor_start || exit 1
    exec "$@"
    ;;
esac
