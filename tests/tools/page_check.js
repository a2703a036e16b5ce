// Checks an hpcpad page in the browser and writes what it found as JSON into
// <pre id="page-check">, for the test to read from the dumped DOM. The test
// puts this after the page's own script; page_errors.js, in <head>, has
// caught every error and console error since the page began loading.
(function () {
  var result = { errors: window.pageErrors || [], ports: [], overlaps: [], overflow: 0 };
  var buttons = Array.prototype.slice.call(document.querySelectorAll('.ports button'));
  var articles = Array.prototype.slice.call(document.querySelectorAll('article.explanation'));
  function shownIds() {
    return articles.filter(function (a) { return !a.hidden; }).map(function (a) { return a.id; });
  }
  buttons.forEach(function (button) {
    var id = button.getAttribute('aria-controls');
    var article = document.getElementById(id);
    button.focus();
    var focusable = document.activeElement === button;
    button.click();
    var shown = shownIds();
    var steps = article ? article.querySelectorAll('ol li') : [];
    result.ports.push({
      port: article ? article.getAttribute('data-port') : null,
      hotPlug: article ? article.getAttribute('data-hot-plug') === 'yes' : false,
      focusable: focusable,
      shownAlone: shown.length === 1 && shown[0] === id,
      visible: article ? article.getBoundingClientRect().height > 0 : false,
      steps: steps.length,
      lastKind: steps.length ? steps[steps.length - 1].getAttribute('data-kind') : null
    });
  });
  // A row of the picture selects its port too.
  var rows = Array.prototype.slice.call(document.querySelectorAll('.board svg text[data-port]'));
  result.rowsMarked = rows.length;
  result.rowsSelect = rows.every(function (row) {
    row.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    var shown = shownIds();
    return shown.length === 1 && shown[0] === row.getAttribute('data-explanation');
  });
  // No two labels of the picture overlap.
  var labels = Array.prototype.slice.call(document.querySelectorAll('.board svg text'))
    .map(function (t) { return { text: t.textContent, box: t.getBoundingClientRect() }; })
    .filter(function (l) { return l.box.width > 0 && l.box.height > 0; });
  for (var i = 0; i < labels.length; ++i) {
    for (var j = i + 1; j < labels.length; ++j) {
      var a = labels[i].box, b = labels[j].box;
      var w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      var h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      if (w > 0.5 && h > 0.5) result.overlaps.push(labels[i].text + ' / ' + labels[j].text);
    }
  }
  // The page itself never needs a sideways scroll; only the picture may.
  result.overflow = document.documentElement.scrollWidth - window.innerWidth;
  var out = document.createElement('pre');
  out.id = 'page-check';
  out.textContent = JSON.stringify(result);
  document.body.appendChild(out);
})();
