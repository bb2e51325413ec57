// Ctrl-C, SIGTERM and SIGHUP (a closed terminal, a lost ssh session) ask
// the simulator to stop: the handler only notes the request, and the match
// loop ends at the next chance, ending its agents properly on the way out.
// SIGPIPE is ignored, so an agent that dies while the simulator writes to it
// shows up as a failed write.
#ifndef MATCHSIM_STOP_SIGNAL_H_
#define MATCHSIM_STOP_SIGNAL_H_

namespace matchsim {

/// Installs the handlers for SIGINT, SIGTERM and SIGHUP (unless SIGHUP is
/// ignored, as under nohup) and ignores SIGPIPE.
void InstallStopHandlers();
/// Whether a stop was asked for.
bool StopRequested();
/// The signal that asked for it, 0 if none.
int StopSignal();

}  // namespace matchsim

#endif  // MATCHSIM_STOP_SIGNAL_H_
