#include "calculator/calculator.h"
