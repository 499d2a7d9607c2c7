#!/usr/bin/env bash
# Makes the seed folders of the fuzz targets, one per target under OUT (default corpus/):
#   fuzz/make_corpus.sh [OUT]        (run from the project's root, after build/ holds rtf_save_digests)
# Seeds are the fixtures of tests/data that fit each target, documents other programs write (pandoc's
# and LibreOffice's RTF and DocX of fuzz/corpus_src, LibreOffice's RTF of what the project saves as
# DocX, when those programs are installed), and the RTF, RVF and DocX that the project's own writers
# save from all of these (loaded with header and footer documents, in each style mode). RTF under
# 4 KB also goes to OUT/rtf_small, for runs with -max_len=4096.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=$(realpath -m "${1:-corpus}")
BUILD=${BUILD_DIR:-build}
WORK="$OUT/_work"
rm -rf "$OUT"
mkdir -p "$WORK/rtf" "$WORK/own" "$WORK/docx"
LO=(libreoffice "-env:UserInstallation=file://$WORK/lo-profile" --headless)

# Documents of other programs.
cp tests/data/rtf/*.rtf "$WORK/rtf/"
if command -v pandoc >/dev/null; then
  for md in fuzz/corpus_src/*.md; do
    name=$(basename "$md" .md)
    (cd fuzz/corpus_src && pandoc -s --resource-path=../../tests/data/pictures "$name.md" -o "$WORK/rtf/pandoc_$name.rtf" &&
       pandoc -s --resource-path=../../tests/data/pictures "$name.md" -o "$WORK/docx/pandoc_$name.docx") 2>/dev/null || true
  done
fi
if command -v libreoffice >/dev/null; then
  cp fuzz/corpus_src/*.fodt "$WORK/docx/"
  timeout 600 "${LO[@]}" --convert-to rtf --outdir "$WORK/lo" "$WORK"/docx/* >/dev/null 2>&1 || true
  for f in "$WORK"/lo/*.rtf; do [ -f "$f" ] && cp "$f" "$WORK/rtf/lo_$(basename "$f")"; done
fi

# What the project's own writers save of them.
QT_QPA_PLATFORM=offscreen "$BUILD/rtf_save_digests" --headers --keep "$WORK/own" "$WORK"/rtf/*.rtf >/dev/null
for f in "$WORK"/own/*.rtf; do cp "$f" "$WORK/rtf/own_$(basename "$f")"; done
if command -v libreoffice >/dev/null; then
  # Another program's reading of the project's DocX, written back as RTF.
  mkdir -p "$WORK/lo2"
  timeout 900 "${LO[@]}" --convert-to rtf --outdir "$WORK/lo2" "$WORK"/own/*.2.docx >/dev/null 2>&1 || true
  for f in "$WORK"/lo2/*.rtf; do [ -f "$f" ] && cp "$f" "$WORK/rtf/lo_own_$(basename "$f")"; done
fi

# One folder per target. Names are the files' digests, so that a file seen twice is one seed.
seed() {  # seed TARGET FILE... : the files as they are
  local t=$1; shift
  mkdir -p "$OUT/$t"
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$OUT/$t/$(sha1sum "$f" | cut -c1-16)"; done
  return 0
}
block() {  # block SELECTOR FILE : the file as one block of a clipboard or drop input (FuzzBlocks.h)
  local n; n=$(stat -c %s "$2")
  [ "$n" -gt 65535 ] && n=65535
  printf "\\x$(printf %02x "$1")\\xff\\x$(printf %02x $((n & 255)))\\x$(printf %02x $((n >> 8)))"
  head -c "$n" "$2"
}

RTF=("$WORK"/rtf/*.rtf)
RVF=(tests/data/rvf/*.rvf tests/data/rvf/*/*.rvf tests/data/viewer/*.rvf "$WORK"/own/*.rvf)
PICTURES=(tests/data/pictures/*.{png,bmp,emf,wmf,jpg,ico,gif,tif,tiff})
TEXT=(tests/data/translator/* tests/data/stylewriters/* examples/* fuzz/corpus_src/*.md "$WORK"/lo/*.rtf)

for t in fuzz_rtf_import fuzz_rtf_reader fuzz_rtf_tables; do seed "$t" "${RTF[@]}"; done
mkdir -p "$OUT/rtf_small"
for f in "${RTF[@]}"; do [ "$(stat -c %s "$f")" -lt 4096 ] && cp "$f" "$OUT/rtf_small/$(sha1sum "$f" | cut -c1-16)"; done
for t in fuzz_rvf_reader fuzz_rvf_lines fuzz_rvf_strings fuzz_item_lines fuzz_break_item fuzz_markers fuzz_box_lines \
         fuzz_picture_items; do
  seed "$t" "${RVF[@]}"
done
seed fuzz_markers tests/data/rvf/read/*
seed fuzz_graphic_handler "${PICTURES[@]}"
seed fuzz_bitmap_reader tests/data/pictures/*.bmp
for t in fuzz_text_document fuzz_text_encoding fuzz_codepages fuzz_linebreak; do seed "$t" "${TEXT[@]}"; done
for t in fuzz_translator_files fuzz_lang_files fuzz_ini_reader; do seed "$t" tests/data/translator/* examples/*; done
seed fuzz_text_styles tests/data/stylewriters/*.txt
seed fuzz_component_reader tests/data/tables/*.hex
seed fuzz_drawitem_stream fuzz/seeds/drawitem_stream/*

# Targets whose first bytes are options, then a document.
mkdir -p "$OUT/fuzz_table_streams"
for f in "${RVF[@]}"; do
  { printf '\x00'; cat "$f"; } > "$OUT/fuzz_table_streams/$(sha1sum "$f" | cut -c1-16)"
done
# Clipboard and drop inputs: every accepted format, a document as a block (RVF, RTF, text),
# pasted over text and on an empty line.
mkdir -p "$OUT/fuzz_clipboard_paste" "$OUT/fuzz_drop_data" "$OUT/fuzz_editor_drop"
cp fuzz/seeds/clipboard_paste/* "$OUT/fuzz_clipboard_paste/"
i=0
for f in "${RVF[@]}" "${RTF[@]}"; do
  case "$f" in *.rvf) sel=0 ;; *) sel=1 ;; esac
  i=$((i + 1))
  { printf '\xff'; printf "\\x0$((i % 2 * 2 + 1))"; block $sel "$f"; } > "$OUT/fuzz_clipboard_paste/doc$i"
  block $sel "$f" > "$OUT/fuzz_drop_data/doc$i"
  { printf '\xff\x01\x00\x40\x20'; block $sel "$f"; } > "$OUT/fuzz_editor_drop/doc$i"
done
# The project's RTF fixtures pasted and dropped with the application's picture handlers set
# (FuzzPictureHandlers.h): a mode byte after the header, from a few that together give every
# answer of the item maker, the picture importer and the failures.
for f in tests/data/rtf/*.rtf; do
  for m in 08 09 0f 12 31 4c 51 6d 96; do
    i=$((i + 1))
    { printf '\xff\x05'; printf "\\x$m"; block 1 "$f"; } > "$OUT/fuzz_clipboard_paste/pictures$i"
    { printf '\xff\x03\x00\x40\x20'; printf "\\x$m"; block 1 "$f"; } > "$OUT/fuzz_editor_drop/pictures$i"
  done
done
for f in tests/data/pictures/*.bmp; do
  i=$((i + 1))
  # A bitmap file's DIB: the file without its 14-byte header.
  tail -c +15 "$f" > "$WORK/dib"
  block 4 "$WORK/dib" > "$OUT/fuzz_drop_data/dib$i"
done

# Targets that write seeds of their own.
for t in fuzz_table_streams fuzz_style_sheet; do
  [ -x "${FUZZ_BUILD_DIR:-build-fuzz}/$t" ] || continue
  mkdir -p "$OUT/$t"
  if [ "$t" = fuzz_style_sheet ]; then
    RV_FUZZ_SEED="$OUT/$t/sheet" "${FUZZ_BUILD_DIR:-build-fuzz}/$t" -runs=0 >/dev/null 2>&1 || true
  else
    RV_FUZZ_SEED="$OUT/$t" "${FUZZ_BUILD_DIR:-build-fuzz}/$t" -runs=0 >/dev/null 2>&1 || true
  fi
done
rm -rf "$WORK"
for d in "$OUT"/*/; do printf '%s %s\n' "$(ls "$d" | wc -l)" "$(basename "$d")"; done
