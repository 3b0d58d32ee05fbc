// Put into a copy of a report page after axe-core, the page shown in a
// frame: opens every fold, runs the audit with its rules as they come, and
// tells the frame's parent what it found, one item a line, tab-separated:
// the view (the window's width, whether the dark scheme is on), each
// violation (rule, impact, the element, what is wrong), each rule that
// passed, or the error that stopped the audit.
(function () {
  const lines = ["view\t" + innerWidth + "\t" + (matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light")];
  const tell = () => parent.postMessage(lines.join("\n").replace(/</g, "\\u003c"), "*");
  const flat = s => String(s || "").replace(/\s+/g, " ").trim();
  for (const fold of document.querySelectorAll("details")) fold.open = true;
  axe.run(document, { resultTypes: ["violations"] }).then(results => {
    for (const rule of results.violations)
      for (const node of rule.nodes)
        lines.push(["violation", rule.id, node.impact || rule.impact, node.target.join(" "), flat(node.failureSummary)].join("\t"));
    for (const rule of results.passes) lines.push("passed\t" + rule.id);
    tell();
  }, error => {
    lines.push("error\t" + flat(error));
    tell();
  });
})();
