#!/usr/bin/env bash
# Makes and mounts the drives the tests and the benchmark fill: an image file
# made with mkfs, mounted in the caller's namespace (NTFS by ntfs-3g, exFAT by
# exfat-fuse on a loop device, as a stick is, the others loop-mounted),
# read-only, or taken by one file but LEAVE KiB. An overlay drive, as a
# container's root is, is two ext4 images: IMAGE the upper layer, which
# fills, and IMAGE.lower below it, holding a folder of its own.
#   bash tests/drive.sh make IMAGE TYPE MEGABYTES [MKFS WORDS...]
#   bash tests/drive.sh mount IMAGE TYPE FOLDER [ro | LEAVE]
set -euo pipefail
action=$1 image=$2 type=$3
shift 3
if [ "$action" = make ]; then
  megabytes=$1
  shift
  case $type in ext4) force=(-F -q) ;; ntfs) force=(-F -f -q) ;; exfat) force=() ;; *) force=(-f -q) ;; esac
  truncate -s 0 "$image"
  truncate -s "${megabytes}M" "$image"
  if [ "$type" = overlay ]; then
    mkdir -p "$image.lower.d/unrelated"
    mkfs.ext4 -F -q -d "$image.lower.d" "$image.lower" 8M
    type=ext4 force=(-F -q)
  fi
  exec "mkfs.$type" "${force[@]}" "$@" "$image"
fi
folder=$1 how=${2:-}
options=()
if [ "$how" = ro ]; then options=(-o ro); fi
case $type in
  ntfs) ntfs-3g "${options[@]}" "$image" "$folder" ;;
  # The loop device, detached while in use, goes when the driver lets it go.
  exfat) device=$(losetup -f --show "$image") && mount.exfat-fuse "${options[@]}" "$device" "$folder" &&
    losetup -d "$device" ;;
  # A read-only overlay is the upper layer's files over the lower layer.
  overlay) layers=$image.layers && mkdir -p "$layers/lower" "$layers/upper" &&
    mount -o loop,ro "$image.lower" "$layers/lower" && mount -o "loop${options[*]:+,ro}" "$image" "$layers/upper" &&
    if [ "$how" = ro ]; then mount -t overlay -o "lowerdir=$layers/upper/upper:$layers/lower" overlay "$folder"
    else mkdir -p "$layers/upper/upper" "$layers/upper/work" && mount -t overlay \
      -o "lowerdir=$layers/lower,upperdir=$layers/upper/upper,workdir=$layers/upper/work" overlay "$folder"; fi ;;
  *) mount -o "loop${options[*]:+,ro}" "$image" "$folder" ;;
esac
if [ -n "$how" ] && [ "$how" != ro ]; then
  room=$(($(stat -f -c '%a*%S' "$folder") - how * 1024))
  fallocate -l "$room" "$folder/filler" 2>/dev/null || head -c "$room" /dev/zero >"$folder/filler"
fi
