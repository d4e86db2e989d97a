#include "bottom/bottom.h"
#include "top/top.h"
