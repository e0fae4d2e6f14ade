#include "app/runner.h"
