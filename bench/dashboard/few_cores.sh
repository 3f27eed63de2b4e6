# shellcheck shell=bash
# Sourced by visible_cpu.sh: runs programs as on a machine with fewer cores. A program
# sized by the cores it sees (GNOME System Monitor draws one line and one legend entry a
# CPU, read from /proc/stat) costs less on a small machine, and taskset alone does not
# show it that: /proc/stat and /proc/cpuinfo still list every core. lxcfs serves both
# files for the cores of the reader's cpuset; each program gets them bound over its own
# /proc in a mount namespace of its own.
#
#   few_cores_start N          # the first N cores; sets few_cores_prefix (empty for N = 0)
#   "${few_cores_prefix[@]}" CMD...
#   few_cores_stop

few_cores_prefix=()
few_cores_dir=""
few_cores_cpuset=""
few_cores_lxcfs=""

few_cores_start() {
  local n=$1
  [ "$n" -gt 0 ] || return 0
  local all; all=$(grep -c '^processor' /proc/cpuinfo)
  [ "$n" -le "$all" ] || { echo "CORES=$n: this machine has $all" >&2; return 1; }
  command -v lxcfs >/dev/null || xvfb_need_packages lxcfs
  [ -e /dev/fuse ] || { echo "CORES needs /dev/fuse (lxcfs)" >&2; return 1; }
  # A cpuset of cgroup v1 where mounted, else one of cgroup v2.
  if [ -d /sys/fs/cgroup/cpuset ] && [ -f /sys/fs/cgroup/cpuset/cpuset.cpus ]; then
    few_cores_cpuset=/sys/fs/cgroup/cpuset/brimlo-cores-$$
    mkdir "$few_cores_cpuset"
    cat /sys/fs/cgroup/cpuset/cpuset.mems > "$few_cores_cpuset/cpuset.mems"
  else
    local v2=/sys/fs/cgroup
    [ -f /sys/fs/cgroup/unified/cgroup.controllers ] && v2=/sys/fs/cgroup/unified
    grep -qw cpuset "$v2/cgroup.controllers" || { echo "no cpuset controller for CORES" >&2; return 1; }
    echo +cpuset > "$v2/cgroup.subtree_control"
    few_cores_cpuset=$v2/brimlo-cores-$$
    mkdir "$few_cores_cpuset"
  fi
  echo "0-$((n - 1))" > "$few_cores_cpuset/cpuset.cpus"
  few_cores_dir=$(mktemp -d)
  lxcfs -f -p "$few_cores_dir.pid" "$few_cores_dir" >/dev/null 2>&1 &
  few_cores_lxcfs=$!
  local i
  for ((i = 0; i < 50; i++)); do
    [ -f "$few_cores_dir/proc/stat" ] && break
    sleep 0.1
  done
  [ -f "$few_cores_dir/proc/stat" ] || { echo "lxcfs did not start" >&2; return 1; }
  # shellcheck disable=SC2016
  few_cores_prefix=(sh -c 'echo $$ > "$1/cgroup.procs"; d=$2; shift 2
    exec unshare -m sh -c "mount --bind $d/proc/stat /proc/stat && mount --bind $d/proc/cpuinfo /proc/cpuinfo && exec \"\$@\"" sh "$@"' \
    sh "$few_cores_cpuset" "$few_cores_dir")
}

few_cores_stop() {
  [ -n "$few_cores_lxcfs" ] || return 0
  fusermount -u "$few_cores_dir" 2>/dev/null || umount -l "$few_cores_dir" 2>/dev/null || true
  kill "$few_cores_lxcfs" 2>/dev/null || true
  wait "$few_cores_lxcfs" 2>/dev/null || true
  rm -f "$few_cores_dir.pid"
  rmdir "$few_cores_dir" "$few_cores_cpuset" 2>/dev/null || true
}
