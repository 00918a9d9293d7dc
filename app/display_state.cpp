/*
 * One DisplayState per process, built on the first call.
 */
#include "app/display_state.h"

DisplayState& Display() {
    static DisplayState state;
    return state;
}
