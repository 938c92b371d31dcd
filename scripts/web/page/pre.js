// Runs inside the program's module, before it starts (emcc --pre-js).
//
// The player's data folder (/data) lives in the browser's IndexedDB: it is read in before main() runs, so
// the game finds its save, and written back after each of the game's writes (PersistentData::Persist calls
// Module.slowstrikePersist). Module.slowstrikeSaves counts the write-backs done, for tests that reload.
if (typeof ENVIRONMENT_IS_PTHREAD === 'undefined' || !ENVIRONMENT_IS_PTHREAD) {
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('slowstrike-data');
    FS.syncfs(true, function (error) {
      if (error) console.error('slowstrike: the saved data cannot be read from the browser: ' + error);
      removeRunDependency('slowstrike-data');
    });
  });

  var slowstrikePersisting = false;
  var slowstrikePersistAgain = false;
  Module['slowstrikeSaves'] = 0;
  Module['slowstrikePersist'] = function () {
    // One write-back at a time; writes meanwhile are folded into one more.
    if (slowstrikePersisting) {
      slowstrikePersistAgain = true;
      return;
    }
    slowstrikePersisting = true;
    FS.syncfs(false, function (error) {
      slowstrikePersisting = false;
      if (error) {
        console.error('slowstrike: the data cannot be kept in the browser: ' + error);
      } else {
        Module['slowstrikeSaves']++;
      }
      if (slowstrikePersistAgain) {
        slowstrikePersistAgain = false;
        Module['slowstrikePersist']();
      }
    });
  };
}

// SDL's web audio calls this helper, which this emscripten's library does not have: a browser starts audio
// only after a gesture of the player's, so the context resumes at the first touch, click or key.
function autoResumeAudioContext(context, elements) {
  if (!elements) elements = [document, document.getElementById('canvas')];
  ['keydown', 'mousedown', 'touchstart', 'touchend'].forEach(function (event) {
    elements.forEach(function (element) {
      if (!element) return;
      element.addEventListener(event, function resume() {
        if (context.state === 'suspended') context.resume();
        if (context.state === 'running') element.removeEventListener(event, resume);
      });
    });
  });
}

// SDL's web audio calls its mixing callback through dynCall, which this emscripten leaves out of the
// runtime unless asked for in a way the build cannot spell; the function table gives the same call.
if (typeof dynCall === 'undefined') {
  var dynCall = function (signature, pointer, args) {
    return wasmTable.get(pointer).apply(null, args || []);
  };
}
