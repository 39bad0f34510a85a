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
