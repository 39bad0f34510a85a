// Runs inside the program's script before it starts: lasting storage, page events and the QA
// channel. The page (index.html) sets up `Module` with its progress bar before this runs.

// The data folder lives in memory and is copied from and to IndexedDB (engine/platform/Storage.h).
Module.preRun = [].concat(Module.preRun || [], [function () {
  // A frame redraws only where it differs from the one before: the canvas must keep the rest
  // after the browser has shown it (WebGL clears it otherwise).
  EGL.contextAttributes.preserveDrawingBuffer = true;
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  addRunDependency('persist');
  FS.syncfs(true, function (err) {
    if (err) console.warn('petalune: the saved game could not be read from IndexedDB: ' + err);
    removeRunDependency('persist');
  });
}]);

// A phone kills a hidden tab without notice: save when the page is hidden or left.
(function () {
  function visible(v) {
    if (Module.calledRun && Module._eng_page_visible) Module._eng_page_visible(v ? 1 : 0);
  }
  document.addEventListener('visibilitychange', function () {
    visible(document.visibilityState === 'visible');
  });
  window.addEventListener('pagehide', function () { visible(false); });
  window.addEventListener('pageshow', function (e) { if (e.persisted) visible(true); });
})();

// Copies of the data folder to IndexedDB asked for and not yet finished.
Module.persistsPending = function () {
  const s = Module.petaluneSync;
  return s ? s.pending + (s.again ? 1 : 0) : 0;
};
// Bytes of the program's memory (it only grows).
Module.memoryBytes = function () { return HEAP8.length; };

// QA: Module.qa(line) runs one operation line and resolves with its one-line JSON answer.
(function () {
  const queue = [];
  let busy = null;
  let ready = false;
  function pump() {
    if (!ready || busy || !queue.length) return;
    busy = queue.shift();
    Module.ccall('petalune_qa_start', 'number', ['string'], [busy.line]);
  }
  Module.petaluneQaReady = function () { ready = true; pump(); };
  Module.petaluneQaDone = function (answer) {
    const done = busy;
    busy = null;
    done.resolve(answer);
    pump();
  };
  Module.qa = function (line) {
    return new Promise(function (resolve) { queue.push({line: line, resolve: resolve}); pump(); });
  };
  // Canvas units (origin top-left) to CSS pixels of the page, where a touch lands.
  Module.canvasToClient = function (x, y) {
    const out = Module._malloc(8);
    Module._petalune_canvas_to_pixels(x, y, out);
    const px = HEAPF32[out >> 2], py = HEAPF32[(out >> 2) + 1];
    Module._free(out);
    const c = Module.canvas, r = c.getBoundingClientRect();
    return [r.left + px * r.width / c.width, r.top + py * r.height / c.height];
  };
})();

// The page's size in CSS pixels and its device pixel ratio. The size is the box of a fixed
// element over the whole page (index.html): it follows a rotation and a phone's address bar,
// while an on-screen keyboard only covers the page and leaves the game's layout as it is.
Module.pageMetrics = function () {
  const s = document.getElementById('screen');
  const w = s && s.clientWidth > 0 ? s.clientWidth : window.innerWidth;
  const h = s && s.clientHeight > 0 ? s.clientHeight : window.innerHeight;
  return [Math.max(1, Math.round(w)), Math.max(1, Math.round(h)), window.devicePixelRatio || 1];
};

// The system's text input for the game's text fields: a transparent <input> over the field that
// has the focus, so that a phone opens its keyboard there and an input method composes (pinyin
// to characters) before anything reaches the game. The game gets the committed text, Backspace
// and Enter, and draws the field itself.
Module.petaluneText = (function () {
  // A character to delete (a phone's keyboard sends no Backspace to an empty input); one that a
  // player does not type.
  const KEEP = '\u00a0';
  let el = null;
  let active = false;
  let composing = false;
  function send(text) { if (text) Module.ccall('eng_text_input', null, ['string'], [text]); }
  function key(k) { Module._eng_text_key(k); }
  function reset() {
    el.value = KEEP;
    el.setSelectionRange(1, 1);
  }
  // Whatever was committed since the last look: the text around the kept character, or a
  // Backspace that took the kept character itself.
  function flush() {
    const v = el.value;
    if (v === KEEP) return;
    const at = v.indexOf(KEEP);
    if (at >= 0) {
      send(v.slice(0, at) + v.slice(at + KEEP.length));
    } else {
      key(0);
      send(v);
    }
    reset();
  }
  function make() {
    el = document.createElement('input');
    el.type = 'text';
    el.id = 'textInput';
    const attributes = {autocomplete: 'off', autocorrect: 'off', autocapitalize: 'off', spellcheck: 'false',
                        enterkeyhint: 'done', 'aria-hidden': 'true'};
    for (const k in attributes) el.setAttribute(k, attributes[k]);
    document.body.appendChild(el);
    // The keys are the field's: the game's own keyboard handling (on the window) sees none of
    // them, so nothing arrives twice and nothing is held back from the input method.
    for (const t of ['keydown', 'keyup', 'keypress']) el.addEventListener(t, function (e) { e.stopPropagation(); });
    el.addEventListener('keydown', function (e) {
      if (e.key === 'Enter' && !e.isComposing && !composing && e.keyCode !== 229) {
        e.preventDefault();
        flush();
        key(1);
      }
    });
    el.addEventListener('compositionstart', function () { composing = true; });
    el.addEventListener('compositionend', function () { composing = false; flush(); });
    el.addEventListener('input', function (e) { if (!composing && !e.isComposing) flush(); });
    // A Backspace with the caret before the kept character (a tap moved it) still deletes it.
    el.addEventListener('keydown', function (e) {
      if (e.key === 'Backspace' && !composing && el.selectionEnd === 0) el.setSelectionRange(1, 1);
    });
  }
  function place(x, y, w, h) {
    const s = el.style;
    s.left = x + 'px';
    s.top = y + 'px';
    s.width = Math.max(1, w) + 'px';
    s.height = Math.max(1, h) + 'px';
  }
  function unscroll() { if (window.scrollX || window.scrollY) window.scrollTo(0, 0); }
  // Nothing scrolls the game away, but while the player types the browser may move the view so
  // that the field stays above the keyboard.
  window.addEventListener('scroll', function () { if (!active) unscroll(); });
  return {
    start: function (x, y, w, h) {
      if (!el) make();
      active = true;
      composing = false;
      place(x, y, w, h);
      el.style.display = 'block';
      reset();
      el.focus({preventScroll: true});
    },
    place: function (x, y, w, h) { if (el) place(x, y, w, h); },
    stop: function () {
      active = false;
      if (!el) return;
      composing = false;
      el.blur();
      el.style.display = 'none';
      unscroll();
    },
    focused: function () { return !!el && document.activeElement === el; },
  };
})();
