#!/usr/bin/env python3
"""Checks a picture's labels as a browser lays them out: every <text> of the
SVG is measured by headless Chromium (getBBox), and the check fails when two
of them overlap or one reaches past the picture's edges.

usage: svg_labels.py PICTURE.svg
Prints one line per fault and exits 1 when there is one, 2 when Chromium
could not measure the picture."""
import html
import json
import os
import re
import subprocess
import sys
import tempfile

MEASURE = """
<script>
window.addEventListener('load', () => {
  const svg = document.querySelector('svg');
  const width = svg.width.baseVal.value, height = svg.height.baseVal.value;
  const boxes = [...svg.querySelectorAll('text')].map(t => {
    const b = t.getBBox();
    return {x: b.x, y: b.y, w: b.width, h: b.height, text: t.textContent};
  });
  const faults = [];
  for (const b of boxes) {
    if (b.x < 0 || b.y < 0 || b.x + b.w > width || b.y + b.h > height)
      faults.push('outside the picture: ' + b.text);
  }
  for (let i = 0; i < boxes.length; ++i) {
    for (let j = i + 1; j < boxes.length; ++j) {
      const a = boxes[i], b = boxes[j];
      // Glyph boxes include the line's leading: shrink them a little so
      // that lines set one under the other do not count as touching.
      const inset = 1.5;
      if (a.x + inset < b.x + b.w - inset && b.x + inset < a.x + a.w - inset &&
          a.y + inset < b.y + b.h - inset && b.y + inset < a.y + a.h - inset)
        faults.push('overlap: "' + a.text + '" and "' + b.text + '"');
    }
  }
  const out = document.createElement('pre');
  out.id = 'hpcpad-labels';
  out.textContent = JSON.stringify({texts: boxes.length, faults: faults});
  document.body.appendChild(out);
});
</script>
"""


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-3], file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        svg = re.sub(r"^<\?xml[^>]*\?>", "", f.read())
    with tempfile.TemporaryDirectory() as folder:
        page = os.path.join(folder, "page.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE html><html><body style=\"margin:0\">" + svg + MEASURE +
                    "</body></html>")
        run = subprocess.run(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--dump-dom",
             "--virtual-time-budget=5000", "file://" + page],
            capture_output=True, text=True, timeout=120)
    found = re.search(r'<pre id="hpcpad-labels">(.*?)</pre>', run.stdout, re.S)
    if not found:
        print("chromium did not measure the picture", file=sys.stderr)
        return 2
    result = json.loads(html.unescape(found.group(1)))
    for fault in result["faults"]:
        print(fault)
    print(f"{result['texts']} labels, {len(result['faults'])} faults")
    return 1 if result["faults"] or result["texts"] == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
