/*
 * Defines Error as a constant 0, reading no input or state.
 */
#include "runtime/errors.h"
#include "runtime/text.h"

namespace fixture {
int Error() { return 0; }
}
