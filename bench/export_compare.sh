#!/usr/bin/env bash
# Our conversions of one animation beside the usual tools making the same
# animation from the same frames: gifsicle -O3, img2webp -lossless and
# ImageMagick's convert. Prints bytes a frame and the median of 5 runs of
# each whole command.
#   bench/export_compare.sh [FILE] [BUILD_DIR]   (defaults: samples/cover.zam, build-rel)
set -euo pipefail
cd "$(dirname "$0")/.."
file=${1:-samples/cover.zam}
zamtool=${2:-build-rel}/bin/zamtool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$zamtool" convert -q --to png -o "$work/frames" "$file" > /dev/null
name=$(basename "${file%.*}")
frames=("$work/frames/$name"/frame-*.png)
count=${#frames[@]}
gifs=()
for f in "${frames[@]}"; do /usr/bin/convert "$f" "${f%.png}.gif"; gifs+=("${f%.png}.gif"); done

median_ms() {
    local times=()
    for _ in 1 2 3 4 5; do
        local start=$(date +%s%N)
        "$@" > /dev/null 2>&1
        times+=($(( ($(date +%s%N) - start) / 1000000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

row() {  # label, output, command...
    local label=$1 output=$2
    shift 2
    local ms=$(median_ms "$@")
    local bytes=$(du -cb $output | tail -1 | cut -f1)
    printf '%-34s %8d bytes/frame %6d ms\n' "$label" $((bytes / count)) "$ms"
}

echo "$file: $count frames"
row "ours gif" "$work/o/$name.gif" "$zamtool" convert -q --force --to gif -o "$work/o" "$file"
row "gifsicle -O3 (from GIF frames)" "$work/gifsicle.gif" gifsicle -O3 --loop "${gifs[@]}" -o "$work/gifsicle.gif"
row "convert gif" "$work/im.gif" /usr/bin/convert -loop 0 "${frames[@]}" "$work/im.gif"
row "ours webp" "$work/o/$name.webp" "$zamtool" convert -q --force --to webp -o "$work/o" "$file"
row "img2webp -lossless" "$work/img2webp.webp" img2webp -loop 0 -lossless "${frames[@]}" -o "$work/img2webp.webp"
row "convert webp (lossless)" "$work/im.webp" /usr/bin/convert -loop 0 "${frames[@]}" -define webp:lossless=true "$work/im.webp"
row "ours apng" "$work/o/$name.png" "$zamtool" convert -q --force --to apng -o "$work/o" "$file"
row "ours png frames" "$work/o/$name/*.png" "$zamtool" convert -q --force --to png -o "$work/o" "$file"
row "convert png frames (from its GIF)" "$work/f-*.png" /usr/bin/convert "$work/im.gif" -coalesce "$work/f-%03d.png"
