#!/usr/bin/env bash
# Runs the README's table of video jobs as written, in order, in a folder of its
# own with the program on the path, and checks what each made.
#   video_jobs_test.sh README.md PROGRAM_FOLDER
set -euo pipefail
readme=$(realpath "$1")
export PATH="$(realpath "$2"):$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
sed -n '/<!-- video jobs -->/,/<!-- end of video jobs -->/p' "$readme" | grep '^| ' | tail -n +2 |
  sed -E 's/.*\| `([^`]*)` \|$/\1/' >commands
[ "$(wc -l <commands)" -eq 5 ] || { echo "the table has $(wc -l <commands) commands, not 5" >&2; exit 1; }
while read -r command; do
  echo "+ $command"
  bash -c "$command" >/dev/null 2>"err" </dev/null || { cat err >&2; exit 1; }
done <commands

codecs() { ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$1" | tr '\n' ' '; }
picture() { ffprobe -v error -select_streams v -show_entries stream=width,height,pix_fmt -of csv=p=0 "$1"; }
expect() {  # what, got, wanted
  [ "$2" = "$3" ] || { echo "$1: '$2', wanted '$3'" >&2; exit 1; }
}
expect upload.mp4 "$(codecs upload.mp4) $(picture upload.mp4)" "h264 aac mov_text bin_data  2880,2160,yuv420p"
expect edit.mov "$(codecs edit.mov) $(picture edit.mov)" "prores pcm_s16le bin_data  960,720,yuv422p10le"
expect remux.mkv "$(codecs remux.mkv) $(picture remux.mkv)" "h264 aac subrip  2880,2160,yuv420p"
expect "remux.mkv chapters" "$(ffprobe -v error -show_chapters -of csv=p=0 remux.mkv | wc -l)" 7
expect page.webm "$(codecs page.webm) $(picture page.webm)" "vp9 opus webvtt  640,480,yuv420p"
expect "page.vtt" "$(head -1 page.vtt)" WEBVTT
echo "5 passed, 0 failed"
