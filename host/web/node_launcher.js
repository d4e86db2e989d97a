// The node build's command line. The program runs on a worker thread, so that
// this thread is free to hear a stop signal the moment it comes; it tells the
// program through shared memory, which the program looks at every display frame,
// as the native program looks at what its signal handler noted.
'use strict';
const { Worker } = require('node:worker_threads');
const { constants } = require('node:os');
const path = require('node:path');

const kStopSignals = ['SIGHUP', 'SIGINT', 'SIGQUIT', 'SIGTERM', 'SIGUSR1', 'SIGUSR2', 'SIGALRM', 'SIGXCPU', 'SIGXFSZ'];

const pending = new Int32Array(new SharedArrayBuffer(4));
// The program takes its name from this script, as help shows it. Node makes its
// standard pipes non-blocking once a worker runs: a write to a full one waits
// on the program's thread, as it would block there natively, rather than being
// lost, and this thread stays free to hear a signal.
const core = path.join(__dirname, 'vorl-intro-core.js');
const start = `
  const fs = require('node:fs');
  const write = fs.writeSync;
  const pause = new Int32Array(new SharedArrayBuffer(4));
  fs.writeSync = (...args) => {
    for (;;) {
      try {
        return write(...args);
      } catch (error) {
        if (error.code !== 'EAGAIN') throw error;
        Atomics.wait(pause, 0, 0, 2);
      }
    }
  };
  process.argv[1] = ${JSON.stringify(process.argv[1])};
  require(${JSON.stringify(core)});`;
const program = new Worker(start, { eval: true, argv: process.argv.slice(2), workerData: { pending } });
for (const name of kStopSignals) {
  process.once(name, () => {
    Atomics.compareExchange(pending, 0, 0, constants.signals[name]);
    // A second one of the same signal ends the process at once, as it does the native one.
    process.once(name, () => process.kill(process.pid, name));
  });
}
program.on('error', (error) => {
  console.error(`vorl-intro: ${error.message}`);
  process.exit(70);
});
// A signal after the program's last look still gives its status.
program.on('exit', (status) => process.exit(Atomics.load(pending, 0) ? 128 + Atomics.load(pending, 0) : status));
