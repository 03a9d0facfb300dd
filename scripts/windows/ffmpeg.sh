#!/usr/bin/env bash
# FFmpeg for Windows x86-64 from Debian's own ffmpeg source package, with only
# what Marrowtune uses: the decoders and demuxers of the audio it joins, the
# native AAC encoder, the ADTS and MP4 muxers, the concat and metadata
# demuxers, the filters of its command lines and the file protocol.
# Makes, in a folder kept in the cache and named after the source's version
# and these options:
#   ffmpeg.exe    one static executable, carried inside the program
#   shared/       avformat, avcodec and avutil as DLLs with headers and
#                 import libraries, for the audio checker module
# Usage: scripts/windows/ffmpeg.sh CACHE-DIR   (prints the folder made)
set -euo pipefail
cd "$(dirname "$0")/../.."
cache=$1
suite=bookworm
jobs=$(nproc)

demuxers=aac,mov,mp3,wav,w64,flac,ogg,matroska,aiff,concat,ffmetadata,image_jpeg_pipe,image_png_pipe
decoders=aac,aac_fixed,aac_latm,mp3,mp3float,mp2,mp2float,flac,vorbis,opus,alac
decoders+=,pcm_s16le,pcm_s16be,pcm_s24le,pcm_s24be,pcm_s32le,pcm_s32be,pcm_f32le,pcm_f32be,pcm_f64le,pcm_u8
decoders+=,pcm_alaw,pcm_mulaw,mjpeg
parsers=aac,aac_latm,mpegaudio,flac,vorbis,opus,mjpeg
# The muxer and filters only ffmpeg.exe needs; the probe decodes.
muxers=adts,mp4,ipod
filters=abuffer,abuffersink,aformat,anull,aresample,asetpts,atrim,concat,buffer,buffersink,format,null,trim
bsfs=aac_adtstoasc,setts,null
common=(
  --target-os=mingw32 --arch=x86_64 --cross-prefix=x86_64-w64-mingw32- --enable-cross-compile
  --cc=x86_64-w64-mingw32-gcc-posix --cxx=x86_64-w64-mingw32-g++-posix
  --disable-everything --disable-autodetect --disable-doc --disable-debug --disable-network
  --disable-avdevice --disable-swscale --disable-postproc
  --enable-protocol=file,pipe
  --enable-demuxer=$demuxers --enable-decoder=$decoders --enable-parser=$parsers
  --enable-encoder=aac --enable-muxer=$muxers --enable-filter=$filters --enable-bsf=$bsfs
  --enable-w32threads
)
# A PNG cover needs its decoder (and zlib, linked in) for its size; only the
# carried ffmpeg.exe puts covers into books.
static=(--enable-static --disable-shared --enable-ffmpeg --disable-ffprobe --disable-ffplay
        --extra-ldflags=-static --enable-zlib --enable-decoder=png --enable-parser=png)
shared=(--disable-static --enable-shared --disable-programs --disable-avfilter --disable-swresample)

# The source: the newest ffmpeg of the suite on this machine's Debian mirror.
. scripts/debian-mirror.sh
mirror=$(debian_mirror | head -n 1)
[ -n "$mirror" ] || { echo "ffmpeg.sh: no Debian mirror for $suite in the apt sources" >&2; exit 1; }
# apt reads only this one deb-src entry (the machine's own sources stay as
# they are, and their lists are kept).
sources=$(mktemp)
trap 'rm -f "$sources"' EXIT
echo "deb-src $mirror $suite main" >"$sources"
apt_src=(-o Dir::Etc::sourcelist="$sources" -o Dir::Etc::sourceparts=- -o APT::Get::List-Cleanup=0)
apt-get "${apt_src[@]}" update >&2
version=$(apt-cache "${apt_src[@]}" showsrc ffmpeg | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1)
key=$(printf '%s\n' "${common[@]}" "${static[@]}" "${shared[@]}" | sha256sum | cut -c1-12)
out=$cache/ffmpeg-${version//[:~]/_}-$key
if [ -f "$out/done" ]; then
  echo "$out"
  exit 0
fi

work=$cache/ffmpeg-work
rm -rf "$work" "$out"
mkdir -p "$work"
start=$SECONDS
(cd "$work" && apt-get "${apt_src[@]}" source --only-source "ffmpeg=$version" >&2)
tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'ffmpeg-*' | head -n 1)
echo "ffmpeg.sh: source $version in $((SECONDS - start)) s" >&2

build() {  # build NAME OPTIONS...
  local name=$1; shift
  local dir=$work/build-$name
  local t=$SECONDS
  mkdir -p "$dir"
  (cd "$dir" && "$tree/configure" --prefix="$work/$name" "${common[@]}" "$@" >&2)
  make -C "$dir" -j"$jobs" >&2
  make -C "$dir" install >&2
  echo "ffmpeg.sh: $name build in $((SECONDS - t)) s" >&2
}
build static "${static[@]}"
build shared "${shared[@]}"

mkdir -p "$out"
cp "$work/static/bin/ffmpeg.exe" "$out/"
x86_64-w64-mingw32-strip "$out/ffmpeg.exe"
cp -r "$work/shared" "$out/shared"
sed -i "s#$work/shared#$out/shared#g" "$out"/shared/lib/pkgconfig/*.pc
x86_64-w64-mingw32-strip "$out"/shared/bin/*.dll
printf '%s\n' "$version" >"$out/version"
touch "$out/done"
rm -rf "$work"
echo "$out"
