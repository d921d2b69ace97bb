// Runs inside the program's module before main: the game's files, its working folder, and where
// saves and settings live in the browser.
//
// The demo, the two shaders and the demo's route replay are preloaded under /game, the working
// folder, as the desktop program finds them beside it. Saves and settings live in the browser's
// IndexedDB (emscripten's IDBFS), mounted at /persist and read back before main starts; the
// program finds them there through the XDG folders, as on the desktop, and every atomic write
// (base/atomicfile) copies the folder back to IndexedDB, so that a reload continues where the
// player saved.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdirTree('/game');
  FS.chdir('/game');
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  ENV['XDG_DATA_HOME'] = '/persist/data';
  ENV['XDG_CONFIG_HOME'] = '/persist/config';
  addRunDependency('duskhaven-persist');
  FS.syncfs(true, function (err) {
    if (err) console.warn('Duskhaven: saved games could not be read from the browser: ' + err);
    removeRunDependency('duskhaven-persist');
  });
});

// Copies the saves and settings to IndexedDB; writes that come while a copy is on its way are
// copied by one more pass when it is done. Module.dhPersisted counts finished copies (for tests).
Module['dhPersisted'] = 0;
Module['dhPersist'] = (function () {
  var busy = false, again = false;
  function run() {
    busy = true;
    again = false;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn('Duskhaven: saved games could not be written to the browser: ' + err);
      else Module['dhPersisted']++;
      if (again) run();
    });
  }
  return function () {
    if (busy) again = true;
    else run();
  };
})();
