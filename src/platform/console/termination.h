// Ending the run from outside: SIGTERM, SIGHUP, and the terminal going away
// (end of input, EIO, a hung-up terminal).
//
// Once the screens run (termination_defer), a termination signal does not
// end the process in the middle of whatever it does. The handler only
// records the request and wakes the key wait; from then on every key read
// is ESC (the console device sees to it), the screens leave through their
// own ways out as at a quit without questions, the driver saves the read
// state as at a normal end, and termination_finish() then ends the process
// as the signal would have. A second signal ends it at once. A terminal
// that went away is recorded the same way and ends the run with
// kExitTerminalLost (a signal after it, such as the hangup that comes with
// it, changes nothing).
//
// Before the screens run, and when nobody will finish the request, the
// signals act as usual, after the terminal is given back. A signal that the
// process inherited as ignored (nohup) stays ignored.
#pragma once

namespace rova {

// The request of a terminal that went away.
constexpr int kTerminalLost = -1;
// The exit code of a run that ended because its terminal went away (as the
// shell reports a hangup: 128 + SIGHUP).
constexpr int kExitTerminalLost = 129;

// Installs the handlers of SIGTERM and SIGHUP (once per process).
// `restore` is an async-signal-safe function that gives the terminal back;
// it runs before a signal ends the process.
void termination_install(void (*restore)());
// From now on a termination signal is recorded instead of acting.
void termination_defer(bool on);
bool termination_deferred();

// 0 while the run goes on; the signal number, or kTerminalLost.
int termination_pending();
// Records a request (the terminal backend when its input ends; tests). The
// first one stays.
void termination_request(int why);
// Readable once a request was recorded (the key wait polls it).
int termination_wake_fd();

// Ends the run for the recorded request: a signal ends the process as it
// would have (default action); a lost terminal returns kExitTerminalLost.
// Without a request it returns exit_code.
int termination_finish(int exit_code);
// The unwinding did not get anywhere: the terminal is given back and the
// process ends at once for the request.
[[noreturn]] void termination_abandon();

// Tests: no request, no deferring.
void termination_reset();

}  // namespace rova
