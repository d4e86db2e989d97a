#include "top/top.h"
#include "middle/middle.h"
#include <vector>
