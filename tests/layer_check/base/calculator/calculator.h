#pragma once
#include "console/screen.h"
