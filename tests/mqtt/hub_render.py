#!/usr/bin/env python3
"""hub_render.py HOUSESIM: the bridge's discovery documents and payloads as
the most used open-source home-automation hub takes them, for four
rehearsals in housesim with the simulated broker: a rehearsal under
simulate I/O, a real alarm, a fault with its end, and a real alarm
silenced from the hub's alarm panel (the remote clear: its disarm rendered
with the code as the hub renders it, published to the command topic).

Each document is checked against the hub's MQTT integration's schemas for
its component (sensor, binary_sensor, event, alarm_control_panel: the keys it takes, the ones it
requires, the device and origin blocks, the rules of enum and measurement
sensors), and each value template and attribute template is rendered with
Jinja2, in a sandbox as the hub renders them, against every payload its
topic carried, in order: the entities' states follow, and an owner's
automations are played on them. A hub that knows the house already has its
retained documents, so they are taken before the first payload.

Skipped (exit 77), saying why, without Debian's python3-jinja2
(scripts/setup.sh --test installs it).
"""
import json
import os
import re
import subprocess
import sys
import tempfile

try:
    from jinja2.sandbox import ImmutableSandboxedEnvironment
except ImportError:
    print("skipped: python3-jinja2 is not installed (scripts/setup.sh --test installs it)")
    sys.exit(77)

# The hub's schemas, as its MQTT integration has them: the keys every
# entity takes (availability, device, origin, attributes, ...) and each
# component's own. A key outside them is dropped by the hub without a word.
COMMON = {
    "name", "unique_id", "object_id", "default_entity_id", "state_topic", "value_template", "qos", "encoding",
    "availability", "availability_mode", "availability_template", "availability_topic", "payload_available",
    "payload_not_available", "device", "origin", "enabled_by_default", "entity_category", "icon",
    "json_attributes_topic", "json_attributes_template", "entity_picture",
}
OWN = {
    "sensor": {"device_class", "expire_after", "force_update", "last_reset_value_template", "options",
               "suggested_display_precision", "state_class", "unit_of_measurement"},
    "binary_sensor": {"device_class", "expire_after", "force_update", "off_delay", "payload_on", "payload_off"},
    "event": {"device_class", "event_types"},
    "alarm_control_panel": {"command_topic", "command_template", "code", "code_arm_required", "code_disarm_required",
                            "code_trigger_required", "payload_arm_away", "payload_arm_home", "payload_arm_night",
                            "payload_arm_vacation", "payload_arm_custom_bypass", "payload_disarm", "payload_trigger",
                            "retain", "supported_features"},
}
REQUIRED = {"sensor": {"state_topic"}, "binary_sensor": {"state_topic"}, "event": {"state_topic", "event_types"},
            "alarm_control_panel": {"state_topic", "command_topic"}}
PANEL_FEATURES = {"arm_home", "arm_away", "arm_night", "arm_vacation", "arm_custom_bypass", "trigger"}
SENSOR_CLASSES_USED = {"enum", "temperature"}
BINARY_CLASSES = {
    "battery", "battery_charging", "carbon_monoxide", "cold", "connectivity", "door", "garage_door", "gas", "heat",
    "light", "lock", "moisture", "motion", "moving", "occupancy", "opening", "plug", "power", "presence", "problem",
    "running", "safety", "smoke", "sound", "tamper", "update", "vibration", "window",
}
EVENT_CLASSES = {"doorbell", "button", "motion"}
STATE_CLASSES = {"measurement", "measurement_angle", "total", "total_increasing"}
DEVICE_KEYS = {"identifiers", "connections", "manufacturer", "model", "model_id", "name", "hw_version",
               "serial_number", "sw_version", "via_device", "suggested_area", "configuration_url"}
ORIGIN_KEYS = {"name", "sw_version", "support_url"}
# The hub's alarm-panel states.
PANEL_STATES = {"disarmed", "armed_home", "armed_away", "armed_night", "armed_vacation", "armed_custom_bypass",
                "pending", "arming", "disarming", "triggered"}

failures = []


def fail(what):
    failures.append(what)
    print("FAILED: " + what)


def check_document(topic, doc):
    m = re.fullmatch(r"homeassistant/(sensor|binary_sensor|event|alarm_control_panel)/([A-Za-z0-9_]+)/([a-z0-9_]+)/config",
                     topic)
    if not m:
        return fail(f"{topic}: not a discovery topic of a component the bridge announces")
    component = m.group(1)
    where = f"{topic}:"
    for key in doc:
        if key not in COMMON and key not in OWN[component]:
            fail(f"{where} {key} is no key of the hub's {component}")
    for key in REQUIRED[component]:
        if key not in doc:
            fail(f"{where} no {key}")
    device, origin = doc.get("device", {}), doc.get("origin")
    if set(device) - DEVICE_KEYS or not (device.get("identifiers") or device.get("connections")):
        fail(f"{where} device {device}")
    if not device.get("manufacturer"):
        fail(f"{where} no manufacturer")
    if not isinstance(origin, dict) or set(origin) - ORIGIN_KEYS or not isinstance(origin.get("name"), str):
        fail(f"{where} origin {origin}")
    if doc.get("entity_category") not in (None, "config", "diagnostic"):
        fail(f"{where} entity_category {doc['entity_category']}")
    cls = doc.get("device_class")
    if component == "sensor":
        if cls is not None and cls not in SENSOR_CLASSES_USED:
            fail(f"{where} device_class {cls}")
        if "options" in doc:
            if not doc["options"] or cls != "enum" or "state_class" in doc or "unit_of_measurement" in doc:
                fail(f"{where} options need the enum class, no state class and no unit")
        if "state_class" in doc and doc["state_class"] not in STATE_CLASSES:
            fail(f"{where} state_class {doc['state_class']}")
    if component == "binary_sensor" and cls is not None and cls not in BINARY_CLASSES:
        fail(f"{where} device_class {cls}")
    if component == "event":
        if cls is not None and cls not in EVENT_CLASSES:
            fail(f"{where} device_class {cls}")
        if not isinstance(doc.get("event_types"), list) or not all(isinstance(t, str) for t in doc["event_types"]):
            fail(f"{where} event_types {doc.get('event_types')}")
    if component == "alarm_control_panel":
        features = doc.get("supported_features")
        if not isinstance(features, list) or set(features) - PANEL_FEATURES:
            fail(f"{where} supported_features {features}")
        if doc.get("code") not in (None, "REMOTE_CODE", "REMOTE_CODE_TEXT") and not isinstance(doc.get("code"), str):
            fail(f"{where} code {doc.get('code')}")
    return component


class Entity:
    """One entity of the hub: its state and attributes as its payloads make them."""

    env = ImmutableSandboxedEnvironment()

    def __init__(self, component, doc):
        self.component, self.doc = component, doc
        self.state, self.attributes, self.events = None, None, []

    def render(self, template, payload):
        try:
            value_json = json.loads(payload)
        except ValueError:
            value_json = None
        try:
            return self.env.from_string(template).render(value=payload, value_json=value_json)
        except Exception as e:  # the hub logs a template error and keeps its state
            fail(f"{self.doc['name']}: {template} on {payload}: {e}")
            return None

    def command(self, action, code):
        """What the hub publishes on the command topic for `action` with the code typed."""
        return self.env.from_string(self.doc["command_template"]).render(action=action, code=code)

    def take(self, payload, retained, topic):
        doc = self.doc
        if topic == doc["state_topic"]:
            out = self.render(doc.get("value_template", "{{ value }}"), payload)
            if out is not None:
                self.take_state(out, retained, payload)
        if topic == doc.get("json_attributes_topic"):
            out = self.render(doc.get("json_attributes_template", "{{ value }}"), payload)
            try:
                attributes = json.loads(out) if out is not None else None
            except ValueError:
                attributes = None
            if not isinstance(attributes, dict):
                fail(f"{doc['name']}: attributes {out!r} are no JSON object")
            else:
                self.attributes = attributes

    def take_state(self, out, retained, payload):
        doc = self.doc
        if self.component == "binary_sensor":
            if out not in (doc.get("payload_on", "ON"), doc.get("payload_off", "OFF")):
                return fail(f"{doc['name']}: {out!r} is neither on nor off")
            self.state = out == doc.get("payload_on", "ON")
        elif self.component == "sensor":
            if "options" in doc and out not in doc["options"]:
                return fail(f"{doc['name']}: {out!r} is not among {doc['options']}")
            if "state_class" in doc:
                try:
                    float(out)
                except ValueError:
                    return fail(f"{doc['name']}: {out!r} is no number")
            self.state = out
        elif self.component == "alarm_control_panel":
            if out not in PANEL_STATES:
                return fail(f"{doc['name']}: {out!r} is no state of the hub's alarm panel")
            self.state = out
        elif self.component == "event":
            if retained:
                return  # the hub takes no event from a retained message
            try:
                data = json.loads(out)
            except ValueError:
                return fail(f"{doc['name']}: {out!r} is no JSON")
            if data.get("event_type") not in doc["event_types"]:
                return fail(f"{doc['name']}: event_type {data.get('event_type')!r} not among {doc['event_types']}")
            self.events.append((data, json.loads(payload)))


def rehearse(housesim, scenario):
    """The broker's messages of a scenario: (stamp, topic, payload, retained)."""
    with tempfile.TemporaryDirectory() as d:
        run = subprocess.run([housesim, "-"], input=scenario, cwd=d, capture_output=True, text=True, check=False)
    if run.returncode != 0:
        sys.exit(f"housesim failed ({run.returncode}): {run.stderr}")
    out = []
    for line in run.stdout.splitlines():
        m = re.fullmatch(r"(\d\d):(\d\d):(\d\d\.\d\d) MQTT (retained )?(\S+) ?(.*)", line)
        if m:
            stamp = int(m.group(1)) * 3600 + int(m.group(2)) * 60 + float(m.group(3))
            out.append((stamp, m.group(5), m.group(6), bool(m.group(4))))
    return out


class Hub:
    """The documents of a run, then its payloads in order; the states each entity went through."""

    def __init__(self, messages):
        self.entities, self.history = {}, {}
        for _, topic, payload, _ in messages:
            if topic.startswith("homeassistant/") and payload:
                doc = json.loads(payload)
                component = check_document(topic, doc)
                if component:
                    self.entities[doc["unique_id"].split("_", 1)[1]] = Entity(component, doc)
        for object_id in self.entities:
            self.history[object_id] = []
        for stamp, topic, payload, retained in messages:
            for object_id, e in self.entities.items():
                if topic in (e.doc["state_topic"], e.doc.get("json_attributes_topic")):
                    e.take(payload, retained, topic)
                    h = self.history[object_id]
                    if not h or h[-1][1] != e.state:
                        h.append((stamp, e.state))

    def states(self, object_id):
        """The states an entity went through, each change once."""
        return [s for _, s in self.history[object_id]]

    def fired(self, object_id, to):
        """How often an automation on the entity's change to `to` fires."""
        return sum(1 for before, now in zip([None] + self.states(object_id), self.states(object_id))
                   if now == to and before != to)


def expect(what, got, wanted):
    if got != wanted:
        fail(f"{what}: {got!r}, expected {wanted!r}")


def every_event_reaches_the_hub(name, hub, messages):
    sent = [json.loads(p) for _, t, p, _ in messages if t == "housectl/event"]
    got = hub.entities["log"].events
    expect(f"{name}: events taken by the event entity", len(got), len(sent))
    for data, payload in got:
        if data.get("text") != payload["text"] or data.get("sensors") != payload["sensors"]:
            fail(f"{name}: the event entity has {data} of {payload}")


def all_documents_valid(name, hub):
    for e in hub.entities.values():
        if e.doc.get("device_class") == "enum" and not set(e.doc["options"]) <= PANEL_STATES:
            fail(f"{name}: {e.doc['name']} has states the hub's alarm panel does not: {e.doc['options']}")
    expect(f"{name}: entities announced", len(hub.entities) >= 27, True)


START = "start 03-15-2025 12:00:00\nbroker discovery\nbroker up\nlm335 35 67 65 60\nrun 8\n"


def main():
    housesim = os.path.abspath(sys.argv[1])

    # A rehearsal: simulate I/O, the downstairs door opened (Alt-2), motion
    # in the living room (Alt-5), quiet again, the shutoff, simulate I/O off.
    name = "rehearsal"
    messages = rehearse(housesim, START + "key right\nrun 3\nkey alt-2\nrun 12\nkey alt-5\nrun 20\n"
                                          "key alt-2 alt-5\nrun 320\nkey right\nrun 5\n")
    hub = Hub(messages)
    all_documents_valid(name, hub)
    expect(f"{name}: the house's alarm", hub.states("alarm"), ["armed_away"])
    expect(f"{name}: the rehearsal's alarm", hub.states("rehearsal_alarm"),
           ["disarmed", "armed_away", "pending", "triggered", "armed_away", "disarmed"])
    expect(f"{name}: \"alarm triggered\" fires", hub.fired("alarm", "triggered"), 0)
    expect(f"{name}: \"rehearsal triggered\" fires", hub.fired("rehearsal_alarm", "triggered"), 1)
    expect(f"{name}: the test flag", hub.states("test"), [False, True, False])
    expect(f"{name}: faults", hub.states("faults"), ["0"])
    expect(f"{name}: problem", hub.states("problem"), [False])
    expect(f"{name}: the house's alarm attributes at the end",
           hub.entities["alarm"].attributes, {"cause": [], "test": False, "watched": True})
    every_event_reaches_the_hub(name, hub, messages)

    # A real alarm: the downstairs door opens in the locked house.
    name = "real alarm"
    messages = rehearse(housesim, START + "sensors 0xFD\nrun 20\nsensors 0xFF\nrun 400\n")
    hub = Hub(messages)
    all_documents_valid(name, hub)
    expect(f"{name}: the house's alarm", hub.states("alarm"), ["armed_away", "pending", "triggered", "armed_away"])
    expect(f"{name}: \"alarm triggered\" fires", hub.fired("alarm", "triggered"), 1)
    expect(f"{name}: the rehearsal's alarm", hub.states("rehearsal_alarm"), ["disarmed"])
    expect(f"{name}: the cause while triggered",
           [s for s in hub.states("alarm_cause")], ["none", "downstairs_doors_windows", "none"])
    expect(f"{name}: the downstairs sensor", hub.states("downstairs_shut"), [False, True, False])
    expect(f"{name}: the bell", hub.states("bell"), [False, True, False])
    level = hub.states("alarm_level")
    expect(f"{name}: the level", level[:2], ["0", "1"])
    every_event_reaches_the_hub(name, hub, messages)
    opened = [d for d, p in hub.entities["log"].events if d["text"] == "Downstairs door/window OPEN."]
    expect(f"{name}: the opening's event", opened, [{"event_type": "sensor", "text": "Downstairs door/window OPEN.",
                                                     "sensors": ["downstairs_doors_windows"]}])

    # A fault and its end: COM2 pulled while the door lock changes, plugged
    # back; the problem sensor on within the cycle of the lost line.
    name = "fault"
    messages = rehearse(housesim, START + "com2 gone\nsensors 0xFE\nrun 10\ncom2 back\nsensors 0xFF\nrun 10\n")
    hub = Hub(messages)
    all_documents_valid(name, hub)
    expect(f"{name}: problem", hub.states("problem"), [False, True, False])
    expect(f"{name}: faults", hub.states("faults"), ["0", "1", "0"])
    unlocked = [s for s, t, p, _ in messages if t == "housectl/event" and "UNLOCKED" in p]
    on = [s for s, state in hub.history["problem"] if state]
    if not unlocked or not on or not 0 <= on[0] - unlocked[0] <= 1.1:
        fail(f"{name}: the line lost at {unlocked} and the problem on at {on}: not within a cycle")
    faults = hub.entities["faults"]
    expect(f"{name}: COM2 in the attributes at the end", faults.attributes.get("COM2", {}).get("state"), "ok")
    gone = [json.loads(p)["devices"]["COM2"]["state"] for _, t, p, _ in messages
            if t == "housectl/health" and json.loads(p)["faults"] > 0]
    expect(f"{name}: COM2 while in the fault", gone, ["gone"])
    every_event_reaches_the_hub(name, hub, messages)

    # The remote clear: the alarm as the hub's panel; its disarm with the
    # code typed, as the hub renders the command, silences the alarm.
    name = "remote clear"
    alarm = START.replace("broker discovery\n", "broker discovery\nbroker remote-clear 2468\n") + \
        "sensors 0xFD\nrun 20\nsensors 0xFF\nrun 5\n"
    hub = Hub(rehearse(housesim, alarm))
    panel = hub.entities["alarm"]
    expect(f"{name}: the alarm's component", panel.component, "alarm_control_panel")
    expect(f"{name}: its arming", (panel.doc.get("supported_features"), panel.doc.get("code_arm_required")), ([], False))
    sent = panel.command(panel.doc.get("payload_disarm", "DISARM"), "2468")
    messages = rehearse(housesim, alarm + f"broker publish {panel.doc['command_topic']} {sent}\nrun 10\n")
    hub = Hub(messages)
    all_documents_valid(name, hub)
    expect(f"{name}: the house's alarm", hub.states("alarm"), ["armed_away", "pending", "triggered", "armed_away"])
    published = [s for s, t, _, _ in messages if t == panel.doc["command_topic"]]
    silenced = [s for s, state in hub.history["alarm"] if state == "armed_away"][-1:]
    if len(published) != 1 or not silenced or not 0 <= silenced[0] - published[0] <= 2:
        fail(f"{name}: the disarm sent at {published}, the alarm over at {silenced}: not within two cycles")
    expect(f"{name}: the bell", hub.states("bell"), [False, True, False])
    every_event_reaches_the_hub(name, hub, messages)

    if failures:
        print(f"{len(failures)} checks failed")
        sys.exit(1)
    print("every document valid for the hub, every template rendered against its payloads")


if __name__ == "__main__":
    main()
