#!/bin/sh
# Runs a test program with the files it cannot make itself: FIFOs, symbolic links (wine's
# programs make none) and files of another user.
#   with-file-fixtures.sh DIR [--as-nobody] [--wine-prefix PREFIX] -- PROGRAM [ARGS...]
# DIR is made afresh, one directory per case (below), and reaches the program as
# VORNEL_SPECIAL_FILES. --wine-prefix says that the program runs under wine in PREFIX (the
# path then starts with the drive letter Z:, which is / there). With --as-nobody the cases of
# another user are made instead, and the program runs as nobody (setpriv), under wine in a
# prefix of nobody's own, which is made here when it is missing. The program's exit status is
# this script's; 77 (skipped) when --as-nobody is asked of a user other than root.
set -eu
rows=$1
shift
as_nobody=false
prefix=
while [ $# -gt 0 ]; do
  case $1 in
    --as-nobody) as_nobody=true; shift ;;
    --wine-prefix) prefix=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "with-file-fixtures.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

wine_run="$(cd "$(dirname "$0")/../cmake" && pwd)/wine-run.sh"
rm -rf "$rows"
mkdir -p "$rows"
chmod 755 "$rows"
cd "$rows"

if ! $as_nobody; then
  # What sits at a data path. The tests write the links' targets themselves.
  mkdir fifo && mkfifo fifo/data.txt
  mkdir link && ln -s target.txt link/data.txt
  mkdir link-cleared && ln -s target.txt link-cleared/data.txt
  mkdir -p chain/real && ln -s step.txt chain/data.txt && ln -s real/target.txt chain/step.txt
  mkdir dangling-link && ln -s target.txt dangling-link/data.txt
  # What sits at the name "<data file>.tmp", which saves once wrote to.
  mkdir fifo-at-tmp && mkfifo fifo-at-tmp/data.txt.tmp
  mkdir link-at-tmp && ln -s victim.txt link-at-tmp/data.txt.tmp
  # What sits where a new file is to be created, or is read.
  mkdir new-file
  ln -s file.txt new-file/link
  ln -s missing.txt new-file/dangling
  mkfifo new-file/fifo
  # What a delete meets.
  mkdir delete
  ln -s file.txt delete/link
  ln -s missing.txt delete/dangling
  mkfifo delete/fifo
  # A sticky directory that anyone may write, holding a file of root's that only root may
  # read and write, and links of nobody's to it and to a missing file: the kernel's protection
  # of such links (fs.protected_symlinks) refuses root to follow them where the machine sets it.
  if [ "$(id -u)" -eq 0 ]; then
    mkdir sticky-links
    chmod 1777 sticky-links
    echo "root's own text" >sticky-links/secret.txt
    chmod 600 sticky-links/secret.txt
    setpriv --reuid=nobody --regid=nogroup --clear-groups ln -s secret.txt sticky-links/data.txt
    setpriv --reuid=nobody --regid=nogroup --clear-groups ln -s missing.txt sticky-links/dangling.txt
  fi
  exec env VORNEL_SPECIAL_FILES="${prefix:+Z:}$rows" "$@"
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "with-file-fixtures.sh: only root can run a program as nobody" >&2
  exit 77
fi
# A file of root's that nobody may read but not write, at the data path and at "<data>.tmp",
# in directories that nobody may write.
for row in others-file others-file-at-tmp; do
  mkdir "$row"
  chown nobody:nogroup "$row"
done
echo "root's own text" >others-file/data.txt
echo "root's own text" >others-file-at-tmp/data.txt.tmp
chmod 644 others-file/data.txt others-file-at-tmp/data.txt.tmp
# A data file of nobody's in a directory of nobody's without write permission.
mkdir unwritable-directory
touch unwritable-directory/data.txt
chown -R nobody:nogroup unwritable-directory
chmod 555 unwritable-directory
# A directory where anyone may create files but only their owners may rename or delete them
# (the sticky bit), holding a file of root's that anyone may write.
mkdir sticky-directory
chmod 1777 sticky-directory
echo "root's own text" >sticky-directory/data.txt
chmod 666 sticky-directory/data.txt

run_as_nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups"
if [ -n "$prefix" ]; then
  if [ "$(stat -c %U "$prefix" 2>/dev/null)" != nobody ]; then
    rm -rf "$prefix"
    mkdir -p "$prefix"
    chown nobody:nogroup "$prefix"
    $run_as_nobody env HOME="$prefix" "$wine_run" "$prefix" wineboot -i
  fi
  export HOME="$prefix"
fi
exec env VORNEL_SPECIAL_FILES="${prefix:+Z:}$rows" $run_as_nobody "$@"
