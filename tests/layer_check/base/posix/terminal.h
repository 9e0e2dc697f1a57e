#pragma once
#include <termios.h>

#include "console/screen.h"
