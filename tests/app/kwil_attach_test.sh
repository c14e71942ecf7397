#!/usr/bin/env bash
# Files dropped on a note from another program become its attachments: the
# real program on a real desktop, a due note, a PNG, a PDF and a text file
# dragged from a small window with xdotool. Three buttons appear on the
# note's bottom strip; a click on the PNG's button opens the picture window
# at the picture's size (through the shipped plug-in), the PDF's button a
# save dialog that writes the file as dropped. Started again with the
# window manager's frame, a picture larger than the screen opens in a window
# whose frame stays within the work area. After the exit the database holds
# the files, linked to the note in the order dropped.
#
#   kwil_attach_test.sh KWIL INITIALDB SESSION_TOOL
#
# KWIL_SHOTS=FOLDER keeps the screenshots there.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/kwil_session.sh"

# The shipped plug-in beside the program, as in the build's program folder,
# and the drag source.
kwil_session_prepare() {
  local bin
  bin=$(dirname "$(readlink -f "$KWIL_TEST_PROGRAM")")
  cp "$bin/images.spi" "$1/program/" || { echo "no images.spi beside $KWIL_TEST_PROGRAM"; exit 1; }
  cp "$bin/kwil_dragsource" "$1/" || { echo "no kwil_dragsource beside $KWIL_TEST_PROGRAM"; exit 1; }
}

# The note: at (400, 300), 300 x 150, no frame; its bottom strip is 17 high.
NOTE_X=400 NOTE_Y=300 NOTE_W=300 NOTE_H=150 STRIP_H=17

# drag_files FILE...: drags the files from a window of their own onto the
# note's body, as from a file manager; the note must take them.
drag_files() {
  rm -f ../dragsource.out
  ../kwil_dragsource 60 600 "$@" >../dragsource.out 2>&1 &
  wait_for 15 shown kwil-dragsource || fail "no drag source window"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name '^kwil-dragsource$' | head -n 1)")"
  xdotool mousemove $((X + 60)) $((Y + 40)) mousedown 1
  sleep 0.2
  xdotool mousemove $((X + 70)) $((Y + 45))
  sleep 0.3
  local step
  for step in 1 2 3 4 5 6; do
    xdotool mousemove $((X + 60 + (NOTE_X + 150 - X - 60) * step / 6)) $((Y + 40 + (NOTE_Y + 60 - Y - 40) * step / 6))
    sleep 0.2
  done
  sleep 0.5
  xdotool mouseup 1
  wait_for 10 grep -q 'dragsource:' ../dragsource.out || true
  grep -q 'dragsource: copied' ../dragsource.out || fail "the note refused the drop: $(cat ../dragsource.out)"
}

# no_taskbar_button WINDOW: the window is one a taskbar leaves out (a
# utility window, as the notes are, or one that asks to be skipped).
no_taskbar_button() {
  local props
  props=$(xprop -id "$1" _NET_WM_STATE _NET_WM_WINDOW_TYPE | tr '\n' ' ')
  echo "$props" | grep -q -e _NET_WM_WINDOW_TYPE_UTILITY -e _NET_WM_STATE_SKIP_TASKBAR ||
    fail "window $1 would get a taskbar button: $props"
}

if [ "${1:-}" = --inside ]; then
  command -v convert >/dev/null || { echo "SKIP: no ImageMagick"; exit 77; }
  enter_program
  ./kwil 2>../kwil.err &
  pid=$!
  first_start_box
  stop_kwil

  printf '[Params]\nLowPriority=5\nFrameType=0\n' >Kwil.ini
  isql-fb -q -user SYSDBA KWIL.FDB <<SQL >/dev/null || fail "cannot add the note"
insert into FUSEN(IDKEY,USERID,FTYPE,FGROUP,TITLE,MEMO,STIME,ETIME,P_TOP,P_LEFT,P_WIDTH,P_HEIGHT,ANCHOR,COMPLETED)
  values(1001,'DefaultUser',1,0,'AttachNote','drop files here',current_timestamp,null,$NOTE_Y,$NOTE_X,$NOTE_W,$NOTE_H,0,0);
commit;
SQL

  # The files: a 240 x 160 picture, a one-page PDF and a text.
  mkdir -p ../files
  convert -size 240x160 gradient:'#2060c0-#f0d020' -fill '#c02020' -draw 'circle 120,80 120,40' \
    ../files/photo.png || fail "cannot make the picture"
  printf '%%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\ntrailer<</Root 1 0 R>>\n%%%%EOF\n' \
    >../files/report.pdf
  printf '買い物: 牛乳、卵\n' >../files/memo.txt

  ./kwil 2>>../kwil.err &
  pid=$!
  wait_for 30 shown AttachNote || fail "the note did not open"
  sleep 1
  xdotool mousemove 50 900
  sleep 0.3
  "$KWIL_SESSION_TOOL" shot "$PWD/../attach-before.png" || fail "no screenshot"

  # Drag the three files from a window of their own onto the note's body.
  drag_files ../files/photo.png ../files/report.pdf ../files/memo.txt
  sleep 1
  xdotool mousemove 50 900
  sleep 0.5
  "$KWIL_SESSION_TOOL" shot "$PWD/../attach-note.png" || fail "no screenshot"
  convert ../attach-note.png -crop $((NOTE_W + 40))x$((NOTE_H + 40))+$((NOTE_X - 20))+$((NOTE_Y - 20)) +repage \
    ../attach-note-close.png || true

  # The buttons: the columns of the bottom strip that the drop changed.
  read -r left right < <(convert ../attach-before.png ../attach-note.png -compose difference -composite \
    -crop ${NOTE_W}x${STRIP_H}+${NOTE_X}+$((NOTE_Y + NOTE_H - STRIP_H)) +repage \
    -colorspace gray -threshold 8% txt:- |
    awk -F'[,:]' '/#FFFFFF|white/ { x = $1 + 0; if (min == "" || x < min) min = x; if (x > max) max = x }
                  END { print (min == "" ? -1 : min), (max == "" ? -1 : max) }')
  [ "$left" -ge 0 ] || fail "no buttons appeared on the note's strip"
  span=$((right - left + 1))
  # three 17-pixel buttons side by side, each icon at most 16 wide
  [ "$span" -ge 40 ] && [ "$span" -le 51 ] || fail "the strip changed over $span columns ($left..$right), not three buttons"

  # Each file type has its own icon (the desktop has no theme of its own:
  # the system's default theme gives them).
  mid=$((NOTE_X + (left + right) / 2))
  cy=$((NOTE_Y + NOTE_H - STRIP_H / 2 - 1))
  for i in 0 1 2; do
    convert ../attach-note.png -crop 13x13+$((mid + (i - 1) * 17 - 6))+$((cy - 6)) +repage ../icon$i.png
  done
  differ() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)" -gt 10 ]; }
  differ ../icon0.png ../icon1.png && differ ../icon1.png ../icon2.png && differ ../icon0.png ../icon2.png ||
    fail "the PNG, the PDF and the text share an icon"

  # A click on the first (the PNG's) button opens the picture window.
  xdotool mousemove $((mid - 17)) "$cy"
  sleep 0.3
  xdotool click 1
  wait_for 15 shown photo.png || fail "no picture window for photo.png"
  sleep 1
  "$KWIL_SESSION_TOOL" shot "$PWD/../attach-viewer.png" || true
  eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name '^photo.png$' | head -n 1)")"
  [ "$WIDTH" -eq 240 ] && [ "$HEIGHT" -eq 160 ] || fail "the picture window is ${WIDTH}x${HEIGHT}, not 240x160"
  no_taskbar_button "$(xdotool search --onlyvisible --name '^photo.png$' | head -n 1)"
  # No save dialog: the picture was decoded.
  [ "$(xdotool search --onlyvisible --class kwil | wc -l)" -ge 1 ] || fail "no program windows"


  # The PDF's button offers the file for saving under its stored name; the
  # file written is the one dropped, byte for byte.
  xdotool mousemove "$mid" "$cy"
  sleep 0.3
  xdotool click 1
  wait_for 15 xdotool search --onlyvisible --name 'Save|保存' || fail "no save dialog for the PDF"
  sleep 1
  "$KWIL_SESSION_TOOL" shot "$PWD/../attach-save.png" || true
  dialog=$(xdotool search --onlyvisible --name 'Save|保存' | head -n 1)
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  xdotool key ctrl+a
  xdotool type --delay 20 "$(readlink -f ..)/saved.pdf"
  xdotool key Return
  wait_for 10 test -s ../saved.pdf || fail "the PDF was not saved"
  sleep 0.5
  cmp -s ../saved.pdf ../files/report.pdf || fail "the saved PDF differs from the dropped one"

  # The picture window's "ファイルの保存" opens on the picture's own type and
  # writes the stored bytes.
  viewer=$(xdotool search --onlyvisible --name '^photo.png$' | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$viewer")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  sleep 0.7
  # 元のサイズに戻す, 縦横比を維持する, ファイルの保存 (原寸大で表示する is hidden)
  xdotool key --delay 150 Down Down Down Return
  wait_for 15 xdotool search --onlyvisible --name 'Save|保存' || fail "no save dialog from the picture window"
  sleep 1
  "$KWIL_SESSION_TOOL" shot "$PWD/../attach-viewer-save.png" || true
  dialog=$(xdotool search --onlyvisible --name 'Save|保存' | head -n 1)
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  xdotool key ctrl+a
  xdotool type --delay 20 "$(readlink -f ..)/saved-picture.png"
  xdotool key Return
  wait_for 10 test -s ../saved-picture.png || fail "the picture was not saved"
  sleep 0.5
  cmp -s ../saved-picture.png ../files/photo.png || fail "the saved picture differs from the dropped one"
  stop_kwil

  # With the window manager's frame, a picture larger than the screen gets
  # a window whose frame stays within the work area, in the picture's
  # proportions.
  printf '[Params]\nLowPriority=5\nFrameType=3\n' >Kwil.ini
  convert -size 2000x1500 gradient:'#20a040-#f0f0f0' ../files/large.png || fail "cannot make the large picture"
  ./kwil 2>>../kwil.err &
  pid=$!
  wait_for 30 shown AttachNote || fail "the note did not open again"
  sleep 1
  drag_files ../files/large.png
  sleep 1
  xdotool mousemove $((mid + 34)) "$cy"
  sleep 0.3
  xdotool click 1
  wait_for 15 shown large.png || fail "no picture window for large.png"
  sleep 1.5
  "$KWIL_SESSION_TOOL" shot "$PWD/../attach-framed.png" || true
  win=$(xdotool search --onlyvisible --name '^large.png$' | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$win")"
  no_taskbar_button "$win"
  extents=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r fl fr ft fb <<<"$extents"
  [ -n "$fb" ] || fail "no frame extents: $extents"
  workarea=$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')
  read -r ax ay aw ah _ <<<"$workarea"
  outer_w=$((WIDTH + fl + fr)) outer_h=$((HEIGHT + ft + fb))
  [ "$outer_w" -le "$aw" ] && [ "$outer_h" -le "$ah" ] ||
    fail "the framed window is ${outer_w}x${outer_h} outside, the work area ${aw}x${ah}"
  # 4:3 within a pixel, and as large as the work area lets it be
  [ $((WIDTH * 3 - HEIGHT * 4)) -le 4 ] && [ $((HEIGHT * 4 - WIDTH * 3)) -le 4 ] ||
    fail "the framed window's client ${WIDTH}x${HEIGHT} is not 4:3"
  [ "$outer_w" -ge $((aw - 2)) ] || [ "$outer_h" -ge $((ah - 2)) ] ||
    fail "the framed window ${outer_w}x${outer_h} does not reach the work area ${aw}x${ah}"
  stop_kwil

  out=$(echo "select 'row:' || a.IDKEY || '|' || a.FILENAME || '|' || l.FUSENID from ATTACHMENTS a join ATTACHLINK l on l.ATTACHID = a.IDKEY order by a.IDKEY;" |
    timeout 30 isql-fb -q -user SYSDBA KWIL.FDB 2>&1) || fail "isql-fb: $out"
  rows=$(echo "$out" | tr -d '\r' | grep -o 'row:.*' | sed 's/ *$//')
  names=$(echo "$rows" | cut -d'|' -f2,3 | tr '\n' ' ')
  [ "$names" = "photo.png|1001 report.pdf|1001 memo.txt|1001 large.png|1001 " ] || fail "stored attachments: $rows"
  # consecutive keys from the generator
  k1=$(echo "$rows" | sed -n 1p | cut -d'|' -f1); k1=${k1#row:}
  k3=$(echo "$rows" | sed -n 3p | cut -d'|' -f1); k3=${k3#row:}
  [ $((k3 - k1)) -eq 2 ] || fail "keys not consecutive: $rows"
  echo PASS
  exit 0
fi

KWIL_TEST_PROGRAM=$1
kwil_session_run 180 "$@"
