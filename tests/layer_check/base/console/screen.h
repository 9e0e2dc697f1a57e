#pragma once
#include <string>

#include "console/keys.h"
