// The page's style: colours as named values for a light and a dark scheme,
// narrow screens, and paper.
#include "report/report.h"

const char* const Page_style = R"(
:root{color-scheme:light dark;--bg:#fff;--fg:#111;--muted:#555;--rule:#999;--box:#ccc;--problem:#8a1c1c;
 --alarm-bg:#fde2e2;--alarm-fg:#8f0000;--alarm-rule:#c00;--reset-bg:#e3ecfb;--reset-fg:#173f8a;--reset-rule:#2456b3;
 --door-bg:#fff1d0;--door-fg:#5c3f00;--door-rule:#c78a00;--grid:#ddd;--frame:#888;
 --p0:#8C564B;--p1:#2CA02C;--p2:#1F77B4;--p3:#D62728}
@media (prefers-color-scheme:dark){:root{--bg:#121212;--fg:#e6e6e6;--muted:#b3b3b3;--rule:#777;--box:#444;
 --problem:#ff9e9e;--alarm-bg:#3d1010;--alarm-fg:#ffb8b8;--alarm-rule:#ff5c5c;--reset-bg:#14233d;--reset-fg:#adc8ff;
 --reset-rule:#6f9cff;--door-bg:#352800;--door-fg:#ffd98a;--door-rule:#d9a300;--grid:#333;--frame:#888;
 --p0:#D9A38F;--p1:#6FD66F;--p2:#7FB8FF;--p3:#FF7B7B}}
body{font:15px/1.4 system-ui,"DejaVu Sans",Arial,sans-serif;margin:1em auto;max-width:1400px;padding:0 1em;color:var(--fg);background:var(--bg);overflow-wrap:anywhere}
h1{font-size:1.5em;margin:.2em 0}h2{font-size:1.2em;border-bottom:1px solid var(--rule);margin-top:1.2em}
h3{font-size:1.05em;margin:.8em 0 .2em}
a{color:inherit}
.vh{position:absolute;width:1px;height:1px;margin:-1px;padding:0;border:0;overflow:hidden;clip-path:inset(50%);white-space:nowrap}
.summary,.note,.sum,.t,.f,.key{color:var(--muted)}
.note{font-size:.9em}
ol.incidents{padding-left:1.4em}ol.incidents>li{margin:.4em 0}ol.incidents ul{margin:.1em 0;padding-left:1.2em}
li.incident>p{margin:0;font-weight:bold}li.incident.on>p{color:var(--alarm-fg)}
#problems li,ul.faults li{color:var(--problem)}
#problems li{font-family:"DejaVu Sans Mono",Consolas,monospace;font-size:.9em}
details.day{border:1px solid var(--box);border-radius:4px;margin:.4em 0;padding:.2em .6em}
details.day>summary{cursor:pointer;padding:.2em 0}details.day>summary>h3{display:inline;font-size:inherit;margin:0}
.sum{font-size:.9em}
ol.log{list-style:none;margin:.3em 0;padding:0}
ol.log li,.around li{font-family:"DejaVu Sans Mono",Consolas,"Courier New",monospace;font-size:13px;padding:1px 4px;border-left:4px solid transparent}
.key{font-size:.9em}.k{padding:0 .4em;border-left:4px solid var(--rule)}
.k.alarm,li.alarm{background:var(--alarm-bg);border-left-color:var(--alarm-rule);color:var(--alarm-fg);font-weight:bold}
.k.reset,li.reset{background:var(--reset-bg);border-left-color:var(--reset-rule);color:var(--reset-fg)}
.k.door,li.door{background:var(--door-bg);border-left-color:var(--door-rule);color:var(--door-fg)}
li.sensor{border-left-color:var(--rule)}
details.routine{margin:.2em 0 .4em 1em;font-size:.95em}
li.snap{display:flex;flex-wrap:wrap;gap:1em;align-items:flex-start;margin:.6em 0;border:0}
.shot{width:min-content;max-width:100%;min-width:0;margin:0}.shot .box{overflow-x:auto}
.shot .box:focus-visible{outline:2px solid var(--fg);outline-offset:1px}
.shot .cap,.shot .shows,.around .cap{font-family:system-ui,"DejaVu Sans",Arial,sans-serif;font-size:12px;margin:0 0 2px}
.around{min-width:min(24em,100%);flex:1}.around ol{list-style:none;padding:0;margin:0}
pre.screen{font-family:"DejaVu Sans Mono","Liberation Mono",Consolas,"Courier New",monospace;font-size:13px;line-height:1.2;background:#000;color:#AAAAAA;margin:0;padding:4px;display:inline-block;-webkit-print-color-adjust:exact;print-color-adjust:exact}
pre.screen i{font-style:normal;display:inline-block;width:1ch;text-align:center;overflow:hidden;vertical-align:top}
@keyframes blink{50%{color:transparent}}
svg.chart{display:block;width:100%;height:auto;background:var(--bg)}
svg.wide{max-width:1000px}svg.narrow{max-width:600px}details.day svg.narrow{max-width:440px}
svg.chart text{font-family:system-ui,"DejaVu Sans",Arial,sans-serif;fill:var(--fg)}
svg.chart .grid line{stroke:var(--grid);stroke-width:1}
svg.chart .frame{fill:none;stroke:var(--frame)}
svg.chart path,svg.chart .legend line{fill:none;stroke-linejoin:round}
svg.chart .therm{stroke-width:1.5}svg.chart .lm335{stroke-width:3}
svg.chart .p0{stroke:var(--p0)}svg.chart .p1{stroke:var(--p1);stroke-dasharray:10 4}
svg.chart .p2{stroke:var(--p2);stroke-dasharray:2 3}svg.chart .p3{stroke:var(--p3);stroke-dasharray:14 4 3 4}
svg.chart path.band{stroke:none;fill-opacity:.25}
svg.chart .band.p0{fill:var(--p0)}svg.chart .band.p1{fill:var(--p1)}svg.chart .band.p2{fill:var(--p2)}svg.chart .band.p3{fill:var(--p3)}
.table{max-width:100%;overflow-x:auto}
table{border-collapse:collapse;font-size:13px}td,th{border:1px solid var(--box);padding:1px 6px;text-align:right;overflow-wrap:normal}td{white-space:nowrap}
@media (max-width:799px){#temperatures>svg.wide{display:none}}
@media (min-width:800px){#temperatures>svg.narrow{display:none}}
@media print{
 body{max-width:none;font-size:10pt;margin:0;padding:0}
 .vh{display:none}
 details::details-content{content-visibility:visible;display:block}
 details>summary{list-style:none}
 #temperatures>svg.wide{display:block}#temperatures>svg.narrow{display:none}
 details.day.incident{break-before:page}
 h2,h3,summary{break-after:avoid}
 pre.screen{font-size:8pt}.shot{break-inside:avoid}
 table{font-size:8pt}td,th{padding:0 3px}.table{overflow:visible}
 svg.chart{break-inside:avoid}
 li.alarm,li.reset,li.door,.k{-webkit-print-color-adjust:exact;print-color-adjust:exact}}
)";
