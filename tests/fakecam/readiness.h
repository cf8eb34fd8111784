// poll and select over sets that hold fake camera descriptors: the kernel sees each one's
// eventfd, and its exact readiness is filled in from the device's state.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <time.h>

namespace fakecam {

// Null timeout: wait for ever. `timeout` is relative.
int Poll(struct pollfd* fds, nfds_t n, const timespec* timeout, const sigset_t* mask);
// True when any of the sets names one of our descriptors.
bool AnyOurs(int n, const fd_set* r, const fd_set* w, const fd_set* e);
int Select(int n, fd_set* r, fd_set* w, fd_set* e, const timespec* timeout, const sigset_t* mask);

} // namespace fakecam
