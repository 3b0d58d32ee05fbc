#!/usr/bin/env python3
"""page_outline.py FILE: the structure of a housereport page, parsed as XML,
one item a line: what the body holds, the headings in order, the sections in
order with what labels them, each alarm of the summary with its lines, the
faults, the temperature notes, each chart (form, where it is, its series and
bands), the temperature table (its caption, the scope of each header, its
rows), and each day (id, classes, open or folded, its heading, its events,
each snapshot's caption, the line of what it shows and its box)."""
import sys
import xml.etree.ElementTree as E

X = "{http://www.w3.org/1999/xhtml}"
S = "{http://www.w3.org/2000/svg}"


def text(e):
    return " ".join("".join(e.itertext()).split())


def classes(e):
    return e.get("class", "").split()


def chart(e, where):
    series = [p.get("class") for p in e.iter(S + "path") if "band" not in classes(p)]
    bands = [p.get("class") for p in e.iter(S + "path") if "band" in classes(p)]
    legend = [text(t) for g in e.iter(S + "g") if g.get("class") == "legend" for t in g.iter(S + "text")]
    form = [c for c in classes(e) if c in ("wide", "narrow")]
    print("chart", where, form[0] if form else "?", "series=" + "|".join(series), "bands=" + "|".join(bands),
          "legend=" + "|".join(legend))


def local(e):
    return e.tag.replace(X, "")


def snapshot(li, ids):
    figure = li.find(X + "figure")
    caption, shows, box = figure.find(X + "figcaption"), figure.find(X + "p"), figure.find(X + "div")
    print("  snapshot", li.get("id"))
    print("    caption", text(caption))
    print("    shows", text(shows))
    named = "named by its caption" if ids.get(box.get("aria-labelledby")) is caption else "not named by its caption"
    print("    box tabindex=%s role=%s %s, holding %s" % (box.get("tabindex"), box.get("role"), named,
                                                        " ".join(local(c) for c in box)))


def main():
    body = E.parse(sys.argv[1]).getroot().find(X + "body")
    ids = {e.get("id"): e for e in body.iter() if e.get("id")}
    print("body", " ".join(local(c) for c in body))
    for e in body.iter():
        if local(e) in ("h1", "h2", "h3", "h4", "h5", "h6"):
            print(local(e), text(e))
    for section in body.iter(X + "section"):
        sid = section.get("id")
        print("section", sid)
        label = ids.get(section.get("aria-labelledby"))
        print("  labelled by", local(label) if label is not None else "nothing", text(label) if label is not None else "")
        if sid == "what-happened":
            for p in section.findall(X + "p"):
                print("said", text(p))
            for li in section.iter(X + "li"):
                if "incident" in classes(li):
                    print("incident", text(li.find(X + "p")))
                    for sub in li.find(X + "ul").findall(X + "li"):
                        print("  " + text(sub))
            for ul in section.iter(X + "ul"):
                if ul.get("class") == "faults":
                    for li in ul.findall(X + "li"):
                        print("fault", text(li))
        if sid == "temperatures":
            for p in section.findall(X + "p"):
                print("said", text(p))
            for svg in section.findall(S + "svg"):
                chart(svg, "top")
            for table in section.iter(X + "table"):
                caption = table.find(X + "caption")
                print("table caption", text(caption) if caption is not None else "none", "scopes",
                      "|".join(th.get("scope", "none") for th in table.iter(X + "th")))
                print("rows", len(list(table.iter(X + "tbody"))[0].findall(X + "tr")))
        if sid == "events":
            for day in section.findall(X + "details"):
                print("day", day.get("id"), " ".join(classes(day)), "open" if day.get("open") else "folded")
                summary = day.find(X + "summary")
                print("  headed", " ".join(local(h) + " " + text(h) for h in summary if local(h).startswith("h")) or "by nothing")
                for svg in day.iter(S + "svg"):
                    chart(svg, "day")
                for ol in day.findall(X + "ol"):
                    for li in ol.findall(X + "li"):
                        if li.get("class") == "snap":
                            snapshot(li, ids)
                        else:
                            print("  " + li.get("class"), text(li))
                for fold in day.findall(X + "details"):
                    for li in fold.iter(X + "li"):
                        print("  folded " + li.get("class"), text(li))


main()
