#!/usr/bin/env bash
# FFmpeg for Windows x86-64 from Debian's own ffmpeg source package, in one of
# two configurations, each kept in the cache in a folder named after the
# source's version and its options:
#   product  what Marrowtune uses: the decoders and demuxers of the audio it
#            joins, the native AAC encoder, the ADTS and MP4 muxers, the concat
#            and metadata demuxers, the filters of its command lines (with
#            silencedetect and the null muxer, to find a long file's
#            chapters) and the file protocol. Makes
#              ffmpeg.exe  one static executable, carried inside the program
#              shared/     avformat, avcodec and avutil as DLLs with headers
#                          and import libraries, for the audio checker module
#   tools    for the tests only, never shipped: static ffmpeg.exe and
#            ffprobe.exe with what the tests' fixtures use to make their audio
#            and cover and to check the outputs (lavfi's sources, the PCM,
#            FLAC, PNG and JPEG encoders, raw and null outputs, ffprobe's
#            writers).
# Both are built from one unpacked source when neither is in the cache.
# Usage: scripts/windows/ffmpeg.sh CACHE-DIR [product|tools]...
#   (default product; prints the folder of each configuration, one a line)
set -euo pipefail
cd "$(dirname "$0")/../.."
cache=$1
shift
[ $# -gt 0 ] || set -- product
for configuration in "$@"; do
  case $configuration in
    product | tools) ;;
    *) echo "ffmpeg.sh: no configuration named $configuration" >&2; exit 2 ;;
  esac
done
suite=bookworm
jobs=$(nproc)

demuxers=aac,mov,mp3,wav,w64,flac,ogg,matroska,aiff,concat,ffmetadata,image_jpeg_pipe,image_png_pipe
decoders=aac,aac_fixed,aac_latm,mp3,mp3float,mp2,mp2float,flac,vorbis,opus,alac
decoders+=,pcm_s16le,pcm_s16be,pcm_s24le,pcm_s24be,pcm_s32le,pcm_s32be,pcm_f32le,pcm_f32be,pcm_f64le,pcm_u8
decoders+=,pcm_alaw,pcm_mulaw,mjpeg
parsers=aac,aac_latm,mpegaudio,flac,vorbis,opus,mjpeg
# The muxers and filters only ffmpeg.exe needs; the probe decodes. The null
# muxer takes plain samples (what the silence search hands it).
encoders=aac,pcm_s16le
muxers=adts,mp4,ipod,null
filters=abuffer,abuffersink,aformat,anull,aresample,asetpts,atrim,concat,buffer,buffersink,format,null,silencedetect,trim
bsfs=aac_adtstoasc,setts,null
toolchain=(
  --target-os=mingw32 --arch=x86_64 --cross-prefix=x86_64-w64-mingw32- --enable-cross-compile
  --cc=x86_64-w64-mingw32-gcc-posix --cxx=x86_64-w64-mingw32-g++-posix
)
common=(
  "${toolchain[@]}"
  --disable-everything --disable-autodetect --disable-doc --disable-debug --disable-network
  --disable-avdevice --disable-swscale --disable-postproc
  --enable-protocol=file,pipe
  --enable-demuxer=$demuxers --enable-decoder=$decoders --enable-parser=$parsers
  --enable-encoder=$encoders --enable-muxer=$muxers --enable-filter=$filters --enable-bsf=$bsfs
  --enable-w32threads
)
# A PNG cover needs its decoder (and zlib, linked in) for its size; only the
# carried ffmpeg.exe puts covers into books.
static=(--enable-static --disable-shared --enable-ffmpeg --disable-ffprobe --disable-ffplay
        --extra-ldflags=-static --enable-zlib --enable-decoder=png --enable-parser=png)
shared=(--disable-static --enable-shared --disable-programs --disable-avfilter --disable-swresample)
# The tests' own tools: lavfi's sine, noise, test picture and colour sources;
# WAV, AIFF, FLAC, raw PCM, PNG and JPEG made and read back (zlib for PNG,
# swscale for JPEG's pixel format); the filters of the fixtures and checks.
# MP3, Vorbis and Opus need encoder libraries the tools do not carry: the
# rows that make them say so and are skipped.
tools=(
  "${toolchain[@]}"
  --disable-everything --disable-autodetect --disable-doc --disable-debug --disable-network
  --disable-postproc --enable-zlib
  --enable-protocol=file,pipe --enable-indev=lavfi
  --enable-demuxer=aac,mov,wav,aiff,flac,image2,png_pipe,jpeg_pipe,ffmetadata
  --enable-decoder=aac,flac,pcm_s16le,pcm_s16be,pcm_alaw,pcm_f32le,pcm_f64le,rawvideo,png,mjpeg
  --enable-parser=aac,flac,png,mjpeg
  --enable-encoder=aac,pcm_s16le,pcm_s16be,pcm_alaw,pcm_f32le,flac,png,mjpeg
  --enable-muxer=adts,mp4,ipod,wav,aiff,flac,pcm_s16le,pcm_f32le,null,image2
  --enable-filter=sine,anoisesrc,testsrc,pan,aresample,atrim,volumedetect,abuffer,abuffersink,aformat,anull
  --enable-filter=volume,tremolo,amix,aevalsrc,asetpts,join
  --enable-filter=color,buffer,buffersink,format,null,scale
  --enable-bsf=aac_adtstoasc,null
  --enable-w32threads
  --enable-static --disable-shared --enable-ffmpeg --enable-ffprobe --disable-ffplay --extra-ldflags=-static
)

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
# The product's name stays as it was, so an existing cache still holds it.
product_key=$(printf '%s\n' "${common[@]}" "${static[@]}" "${shared[@]}" | sha256sum | cut -c1-12)
tools_key=$(printf '%s\n' "${tools[@]}" | sha256sum | cut -c1-12)
folder() {  # folder CONFIGURATION: where the cache keeps it
  case $1 in
    product) echo "$cache/ffmpeg-${version//[:~]/_}-$product_key" ;;
    tools) echo "$cache/ffmpeg-tools-${version//[:~]/_}-$tools_key" ;;
  esac
}
missing=()
for configuration in "$@"; do
  out=$(folder "$configuration")
  [ -f "$out/done" ] || missing+=("$configuration")
done

if [ ${#missing[@]} -gt 0 ]; then
  work=$cache/ffmpeg-work
  rm -rf "$work"
  mkdir -p "$work"
  start=$SECONDS
  (cd "$work" && apt-get "${apt_src[@]}" source --only-source "ffmpeg=$version" >&2)
  tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'ffmpeg-*' | head -n 1)
  echo "ffmpeg.sh: source $version in $((SECONDS - start)) s" >&2
fi

build() {  # build NAME OPTIONS...
  local name=$1; shift
  local dir=$work/build-$name
  local t=$SECONDS
  mkdir -p "$dir"
  (cd "$dir" && "$tree/configure" --prefix="$work/$name" "$@" >&2)
  make -C "$dir" -j"$jobs" >&2
  make -C "$dir" install >&2
  echo "ffmpeg.sh: $name build in $((SECONDS - t)) s" >&2
}
for configuration in "${missing[@]}"; do
  out=$(folder "$configuration")
  rm -rf "$out"
  case $configuration in
    product)
      build static "${common[@]}" "${static[@]}"
      build shared "${common[@]}" "${shared[@]}"
      mkdir -p "$out"
      cp "$work/static/bin/ffmpeg.exe" "$out/"
      x86_64-w64-mingw32-strip "$out/ffmpeg.exe"
      cp -r "$work/shared" "$out/shared"
      sed -i "s#$work/shared#$out/shared#g" "$out"/shared/lib/pkgconfig/*.pc
      x86_64-w64-mingw32-strip "$out"/shared/bin/*.dll
      ;;
    tools)
      build tools "${tools[@]}"
      mkdir -p "$out"
      cp "$work/tools/bin/ffmpeg.exe" "$work/tools/bin/ffprobe.exe" "$out/"
      x86_64-w64-mingw32-strip "$out"/*.exe
      ;;
  esac
  printf '%s\n' "$version" >"$out/version"
  touch "$out/done"
done
[ ${#missing[@]} -eq 0 ] || rm -rf "$work"
for configuration in "$@"; do
  folder "$configuration"
done
