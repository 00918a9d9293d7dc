/* Processor counts and thread affinity of the simulated machine. */
#ifndef PELMIX_PRELOAD_PROCESSORS_H
#define PELMIX_PRELOAD_PROCESSORS_H

/* Takes over an affinity another thread set for the calling thread; called before each of
 * the thread's hardware accesses. */
void preload_take_pending_affinity(void);

#endif
