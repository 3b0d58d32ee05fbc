#!/usr/bin/env python3
"""page_outline.py FILE: the structure of a housereport page, parsed as XML,
one item a line: the sections in order, each alarm of the summary with its
lines, the faults, the temperature notes, each chart (form, where it is,
its series and bands), the rows of the temperature table, and each day
(id, classes, open or folded, its events)."""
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


def main():
    body = E.parse(sys.argv[1]).getroot().find(X + "body")
    for section in body.iter(X + "section"):
        sid = section.get("id")
        print("section", sid)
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
                print("rows", len(list(table.iter(X + "tbody"))[0].findall(X + "tr")))
        if sid == "events":
            for day in section.findall(X + "details"):
                print("day", day.get("id"), " ".join(classes(day)), "open" if day.get("open") else "folded")
                for svg in day.iter(S + "svg"):
                    chart(svg, "day")
                for ol in day.findall(X + "ol"):
                    for li in ol.findall(X + "li"):
                        if li.get("class") == "snap":
                            print("  snapshot", li.get("id"))
                        else:
                            print("  " + li.get("class"), text(li))
                for fold in day.findall(X + "details"):
                    for li in fold.iter(X + "li"):
                        print("  folded " + li.get("class"), text(li))


main()
