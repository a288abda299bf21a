// Runs before the game's main in the page: the data folder on IndexedDB (IDBFS), read back
// before the first scene, and where the packed content and font are.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ENV['TYCOON_DATA_DIR'] = '/data';
  ENV['TYCOON_CONTENT_DIR'] = '/content';
  ENV['TYCOON_UI_FONT'] = '/fonts/ui.ttf';
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('te-data');
  FS.syncfs(true, function (err) {
    if (err) console.error('data folder: cannot read the saved data: ' + err);
    removeRunDependency('te-data');
  });
});

// After each atomic save (platform/core/files.cpp): the folder goes to IndexedDB. Saves come
// in quick runs, so one copy runs at a time and a request during it runs once after.
(function () {
  var busy = false, again = false;
  function persist() {
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.error('data folder: cannot store the saved data: ' + err);
      else if (Module['onDataPersisted']) Module['onDataPersisted']();
      if (again) { again = false; persist(); }
    });
  }
  Module['tePersistData'] = persist;
  Module['teDataBusy'] = function () { return busy || again; };
  Module['teHostCall'] = function (object, op, text) {
    return Module['ccall']('te_web_host_call', 'number', ['string', 'string', 'string'],
                           [String(object), String(op), String(text)]);
  };
})();
