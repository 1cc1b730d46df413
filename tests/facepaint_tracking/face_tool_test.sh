#!/usr/bin/env bash
# terrace-face on the sample face video and the face photograph, as a designer uses it:
# track prints a line per frame (JSON with --json) with the face on the frames that show
# one; paint writes a video with every frame and a picture of a painted photo; a design
# the bundle lacks and a missing file are clear errors.
# Usage: face_tool_test.sh TOOL VIDEO PHOTO BUNDLE WORKDIR
set -u
tool=$1 video=$2 photo=$3 bundle=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
fail=0
"$tool" track "$video" --json >"$work/track.json" 2>"$work/track.err" || { echo "FAIL: track exited with $?"; fail=1; }
lines=$(wc -l <"$work/track.json")
faces=$(grep -c '"face":true,"box":\[' "$work/track.json")
poses=$(grep -c '"landmarks":\[\[.*\]\],"pose":{"yaw":' "$work/track.json")
[ "$lines" -eq 150 ] || { echo "FAIL: $lines lines for 150 frames"; fail=1; }
[ "$faces" -eq 140 ] || { echo "FAIL: a face on $faces frames, not the 140 that show one"; fail=1; }
[ "$poses" -eq 140 ] || { echo "FAIL: landmarks and pose on $poses frames"; fail=1; }
grep -q '"frame":105,"face":false' "$work/track.json" || { echo "FAIL: frame 105 shows no face"; fail=1; }
"$tool" track "$photo" | grep -q '^frame 0: box .* yaw .* pitch .* roll .*; detect .* ms, landmarks .* ms, pose .* ms$' ||
  { echo "FAIL: no plain line for the photo"; fail=1; }

"$tool" paint "$video" --bundle "$bundle" --design 2 -o "$work/painted.mp4" >"$work/paint.out" 2>&1 ||
  { cat "$work/paint.out"; echo "FAIL: paint exited with $?"; fail=1; }
grep -q '150 frames, a face on 140' "$work/paint.out" || { cat "$work/paint.out"; echo "FAIL: not every frame painted"; fail=1; }
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$work/painted.mp4")
[ "$frames" = "150" ] || { echo "FAIL: the video has $frames frames"; fail=1; }
"$tool" paint "$photo" --bundle "$bundle" --design 1 -o "$work/painted.png" >"$work/photo.out" 2>&1 ||
  { cat "$work/photo.out"; echo "FAIL: paint of the photo exited with $?"; fail=1; }
[ -s "$work/painted.png" ] || { echo "FAIL: no painted photo"; fail=1; }
cmp -s "$photo" "$work/painted.png" && { echo "FAIL: the photo came out unpainted"; fail=1; }

"$tool" paint "$photo" --bundle "$bundle" --design 9 -o "$work/none.png" 2>"$work/design.err"
[ $? -eq 1 ] && grep -q 'the bundle has designs 1 to 3, not 9' "$work/design.err" || { echo "FAIL: design 9"; fail=1; }
"$tool" track "$work/missing.mp4" 2>"$work/missing.err"
[ $? -eq 1 ] && grep -q 'camera file not found' "$work/missing.err" || { cat "$work/missing.err"; echo "FAIL: missing file"; fail=1; }
"$tool" paint "$photo" --design 1 2>/dev/null
[ $? -eq 2 ] || { echo "FAIL: paint without a bundle is a bad command line"; fail=1; }
[ $fail -eq 0 ] && echo "PASS: terrace-face tracks and paints"
exit $fail
