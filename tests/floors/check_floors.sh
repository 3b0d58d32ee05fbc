#!/bin/bash
# The controller's three floors, read from the includes of its sources.
#
# Ground: the page image, the platform, the console's screen primitives and
# number text, key intake, the clock, the serial lines, the health watch,
# the publisher, and the plain state structs (every <x>_state.h and
# controller.h, which gathers them). Middle: the subsystems. Top: the
# loop, start-up, key dispatch, the status redraw and the help pages.
#
# A ground file includes ground headers only; a subsystem includes no
# header of the top floor. A file in core/ or console/, the two folders
# that hold both ground and top, must be named here on its floor.
#
# Usage: check_floors.sh SOURCE_DIR (the checkout: its src/ is read).
set -u
src=${1:?usage: check_floors.sh SOURCE_DIR}/src
cd "$src" || exit 2

ground=(page/ platform/ health/
        console/screen. console/screen_state.h console/numtext. console/key_intake. console/key_state.h
        console/regions.
        core/timecalc. core/publisher. core/controller.h core/core_state.h
        x10/serial_link.)
top=(core/core.h core/loop.cpp core/startup.cpp
     console/console.h console/keys.cpp console/status_screen.cpp console/help_pages.cpp)
middle_folders=(alarm board schedule logging temperature x10 testmodes)

# The floor of a path under src/: ground, middle, top, unplaced (core/ or
# console/ but named on no floor) or outside (another program's folder).
floor_of() {
    local path=$1 p
    case $path in */*_state.h) echo ground; return ;; esac
    for p in "${ground[@]}"; do [[ $path == "$p"* ]] && { echo ground; return; }; done
    for p in "${top[@]}"; do [[ $path == "$p" ]] && { echo top; return; }; done
    case ${path%%/*} in core | console) echo unplaced; return ;; esac
    for p in "${middle_folders[@]}"; do [[ ${path%%/*} == "$p" ]] && { echo middle; return; }; done
    echo outside
}

faults=0
fault() {
    echo "$1"
    faults=$((faults + 1))
}

while IFS= read -r file; do
    floor=$(floor_of "$file")
    [[ $floor == unplaced ]] && fault "$file: in core/ or console/ but on no floor: name it in ${BASH_SOURCE[0]##*/}"
    [[ $floor == ground || $floor == middle ]] || continue
    while IFS= read -r header; do
        [[ -e $header ]] || continue  # a header of the build or the system
        above=$(floor_of "$header")
        case $floor/$above in
            ground/middle | ground/top | ground/unplaced | ground/outside | middle/top | middle/unplaced)
                fault "$file ($floor floor) includes $header ($above)" ;;
        esac
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)

if ((faults)); then
    echo "$faults off their floors"
    exit 1
fi
echo "every include stays on its floor or runs down"
