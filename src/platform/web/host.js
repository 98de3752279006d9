// The browser's side of the web host's keys and its stop, bundled into
// zobrix.js (--pre-js, after host_files.js): the page's key events as the
// bytes a terminal sends, and the stop that ends a run as SIGINT does.
Module.zobrixHost = (function (files) {
  const never = new Promise(function () {});
  const keyQueue = [];
  let keyWaiter = null;
  let stopped = false;

  return Object.assign({}, files, {
    // The bytes of the next key, as a terminal sends them.
    waitKey: async function (pointer, capacity) {
      if (stopped) return never;
      if (keyQueue.length === 0) {
        await new Promise(function (resolve) {
          keyWaiter = resolve;
          if (Module.zobrixWaiting) Module.zobrixWaiting(true);
        });
        if (Module.zobrixWaiting) Module.zobrixWaiting(false);
      }
      if (stopped) return never;
      const bytes = keyQueue.shift();
      const length = Math.min(bytes.length, capacity);
      HEAPU8.set(bytes.subarray(0, length), pointer);
      return length;
    },
    pressKey: function (bytes) {
      if (stopped) return;
      keyQueue.push(bytes);
      if (keyWaiter) {
        const resolve = keyWaiter;
        keyWaiter = null;
        resolve();
      }
    },
    waitingForKey: function () {
      return keyWaiter !== null;
    },
    // The run never goes on: its pending wait is never answered.
    stop: async function () {
      if (stopped) return;
      stopped = true;
      if (keyWaiter) keyWaiter();
      await files.stopFiles();
    },
  });
})(Module.zobrixFiles);
