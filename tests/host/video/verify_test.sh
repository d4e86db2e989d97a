#!/usr/bin/env bash
# --verify against a video written here and against copies changed by ffmpeg in
# one frame or one sound sample, the recipe's tags kept.
#   verify_test.sh PROGRAM DATA_FOLDER
set -euo pipefail
program=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
check() {  # what, wanted status, wanted pattern, command...
  local what=$1 status=$2 pattern=$3 got=0
  shift 3
  "$@" >out 2>err || got=$?
  if [ "$got" -ne "$status" ] || ! grep -qE -e "$pattern" out err; then
    echo "FAIL $what: status $got, wanted $status and /$pattern/" >&2
    cat out err >&2
    failed=1
  else
    echo "ok $what"
  fi
}
verify() { "$program" --verify "$@" --dir "$data"; }

# The card's sound and the picture, more than 1000 frames, small and cheap.
"$program" --headless --dir "$data" --start-at sound --stop-at credits --video-size 320x240 \
  --record-video show.mkv 2>/dev/null
start=$(ffprobe -v error -show_entries format_tags=VORL_SHOW_START -of csv=p=0 show.mkv)
showTime() { awk -v a="$1" -v b="$start" 'BEGIN { printf "%.3f", a + b }'; }
check "exact" 0 "'show.mkv' is exact: its [0-9]+ frames and [0-9]+ sound samples" verify show.mkv

ffmpeg -v error -i show.mkv -map 0 -map_metadata 0 -fps_mode passthrough \
  -vf "drawbox=x=10:y=10:w=20:h=20:color=red:t=fill:enable='eq(n,1000)'" \
  -c:v libx264rgb -qp 0 -preset ultrafast -c:a copy -c:s copy frame.mkv
frameAt=$(ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 show.mkv | cut -d, -f1 | grep . | sed -n 1001p)
check "one frame changed" 1 "frame 1000 \(show time $(showTime "$frameAt") s\) differs" verify frame.mkv

# One sample of the card's, its high byte: the card's own byte changed.
ffmpeg -v error -i show.mkv -map 0:a -f s16le sound.raw
sample=50000
rate=$(ffprobe -v error -select_streams a -show_entries stream=sample_rate -of csv=p=0 show.mkv)
byte=$(od -An -tu1 -j $((sample * 2 + 1)) -N1 sound.raw | tr -d ' ')
printf "\\x$(printf %02x $(((byte + 1) % 256)))" | dd of=sound.raw bs=1 seek=$((sample * 2 + 1)) conv=notrunc 2>/dev/null
ffmpeg -v error -i show.mkv -f s16le -ar "$rate" -ac 1 -i sound.raw -map 0:v -map 1:a -map 0:s? -map_metadata 0 \
  -c:v copy -c:s copy -c:a flac sample.mkv
check "one sample changed" 1 "sound sample $sample \(show time $(showTime "$(awk -v s=$sample -v r="$rate" 'BEGIN { print s / r }')") s\) differs" \
  verify sample.mkv

ffmpeg -v error -i show.mkv -map 0 -map_metadata -1 -c copy bare.mkv
check "no recipe" 1 "no recipe in its tags" verify bare.mkv
ffmpeg -v error -i show.mkv -map 0 -map_metadata 0 -metadata VORL_WINDOW=12:key:zz -c copy window.mkv
check "unreadable window inputs" 1 "its window's inputs cannot be read" verify window.mkv
cp -r "$data" changed
printf x >>changed/kr-z12.gif
check "other data" 1 "the show's kr-z12.gif in '.*changed' is not the one" "$program" --verify show.mkv --dir changed
printf 'not a video' >junk.mkv
check "not a video at all" 1 "^vorl-intro: --verify 'junk.mkv': cannot be read as a video$" verify junk.mkv
if [ "$(wc -l <err)" -ne 1 ]; then echo "FAIL not a video at all: more than its one line" >&2; cat err >&2; failed=1; fi
touch show.avi
check "not a video of ours" 64 "--verify checks .mkv, .gif, .mp4 and .webm videos" verify show.avi

# The lossy forms within their codecs' loss: a copy re-encoded in the same
# codec with a box drawn on one frame is named by that frame.
for form in mp4 webm; do
  case $form in
    mp4) codec="H.264" encode=(-c:v libx264 -preset veryfast -crf 18 -movflags use_metadata_tags) ;;
    webm) codec="VP9" encode=(-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -crf 31 -b:v 0) ;;
  esac
  "$program" --headless --dir "$data" --start-at sound --stop-at credits --video-size 320x240 \
    --record-video "lossy.$form" 2>/dev/null
  check "a true .$form" 0 "'lossy.$form' is the show within $codec's loss: lowest frame PSNR [0-9.]+ dB" \
    verify "lossy.$form"
  ffmpeg -v error -i "lossy.$form" -map 0:v -map 0:a -map_metadata 0 -fps_mode passthrough \
    -vf "drawbox=x=100:y=70:w=100:h=100:color=red:t=fill:enable='eq(n,500)'" -pix_fmt yuv420p "${encode[@]}" \
    -c:a copy "box.$form"
  start=$(ffprobe -v error -show_entries format_tags=VORL_SHOW_START -of csv=p=0 "lossy.$form")
  check "a box on frame 500 of a .$form" 1 \
    "frame 500 \(show time $(showTime "$(awk 'BEGIN { print 500 / 60 }')") s\) is [0-9.]+ dB PSNR from the replay's picture, past $codec's loss" \
    verify "box.$form"
done

# The sound at half its level, the pictures copied: every second past AAC's loss.
ffmpeg -v error -i lossy.mp4 -map 0:v -map 0:a -map_metadata 0 -movflags use_metadata_tags -c:v copy \
  -af volume=0.5 -c:a aac -b:a 192k quiet.mp4
check "a .mp4's sound at half its level" 1 \
  "the sound of the second from show time [0-9.]+ s is [0-9.]+ dB signal to noise from the replay's, past AAC's loss" \
  verify quiet.mp4

# A clip carries the same recipe, in a comment block of its own.
"$program" --headless --dir "$data" --start-at picture --stop-at melt --video-size 320x200 \
  --record-video clip.gif 2>/dev/null
check "a clip's recipe" 0 "^VORL_RECIPE=--video-size=320x200 --start-at=picture --stop-at=melt$" \
  sh -c "ffprobe -v error clip.gif && grep -a '^VORL_' clip.gif"
exit "$failed"
