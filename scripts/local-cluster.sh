# A private Slurm cluster of this one machine, for the cluster test and benchmark: a munge daemon with its
# own key and socket, slurmctld and slurmd, all run as root with every file in one folder. Sourced:
#   source scripts/local-cluster.sh
#   cluster_install         installs Debian's slurm-wlm, munge, parallel, ffmpeg and pngcheck without starting a
#                           daemon (cluster_packages installs them, cluster_policy is the policy-rc.d that forbids it)
#   cluster_start           starts the three daemons, their files in a new temporary folder, and exports
#                           SLURM_CONF; returns once the node is idle
#   cluster_wait JOB        waits for every task of a job to end; fails unless all completed
#   cluster_stop            cancels every job left, stops the daemons by their process ids and removes
#                           their folder
# The caller runs cluster_stop from its EXIT trap, so that nothing is left running, pass or fail.

cluster_pids=()
cluster_folder=""
# Debian's packages start their system daemons as they are installed unless this file forbids it (as in
# most containers); only the private daemons below may run.
cluster_policy=/usr/sbin/policy-rc.d

cluster_packages() {
    bash scripts/install-packages.sh slurm-wlm munge parallel ffmpeg pngcheck
}

cluster_install() {
    if [[ $(id -u) -ne 0 ]]; then
        echo "cluster: run as root: the Slurm daemons and their jobs run as root here" >&2
        return 1
    fi
    # A subshell, so that its traps leave the caller's alone. The file is written only where none is, and
    # removed on the way out, interrupted or not, only while it still holds what this shell wrote: a
    # policy that was there before stays, and a file left behind would keep every daemon on the machine
    # from starting.
    (
        policy=$cluster_policy
        pid=$BASHPID
        ours=$(printf '#!/bin/sh\n# No daemon starts while process %s installs the packages of a private Slurm cluster.\nexit 101' \
            "$pid")
        remove_ours() {
            [[ $(cat "$policy" 2>/dev/null) != "$ours" ]] || rm -f "$policy"
        }
        # A signal ends the subshell once its command returns, even one that caught the signal and
        # carried on, and the EXIT trap runs on every way out.
        trap remove_ours EXIT
        trap 'exit 130' INT
        trap 'exit 143' TERM
        set -o noclobber
        if { echo "$ours" >"$policy"; } 2>/dev/null; then
            chmod 755 "$policy"
        fi
        set +o noclobber
        cluster_packages
    )
}

# A TCP port on the loopback address that nothing listens on.
cluster_free_port() {
    local port
    for port in $(shuf -i 20000-29999 -n 100); do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    echo "cluster: no free port on 127.0.0.1" >&2
    return 1
}

# Runs `condition` (a command) once a tenth of a second until it succeeds or `seconds` have passed.
cluster_until() {
    local seconds=$1
    shift
    local tries=$((seconds * 10))
    until "$@"; do
        ((--tries > 0)) || return 1
        sleep 0.1
    done
}

cluster_start() {
    cluster_folder=$(mktemp -d /tmp/kvirlamo-slurm.XXXXXX)
    local folder=$cluster_folder
    # munged refuses a socket in a folder that not everyone may search (mktemp makes it private).
    chmod 755 "$folder"
    mkdir "$folder/state" "$folder/spool"
    mungekey --create --keyfile="$folder/munge.key"
    munged --foreground --socket="$folder/munge.socket" --key-file="$folder/munge.key" \
        --log-file="$folder/munged.log" --pid-file="$folder/munged.pid" --seed-file="$folder/munged.seed" \
        >"$folder/munged.out" 2>&1 &
    cluster_pids+=($!)
    if ! cluster_until 10 eval "munge -n -S '$folder/munge.socket' >/dev/null 2>&1"; then
        echo "cluster: munged did not start:" >&2
        cat "$folder/munged.out" >&2
        return 1
    fi

    local controller_port node_port
    controller_port=$(cluster_free_port)
    node_port=$(cluster_free_port)
    while [[ $node_port == "$controller_port" ]]; do node_port=$(cluster_free_port); done
    # "localhost" names the controller and the node whatever this machine's name, so that both daemons
    # listen on the loopback address only. No cgroups: processes are tracked through /proc, and
    # task/affinity hands each task its processors (--cpus-per-task) through its CPU affinity. Batch
    # jobs are scheduled at once (by default up to 3 s late, which tripled the time of small arrays).
    cat >"$folder/slurm.conf" <<EOF
ClusterName=kvirlamo-test
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$folder/munge.socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$folder/state
SlurmdSpoolDir=$folder/spool
SlurmctldPidFile=$folder/slurmctld.pid
SlurmdPidFile=$folder/slurmd.pid
SlurmctldLogFile=$folder/slurmctld.log
SlurmdLogFile=$folder/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerParameters=kill_invalid_depend,batch_sched_delay=0
ReturnToService=2
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=local Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
    export SLURM_CONF="$folder/slurm.conf"
    slurmctld -D >"$folder/slurmctld.out" 2>&1 &
    cluster_pids+=($!)
    slurmd -D -N localhost >"$folder/slurmd.out" 2>&1 &
    cluster_pids+=($!)
    if ! cluster_until 60 eval '[[ "$(sinfo -h -o %T 2>/dev/null)" == idle ]]'; then
        echo "cluster: the node did not become idle within a minute:" >&2
        tail -n 5 "$folder"/slurmctld.out "$folder"/slurmd.out "$folder"/slurmctld.log "$folder"/slurmd.log >&2
        return 1
    fi
}

# Waits until the job (every task of an array) has left the queue, at most `seconds` (default 600).
cluster_wait() {
    local job=$1 seconds=${2:-600}
    if ! cluster_until "$seconds" eval "[[ -z \"\$(squeue -h -j $job 2>/dev/null)\" ]]"; then
        echo "cluster: job $job did not end within $seconds s" >&2
        return 1
    fi
    local states
    states=$(scontrol show job "$job" | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | sort -u)
    if [[ $states != COMPLETED ]]; then
        echo "cluster: job $job ended as $(echo $states)" >&2
        return 1
    fi
}

# Whether the process runs (a child that has ended stays a zombie until waited for).
cluster_running() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) && [[ $state != Z ]]
}

cluster_stop() {
    # Jobs first: their slurmstepd processes outlive slurmd.
    if [[ -n ${SLURM_CONF:-} ]] && [[ -n "$(squeue -h 2>/dev/null)" ]]; then
        scancel --user="$(id -un)" 2>/dev/null || true
        cluster_until 30 eval '[[ -z "$(squeue -h 2>/dev/null)" ]]' || echo "cluster: jobs still in the queue" >&2
    fi
    local index pid
    for ((index = ${#cluster_pids[@]} - 1; index >= 0; --index)); do
        pid=${cluster_pids[$index]}
        kill -TERM "$pid" 2>/dev/null || continue
        if ! cluster_until 20 eval "! cluster_running $pid"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
        wait "$pid" 2>/dev/null || true
    done
    cluster_pids=()
    if [[ -n $cluster_folder ]]; then
        rm -rf "$cluster_folder"
        cluster_folder=""
    fi
}
