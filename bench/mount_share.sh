#!/bin/sh
# Mounts FOLDER at MOUNT as a network file system over loopback (sshfs to a
# private sshd on port 2222), with every cache of sshfs and of the kernel's
# FUSE layer turned off, so that each listing and each size query is a round
# trip to the server, as on a share no other client has warmed. For timing
# the search over a network share where the kernel has no NFS; compare_cold.sh
# and walk_pace_bench take MOUNT like any folder. Needs root, and the Debian
# packages openssh-server and sshfs. `fusermount -u MOUNT` unmounts it; the
# sshd stays until its process is ended.
# usage: mount_share.sh FOLDER MOUNT
set -eu
folder=${1:?usage: mount_share.sh FOLDER MOUNT}
mount=${2:?usage: mount_share.sh FOLDER MOUNT}
key=/root/.ssh/dunmarrow_bench

for program in /usr/sbin/sshd sshfs; do
    command -v "$program" > /dev/null || { echo "mount_share.sh: needs $program (apt-get install openssh-server sshfs)" >&2; exit 1; }
done
mkdir -p /run/sshd /root/.ssh "$mount"
chmod 700 /root/.ssh
[ -f "$key" ] || ssh-keygen -q -t ed25519 -N '' -f "$key"
grep -qF "$(cat "$key.pub")" /root/.ssh/authorized_keys 2>/dev/null || cat "$key.pub" >> /root/.ssh/authorized_keys
ssh-keygen -A > /dev/null
# Started once: a second one finds the port taken and ends, which is no failure.
/usr/sbin/sshd -p 2222 -o ListenAddress=127.0.0.1 -o PermitRootLogin=prohibit-password 2> /dev/null || true
sshfs -p 2222 -o "IdentityFile=$key,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null" \
    -o cache=no,dir_cache=no,attr_timeout=0,entry_timeout=0,negative_timeout=0 \
    "root@127.0.0.1:$(realpath "$folder")" "$mount"
echo "mounted $folder at $mount"
