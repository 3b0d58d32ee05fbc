#!/bin/bash
# The controller's three floors, read from the includes of its sources.
#
# Ground: the page image, the platform, the plain state structs and the
# controller that gathers them, the console's screen primitives, number
# text and key intake, the clock, the serial lines, the health watch and
# the publisher. Middle: the subsystems. Top: start-up, the loop, key
# dispatch and the commands that span subsystems, the status redraw and
# the help pages. Each folder of src/ stands on one floor.
#
# A ground file includes ground headers only; a subsystem includes no
# header of the top floor.
#
# Usage: check_floors.sh SOURCE_DIR (the checkout: its src/ is read).
set -u
src=${1:?usage: check_floors.sh SOURCE_DIR}/src
cd "$src" || exit 2

ground=(page platform state console clock serial health)
middle=(alarm sirens board schedule logging temperature x10 testmodes)
top=(core)

# The floor of a path under src/: ground, middle, top or outside (another
# program's folder).
floor_of() {
    local folder=${1%%/*} floor f
    for floor in ground middle top; do
        local -n folders=$floor
        for f in "${folders[@]}"; do [[ $folder == "$f" ]] && { echo "$floor"; return; }; done
    done
    echo outside
}

faults=0
while IFS= read -r file; do
    floor=$(floor_of "$file")
    [[ $floor == ground || $floor == middle ]] || continue
    while IFS= read -r header; do
        [[ -e $header ]] || continue  # a header of the build or the system
        above=$(floor_of "$header")
        case $floor/$above in
            ground/middle | ground/top | ground/outside | middle/top | middle/outside)
                echo "$file ($floor floor) includes $header ($above)"
                faults=$((faults + 1)) ;;
        esac
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)

if ((faults)); then
    echo "$faults off their floors"
    exit 1
fi
echo "every include stays on its floor or runs down"
