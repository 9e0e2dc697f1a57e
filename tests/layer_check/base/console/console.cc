#include "console/keys.h"
#include "console/screen.h"
#include "runtime/errors.h"
