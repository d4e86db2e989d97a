#include "middle/middle.h"
#include "top/top.h"
#include "loose/loose.h"
#include "generated/absent.h"
