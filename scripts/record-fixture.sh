#!/usr/bin/env bash
# Records the /proc and /sys files the metrics server reads into DEST/proc and
# DEST/sys, as plain files, for `brimlo-server serve --procfs DEST/proc --sysfs DEST/sys`
# and for a fixture under tests/server/fixtures. Values only: links are followed
# (the driver link is kept as a link, its name is what counts), nothing else of a
# device is read, and serial numbers are left blank. Run as root to record the
# root-only files too (RAPL's energy_uj, the DMI serials' neighbours).
# Usage: scripts/record-fixture.sh DEST [ROOT]   (ROOT: record another tree than /,
#        one holding proc/ and sys/, such as a recorded one)
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 DEST [ROOT]" >&2; exit 2; }
dest=$1
root=${2:-}
if [ -n "$root" ]; then root=$(cd "$root" && pwd); fi
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

# copy FILE...: each readable regular file to the same path under DEST.
copy() {
  local f
  for f in "$@"; do
    [ -f "$f" ] && [ -r "$f" ] || continue
    local to=$dest${f#"$root"}
    mkdir -p "$(dirname "$to")"
    cp --dereference "$f" "$to" 2>/dev/null || rm -f "$to"
  done
}

# files DIR [NAME-PATTERN]: the regular files directly in DIR (links followed).
files() {
  [ -d "$1" ] || return 0
  find -L "$1" -mindepth 1 -maxdepth 1 -type f -name "${2:-*}" 2>/dev/null | sort
}

shopt -s nullglob

copy "$root"/proc/{stat,meminfo,cpuinfo,loadavg,diskstats,sys/kernel/arch,net/dev}
copy "$root"/proc/device-tree/{model,compatible} "$root"/sys/firmware/devicetree/base/{model,compatible}

cpu=$root/sys/devices/system/cpu
for p in "$cpu"/cpufreq/policy*; do
  copy "$p"/{related_cpus,affected_cpus,scaling_cur_freq,scaling_available_frequencies} \
       "$p"/{scaling_boost_frequencies,cpuinfo_min_freq,cpuinfo_max_freq,base_frequency} \
       "$p"/amd_pstate_lowest_nonlinear_freq
done
for c in "$cpu"/cpu[0-9]*; do
  copy "$c"/cpu_capacity "$c"/topology/{core_cpus_list,thread_siblings_list}
done
copy "$root"/sys/devices/cpu_*/cpus
copy "$root"/sys/devices/system/memory/{block_size_bytes,memory*/state}

for h in "$root"/sys/class/hwmon/*; do
  mapfile -t attrs < <(files "$h")
  copy "${attrs[@]}"
  copy "$h"/device/name "$h"/device/temp*_input "$h"/device/temp*_label
  copy "$h"/device/fan*_input "$h"/device/fan*_label "$h"/device/fan*_fault
done
for z in "$root"/sys/class/thermal/thermal_zone*; do
  copy "$z"/type "$z"/temp
done
for r in "$root"/sys/class/powercap/intel-rapl:*; do
  copy "$r"/name "$r"/energy_uj "$r"/max_energy_range_uj
done
for s in "$root"/sys/class/power_supply/*; do
  mapfile -t attrs < <(files "$s" | grep -v -e '/uevent$' -e '/serial_number$')
  copy "${attrs[@]}"
done

for card in "$root"/sys/class/drm/card*; do
  case ${card##*/} in card*[!0-9]*) continue ;; esac # cardN-<connector> is an output
  dev=$card/device
  copy "$card"/gt_{RPn,RP1,RP0,act,cur,max}_freq_mhz "$card"/gt/gt0/rps_{act,max}_freq_mhz \
       "$dev"/power/runtime_status "$dev"/uevent "$dev"/boot_vga "$dev"/product_name \
       "$dev"/mem_info_vram_vendor "$dev"/board_info
  if [ -L "$dev"/driver ]; then
    mkdir -p "$dest${dev#"$root"}"
    ln -sfn "../drivers/$(basename "$(readlink "$dev"/driver)")" "$dest${dev#"$root"}/driver"
  fi
  # Reading a sleeping GPU's load or clocks would wake it.
  if [ "$(cat "$dev"/power/runtime_status 2>/dev/null)" = suspended ]; then continue; fi
  copy "$dev"/gpu_busy_percent "$dev"/pp_dpm_sclk "$dev"/mem_info_vram_{used,total} \
       "$dev"/tile0/gt0/freq0/{act_freq,max_freq,rpn_freq,rpe_freq,rp0_freq}
  copy "$dev"/hwmon/hwmon*/{name,freq1_input,power1_average,power1_input} \
       "$dev"/hwmon/hwmon*/temp*_{input,label} "$dev"/hwmon/hwmon*/energy*_{input,label}
done
# NVIDIA's GPUs are found on the PCI bus; their figures come from NVML, not from files.
for pci in "$root"/sys/bus/pci/devices/*; do
  [ "$(cat "$pci"/vendor 2>/dev/null)" = 0x10de ] || continue
  copy "$pci"/{vendor,device,class,uevent} "$pci"/power/runtime_status
done
for accel in "$root"/sys/class/accel/accel*; do
  copy "$accel"/device/uevent "$accel"/device/npu_busy_time_us
done

# Which block devices are partitions, and which have no device under them.
for b in "$root"/sys/class/block/* "$root"/sys/devices/virtual/block/*; do
  copy "$b"/dev "$b"/partition
done

dmi=$root/sys/class/dmi/id
mapfile -t attrs < <(files "$dmi" | grep -v -e '/uevent$' -e '/modalias$')
copy "${attrs[@]}"
for serial in product_serial board_serial chassis_serial product_uuid; do
  to=$dest${dmi#"$root"}/$serial
  if [ -e "$to" ]; then : >"$to"; fi
done

echo "recorded $(find "$dest" -type f | wc -l) files in $dest:"
echo "  brimlo-server serve --port 0 --procfs $dest/proc --sysfs $dest/sys"
