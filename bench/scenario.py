#!/usr/bin/env python3
"""scenario.py quiet|broker|remote|busy|reset|monitor|silent DAYS: a housesim
scenario of DAYS simulated days.

quiet:   the house locked, nothing happening.
broker:  the same, with the MQTT bridge and its broker up.
remote:  the same, with the remote clear on too (subscribed, nothing sent).
busy:    the house lived in: a sensor changes every minute (someone walking
         through the living room, the house unlocked), and every three hours
         it is locked and broken into: a window forced, motion inside, quiet
         again until the alarm shuts itself off, then unlocked.
reset:   the quiet house, F9 pressed every minute (a system reset each
         time, and a line in HOUSE.LOG and the system log).
monitor: the quiet house with an X-10 interface at 0x378 and the line
         monitor on (Alt-X): a poll every cycle.
silent:  the same, the interface silent from the start.
"""
import sys

UNLOCKED, LOCKED = 254, 255
MOTION = UNLOCKED & ~16                   # living room
WINDOW = LOCKED & ~4                      # upstairs window open
BREAK_IN = WINDOW & ~16                   # and motion in the living room

# One three-hour block, minute by minute: the break-in takes its first
# quarter hour, then a sensor change every minute.
def block():
    steps = [LOCKED, WINDOW, BREAK_IN, WINDOW, LOCKED] + [LOCKED] * 10
    minute = len(steps)
    while minute < 180:
        steps.append(MOTION if minute % 2 else UNLOCKED)
        minute += 1
    return steps

def main():
    kind, days = sys.argv[1], int(sys.argv[2])
    out = sys.stdout
    out.write("start 03-10-2026 12:00:00\n")
    if kind in ("monitor", "silent"):
        out.write("x10 at 0x378\n")
        if kind == "silent":
            out.write("x10 silent\n")
        out.write("key alt-x\n")
    if kind == "remote":
        out.write("broker remote-clear 2468\n")
    if kind in ("broker", "remote"):
        out.write("broker up\n")
    if kind in ("quiet", "broker", "remote", "monitor", "silent"):
        for _ in range(days):
            out.write("run 86400\n")
        return
    if kind == "reset":
        for _ in range(days * 1440):
            out.write("key F9\nrun 60\n")
        return
    if kind != "busy":
        sys.exit("usage: scenario.py quiet|broker|remote|busy|reset|monitor|silent DAYS")
    steps = block()
    last = None
    for _ in range(days * 8):
        for byte in steps:
            if byte != last:
                out.write(f"sensors {byte}\n")
                last = byte
            out.write("run 60\n")

if __name__ == "__main__":
    main()
