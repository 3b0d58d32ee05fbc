// Put into a copy of a report page shown in a frame: tells the frame's
// parent how the page lies in the window. Whether anything scrolls sideways
// (the page's scroll width beside its width), the smallest text drawn (in
// CSS pixels, a chart's text as scaled), the lowest contrast of text to the
// background it stands on (text in its background's own colour is hidden
// on purpose and not counted), and the page's background.
(function () {
  function rgb(s) { return s.match(/[\d.]+/g).map(Number); }
  function lum(c) {
    const f = v => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * f(c[0]) + 0.7152 * f(c[1]) + 0.0722 * f(c[2]);
  }
  function background(e) {
    for (; e; e = e.parentElement) {
      const c = rgb(getComputedStyle(e).backgroundColor);
      if (c.length < 4 || c[3] > 0) return c;
    }
    return [255, 255, 255];
  }
  let font = 1e9, fontAt = "", contrast = 1e9, contrastAt = "";
  for (const e of document.querySelectorAll("body *")) {
    if (![...e.childNodes].some(n => n.nodeType === 3 && n.textContent.trim())) continue;
    if (!e.getClientRects().length) continue;
    const cs = getComputedStyle(e), svg = e.ownerSVGElement;
    const size = parseFloat(cs.fontSize) * (svg ? svg.getScreenCTM().a : 1);
    const what = e.tagName + "." + (e.getAttribute("class") || "") + " \"" + e.textContent.trim().slice(0, 30) + "\"";
    if (size < font) { font = size; fontAt = what; }
    const fg = rgb(svg ? cs.fill : cs.color), bg = svg ? background(svg) : background(e);
    if (fg[0] === bg[0] && fg[1] === bg[1] && fg[2] === bg[2]) continue;
    const a = lum(fg), b = lum(bg), c = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    if (c < contrast) { contrast = c; contrastAt = what; }
  }
  const page = document.documentElement;
  parent.postMessage(["scroll", page.scrollWidth, page.clientWidth, "font", font.toFixed(2), fontAt,
                      "contrast", contrast.toFixed(2), contrastAt,
                      "background", getComputedStyle(document.body).backgroundColor].join("\t"), "*");
})();
