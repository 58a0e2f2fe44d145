#!/usr/bin/env bash
# Prepares a Debian 12 (x86-64) machine for building and testing Tarnwell:
#   - installs the Debian packages the native and Windows builds and the tests use;
#   - builds static zlib, libpng and libjpeg for 64-bit Windows from Debian's own
#     source packages, into a cache outside the clone.
# Safe to run again: with everything in place it only checks and exits, offline.
#
# Usage: bash scripts/setup.sh [--rebuild-deps]
#   --rebuild-deps   build the Windows libraries again even if the cache has them
# Environment:
#   TARNWELL_CACHE   cache folder (default ${XDG_CACHE_HOME:-$HOME/.cache}/tarnwell)
#
# Prints "setup: windows deps at <dir>"; <dir> has include/ and lib/, and
# <cache>/win64-deps/current always points at the set matching the host packages.

set -Eeuo pipefail

log() { printf 'setup: %s\n' "$*"; }
die() { printf 'setup: error: %s\n' "$*" >&2; exit 1; }
trap 'die "command failed (line $LINENO, exit $?): $BASH_COMMAND"' ERR

REBUILD=0
for arg in "$@"; do
    case $arg in
        --rebuild-deps) REBUILD=1 ;;
        -h|--help) sed -n '2,/^$/{s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
        *) die "unknown argument '$arg' (try --help)" ;;
    esac
done

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TOOLCHAIN=$REPO/cmake/mingw-w64-x86_64.cmake

PACKAGES=(
    build-essential cmake ninja-build pkg-config g++
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libpng-dev zlib1g-dev libjpeg-dev libsndfile1-dev libsamplerate0-dev
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine64 xvfb xauth valgrind dpkg-dev ca-certificates
    libx11-dev libxtst-dev x11-xserver-utils
    jackd2 libjack-jackd2-dev
    python3-pil python3-numpy fonts-dejavu-core fonts-lobstertwo fonts-urw-base35
)

# Host -dev package -> Debian source package it is built from. The Windows
# libraries are built from the same source as the host's headers, or, where the
# archive no longer serves that, from the nearest revision it does.
DEV_PACKAGES=(zlib1g-dev libpng-dev libjpeg62-turbo-dev)
declare -A SOURCE_OF=([zlib1g-dev]=zlib [libpng-dev]=libpng1.6 [libjpeg62-turbo-dev]=libjpeg-turbo)

# Bump when the way the libraries are built changes, so old caches get rebuilt.
RECIPE=1
STAMP_NAME=tarnwell-deps.stamp
SRC_LIST=/etc/apt/sources.list.d/tarnwell-src.sources

MINGW_PREFIX=x86_64-w64-mingw32
CROSS_CC=$MINGW_PREFIX-gcc-posix

CACHE_ROOT=${TARNWELL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarnwell}
mkdir -p "$CACHE_ROOT" || die "cannot create cache folder $CACHE_ROOT"
CACHE_ROOT=$(cd "$CACHE_ROOT" && pwd)
DEPS_ROOT=$CACHE_ROOT/win64-deps
LOG=$CACHE_ROOT/setup.log
mkdir -p "$DEPS_ROOT"
case $CACHE_ROOT/ in
    "$REPO"/*) log "warning: cache $CACHE_ROOT is inside the clone; git clean would wipe it" ;;
esac

# One run at a time: two runs would race on apt and on the cache folder.
exec 9>"$CACHE_ROOT/setup.lock"
if ! flock -n 9; then
    log "waiting for another setup run to finish"
    flock 9
fi
# Leftovers of runs that were cut short; with the lock held no build is running.
rm -rf "$DEPS_ROOT"/*.tmp "$DEPS_ROOT"/*.old.* "$DEPS_ROOT"/.*.[0-9]*

as_root() {
    if ((EUID == 0)); then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        die "root is needed for: $*"
    fi
}

# Runs a noisy command with its output in the log; shows the tail if it fails.
LOG_STARTED=0
quiet() {
    local what=$1; shift
    if ((!LOG_STARTED)); then : >"$LOG"; LOG_STARTED=1; fi
    printf '\n=== %s: %s\n' "$what" "$*" >>"$LOG"
    if ! "$@" >>"$LOG" 2>&1; then
        tail -n 40 "$LOG" >&2
        die "$what failed (full log: $LOG)"
    fi
}

apt_get() {
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o Dpkg::Use-Pty=0 "$@"
}

installed() {
    local status
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null) || return 1
    [[ $status == "ii"* ]]
}

# ---------------------------------------------------------------- packages

missing=()
for p in "${PACKAGES[@]}"; do
    installed "$p" || missing+=("$p")
done
if ((${#missing[@]})); then
    log "installing ${missing[*]}"
    quiet "apt-get update" apt_get update
    quiet "package install" apt_get install "${missing[@]}"
else
    log "packages present"
fi
for tool in "$CROSS_CC" "$MINGW_PREFIX-ar" "$MINGW_PREFIX-ranlib" cmake ninja make; do
    command -v "$tool" >/dev/null || die "$tool not found after installing packages"
done
[[ -f $TOOLCHAIN ]] || die "toolchain file $TOOLCHAIN missing"

# ---------------------------------------------------------------- cache key

# Source versions from the installed -dev packages (dpkg records them), so the
# key needs no network. A binNMU would give the binary a +bN suffix; the
# recorded source version is the one whose sources we fetch.
declare -A HOST_VERSION BUILT_VERSION
for dev in "${DEV_PACKAGES[@]}"; do
    installed "$dev" || die "$dev is not installed (expected with the packages above)"
    read -r src ver < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' "$dev") \
        || die "cannot read the version of $dev"
    [[ $src == "${SOURCE_OF[$dev]}" ]] \
        || die "$dev comes from source '$src', expected '${SOURCE_OF[$dev]}'"
    HOST_VERSION[$src]=$ver
done

# make_key ARRAY: folder name for one set of source versions.
make_key() {
    local -n versions=$1
    local key='' dev src
    for dev in "${DEV_PACKAGES[@]}"; do
        src=${SOURCE_OF[$dev]}
        key+=${key:+_}$src-${versions[$src]#*:}   # the epoch's colon is awkward in paths
    done
    printf '%s\n' "${key//[^A-Za-z0-9._+-]/_}"
}
KEY=$(make_key HOST_VERSION)

REQUIRED_FILES=(
    include/zlib.h include/zconf.h include/png.h include/pngconf.h include/pnglibconf.h
    include/jpeglib.h include/jconfig.h include/jmorecfg.h include/jerror.h
    lib/libz.a lib/libpng16.a lib/libpng.a lib/libjpeg.a
)

# A folder counts only with its stamp, which is written last.
cache_ok() {
    local dir=$DEPS_ROOT/$1 f
    grep -qx "recipe=$RECIPE" "$dir/$STAMP_NAME" 2>/dev/null || return 1
    for f in "${REQUIRED_FILES[@]}"; do
        [[ -f $dir/$f ]] || return 1
    done
}

# relink NAME TARGET: atomically make DEPS_ROOT/NAME a symlink to TARGET.
relink() {
    [[ -L $DEPS_ROOT/$1 && $(readlink "$DEPS_ROOT/$1") == "$2" ]] && return 0
    ln -sfn "$2" "$DEPS_ROOT/.$1.$$"
    if [[ -d $DEPS_ROOT/$1 && ! -L $DEPS_ROOT/$1 ]]; then
        # An unstamped real folder left by hand; a symlink replaces it.
        mv -T "$DEPS_ROOT/$1" "$DEPS_ROOT/$1.old.$$"
        rm -rf "$DEPS_ROOT/$1.old.$$"
    fi
    mv -Tf "$DEPS_ROOT/.$1.$$" "$DEPS_ROOT/$1"
}

# finish NAME: NAME may be an alias symlink; "current" names the real folder.
finish() {
    local real=$1
    [[ -L $DEPS_ROOT/$1 ]] && real=$(readlink "$DEPS_ROOT/$1")
    relink current "$real"
    log "windows deps at $DEPS_ROOT/$real"
    exit 0
}

if ((!REBUILD)) && cache_ok "$KEY"; then
    log "windows deps cached"
    if [[ -L $DEPS_ROOT/$KEY ]]; then
        log "note: built from $(readlink "$DEPS_ROOT/$KEY"), as the archive lacked the installed sources"
    fi
    finish "$KEY"
fi

# ---------------------------------------------------------------- sources

# Writes deb-src entries mirroring the machine's deb entries (same URIs, suites,
# components and keys) for every archive that has no deb-src entry yet.
write_src_list() {
    local files=() f new
    [[ -f /etc/apt/sources.list ]] && files+=(/etc/apt/sources.list)
    for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [[ -f $f && $f != "$SRC_LIST" ]] && files+=("$f")
    done
    ((${#files[@]})) || die "no apt sources found"
    new=$(awk '
        function norm(u) { sub(/\/+$/, "", u); return u }
        function add(type, uri, suite, comps, signed,   k, n, i, c) {
            k = norm(uri) SUBSEP suite
            if (type == "deb-src") { have_src[k] = 1; return }
            if (type != "deb") return
            if (!(k in deb_uri)) { order[++count] = k; deb_uri[k] = uri; deb_suite[k] = suite
                                   deb_signed[k] = signed; deb_comps[k] = "" }
            n = split(comps, c, /[ \t]+/)
            for (i = 1; i <= n; i++)
                if (c[i] != "" && index(" " deb_comps[k] " ", " " c[i] " ") == 0)
                    deb_comps[k] = deb_comps[k] (deb_comps[k] == "" ? "" : " ") c[i]
        }
        function flush(   nt, nu, ns, t, u, s, i, j, l) {
            if (tolower(f["enabled"]) != "no") {
                nt = split(f["types"], t, /[ \t]+/); nu = split(f["uris"], u, /[ \t]+/)
                ns = split(f["suites"], s, /[ \t]+/)
                for (i = 1; i <= nt; i++) for (j = 1; j <= nu; j++) for (l = 1; l <= ns; l++)
                    if (t[i] != "" && u[j] != "" && s[l] != "")
                        add(t[i], u[j], s[l], f["components"], f["signed-by"])
            }
            delete f; last = ""
        }
        FNR == 1 { if (deb822) flush(); deb822 = (FILENAME ~ /\.sources$/) }
        deb822 {
            if ($0 ~ /^#/) next
            if ($0 ~ /^[ \t]*$/) { flush(); next }
            if ($0 ~ /^[ \t]/) { if (last != "") f[last] = f[last] "\n" $0; next }
            name = tolower(substr($0, 1, index($0, ":") - 1))
            val = substr($0, index($0, ":") + 1); sub(/^[ \t]+/, "", val); sub(/[ \t]+$/, "", val)
            f[name] = val; last = name
            next
        }
        {
            sub(/#.*/, ""); if (NF < 3) next
            type = $1; signed = ""; i = 2
            if ($2 ~ /^\[/) {
                opts = ""
                for (; i <= NF; i++) { opts = opts " " $i; if ($i ~ /\]$/) { i++; break } }
                gsub(/[\[\]]/, " ", opts)
                if (match(opts, /signed-by=[^ \t]+/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
            }
            uri = $i; suite = $(i + 1); comps = ""
            for (j = i + 2; j <= NF; j++) comps = comps " " $j
            add(type, uri, suite, comps, signed)
        }
        END {
            if (deb822) flush()
            for (n = 1; n <= count; n++) {
                k = order[n]; if (k in have_src) continue
                printf "%sTypes: deb-src\nURIs: %s\nSuites: %s\n", (printed++ ? "\n" : ""), deb_uri[k], deb_suite[k]
                if (deb_comps[k] != "") printf "Components: %s\n", deb_comps[k]
                v = deb_signed[k]   # an inline key starts on the next line
                if (v != "") printf "Signed-By:%s%s\n", (substr(v, 1, 1) == "\n" ? "" : " "), v
            }
        }' "${files[@]}")
    if [[ -z $new ]]; then
        # Every archive already has deb-src elsewhere; ours would only duplicate it.
        [[ -e $SRC_LIST ]] && as_root rm -f "$SRC_LIST"
        return 0
    fi
    new="# Source entries so scripts/setup.sh can fetch Debian's sources of the
# libraries it builds for Windows. Regenerated by that script.
$new"
    if [[ ! -f $SRC_LIST ]] || [[ $(<"$SRC_LIST") != "$new" ]]; then
        log "adding deb-src entries in $SRC_LIST"
        printf '%s\n' "$new" | as_root tee "$SRC_LIST.tmp" >/dev/null
        as_root mv -f "$SRC_LIST.tmp" "$SRC_LIST"
    fi
}

write_src_list
log "updating package lists"
quiet "apt-get update" apt_get update

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tarnwell-deps.XXXXXX")
STAGE=
cleanup() {
    rm -rf "$WORK"
    if [[ -n $STAGE ]]; then rm -rf "$STAGE"; fi
}
trap cleanup EXIT

# Versions of source package $1 that apt knows with the same upstream version
# as $2, newest first, $2 itself excluded.
fallback_versions() {
    local want_up=${2#*:} v up sorted=() i
    want_up=${want_up%-*}
    while read -r v; do
        up=${v#*:}; up=${up%-*}
        [[ $up == "$want_up" && $v != "$2" ]] || continue
        for ((i = ${#sorted[@]}; i > 0; i--)); do
            dpkg --compare-versions "${sorted[i-1]}" ge "$v" && break
            sorted[i]=${sorted[i-1]}
        done
        sorted[i]=$v
    done < <(apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -u)
    if ((${#sorted[@]})); then printf '%s\n' "${sorted[@]}"; fi
}

# Downloads source package $1 at version $2 into WORK/src/$1, or, if the archive
# no longer serves that exact version, the newest one of the same upstream
# release that it does serve. Sets BUILT_VERSION[$1].
download_source() {
    local src=$1 want=$2 dir=$WORK/src/$1 v
    log "fetching $src $want"
    for v in "$want" $(fallback_versions "$src" "$want"); do
        rm -rf "$dir"
        mkdir -p "$dir"
        # Lets apt download as its unprivileged user instead of warning about it.
        if ((EUID == 0)) && id _apt >/dev/null 2>&1; then chown _apt "$dir"; fi
        printf '\n=== download %s %s\n' "$src" "$v" >>"$LOG"
        if (cd "$dir" && apt-get source -q --download-only "$src=$v") >>"$LOG" 2>&1; then
            [[ $v == "$want" ]] \
                || log "warning: the archive does not serve $src $want (installed); using $v"
            BUILT_VERSION[$src]=$v
            return 0
        fi
    done
    die "cannot download the source of $src $want or another ${want%-*} revision (log: $LOG)"
}

# Unpacks the downloaded source with Debian's patches applied; sets TREE.
unpack_source() {
    local dir=$WORK/src/$1 dsc
    dsc=$(find "$dir" -maxdepth 1 -name '*.dsc' | head -n 1)
    [[ -n $dsc ]] || die "no .dsc for $1 in $dir"
    TREE=$dir/tree
    quiet "unpack $1" dpkg-source -x "$dsc" "$TREE"
}

for dev in "${DEV_PACKAGES[@]}"; do
    download_source "${SOURCE_OF[$dev]}" "${HOST_VERSION[${SOURCE_OF[$dev]}]}"
done
BUILT_KEY=$(make_key BUILT_VERSION)

# When a fallback source was used, the host's key becomes an alias of the
# folder named after what was really built.
if [[ $BUILT_KEY != "$KEY" ]] && ((!REBUILD)) && cache_ok "$BUILT_KEY"; then
    relink "$KEY" "$BUILT_KEY"
    log "windows deps cached"
    finish "$KEY"
fi

# ---------------------------------------------------------------- build

STAGE=$DEPS_ROOT/$BUILT_KEY.tmp
rm -rf "$STAGE"
mkdir -p "$STAGE/include" "$STAGE/lib"

# Keep the caller's flags out of the libraries' builds.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CC CXX AR RANLIB

JOBS=$(nproc)
CMAKE_COMMON=(
    -G Ninja
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN"
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$STAGE"
)
# No relative install dirs on the command line: CMake would make them absolute
# against the current folder. The Windows defaults are already lib/ and include/.
# Working in WORK keeps any such stray out of the caller's folder all the same.
cd "$WORK"

unpack_source zlib; ZLIB_SRC=$TREE
unpack_source libpng1.6; PNG_SRC=$TREE
unpack_source libjpeg-turbo; JPEG_SRC=$TREE

log "building zlib"
# zlib's configure, told the target by CHOST, builds just the static libz.a.
# (Debian's repacked tarball drops win32/, which both the MinGW makefile and
# the CMake build's DLL resource need.)
pushd "$ZLIB_SRC" >/dev/null
quiet "zlib configure" env CHOST="$MINGW_PREFIX" CC="$CROSS_CC" CFLAGS=-O2 \
    AR="$MINGW_PREFIX-ar" RANLIB="$MINGW_PREFIX-ranlib" ./configure --static --prefix="$STAGE"
quiet "zlib build" make -j"$JOBS" libz.a
quiet "zlib install" make install
popd >/dev/null

log "building libpng"
quiet "libpng configure" cmake -S "$PNG_SRC" -B "$WORK/build/libpng" "${CMAKE_COMMON[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON \
    -DZLIB_INCLUDE_DIR="$STAGE/include" -DZLIB_LIBRARY="$STAGE/lib/libz.a"
quiet "libpng build" cmake --build "$WORK/build/libpng" -j "$JOBS"
quiet "libpng install" cmake --install "$WORK/build/libpng"

log "building libjpeg"
# WITH_SIMD would need nasm, which is not among the packages; the C paths do.
quiet "libjpeg configure" cmake -S "$JPEG_SRC" -B "$WORK/build/libjpeg" "${CMAKE_COMMON[@]}" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
quiet "libjpeg build" cmake --build "$WORK/build/libjpeg" -j "$JOBS"
quiet "libjpeg install" cmake --install "$WORK/build/libjpeg"

# Only headers and libraries belong in the cache; the tools, docs and scripts
# installed alongside would carry the build-time path.
find "$STAGE" -mindepth 1 -maxdepth 1 ! -name include ! -name lib -exec rm -rf {} +
# Make pkg-config files relocatable, since the folder is renamed below.
for pc in "$STAGE"/lib/pkgconfig/*.pc; do
    [[ -f $pc ]] || continue
    sed -i -e "s|^prefix=.*|prefix=\${pcfiledir}/../..|" -e "s|$STAGE|\${prefix}|g" "$pc"
done
# CMake export files (libpng's names the zlib it was linked with) get the path
# relative to their own location too.
while IFS= read -r f; do
    grep -q _IMPORT_PREFIX "$f" && sed -i "s|$STAGE|\${_IMPORT_PREFIX}|g" "$f"
done < <(grep -rlF "$STAGE" "$STAGE/lib" --include='*.cmake' || true)
if grep -rlF "$STAGE" "$STAGE" >/dev/null 2>&1; then
    die "installed files still name the staging folder: $(grep -rlF "$STAGE" "$STAGE" | tr '\n' ' ')"
fi
[[ -e $STAGE/lib/libpng.a ]] || ln -s libpng16.a "$STAGE/lib/libpng.a"

for f in "${REQUIRED_FILES[@]}"; do
    [[ -f $STAGE/$f ]] || die "build did not produce $f"
done

{
    echo "recipe=$RECIPE"
    for dev in "${DEV_PACKAGES[@]}"; do
        src=${SOURCE_OF[$dev]}
        echo "$src=${BUILT_VERSION[$src]} (host ${HOST_VERSION[$src]})"
    done
    echo "compiler=$("$CROSS_CC" -dumpfullversion)"
    echo "built=$(date -u +%Y-%m-%dT%H:%M:%SZ)"
} >"$STAGE/$STAMP_NAME"

# The rename is the commit point: a run cut short leaves only <key>.tmp, which
# no run trusts and the next build clears.
if [[ -e $DEPS_ROOT/$BUILT_KEY || -L $DEPS_ROOT/$BUILT_KEY ]]; then
    mv -T "$DEPS_ROOT/$BUILT_KEY" "$DEPS_ROOT/$BUILT_KEY.old.$$"
fi
mv -T "$STAGE" "$DEPS_ROOT/$BUILT_KEY"
STAGE=
rm -rf "$DEPS_ROOT/$BUILT_KEY.old.$$"
[[ $BUILT_KEY == "$KEY" ]] || relink "$KEY" "$BUILT_KEY"
log "windows deps built ($BUILT_KEY)"
finish "$KEY"
