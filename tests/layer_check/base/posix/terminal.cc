#include "posix/terminal.h"

#include <unistd.h>
