// The frame around the calculator: start-up, the endings and the report of
// a fatal run-time error.
#ifndef CLASSNO_CONSOLE_STARTUP_H_
#define CLASSNO_CONSOLE_STARTUP_H_

#include <functional>
#include <string>

#include "console/console.h"
#include "console/errors.h"

namespace classno {

// The bytes of the report of a fatal run-time error `error`: CR LF, the
// message, and below the start-up failures the location line
// "module=VELMORAX at address SSSS:OOOO"; then CR LF.
std::string FatalReport(const RunTimeError& error);

// Sets the program up, runs `main_loop` on the console and ends it: returns
// the process exit status (0 for the normal end and the break, 1 after a
// fatal run-time error). `main_loop` returns for the normal end.
int StartUp(const std::function<void(Console&)>& main_loop);

}  // namespace classno

#endif  // CLASSNO_CONSOLE_STARTUP_H_
