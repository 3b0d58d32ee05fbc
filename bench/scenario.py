#!/usr/bin/env python3
"""scenario.py quiet|broker|remote|busy|owner|reset|monitor|silent DAYS: a housesim
scenario of DAYS simulated days.

quiet:   the house locked, nothing happening.
broker:  the same, with the MQTT bridge and its broker up.
remote:  the same, with the remote clear on too (subscribed, nothing sent).
busy:    the house lived in: a sensor changes every minute (someone walking
         through the living room, the house unlocked), and every three hours
         it is locked and broken into: a window forced, motion inside, quiet
         again until the alarm shuts itself off, then unlocked.
owner:   an owner's days, log lights on (every switching logged): locked
         by night and by day, unlocked in the morning (07:00 to 08:30) and
         the evening (17:30 to 23:00) with someone moving about the living
         room, and broken into every tenth night at 02:00 (a window forced,
         motion inside, quiet again until the alarm shuts itself off).
reset:   the quiet house, F9 pressed every minute (a system reset each
         time, and a line in HOUSE.LOG and the system log).
monitor: the quiet house with an X-10 interface at 0x378 and the line
         monitor on (Alt-X): a poll every cycle.
silent:  the same, the interface silent from the start.
"""
import math, sys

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

# One of the owner's days from noon: the evening at home, the night (a
# break-in or not), the morning, locked again by day. Outside it is
# warmest at noon and in summer; the house keeps about 66 F.
def owner_day(out, day, break_in):
    season = round(25 * math.cos(2 * math.pi * (day - 130) / 365))
    out.write(f"lm335 {50 + season} 68 66 {58 + season // 5}\n")
    def home(since, until):
        out.write(f"until {since}\nsensors {UNLOCKED}\n")
        hours, minutes = map(int, since.split(":")[:2])
        end_h, end_m = map(int, until.split(":")[:2])
        at = hours * 60 + minutes
        while at + 20 < end_h * 60 + end_m:
            at += 20
            out.write(f"until {at // 60:02d}:{at % 60:02d}:00\nsensors {MOTION}\nrun 40\nsensors {UNLOCKED}\n")
        out.write(f"until {until}\nsensors {LOCKED}\n")
    home("17:30:00", "23:00:00")
    if break_in:
        out.write(f"until 02:00:00\nsensors {WINDOW}\nrun 60\nsensors {BREAK_IN}\nrun 60\n"
                  f"sensors {WINDOW}\nrun 60\nsensors {LOCKED}\n")
    out.write(f"until 04:00:00\nlm335 {35 + season} 66 64 {57 + season // 5}\n")
    home("07:00:00", "08:30:00")
    out.write("until 12:00:00\n")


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
    if kind == "owner":
        out.write("key down\n")
        for day in range(days):
            owner_day(out, day, day % 10 == 9)
        return
    if kind != "busy":
        sys.exit("usage: scenario.py quiet|broker|remote|busy|owner|reset|monitor|silent DAYS")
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
