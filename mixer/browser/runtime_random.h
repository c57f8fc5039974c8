#pragma once

namespace mixotron {

// The classic C runtime generator the playlist shuffle draws from: the state is
// multiplied by 214013 and 2531011 added (modulo 2^32); the answer is bits 16..30
// of the new state. It starts from state 1 when the program starts and is never
// reseeded, so the shuffles of one run repeat in the next for the same list.
// User-interface thread only.
int runtimeRandom();
// Back to the starting state (for tests).
void resetRuntimeRandom();

}  // namespace mixotron
