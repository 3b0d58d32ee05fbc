#!/bin/bash
# The controller's three floors, read from the includes of its sources.
#
# Ground: the serial lines, the clock, the health watch and the publisher,
# the console's screen primitives, number text and key intake, the plain
# state structs and the controller that gathers them, the event vocabulary,
# the platform and the page image. Middle: the subsystems. Top: start-up, the loop, key dispatch
# and the commands that span subsystems, the status redraw and the help
# pages. Each folder of src/ stands on one floor.
#
# The folders of a floor stand in a row, and a file includes headers of its
# own folder and of the folders after its own only: the top's, the middle's
# and the ground's, in this order. So the ground includes nothing above it,
# a subsystem nothing of the top, and calls between folders run one way.
# No file of the controller includes one of another program's folders.
#
# Usage: check_floors.sh SOURCE_DIR (the checkout: its src/ is read).
set -u
src=${1:?usage: check_floors.sh SOURCE_DIR}/src
cd "$src" || exit 2

top=(core)
middle=(alarm schedule sirens board x10 logging temperature testmodes)
ground=(serial clock health console state vocabulary platform page)
row=("${top[@]}" "${middle[@]}" "${ground[@]}")

# The place of a path's folder in the row, or nothing for another
# program's folder.
place_of() {
    local i
    for i in "${!row[@]}"; do [[ ${row[i]} == "${1%%/*}" ]] && { echo "$i"; return; }; done
}

faults=0
while IFS= read -r file; do
    from=$(place_of "$file")
    [[ -n $from ]] || continue
    while IFS= read -r header; do
        [[ -e $header ]] || continue  # a header of the build or the system
        to=$(place_of "$header")
        if [[ -z $to ]]; then
            echo "$file includes $header, of another program"
        elif ((to < from)); then
            echo "$file includes $header: ${header%%/*}/ stands before ${file%%/*}/"
        else
            continue
        fi
        faults=$((faults + 1))
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)

if ((faults)); then
    echo "$faults off their floors"
    exit 1
fi
echo "every include stays on its floor or runs down"
