#include <emscripten.h>

#include "engine/core/LateFiles.h"
#include "engine/platform/LateFetch.h"

namespace eng {

namespace {
// clang-format off
// A bundle is a little-endian 32-bit length, a JSON index of that length ([[paths], size] a
// file: identical files are stored once) and the files' bytes in the index's order. The whole
// bundle is checked before any file is written; a failed fetch is tried again, less often each
// time, for as long as the page is open.
EM_JS(void, fetchBundle, (const char* nameC, const char* rootC), {
  const name = UTF8ToString(nameC), root = UTF8ToString(rootC);
  const file = 'late/' + name + '.bin';
  const url = Module.locateFile ? Module.locateFile(file) : file;
  let wait = 1000;
  // When the page began to fetch more than its first load, and what has come (tests read both).
  if (Module.lateFetchStart === undefined) Module.lateFetchStart = performance.now();
  Module.lateArrived = Module.lateArrived || [];
  function attempt() {
    fetch(url).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.arrayBuffer();
    }).then(function (buf) {
      const bytes = new Uint8Array(buf);
      if (bytes.length < 4) throw new Error('too short');
      const n = new DataView(buf).getUint32(0, true);
      if (4 + n > bytes.length) throw new Error('index cut short');
      const index = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + n)));
      let end = 4 + n;
      for (const e of index) end += e[1];
      if (end !== bytes.length) throw new Error('size ' + bytes.length + ', index says ' + end);
      let off = 4 + n;
      for (const e of index) {
        const data = bytes.subarray(off, off + e[1]);
        off += e[1];
        for (const p of e[0]) {
          const path = root + '/' + p;
          FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
          FS.writeFile(path, data);
        }
      }
      Module.ccall('eng_late_arrived', null, ['string'], [name]);
      Module.lateArrived.push(name);
    }).catch(function (err) {
      console.warn('petalune: ' + file + ' could not be fetched (' + err + '); trying again in ' + wait / 1000 + ' s');
      setTimeout(attempt, wait);
      wait = Math.min(wait * 2, 30000);
    });
  }
  attempt();
});
// clang-format on
}  // namespace

void installLateFetcher(const std::string& resourcesRoot) {
  LateFiles::setFetcher([root = resourcesRoot](const std::string& bundle) { fetchBundle(bundle.c_str(), root.c_str()); });
}

}  // namespace eng

extern "C" EMSCRIPTEN_KEEPALIVE void eng_late_arrived(const char* bundle) { eng::LateFiles::arrived(bundle); }
