#!/usr/bin/env bash
# A real single-node Slurm cluster for tests: munged, slurmctld and slurmd from Debian, started
# in a network namespace of their own (only the loopback, so nothing listens outside it), every
# file of theirs in one scratch folder, the node's CPUs as `slurmd -C` reports them.
#
#   slurm-cluster.sh start DIR [MAX_ARRAY_SIZE]
#                                    start the cluster, wait until its node is idle; job
#                                    arrays at most MAX_ARRAY_SIZE tasks (default 1001)
#   slurm-cluster.sh exec DIR CMD..  run CMD inside the cluster's namespace, SLURM_CONF set
#   slurm-cluster.sh env DIR         print the settings a client needs (SLURM_CONF, the namespace)
#   slurm-cluster.sh stop DIR        stop the daemons by their pids and remove DIR
#
# Needs root (a network namespace, daemons that start jobs as any user) and the packages
# munge, slurmctld, slurmd and slurm-client. No systemd: the daemons run in the foreground,
# in the background of the namespace's holder process.
set -euo pipefail

usage() {
  awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
  exit "${1:-2}"
}

fail() {
  echo "slurm-cluster.sh: $*" >&2
  exit 1
}

(($# >= 1)) || usage
command=$1
shift
case $command in
  -h | --help) usage 0 ;;
  start | stop | env | exec) ;;
  *) fail "unknown command '$command' (start, exec, env or stop; --help says more)" ;;
esac
(($# >= 1)) || fail "$command needs the cluster's scratch folder"
dir=$1
shift
[[ $dir == /* ]] || dir=$PWD/$dir

holder_pid() {
  [ -f "$dir/holder.pid" ] || fail "no cluster in $dir (run: slurm-cluster.sh start $dir)"
  local pid
  pid=$(cat "$dir/holder.pid")
  [ -e "/proc/$pid/ns/net" ] || fail "the cluster in $dir is not running (its namespace holder $pid is gone)"
  echo "$pid"
}

in_namespace() {
  local pid
  pid=$(holder_pid)
  SLURM_CONF="$dir/slurm.conf" nsenter --net="/proc/$pid/ns/net" -- "$@"
}

stop_cluster() {
  local name pid
  # Jobs first, so that no task outlives its daemon.
  if [ -f "$dir/holder.pid" ] && [ -e "/proc/$(cat "$dir/holder.pid")/ns/net" ]; then
    in_namespace scancel --quiet --full --user=root 2>/dev/null || true
  fi
  local pids=()
  for name in slurmd slurmctld munged holder unshare; do
    [ -f "$dir/$name.pid" ] || continue
    pid=$(cat "$dir/$name.pid")
    kill "$pid" 2>/dev/null && pids+=("$pid")
  done
  # All at once, then each given 5 s to end before it is killed.
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf -- "$dir"
}

wait_for() {  # wait_for SECONDS WHAT COMMAND...: retries COMMAND every 0.1 s
  local seconds=$1 what=$2
  shift 2
  for _ in $(seq $((seconds * 10))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "slurm-cluster.sh: $what did not come up within $seconds s; the logs:" >&2
  tail -n 20 "$dir"/log/*.log >&2 || true
  stop_cluster
  exit 1
}

start_cluster() {
  local max_array=${1:-1001}
  [[ $max_array =~ ^[1-9][0-9]*$ ]] || fail "MAX_ARRAY_SIZE must be a whole number above 0, got '$max_array'"
  [ "$(id -u)" -eq 0 ] || fail "start needs root (a network namespace and the daemons)"
  local tool
  for tool in munged slurmctld slurmd sinfo unshare nsenter ip; do
    command -v "$tool" >/dev/null || fail "$tool is missing (run scripts/install-deps.sh)"
  done
  if [ -f "$dir/holder.pid" ] && [ -e "/proc/$(cat "$dir/holder.pid")/ns/net" ]; then
    fail "a cluster already runs in $dir (stop it first: slurm-cluster.sh stop $dir)"
  fi
  rm -rf -- "$dir"
  mkdir -p "$dir"/{log,spool,state,munge}
  chmod 711 "$dir" "$dir/munge"

  # The cluster's own munge key, so that it shares nothing with a munge the machine may run.
  head -c 1024 /dev/urandom >"$dir/munge/munge.key"
  chmod 400 "$dir/munge/munge.key"

  # slurmctld takes the controller's name from the machine's host name; the node has its own.
  local cpus memory
  cpus=$(slurmd -C | sed -n 's/.*CPUs=\([0-9]*\).*/\1/p' | head -n 1)
  memory=$(slurmd -C | sed -n 's/.*RealMemory=\([0-9]*\).*/\1/p' | head -n 1)
  [ -n "$cpus" ] || fail "slurmd -C reported no CPU count"
  cat >"$dir/slurm.conf" <<EOF
ClusterName=vesselkit
SlurmctldHost=$(hostname -s)(127.0.0.1)
MailProg=/bin/true
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
SlurmctldPidFile=$dir/slurmctld.daemon.pid
SlurmdPidFile=$dir/slurmd.daemon.pid
SlurmdSpoolDir=$dir/spool
StateSaveLocation=$dir/state
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
SchedulerType=sched/backfill
SchedulerParameters=sched_interval=1
MinJobAge=300
MaxArraySize=$max_array
NodeName=vk NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=${memory:-1000} State=UNKNOWN
PartitionName=main Nodes=vk Default=YES MaxTime=INFINITE State=UP
EOF

  # The namespace's holder: brings the loopback up with a second address (glibc's
  # AI_ADDRCONFIG counts only addresses other than 127.0.0.1, and without one Slurm cannot
  # resolve its own host) and then waits; the daemons join its namespace.
  setsid unshare --net --fork -- sh -c \
    'ip link set lo up && ip addr add 127.0.0.2/8 dev lo && exec sleep infinity' \
    </dev/null >"$dir/log/holder.log" 2>&1 &
  local unshare_pid=$! pid=
  for _ in $(seq 50); do
    pid=$(pgrep -P "$unshare_pid" -x sleep || true)
    [ -n "$pid" ] && break
    sleep 0.1
  done
  [ -n "$pid" ] || fail "the network namespace did not come up: $(cat "$dir/log/holder.log")"
  echo "$pid" >"$dir/holder.pid"
  echo "$unshare_pid" >"$dir/unshare.pid"

  local net="/proc/$pid/ns/net"
  nsenter --net="$net" -- munged -F --force --socket="$dir/munge/munge.socket" \
    --key-file="$dir/munge/munge.key" --pid-file="$dir/munge/munged.pid" \
    --seed-file="$dir/munge/munged.seed" --log-file="$dir/log/munged.log" \
    </dev/null >>"$dir/log/munged.log" 2>&1 &
  echo $! >"$dir/munged.pid"
  wait_for 10 munged test -S "$dir/munge/munge.socket"

  SLURM_CONF="$dir/slurm.conf" nsenter --net="$net" -- slurmctld -D -i \
    </dev/null >>"$dir/log/slurmctld.out" 2>&1 &
  echo $! >"$dir/slurmctld.pid"
  wait_for 20 slurmctld in_namespace scontrol ping
  SLURM_CONF="$dir/slurm.conf" nsenter --net="$net" -- slurmd -D -N vk \
    </dev/null >>"$dir/log/slurmd.out" 2>&1 &
  echo $! >"$dir/slurmd.pid"
  node_idle() { in_namespace sinfo -h -n vk -o %t | grep -qx idle; }
  wait_for 30 "the node" node_idle
  echo "slurm-cluster.sh: a cluster of one node with $cpus CPUs runs in $dir"
}

case $command in
  start)
    (($# <= 1)) || fail "start takes the folder and at most a MAX_ARRAY_SIZE"
    start_cluster "$@"
    ;;
  stop) stop_cluster ;;
  env)
    pid=$(holder_pid)
    printf 'SLURM_CONF=%q\nVK_SLURM_NETNS=%q\n' "$dir/slurm.conf" "/proc/$pid/ns/net"
    ;;
  exec)
    (($# >= 1)) || fail "exec needs a command to run"
    in_namespace "$@"
    ;;
esac
