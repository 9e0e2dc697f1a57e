/*
 * Declares Error, defined in runtime.cc, for sources such as console.cc.
 */
#ifndef FIXTURE_RUNTIME_ERRORS_H
#define FIXTURE_RUNTIME_ERRORS_H

namespace fixture {
int Error();
}

#endif
