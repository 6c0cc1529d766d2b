#!/usr/bin/env bash
# open-preset-modules.sh [FOLDER] -- gives every preset under FOLDER (default content/presets)
# whose module mask is not set, <Modules open="4294967295"/>, the mask of every module of the
# modulation strip open, <Modules open="511"/> (bits 0-8: the MIDI input, the two envelopes,
# the two function generators, the two LFOs, the sequencer and the keyboard). That attribute is
# the only change; presets that already carry a mask are not touched. Prints the files changed.
set -eu
folder=${1:-content/presets}
find "$folder" -type f -name '*.ovpreset' -exec grep -lZ -F '<Modules open="4294967295"/>' {} + |
    while IFS= read -r -d '' file; do
        sed -i 's|<Modules open="4294967295"/>|<Modules open="511"/>|' "$file"
        printf '%s\n' "$file"
    done
